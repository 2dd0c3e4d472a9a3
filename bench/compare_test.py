#!/usr/bin/env python3
"""compare.py's tables never show a zero, negative or infinite ratio, its
timings of short commands come out above zero, and an unexpected error ends
it with one line."""

import math
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402

UNUSABLE = (0.0, -0.01, math.inf, -math.inf, math.nan, None)
PLAIN = compare.PLAIN


def measured(seconds, peak_kb=1000, floor_kb=None, medians=None):
    """One file's results: each tool's fastest as `seconds` gives it (else
    2 ms), its median as `medians` gives it (else its fastest), and the
    slot floor's peak where one is given."""
    medians = medians or {}
    results = {label: (seconds.get(label, 0.002), peak_kb, medians.get(label, seconds.get(label, 0.002)))
               for label in ("sortkeys", compare.PLAIN, "sort", compare.PEER, "grep | sort")}
    if floor_kb:
        results[compare.FLOOR] = (None, floor_kb)
    return results


class Figures(unittest.TestCase):
    def test_an_unusable_time_is_named_never_divided_by(self):
        for bad in UNUSABLE:
            with self.subTest(bad=bad):
                self.assertEqual(compare.milliseconds(bad), "unusable")
                self.assertEqual(compare.ratio(0.002, bad), "unusable")
                self.assertEqual(compare.ratio(bad, 0.002), "unusable")
                self.assertIsNone(compare.quotient(0.002, bad))
        self.assertEqual(compare.ratio(0.003, 0.002), "1.50")
        self.assertEqual(compare.milliseconds(0.0012), "1.20")
        # Too small to divide by: the quotient overflows.
        self.assertEqual(compare.ratio(1.0, 1e-320), "unusable")

    def test_a_zero_median_makes_an_unusable_row(self):
        results = {("random", 1_000): measured({"grep | sort": 0.0})}
        text = compare.main_table(results, list(results[("random", 1_000)]))
        row = text.splitlines()[-1]
        self.assertIn("| unusable |", row)
        self.assertEqual(row.count("unusable"), 2)  # the time and the ratio to it
        self.assertIn("| 1.00 |", row)  # sortkeys / sort --parallel=1

    def test_wine_below_its_start_up_is_never_a_ratio_nor_met(self):
        start_ups = ((0.040, 6600, 30), (0.040, 6700, 30))
        measured = {("wine-sorted", 1_000_000): (0.030, 9000, 20, 0.010, 2000),
                    ("wine-reverse", 1_000_000): (0.070, 9000, 20, 0.010, 2000),
                    ("wine-equal", 1_000_000): (0.120, 9000, 20, 0.020, 2000)}
        text = compare.wine_table(measured, start_ups)
        self.assertNotRegex(text, r"\| *-[0-9]")
        rows = {line.split(" | ")[0]: line for line in text.splitlines()}
        # Below the start-up and within twice it: no ratio, whatever the remainder.
        self.assertIn("| unusable | start-up dominates |", rows["| sorted 1,000,000"])
        self.assertIn("| 30.0 | start-up dominates |", rows["| reverse 1,000,000"])
        self.assertIn("| 80.0 | 4.00 |", rows["| equal 1,000,000"])
        measured[("wine-long", 80)] = (0.540, 20000, 20, 0.100, 10000)
        measured[("wine-large", 24_000_000)] = (75.0, 2_200_000, 1, 30.0, 2_000_000)
        rows = compare.wine_targets_rows(measured, start_ups, {}, {}, None)
        self.assertIn(["under Wine, random 1,000,000: (sortkeys.exe - start-up) at most 0.85 × the baseline's",
                       "not measured: no --baseline", ""], rows)
        for order in ("sorted", "reverse"):
            self.assertIn([f"under Wine, {order} 1,000,000: (Wine - start-up) at most 3.0 × native",
                           "start-up dominates", "not judged: start-up dominates"], rows)
        self.assertIn(["under Wine, equal 1,000,000: (Wine - start-up) at most 3.0 × native", "4.00", "MISSED"], rows)
        self.assertIn(["under Wine, long: 80 lines of 1 MiB: (Wine - start-up) at most 10.0 × native", "5.00",
                       "met"], rows)
        self.assertIn(["under Wine, random 24-byte lines 24,000,000: sorted, status 0", "75.0 s, max RSS 2,200 MB",
                       "met"], rows)
        # Peak memory is judged where Wine's own 7 MB are small beside the file.
        self.assertEqual([row[1:] for row in rows if "max RSS at most" in row[0]], [["2.00", "MISSED"]])

    def test_beside_the_baseline_under_wine_start_up_comes_off_both(self):
        start_ups = ((0.040, 6600, 30), (0.040, 6700, 30))
        what = "under Wine, random 1,000,000: (sortkeys.exe - start-up) at most 0.85 × the baseline's"
        cases = [  # (sortkeys.exe, the baseline's, measured, verdict)
            # 0.85 with Wine's start-up left in, 0.84 without it.
            (0.460, 0.540, "0.84 (main)", "met"),
            (0.490, 0.540, "0.90 (main)", "MISSED"),
            (0.070, 0.540, "start-up dominates (main)", "not judged: start-up dominates"),
        ]
        for current, base, figure, verdict in cases:
            with self.subTest(current=current):
                paired = {("wine-random", 1_000_000): (current, base, 20)}
                self.assertIn([what, figure, verdict], compare.wine_targets_rows({}, start_ups, {}, paired, "main"))
        paired = {("wine-random", 1_000_000): (0.440, 0.540, 20)}
        self.assertIn("| random 1,000,000 | 440 | 540 | 20 | 0.80 |",
                      compare.wine_baseline_table(paired, start_ups, "main"))


class Targets(unittest.TestCase):
    def test_verdicts(self):
        results = {("sorted", 1_000_000): measured({"sortkeys": 0.20, compare.PEER: 0.20}),
                   ("reverse", 1_000_000): measured({"sortkeys": 0.21, compare.PEER: 0.20}),
                   ("equal", 1_000_000): measured({"sortkeys": 0.0}),
                   ("random", 1_000_000): measured({"sortkeys": 0.066, compare.PEER: 0.20}, peak_kb=88_500,
                                                   floor_kb=57_000, medians={"sortkeys": 0.09}),
                   ("random", 1_000): measured({"sortkeys": 0.0007, PLAIN: 0.0009, compare.PEER: 0.001}),
                   ("staircase", 20_000): measured({"sortkeys": 0.16, compare.PEER: 0.20}, peak_kb=860_000)}
        paired = {("random", 1_000): (0.00103, 0.001, 20), ("random", 10_000): (0.0105, 0.010, 20)}
        libraries = {"sortkeys": ["libc.so.6"], "test": ["libstdc++.so.6", "libc.so.6"]}
        rows = {row[0]: row[1:] for row in compare.targets_rows(results, paired, "main", libraries)}
        cases = [  # (target, measured, verdict)
            ("sorted 1,000,000: sortkeys at most 0.8 × sort --parallel=1", "1.00 (medians: 1.00)", "MISSED"),
            ("equal 1,000,000: sortkeys at most 0.8 × sort --parallel=1", "unusable (medians: unusable)", "unusable"),
            ("random 1,000,000: sortkeys at most 0.33 × sort --parallel=1", "0.33 (medians: 0.45)", "met"),
            ("random 100,000: sortkeys at most 0.6 × sort --parallel=1",
             "0.33 (measured at 1,000,000 lines) (medians: 0.45)", "not judged: other size"),
            ("random 1,000: sortkeys at most 0.9 × sort --parallel=1", "0.70 (medians: 0.70)", "met"),
            (f"random 1,000: {PLAIN} at most 0.9 × sort --parallel=1", "0.90 (medians: 0.90)", "met"),
            ("sorted 10,000: sortkeys at most 1.0 × sort --parallel=1",
             "1.00 (measured at 1,000,000 lines) (medians: 1.00)", "not judged: other size"),
            ("staircase (b × i, then a), shuffled 20,000: sortkeys at most 0.8 × sort --parallel=1", "0.80 (medians: 0.80)", "met"),
            ("staircase (b × i, then a), shuffled 40,000: sortkeys at most 0.8 × sort --parallel=1",
             "0.80 (measured at 20,000 lines) (medians: 0.80)", "not judged: other size"),
            ("sawtooth (a sorted 1,000, repeated) 1,000,000: sortkeys at most 0.8 × sort --parallel=1",
             "not measured", ""),
            ("random 1,000,000: sortkeys max RSS at most 88 MB", "88.5 MB (slot floor 57.0 MB)", "MISSED"),
            ("random 10,000,000: sortkeys max RSS at most 860 MB",
             "88.5 MB (slot floor 57.0 MB) (measured at 1,000,000 lines)", "not judged: other size"),
            ("the plain build's sortkeys loads only the C library (readelf -d)", "libc.so.6", "met"),
            ("the plain build's test loads only the C library (readelf -d)", "libstdc++.so.6, libc.so.6", "MISSED"),
            ("random 1,000: sortkeys at most 1.03 × the baseline", "1.03 (main)", "met"),
            ("random 10,000: sortkeys at most 1.03 × the baseline", "1.05 (main)", "MISSED"),
            ("random 1,000,000: sortkeys at most 1.03 × the baseline",
             "1.05 (main) (measured at 10,000 lines)", "not judged: other size"),
        ]
        for target, figure, verdict in cases:
            with self.subTest(target=target):
                self.assertEqual(rows[target], [figure, verdict])

    def test_the_console_target(self):
        start_ups = ((0.040, 6600, 30), (0.040, 6700, 30))
        for seconds, figure, verdict in ((1.5, "1.50 s", "met"), (2.5, "2.50 s", "MISSED"),
                                         (0.0, "unusable", "unusable")):
            with self.subTest(seconds=seconds):
                rows = compare.wine_targets_rows({}, start_ups, {("wine-console", 20_000): (seconds, 3)}, {}, None)
                self.assertIn(["under Wine at a terminal, random 20,000: at most 2.0 s", figure, verdict], rows)


class Timing(unittest.TestCase):
    def test_the_pipeline_runs_as_often_as_its_loop_says(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "count")
            tool = compare.Tool("append", shell="echo x >> {file} | cat")
            subprocess.run(shlex.split(tool.timed_command(path, 7)), check=True)
            with open(path) as counted:
                self.assertEqual(counted.read(), "x\n" * 7)
        self.assertEqual(compare.Tool("one", ["sort", "{file}"]).timed_command("a b", 7), "sort 'a b'")

    def test_the_commands_take_turns_and_each_keeps_its_fastest(self):
        calls = []

        def timed(commands, warmup, runs):
            calls.append((commands, warmup, runs))
            # Each round slower than the one before: the first round holds the fastest.
            return [[{"current": 1.0, "baseline": 2.0}[c] + len(calls)] * runs for c in commands]
        with mock.patch.object(compare, "hyperfine_times", timed):
            self.assertEqual(compare.paired_fastest("current", "baseline", 3, 4), (2.0, 3.0, 4))
            self.assertEqual(calls, [(["current", "baseline"], 3, 1), (["baseline", "current"], 0, 1),
                                     (["current", "baseline"], 0, 1), (["baseline", "current"], 0, 1)])
            calls.clear()
            times = compare.alternating_times(["current", "baseline"], 1, 200)
        self.assertEqual([runs for _, _, runs in calls], [20] * compare.ROUNDS)
        self.assertEqual([len(seconds) for seconds in times], [200, 200])
        self.assertEqual(times[0][:21], [2.0] * 20 + [3.0])
        calls.clear()
        with mock.patch.object(compare, "hyperfine_times", timed):
            compare.alternating_times(["current"], 0, 13)
        # 13 runs in 10 rounds: exactly 13, the first rounds one more each.
        self.assertEqual([runs for _, _, runs in calls], [2, 2, 2] + [1] * 7)

    @unittest.skipUnless(shutil.which("hyperfine") and os.path.exists("/usr/bin/time"), "needs hyperfine and time")
    def test_short_commands_time_above_zero(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "three.txt")
            with open(path, "w") as out:
                out.write("b\n# c\n\na\n")
            tools = [compare.Tool("sortkeys", ["sort", "{file}"]),
                     compare.Tool("grep | sort", shell="grep -v -e '^#' -e '^$' {file} | sort")]
            for label, (seconds, peak_kb, median) in compare.measure(tools, path, smoke=True).items():
                with self.subTest(tool=label):
                    self.assertTrue(compare.usable(seconds))
                    self.assertGreaterEqual(median, seconds)
                    self.assertGreater(peak_kb, 0)


class Options(unittest.TestCase):
    def test_sizes(self):
        options = compare.options_parsed(["--quick", "--size", "sorted=20000", "--size", "random=1_000,2000"])
        self.assertEqual(options.sizes["sorted"], (20_000,))
        self.assertEqual(options.sizes["random"], (1_000, 2_000))
        self.assertEqual(options.sizes["reverse"], compare.QUICK_SIZES["reverse"])
        self.assertEqual(compare.options_parsed([]).sizes, compare.DEFAULT_SIZES)
        for bad in ("sideways=10", "sorted=ten", "sorted=0", "sorted="):
            with self.subTest(bad=bad), mock.patch("sys.stderr"), self.assertRaises(SystemExit) as ended:
                compare.options_parsed(["--size", bad])
            self.assertEqual(ended.exception.code, 2)


class Ending(unittest.TestCase):
    def test_an_unexpected_error_ends_with_one_line_naming_it(self):
        def failing(argv):
            compare.begin("timing random-1000.txt")
            return 1 / 0
        with mock.patch.object(compare, "main", failing), mock.patch("sys.stderr"), \
                self.assertRaises(SystemExit) as ended:
            compare.run([])
        message = ended.exception.code
        self.assertEqual(message, "compare.py: unexpected ZeroDivisionError while timing random-1000.txt: "
                         "division by zero")

    def test_a_failed_command_ends_with_a_line_naming_it(self):
        with self.assertRaises(SystemExit) as ended:
            compare.run_checked(["sh", "-c", "echo lost >&2; exit 3"], "sortkeys on random-1000.txt")
        first, *rest = ended.exception.code.splitlines()
        self.assertEqual(first, "compare.py: sortkeys on random-1000.txt failed with status 3: "
                         "sh -c 'echo lost >&2; exit 3'")
        self.assertIn("lost", rest)


class Terminal(unittest.TestCase):
    def test_escape_sequences_are_dropped(self):
        shown = b"\x1b[?25lz\x1b[?25h\x1b[?25ln\x1b[?25h.\x1b[1;31mV\x1b[0m\x1b]0;title\x07L\r\r\n"
        self.assertEqual(compare.terminal_text(shown), b"zn.VL\r\r\n")


if __name__ == "__main__":
    unittest.main()

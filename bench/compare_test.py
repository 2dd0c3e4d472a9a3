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


def measured(seconds, peak_kb=1000):
    """One file's results: every tool at `seconds`, grep | sort as given."""
    return {label: (seconds.get(label, 0.002), peak_kb) for label in
            ("sortkeys", "sortkeys, shared libc", "sort", "sort --parallel=1", "grep | sort")}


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

    def test_wine_below_its_start_up_is_unusable_not_negative(self):
        measured = {"before the files": (0.040, 6600, 30, None),
                    ("random", 1_000_000): (0.030, 9000, 20, 0.010),
                    ("long", 80): (0.120, 9000, 20, 0.020),
                    "after the files": (0.040, 6700, 30, None)}
        peaks = {("random", 1_000_000): 2000, ("long", 80): 2000}
        text = compare.wine_table(measured, peaks)
        self.assertNotRegex(text, r"\| *-[0-9]")
        random_row = [line for line in text.splitlines() if line.startswith("| random 1,000,000")][0]
        self.assertIn("| unusable |", random_row)
        long_row = [line for line in text.splitlines() if line.startswith("| long: 80")][0]
        self.assertIn("| 80.0 | 4.00 |", long_row)
        report = compare.wine_targets_report(measured, peaks)
        self.assertIn("random 1,000,000: (Wine - start-up) / native = unusable (target <= 4.0): unusable",
                      report)


class Timing(unittest.TestCase):
    def test_the_pipeline_runs_as_often_as_its_loop_says(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "count")
            tool = compare.Tool("append", shell="echo x >> {file} | cat")
            subprocess.run(shlex.split(tool.timed_command(path, 7)), check=True)
            with open(path) as counted:
                self.assertEqual(counted.read(), "x\n" * 7)
        self.assertEqual(compare.Tool("one", ["sort", "{file}"]).timed_command("a b", 7), "sort 'a b'")

    @unittest.skipUnless(shutil.which("hyperfine") and os.path.exists("/usr/bin/time"), "needs hyperfine and time")
    def test_short_commands_time_above_zero(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "three.txt")
            with open(path, "w") as out:
                out.write("b\n# c\n\na\n")
            tools = [compare.Tool("sortkeys", ["sort", "{file}"]),
                     compare.Tool("grep | sort", shell="grep -v -e '^#' -e '^$' {file} | sort")]
            for label, (seconds, peak_kb) in compare.measure(tools, path).items():
                with self.subTest(tool=label):
                    self.assertTrue(compare.usable(seconds))
                    self.assertGreater(peak_kb, 0)


class Ending(unittest.TestCase):
    def test_an_unexpected_error_ends_with_one_line_naming_it(self):
        def failing():
            compare.begin("timing random-1000.txt")
            return 1 / 0
        with mock.patch.object(compare, "main", failing), mock.patch("sys.stderr"), \
                self.assertRaises(SystemExit) as ended:
            compare.run()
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


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Time sortkeys side by side with the sort tools a user would otherwise use,
and the Windows build under Wine beside the native one.

  python3 bench/compare.py            # build, check, time, print the tables
  python3 bench/compare.py --no-wine  # the native tables only
  python3 bench/compare.py --quick    # small files only: a check of the harness

Builds the bench preset (build/bench), writes the files of gen_keywords.py
into build/bench/data, checks that every tool prints the same keywords, and
only then times each one with hyperfine (medians of whole process runs); peak
memory is the max RSS that GNU time (/usr/bin/time) reports for the process
and the children it waited for. The peers see the whole file, comments and empty lines included,
so their output is compared after dropping those lines; the grep | sort
pipeline drops them itself. Prints markdown tables, the target ratios and the
keyword tree's own micro-benchmark (bench/keyword_tree_bench.cpp).

Unless --no-wine is given it also builds the Windows program into
build/bench-win32 and runs it under Wine (tests/wine-run, a prefix of its own
in build/bench/wineprefix) on the random files and the files of 1 MiB lines,
checks that its output is the native output with CR LF line ends, and times
it beside the native program with the same output (a file). Wine's start-up,
a run with no argument, is timed apart so that it can be taken off.

hyperfine starts each program itself (-N): its shell mode would take a
shell's start-up off each run, which for a run shorter than that start-up's
noise leaves nothing, or less. The pipeline needs a shell, so one sh runs it
enough times in a loop to take 50 ms or more, and the loop's median is
divided by that count.

A measurement that comes out zero or less, or a difference that does, is
shown as "unusable", never as a figure or a ratio. A missing tool stops the
run before anything is timed, with a line naming the Debian package that
brings it; any failure ends the run with a line naming what failed.
"""

import argparse
import json
import math
import os
import platform
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import gen_keywords  # noqa: E402

BENCH_BUILD = os.path.join(ROOT, "build", "bench")
WIN32_BUILD = os.path.join(ROOT, "build", "bench-win32")
WINE_RUN = os.path.join(ROOT, "tests", "wine-run")
WINE_PREFIX = os.path.join(BENCH_BUILD, "wineprefix")
ENV = dict(os.environ, LC_ALL="C")

QUADRATIC_ORDERS = ("sorted", "reverse", "equal")
SUITE = ([("random", n) for n in (1_000, 10_000, 100_000, 1_000_000)]
         + [(order, n) for order in QUADRATIC_ORDERS for n in (1_000, 5_000, 10_000, 20_000, 40_000)]
         + [("long", n) for n in (10, 20, 40, 80)])
QUICK_FILES = (("random", 1_000), ("random", 10_000), ("long", 10))
TARGETS = {  # (lines, peer) -> the largest sortkeys / peer time ratio
    (1_000, "sort --parallel=1"): 1.0,
    (1_000, "grep | sort"): 0.7,
    (10_000, "sort --parallel=1"): 1.0,
    (10_000, "grep | sort"): 0.7,
    (1_000_000, "sort --parallel=1"): 4.0,
}
LOOP_SECONDS = 0.05  # the least time of one timed loop of the pipeline
PEAK_MEMORY_TARGET_MB = 110  # random order, 1,000,000 lines
# file -> the largest (Wine time - Wine's start-up) / native time
WINE_TIME_TARGETS = {("random", 1_000_000): 4.0, ("long", 80): 10.0}
WINE_PEAK_TARGET = 1.5  # Wine max RSS / native max RSS, on the same files


STEP = "starting"  # what the run is doing, for the line an unexpected error ends it with


def begin(step):
    global STEP
    STEP = step
    say(step)


def say(text):
    print(text, file=sys.stderr, flush=True)


def stop(message):
    sys.exit("compare.py: " + message)


def tail(output, lines=30):
    return "\n".join(output.decode(errors="replace").rstrip().splitlines()[-lines:])


def run_checked(argv, what, **options):
    """subprocess.run that stops the benchmark, saying what failed, when the
    command cannot start or ends with a status other than 0."""
    options.setdefault("stdout", subprocess.PIPE)
    options.setdefault("stderr", subprocess.PIPE)
    try:
        done = subprocess.run(argv, **options)
    except OSError as error:
        stop(f"{what}: cannot run {argv[0]}: {error}")
    if done.returncode != 0:
        stop(f"{what} failed with status {done.returncode}: {shlex.join(argv)}\n"
             + tail(done.stderr or b"") + "\n" + tail(done.stdout or b""))
    return done


def build(*commands, env=None):
    for command in commands:
        say("$ " + shlex.join(command))
        try:
            done = subprocess.run(command, cwd=ROOT, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        except OSError as error:
            stop(f"cannot run {command[0]}: {error}")
        if done.returncode == 0:
            continue
        if b'provided by "benchmark"' in done.stdout:
            stop("Google Benchmark is missing: install libbenchmark-dev (Debian)")
        stop(f"the build failed: {shlex.join(command)}\n" + tail(done.stdout))


def runs_for(seconds_each):
    """(warmup, runs) that keep one command's timing to a few seconds; short
    commands get many runs, so that their median stands above the noise."""
    if seconds_each > 5.0:
        return 1, 3
    if seconds_each > 0.2:
        return 1, 5
    runs = max(10, min(200, int(2.0 / max(seconds_each, 1e-4))))
    return min(10, runs // 10), runs


class Tool:
    """One command under test: argv, or a shell line when it is a pipeline."""

    def __init__(self, label, words=None, shell=None, filtered=True):
        self.label = label
        self.words = words
        self.shell = shell
        self.filtered = filtered  # its output still holds comment/empty lines

    def argv(self, path):
        if self.words is not None:
            return [w.replace("{file}", path) for w in self.words]
        return ["sh", "-c", self.shell.replace("{file}", shlex.quote(path))]

    def timed_command(self, path, repeats):
        """What hyperfine runs (without a shell of its own): the program, or
        a shell running the pipeline `repeats` times."""
        if self.words is not None:
            return shlex.join(self.argv(path))
        line = self.shell.replace("{file}", shlex.quote(path))
        loop = f'i=0; while [ "$i" -lt {repeats} ]; do {line}; i=$((i + 1)); done'
        return shlex.join(["sh", "-c", loop])


def tools_for(program, shared):
    tools = [
        Tool("sortkeys", [program, "{file}"], filtered=False),
        Tool("sortkeys, shared libc", [shared, "{file}"], filtered=False),
        Tool("sort", ["sort", "{file}"]),
        Tool("sort --parallel=1", ["sort", "--parallel=1", "{file}"]),
        Tool("grep | sort", shell="grep -v -e '^#' -e '^$' {file} | sort", filtered=False),
    ]
    if shutil.which("busybox"):
        tools.append(Tool("busybox sort", ["busybox", "sort", "{file}"]))
    return tools


def keywords_only(output):
    """The output without comment lines and empty lines."""
    return b"".join(line for line in output.splitlines(keepends=True)
                    if not line.startswith(b"#") and line != b"\n")


def outputs_check(tools, path):
    """sortkeys' output, once every tool has been found to agree with it."""
    expected = None
    for tool in tools:
        output = run_checked(tool.argv(path), tool.label, env=ENV).stdout
        if tool.filtered:
            output = keywords_only(output)
        if expected is None:
            expected = output
        elif output != expected:
            stop(f"{tool.label} and sortkeys disagree on {path}; nothing timed")
    return expected


def hyperfine_times(commands, warmup, runs, env=ENV, output="null", ignore_failure=False):
    """The seconds of every run of each command, in order. No shell: -N."""
    with tempfile.NamedTemporaryFile(suffix=".json") as export:
        command = ["hyperfine", "-N", "--style", "none", "--output", output, "--warmup", str(warmup),
                   "--runs", str(runs), "--export-json", export.name]
        command += ["-i"] if ignore_failure else []
        run_checked(command + commands, "hyperfine", env=env, stdout=subprocess.DEVNULL)
        with open(export.name) as data:
            return [result["times"] for result in json.load(data)["results"]]


def hyperfine(commands, warmup, runs, **options):
    """Median seconds of each command, in order."""
    return [statistics.median(times) for times in hyperfine_times(commands, warmup, runs, **options)]


def measured_run(argv, env=ENV, stdout=subprocess.DEVNULL):
    """(seconds, max RSS in KB, status) of one run, the max RSS as GNU time
    reports it: the largest of the process's own (kept across exec) and those
    of the children it waited for, so for a pipeline its largest process.
    Not wait4 from here: the child forked from Python starts at Python's size."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".txt") as report:
        start = time.perf_counter()
        try:
            done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, env=env,
                                  stdout=stdout, stderr=subprocess.DEVNULL)
        except OSError as error:
            stop(f"cannot run /usr/bin/time: {error}")
        seconds = time.perf_counter() - start
        return seconds, int(report.read().split()[-1]), done.returncode


def measure(tools, path):
    """{label: (median seconds, max RSS in KB)} for one file."""
    first = measured_run(tools[0].argv(path))[0]
    warmup, runs = runs_for(first)
    commands = []
    repeats = []
    for tool in tools:
        count = 1
        if tool.words is None:
            once = measured_run(tool.argv(path))[0]
            count = max(1, math.ceil(LOOP_SECONDS / max(once, 1e-4)))
        commands.append(tool.timed_command(path, count))
        repeats.append(count)
    medians = hyperfine(commands, warmup, runs)
    return {t.label: (median / count, measured_run(t.argv(path))[1])
            for t, median, count in zip(tools, medians, repeats)}


def usable(seconds):
    """Whether a time or a difference of times can be shown and divided by."""
    return seconds is not None and math.isfinite(seconds) and seconds > 0


def milliseconds(seconds):
    if not usable(seconds):
        return "unusable"
    ms = seconds * 1000
    return f"{ms:.2f}" if ms < 10 else f"{ms:.1f}" if ms < 100 else f"{ms:.0f}"


def quotient(a, b):
    """a / b, or None when either is unusable: never a zero, negative or
    infinite ratio."""
    if not (usable(a) and usable(b)) or not usable(a / b):
        return None
    return a / b


def ratio(a, b):
    value = quotient(a, b)
    return "unusable" if value is None else f"{value:.2f}"


def cell(text):
    return text.replace("|", "\\|")


def input_name(order, lines):
    if order == "long":
        return f"long: {lines} lines of 1 MiB"
    return f"{order} {lines:,}"


def main_table(results, labels):
    head = ["input"] + [f"{label} (ms)" for label in labels]
    head += ["sortkeys / sort --parallel=1", "sortkeys / grep | sort",
             "max RSS sortkeys (MB)", "max RSS sort --parallel=1 (MB)"]
    rows = ["| " + " | ".join(cell(h) for h in head) + " |", "|" + "---|" * len(head)]
    for (order, lines), measured in results.items():
        sk = measured["sortkeys"][0]
        cells = [input_name(order, lines)] + [milliseconds(measured[label][0]) for label in labels]
        cells += [ratio(sk, measured["sort --parallel=1"][0]), ratio(sk, measured["grep | sort"][0]),
                  f"{measured['sortkeys'][1] / 1000:.1f}", f"{measured['sort --parallel=1'][1] / 1000:.1f}"]
        rows.append("| " + " | ".join(cells) + " |")
    return "\n".join(rows)


def under_a_second(program, data, order, results):
    """The largest size, in thousands of lines, that sorts in under a second,
    estimated from the largest file by the square law and then timed."""
    sizes = sorted(lines for o, lines in results if o == order)
    largest = sizes[-1]
    seconds = results[(order, largest)]["sortkeys"][0]
    if not usable(seconds):
        return largest, None
    lines = int(largest * math.sqrt(1.0 / seconds)) // 1000 * 1000
    for _ in range(4):
        path = os.path.join(data, f"{order}-{lines}.txt")
        if not os.path.exists(path):
            gen_keywords.write_keywords_file(path, order, lines, gen_keywords.DEFAULT_SEED)
        median = hyperfine([shlex.join([program, path])], 1, 3)[0]
        if median < 1.0:
            return lines, median
        lines -= 1000
    return lines, None


def growth_table(results, program, data):
    sizes = sorted({lines for order, lines in results if order in QUADRATIC_ORDERS})
    head = ["sortkeys, order"] + [f"{n:,} (ms)" for n in sizes]
    head += [f"time x per size x2 ({sizes[-2]:,} to {sizes[-1]:,})", "largest size under 1 s (measured)"]
    rows = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for order in QUADRATIC_ORDERS:
        times = [results[(order, n)]["sortkeys"][0] for n in sizes]
        lines, median = under_a_second(program, data, order, results)
        limit = f"{lines:,} lines ({milliseconds(median)} ms)" if median else "not found"
        rows.append("| " + " | ".join([order] + [milliseconds(t) for t in times]
                                      + [ratio(times[-1], times[-2]), limit]) + " |")
    return "\n".join(rows)


def verdict(value, limit):
    if value is None:
        return "unusable"
    return "met" if value <= limit else "MISSED"


def targets_report(results):
    lines = []
    for (size, peer), limit in TARGETS.items():
        measured = results[("random", size)]
        value = quotient(measured["sortkeys"][0], measured[peer][0])
        lines.append(f"- random {size:,} lines: sortkeys / {peer} = {ratio(measured['sortkeys'][0], measured[peer][0])} "
                     f"(target <= {limit}): " + verdict(value, limit))
    peak = results[("random", 1_000_000)]["sortkeys"][1] / 1000
    lines.append(f"- random 1,000,000 lines: sortkeys max RSS = {peak:.1f} MB "
                 f"(target <= {PEAK_MEMORY_TARGET_MB} MB): {verdict(peak, PEAK_MEMORY_TARGET_MB)}")
    return "\n".join(lines)


# What the benchmark runs besides Python: (program, Debian package).
PREREQUISITES = [("hyperfine", "hyperfine"), ("/usr/bin/time", "time"), ("cmake", "cmake"), ("ninja", "ninja-build"), ("g++", "g++"),
                 ("sort", "coreutils"), ("grep", "grep")]
# The Windows leg's own: the MinGW-w64 compiler the win32 preset takes, and Wine.
WINE_PREREQUISITES = [("i686-w64-mingw32-g++-posix", "g++-mingw-w64-i686-posix"), ("wine", "wine"),
                      ("wineserver", "wine")]


def wine32_present():
    """Debian installs Wine's 32-bit loader apart, as wine32:i386."""
    if not shutil.which("dpkg-query"):
        return True
    done = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "wine32:i386"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return b"install ok installed" in done.stdout


def missing_prerequisites(wine):
    """One line per missing tool, with the package to install. Google
    Benchmark, found by CMake, is named when the configure step fails."""
    missing = [f"compare.py: {tool} is missing: install {package} (Debian)"
               for tool, package in PREREQUISITES if not shutil.which(tool)]
    if wine:
        missing += [f"compare.py: {tool} is missing: install {package} (Debian), or pass --no-wine"
                    for tool, package in WINE_PREREQUISITES if not shutil.which(tool)]
        if shutil.which("wine") and not wine32_present():
            missing.append("compare.py: 32-bit Wine is missing: install wine32:i386 (Debian), or pass --no-wine")
    return missing


# Under Wine the list goes to a file, as a user's redirection would send it,
# and so does the native program's beside it: the same work on both sides.
WINE_OUTPUT = os.path.join(BENCH_BUILD, "wine-output.txt")
NATIVE_OUTPUT = os.path.join(BENCH_BUILD, "native-output.txt")
WINE_SINGLE_RUN_SECONDS = 20.0  # a checked run longer than this is the only one
WINE_START_UP_RUNS = 30


def wine_runs(seconds):
    """(warmup, runs) of hyperfine after the checked run, or None when that
    run is slow enough to stand alone."""
    if seconds > WINE_SINGLE_RUN_SECONDS:
        return None
    return 1, max(3, min(20, int(WINE_SINGLE_RUN_SECONDS / max(seconds, 0.05))))


class WineServer:
    """One persistent wineserver for the prefix, so that no run pays for
    starting one. A server left in the prefix (by a run that was stopped)
    is ended first: the prefix is the benchmark's own."""

    def __init__(self, env):
        self.env = env
        os.makedirs(env["WINEPREFIX"], exist_ok=True)
        subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        run_checked(["wineserver", "-w"], "waiting for the prefix's wineserver", env=env)
        self.process = subprocess.Popen(["wineserver", "-f", "-p"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        # Not piped: the prefix's services inherit wineboot's output and outlive it.
        run_checked([WINE_RUN, "wineboot", "--init"], "making the Wine prefix", env=env,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if self.process.poll() is not None:
            stop("the persistent wineserver ended at once:\n" + tail(self.process.stderr.read()))

    def close(self):
        # -k ends the prefix's services too; a terminated server leaves them.
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.terminate()
            self.process.wait()


def wine_measure(exe, native, files, env):
    """{name: (Wine median, Wine max RSS KB, runs, native median)} for the
    start-up and each file, the output of each checked against native[file]."""
    measured = {"before the files": wine_start_up(exe, env)}
    for key, path in files.items():
        begin(f"running sortkeys.exe under Wine on {os.path.basename(path)}")
        argv = [WINE_RUN, exe, path]
        with open(WINE_OUTPUT, "wb") as output:
            seconds, peak_kb, status = measured_run(argv, env, stdout=output)
        if status != 0:
            stop(f"sortkeys.exe under Wine ended with status {status} on {path}")
        with open(WINE_OUTPUT, "rb") as output:
            if output.read() != native[key].replace(b"\n", b"\r\n"):
                stop(f"sortkeys.exe under Wine does not print the native output with CR LF on {path}")
        runs = wine_runs(seconds)
        if runs:
            seconds = hyperfine([shlex.join(argv)], *runs, env=env, output=WINE_OUTPUT)[0]
        native_seconds = hyperfine([shlex.join([native["program"], path])], *runs_for(native["seconds"][key]),
                                   output=NATIVE_OUTPUT)[0]
        measured[key] = (seconds, peak_kb, runs[1] if runs else 1, native_seconds)
    measured["after the files"] = wine_start_up(exe, env)
    return measured


def wine_start_up(exe, env):
    """(median, max RSS KB, runs, None) of sortkeys.exe with no argument."""
    begin("timing Wine's start-up: sortkeys.exe with no argument")
    argv = [WINE_RUN, exe]
    median = hyperfine([shlex.join(argv)], 3, WINE_START_UP_RUNS, env=env, output=WINE_OUTPUT,
                       ignore_failure=True)[0]
    return median, measured_run(argv, env)[1], WINE_START_UP_RUNS, None


def start_up_seconds(measured):
    """Wine's start-up, timed before and after the files: their mean."""
    return (measured["before the files"][0] + measured["after the files"][0]) / 2


def wine_table(measured, native_peaks):
    start_up = start_up_seconds(measured)
    head = ["input", "native (ms)", "sortkeys.exe under Wine (ms)", "runs", "Wine - start-up (ms)",
            "(Wine - start-up) / native", "native max RSS (MB)", "Wine max RSS (MB)", "Wine / native max RSS"]
    rows = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for key, (seconds, peak_kb, runs, native_seconds) in measured.items():
        if native_seconds is None:
            rows.append(f"| no argument: Wine's start-up, {key} | | {milliseconds(seconds)} | {runs} | | | | "
                        f"{peak_kb / 1000:.1f} | |")
            continue
        native_kb = native_peaks[key]
        # Where start-up is most of the run, the difference is mostly its noise.
        rest = seconds - start_up
        time_ratio = ratio(rest, native_seconds) if seconds >= 2 * start_up else "start-up dominates"
        rows.append(f"| {input_name(*key)} | {milliseconds(native_seconds)} | {milliseconds(seconds)} | {runs} | "
                    f"{milliseconds(rest)} | {time_ratio} | "
                    f"{native_kb / 1000:.1f} | {peak_kb / 1000:.1f} | {ratio(peak_kb, native_kb)} |")
    return "\n".join(rows)


def wine_targets_report(measured, native_peaks):
    start_up = start_up_seconds(measured)
    lines = [f"- Wine's start-up taken off: {milliseconds(start_up)} ms, the mean of the two start-up rows"]
    for key, limit in WINE_TIME_TARGETS.items():
        if key in measured:
            seconds, peak_kb, _, native_seconds = measured[key]
            value = quotient(seconds - start_up, native_seconds)
            lines.append(f"- {input_name(*key)}: (Wine - start-up) / native = "
                         f"{ratio(seconds - start_up, native_seconds)} (target <= {limit}): {verdict(value, limit)}")
            peak = quotient(peak_kb, native_peaks[key])
            lines.append(f"- {input_name(*key)}: Wine max RSS / native max RSS = {ratio(peak_kb, native_peaks[key])} "
                         f"(target <= {WINE_PEAK_TARGET}): {verdict(peak, WINE_PEAK_TARGET)}")
    lines.append("- the output of every run above is the native output with CR LF line ends (checked)")
    return "\n".join(lines)


def wine_section(program, files, outputs, results):
    """The Windows program under Wine, on the random files and the long lines."""
    build(["cmake", "--preset", "win32", "-B", WIN32_BUILD, "-DBUILD_TESTING=OFF"],
          ["cmake", "--build", WIN32_BUILD, "--target", "sortkeys"])
    exe = os.path.join(WIN32_BUILD, "sortkeys", "sortkeys.exe")
    env = dict(ENV, WINEPREFIX=WINE_PREFIX)
    wine_files = {key: path for key, path in files.items() if key[0] in ("random", "long")}
    native = dict(outputs, program=program, seconds={key: results[key]["sortkeys"][0] for key in wine_files})
    server = WineServer(env)
    try:
        measured = wine_measure(exe, native, wine_files, env)
    finally:
        server.close()
    native_peaks = {key: results[key]["sortkeys"][1] for key in wine_files}
    version = run_checked(["wine", "--version"], "wine --version").stdout.decode().strip()
    return (f"sortkeys.exe (the win32 preset's build) under {version}, through tests/wine-run, beside the "
            "native sortkeys, both writing to a file:\n\n" + wine_table(measured, native_peaks) + "\n\n"
            + wine_targets_report(measured, native_peaks))


def micro_benchmark():
    """The keyword tree's own benchmark, as it prints it."""
    say("running keyword_tree_bench")
    done = run_checked([os.path.join(BENCH_BUILD, "bench", "keyword_tree_bench"), "--benchmark_min_time=0.1"],
                       "keyword_tree_bench")
    return "keyword_tree_bench --benchmark_min_time=0.1:\n\n```text\n" + done.stdout.decode().rstrip() + "\n```"


def commit():
    """The commit measured, and whether the worktree differs from it."""
    if not shutil.which("git"):
        return "unknown commit"
    head = subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%h %s"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout.decode().strip()
    dirty = subprocess.run(["git", "-C", ROOT, "status", "--porcelain", "--untracked-files=no"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.strip()
    return (f"commit {head}" if head else "unknown commit") + (" with uncommitted changes" if dirty else "")


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as meminfo:
        total_kb = int(meminfo.readline().split()[1])
    return f"{os.cpu_count()} CPUs (nproc), {model}, {total_kb / 1024 / 1024:.1f} GiB RAM, {platform.platform()}"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--no-build", action="store_true", help="use build/bench (and build/bench-win32) as they are")
    parser.add_argument("--no-wine", action="store_true", help="skip the Windows build under Wine")
    parser.add_argument("--quick", action="store_true",
                        help="random 1,000 and 10,000 lines and 10 lines of 1 MiB only")
    options = parser.parse_args()

    missing = missing_prerequisites(not options.no_wine)
    if missing:
        sys.exit("\n".join(missing))
    began = time.time()
    if not options.no_build:
        build(["cmake", "--preset", "bench"], ["cmake", "--build", "--preset", "bench"])
    program = os.path.join(BENCH_BUILD, "sortkeys", "sortkeys")
    shared = os.path.join(BENCH_BUILD, "sortkeys", "sortkeys_shared")
    for built in (program, shared, os.path.join(BENCH_BUILD, "bench", "keyword_tree_bench")):
        if not os.path.exists(built):
            stop(f"{built} is missing: run without --no-build")
    data = os.path.join(BENCH_BUILD, "data")
    say("writing the keywords files into " + data)
    files = gen_keywords.write_files(data, gen_keywords.DEFAULT_SEED, SUITE)
    if options.quick:
        files = {key: path for key, path in files.items() if key in QUICK_FILES}
    tools = tools_for(program, shared)
    labels = [t.label for t in tools]

    outputs = {}
    for key, path in files.items():
        begin(f"checking the outputs on {os.path.basename(path)}")
        outputs[key] = outputs_check(tools, path)

    results = {}
    for key, path in files.items():
        begin(f"timing {os.path.basename(path)}")
        results[key] = measure(tools, path)

    wine = None if options.no_wine else wine_section(program, files, outputs, results)

    begin("printing the tables")
    command = "python3 bench/compare.py" + (" --quick" if options.quick else "") + (
        " --no-wine" if options.no_wine else "")
    print(f"sortkeys benchmark, {time.strftime('%Y-%m-%d')}; {commit()}; {machine()}")
    print(f"produced by: {command} (hyperfine medians, LC_ALL=C, output to /dev/null; "
          "max RSS from /usr/bin/time, for the pipeline its largest process)\n")
    print(main_table(results, labels) + "\n")
    if not options.quick:
        print(growth_table(results, program, data) + "\n")
        print(targets_report(results) + "\n")
    if wine:
        print(wine + "\n")
        print("Wine's C runtime and memory manager are not Windows': these figures show the Windows "
              "build's behaviour under Wine, not on Windows.\n")
    if not options.quick:
        print(micro_benchmark() + "\n")
    say(f"compare.py: done in {time.time() - began:.0f} s")
    return 0


def run():
    """main, with any unexpected error turned into one line that names it
    and the step it ended, and status 1."""
    try:
        return main()
    except KeyboardInterrupt:
        stop(f"interrupted while {STEP}")
    except Exception as error:
        stop(f"unexpected {type(error).__name__} while {STEP}: {error}")


if __name__ == "__main__":
    sys.exit(run())

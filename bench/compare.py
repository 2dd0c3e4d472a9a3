#!/usr/bin/env python3
"""Time sortkeys side by side with the sort tools a user would otherwise use,
the Windows build under Wine beside the native one, and, when asked, an
earlier revision of sortkeys beside the current one, natively and under Wine.

  python3 bench/compare.py                 # build, check, time, print the tables
  python3 bench/compare.py --no-wine       # the native tables only
  python3 bench/compare.py --quick         # small files: a first look in a few minutes
  python3 bench/compare.py --smoke         # tiny files, few runs: a check of the harness
  python3 bench/compare.py --baseline main # also time main's sortkeys (and sortkeys.exe) beside this one
  python3 bench/compare.py --size sorted=20000 --size random=1000,10000

Builds the bench preset (build/bench, sortkeys linked statically as the
release preset links it) and sortkeys and test as a plain CMake build makes
them (build/bench-plain: no preset, linked with the shared C library, as
distributions link them), writes the files of gen_keywords.py into
build/bench/data (the orders of keywords, and the contents a byte-wise sort
finds hard: staircase, stair-groups, long-equal, long-prefix), checks that
every tool prints the same keywords, and only then times each one with
hyperfine (whole process runs, the fastest of each); peak memory is the max
RSS that GNU time (/usr/bin/time) reports for the process and the children
it waited for. The peers see the whole file, comments and empty lines
included, so their output is compared after dropping those lines; the
grep | sort pipeline drops them itself. Beside sortkeys' peak stands the slot
floor's, measured in the same run: bench/slot_floor.cpp reads the file into
64-byte slots as sortkeys does and writes them out unsorted (checked to
write as many bytes), the least a run can take. readelf -d says which shared
libraries the plain build's programs load. Prints markdown tables and a
table of the targets met or missed, and with the default sizes the keyword
tree's own micro-benchmark (bench/keyword_tree_bench.cpp).

The tools take turns: the runs are made in rounds, each tool in every
round (a run each, or a tenth of the runs of a short command), in one order
and then the other. Each figure is the fastest of a tool's runs, and the
targets table gives the medians' ratio beside it. On a virtual machine
other work only ever adds time: a host that takes back the memory a run
freed makes the next run fault on it again (here, at a million random
lines, sortkeys takes 0.07-0.12 s of system time after 5 s idle and
0.01-0.04 s when one run follows another), so the fastest run is the one
nearest a program's own cost, and a run that follows a smaller tool is
not the only one taken.

hyperfine starts each program itself (-N): its shell mode would take a
shell's start-up off each run, which for a run shorter than that start-up's
noise leaves nothing, or less. The pipeline needs a shell, so one sh runs it
enough times in a loop to take 50 ms or more, and the loop's time is
divided by that count.

--baseline REV exports REV with git archive into build/bench-baseline,
builds its sortkeys with the bench preset there, and times it beside the
current one on the random files, the two taking turns. Unless --no-wine is
given it also builds REV's sortkeys.exe with the win32 preset there and
times it beside the current one under Wine on the random million-line file
in the same way, Wine's start-up taken off both.

Unless --no-wine is given it also builds the Windows program into
build/bench-win32 and runs it under Wine (tests/wine-run, a prefix of its own
in build/bench/wineprefix) on the million-line files of every order, lines
of 1 MiB and 24,000,000 random 24-byte lines, checks that its output is the
native output with CR LF line ends, and times it beside the native program
with the same output (a file). Wine's start-up, a run with no argument, is
timed apart so that it can be taken off; where it is half of a run or more,
no ratio is taken. The console row runs it with standard output at a
terminal (script(1) makes one) and is timed whole.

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
import re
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
# The benchmark writes only under build/: no bytecode beside its sources.
sys.dont_write_bytecode = True
import gen_keywords  # noqa: E402

BENCH_BUILD = os.path.join(ROOT, "build", "bench")
WIN32_BUILD = os.path.join(ROOT, "build", "bench-win32")
BASELINE_BUILD = os.path.join(ROOT, "build", "bench-baseline")
PLAIN_BUILD = os.path.join(ROOT, "build", "bench-plain")
WINE_RUN = os.path.join(ROOT, "tests", "wine-run")
WINE_PREFIX = os.path.join(BENCH_BUILD, "wineprefix")
ENV = dict(os.environ, LC_ALL="C")

# Lines of each file, by the name given to --size: the native orders, and
# the files of the Wine section (each Wine row runs on the native order of
# its name).
ORDERS_IN_ORDER = ("sorted", "reverse", "equal", "alternating", "few", "reverse-joined", "reverse-appended",
                   "sawtooth")
# The texts a sort that looks at a byte at a time finds hard (gen_keywords.py).
CONTENTS = ("staircase", "stair-groups", "long-equal", "long-prefix")
DEFAULT_SIZES = dict(
    {"random": (1_000, 10_000, 100_000, 1_000_000, 10_000_000)},
    **{order: (1_000_000,) for order in ORDERS_IN_ORDER},
    moved=(100_000,), appended=(100_000,), prefix=(20_000,), long=(80,),
    **{"staircase": (20_000, 40_000), "stair-groups": (1_000_000,), "long-equal": (250_000,),
       "long-prefix": (250_000,)},
    **{"wine-" + order: (1_000_000,) for order in ("random",) + ORDERS_IN_ORDER},
    **{"wine-long": (80,), "wine-console": (20_000,), "wine-large": (24_000_000,)})
DEFAULT_SIZES.update(sorted=(10_000, 100_000, 1_000_000), reverse=(10_000, 100_000, 1_000_000))
QUICK_SIZES = dict(
    {name: (10_000,) for name in DEFAULT_SIZES},
    random=(1_000, 10_000), prefix=(2_000,), long=(10,), staircase=(2_000,),
    **{"long-equal": (2_500,), "long-prefix": (2_500,)},
    **{"wine-long": (10,), "wine-console": (2_000,), "wine-large": (100_000,)})
SMOKE_SIZES = dict({name: (200,) for name in DEFAULT_SIZES}, random=(200, 1_000), long=(1,),
                   **{"wine-long": (1,), "wine-large": (1_000,)})
SMOKE_RUNS = (0, 3)  # (warmup, runs) of every timing in --smoke
# The file each Wine row runs on: its order, the native rows' names.
WINE_ORDERS = dict({"wine-" + order: order for order in ("random",) + ORDERS_IN_ORDER},
                   **{"wine-long": "long", "wine-console": "random", "wine-large": "fixed24"})
LOOP_SECONDS = 0.05  # the least time of one timed loop of the pipeline
ROUNDS = 10  # the most rounds in which the commands of one timing take turns

# The targets the verdict table checks, each at the size it is set for.
PEER = "sort --parallel=1"
PLAIN = "sortkeys, plain build"
FLOOR = "slot floor"
PEER_TARGETS = (  # (order, lines, tool, the largest tool / PEER time ratio)
    [("random", 10_000_000, "sortkeys", 0.22), ("random", 1_000_000, "sortkeys", 0.33),
     ("random", 100_000, "sortkeys", 0.6), ("random", 10_000, "sortkeys", 0.9), ("random", 1_000, "sortkeys", 0.9),
     ("random", 1_000, PLAIN, 0.9)]
    + [(order, lines, "sortkeys", 1.0) for order in ("sorted", "reverse") for lines in (10_000, 100_000)]
    + [(order, 1_000_000, "sortkeys", 0.8) for order in ORDERS_IN_ORDER]
    + [(content, lines, "sortkeys", 0.8) for content in CONTENTS for lines in DEFAULT_SIZES[content]])
PEAK_MEMORY_TARGETS = [("random", 1_000_000, 88), ("random", 10_000_000, 860)]  # sortkeys' max RSS in MB
BASELINE_TARGETS = [("random", n, 1.03) for n in (1_000, 10_000, 1_000_000)]  # sortkeys / baseline
C_LIBRARY = re.compile(r"libc\.so(\.[0-9]+)*$")  # the one library the plain build's programs may load
# Wine row -> (lines, the largest (Wine time - Wine's start-up) / native time)
WINE_TIME_TARGETS = dict({"wine-" + order: (1_000_000, 3.0) for order in ("random",) + ORDERS_IN_ORDER},
                         **{"wine-long": (80, 10.0)})
WINE_PEAK_TARGETS = {"wine-long": (80, 1.5)}  # Wine max RSS / native max RSS, on the same file
# Wine row -> (lines, the largest (sortkeys.exe - start-up) / (--baseline's sortkeys.exe - start-up))
WINE_BASELINE_TARGETS = {"wine-random": (1_000_000, 0.85)}
CONSOLE_TARGET = (20_000, 2.0)  # lines, the most seconds of the console row
LARGE_TARGET = 24_000_000  # lines of the largest file sortkeys.exe must sort under Wine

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


def build(*commands, env=None, cwd=ROOT):
    for command in commands:
        say("$ " + shlex.join(command))
        try:
            done = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        except OSError as error:
            stop(f"cannot run {command[0]}: {error}")
        if done.returncode == 0:
            continue
        if b'provided by "benchmark"' in done.stdout:
            stop("Google Benchmark is missing: install libbenchmark-dev (Debian)")
        stop(f"the build failed: {shlex.join(command)}\n" + tail(done.stdout))


def runs_for(seconds_each, smoke=False):
    """(warmup, runs) that keep one command's timing to a few seconds; short
    commands get many runs, so that their figures stand above the noise."""
    if smoke:
        return SMOKE_RUNS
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


def tools_for(program, plain):
    tools = [
        Tool("sortkeys", [program, "{file}"], filtered=False),
        Tool(PLAIN, [plain, "{file}"], filtered=False),
        Tool("sort", ["sort", "{file}"]),
        Tool(PEER, ["sort", "--parallel=1", "{file}"]),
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


def alternating_times(commands, warmup, runs, **options):
    """The seconds of every run of each command, the commands taking turns:
    in rounds of a run each (of a tenth of the runs where there are more
    than ROUNDS), in one order and then the other, so that a change of the
    machine's speed falls on every command alike."""
    rounds = max(1, min(runs, ROUNDS))
    times = [[] for _ in commands]
    for number in range(rounds):
        # The first rounds take one run more each where the runs do not divide evenly.
        share = runs // rounds + (1 if number < runs % rounds else 0)
        order = list(range(len(commands)))[::-1 if number % 2 else 1]
        timed = hyperfine_times([commands[i] for i in order], warmup if number == 0 else 0, share, **options)
        for index, seconds in zip(order, timed):
            times[index] += seconds
    return times


def fastest(commands, warmup, runs, **options):
    """The fastest run's seconds of each command, in order, the commands
    taking turns."""
    return [min(times) for times in alternating_times(commands, warmup, runs, **options)]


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


def measure(tools, path, smoke, floor=None):
    """{label: (fastest seconds, max RSS in KB, median seconds)} for one
    file, and with a slot floor program {FLOOR: (None, its max RSS in KB)}."""
    first = measured_run(tools[0].argv(path))[0]
    warmup, runs = runs_for(first, smoke)
    commands = []
    repeats = []
    for tool in tools:
        count = 1
        if tool.words is None:
            once = measured_run(tool.argv(path))[0]
            count = max(1, math.ceil(LOOP_SECONDS / max(once, 1e-4)))
        commands.append(tool.timed_command(path, count))
        repeats.append(count)
    times = alternating_times(commands, warmup, runs)
    measured = {t.label: (min(seconds) / count, measured_run(t.argv(path))[1], statistics.median(seconds) / count)
                for t, seconds, count in zip(tools, times, repeats)}
    if floor:
        measured[FLOOR] = (None, measured_run([floor, path])[1])
    return measured


def floor_check(floor, path, expected):
    """The slot floor writes as many bytes as sortkeys: every kept line."""
    written = len(run_checked([floor, path], FLOOR, env=ENV).stdout)
    if written != len(expected):
        stop(f"the slot floor writes {written} bytes of {path}, sortkeys {len(expected)}; nothing timed")


def paired_fastest(first, second, warmup, runs, **options):
    """The fastest run's seconds of two commands timed in turns, and the
    runs each had."""
    one, other = alternating_times([first, second], warmup, runs, **options)
    return min(one), min(other), len(one)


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


def table(head, rows):
    lines = ["| " + " | ".join(cell(h) for h in head) + " |", "|" + "---|" * len(head)]
    return "\n".join(lines + ["| " + " | ".join(cell(c) for c in row) + " |" for row in rows])


def input_name(order, lines):
    if order == "long":
        return f"long: {lines:,} line{'s' if lines > 1 else ''} of 1 MiB"
    names = {"moved": "sorted, 1% moved", "appended": "sorted, 1% appended",
             "prefix": "sorted, 200-byte prefix", "alternating": "two runs alternating",
             "few": "100 distinct keys at random", "reverse-joined": "two reversed lists joined",
             "reverse-appended": "reverse, 1% appended", "sawtooth": "sawtooth (a sorted 1,000, repeated)",
             "fixed24": "random 24-byte lines", "staircase": "staircase (b × i, then a), shuffled",
             "stair-groups": "groups of 64, a line split off a byte", "long-equal": "equal lines of 4,000 bytes",
             "long-prefix": "random behind a 4,000-byte shared prefix"}
    return f"{names.get(order, order)} {lines:,}"


def main_table(results, labels):
    head = ["input"] + [f"{label} (ms)" for label in labels]
    head += [f"sortkeys / {PEER}", f"{PLAIN} / {PEER}", "sortkeys / grep | sort", "max RSS sortkeys (MB)",
             f"max RSS {FLOOR} (MB)", f"max RSS {PEER} (MB)"]
    rows = []
    for (order, lines), measured in results.items():
        sk = measured["sortkeys"][0]
        floor = f"{measured[FLOOR][1] / 1000:.1f}" if FLOOR in measured else "not measured"
        rows.append([input_name(order, lines)] + [milliseconds(measured[label][0]) for label in labels]
                    + [ratio(sk, measured[PEER][0]), ratio(measured[PLAIN][0], measured[PEER][0]),
                       ratio(sk, measured["grep | sort"][0]), f"{measured['sortkeys'][1] / 1000:.1f}", floor,
                       f"{measured[PEER][1] / 1000:.1f}"])
    return table(head, rows)


def baseline_table(paired, rev):
    rows = [[input_name(*key), milliseconds(current), milliseconds(base), str(runs), ratio(current, base)]
            for key, (current, base, runs) in paired.items()]
    return table(["input", "sortkeys (ms)", f"sortkeys of {rev} (ms)", "runs", f"sortkeys / {rev}"], rows)


def verdict(value, limit, note=""):
    """met or MISSED; a figure of another size than the target's is shown
    but not judged."""
    if note:
        return "not judged: other size"
    if value is None:
        return "unusable"
    return "met" if value <= limit else "MISSED"


def row_for(measured, name, lines):
    """The key of the row a target looks at: its own size, else the largest
    size of that name measured (and then a note saying so), else None."""
    if (name, lines) in measured:
        return (name, lines), ""
    sizes = [n for o, n in measured if o == name]
    if not sizes:
        return None, ""
    largest = max(sizes)
    return (name, largest), f" (measured at {largest:,} line{'s' if largest > 1 else ''})"


def targets_rows(results, paired, rev, libraries):
    """[target, measured, verdict] of each native target; `libraries` is
    {program: the shared libraries it loads} of the plain build."""
    rows = []
    for order, lines, tool, limit in PEER_TARGETS:
        what = f"{input_name(order, lines)}: {tool} at most {limit} × {PEER}"
        key, note = row_for(results, order, lines)
        if key is None:
            rows.append([what, "not measured", ""])
            continue
        tool_times, peer_times = results[key][tool], results[key][PEER]
        value = quotient(tool_times[0], peer_times[0])
        rows.append([what, ratio(tool_times[0], peer_times[0]) + note
                     + f" (medians: {ratio(tool_times[2], peer_times[2])})", verdict(value, limit, note)])
    for order, lines, limit in PEAK_MEMORY_TARGETS:
        key, note = row_for(results, order, lines)
        what = f"{input_name(order, lines)}: sortkeys max RSS at most {limit} MB"
        if key is None:
            rows.append([what, "not measured", ""])
            continue
        peak = results[key]["sortkeys"][1] / 1000
        floor = f" ({FLOOR} {results[key][FLOOR][1] / 1000:.1f} MB)" if FLOOR in results[key] else ""
        rows.append([what, f"{peak:.1f} MB{floor}{note}", verdict(peak, limit, note)])
    for program, loaded in libraries.items():
        rows.append([f"the plain build's {program} loads only the C library (readelf -d)", ", ".join(loaded),
                     "met" if loaded and all(C_LIBRARY.match(name) for name in loaded) else "MISSED"])
    for order, lines, limit in BASELINE_TARGETS:
        what = f"{input_name(order, lines)}: sortkeys at most {limit} × the baseline"
        key, note = row_for(paired, order, lines)
        if key is None:
            rows.append([what, "not measured" + ("" if rev else ": no --baseline"), ""])
            continue
        current, base, _ = paired[key]
        rows.append([what, ratio(current, base) + f" ({rev}){note}", verdict(quotient(current, base), limit, note)])
    return rows


def baseline_source(rev):
    """A copy of REV that git archive writes under build/bench-baseline: the
    source tree is left as it is, and a copy already built is built again
    only where it is stale."""
    begin(f"exporting the baseline {rev}")
    commit = run_checked(["git", "-C", ROOT, "rev-parse", "--verify", "--end-of-options", rev + "^{commit}"],
                         f"finding the baseline {rev}").stdout.decode().strip()
    source = os.path.join(BASELINE_BUILD, commit[:12])
    if not os.path.isdir(source):
        part = source + ".part"
        shutil.rmtree(part, ignore_errors=True)
        os.makedirs(part)
        archive = run_checked(["git", "-C", ROOT, "archive", "--format=tar", commit],
                              f"exporting the baseline {rev}").stdout
        run_checked(["tar", "-x", "-C", part], f"unpacking the baseline {rev}", input=archive)
        os.replace(part, source)
    return source


def baseline_build(source):
    """The baseline's sortkeys, built with the bench preset."""
    begin("building the baseline's sortkeys")
    build(["cmake", "--preset", "bench"], ["cmake", "--build", "--preset", "bench", "--target", "sortkeys"],
          cwd=source)
    return os.path.join(source, "build", "bench", "sortkeys", "sortkeys")


def baseline_windows_build(source):
    """The baseline's sortkeys.exe, built with the win32 preset."""
    begin("building the baseline's sortkeys.exe")
    folder = os.path.join(source, "build", "bench-win32")
    build(["cmake", "--preset", "win32", "-B", folder, "-DBUILD_TESTING=OFF"],
          ["cmake", "--build", folder, "--target", "sortkeys"], cwd=source)
    return os.path.join(folder, "sortkeys", "sortkeys.exe")


def plain_build():
    """sortkeys and test as a plain CMake build makes them: no preset, the
    default generator, linked with the shared C library as distributions
    link them."""
    build(["cmake", "-S", ROOT, "-B", PLAIN_BUILD, "-DBUILD_TESTING=OFF"],
          ["cmake", "--build", PLAIN_BUILD, "--parallel", str(os.cpu_count() or 1), "--target", "sortkeys",
           "linestep"])


def loaded_libraries(program):
    """The shared libraries that `program` names (its NEEDED entries)."""
    dynamic = run_checked(["readelf", "-d", "-W", program], "readelf -d").stdout.decode()
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)


def baseline_measure(program, baseline, paths, smoke):
    """{file: (sortkeys' fastest, the baseline's fastest, runs)}, the two in turns."""
    paired = {}
    for key, path in paths.items():
        begin(f"timing sortkeys beside the baseline on {os.path.basename(path)}")
        warmup, runs = runs_for(measured_run([program, path])[0], smoke)
        paired[key] = paired_fastest(shlex.join([program, path]), shlex.join([baseline, path]), warmup,
                                     runs if smoke else max(runs, 10))
    return paired


# What the benchmark runs besides Python: (program, Debian package).
PREREQUISITES = [("hyperfine", "hyperfine"), ("/usr/bin/time", "time"), ("cmake", "cmake"), ("ninja", "ninja-build"), ("g++", "g++"),
                 ("make", "make"), ("readelf", "binutils"), ("sort", "coreutils"), ("grep", "grep")]
# The Windows leg's own: the MinGW-w64 compiler the win32 preset takes, and Wine.
WINE_PREREQUISITES = [("i686-w64-mingw32-g++-posix", "g++-mingw-w64-i686-posix"), ("wine", "wine"),
                      ("wineserver", "wine"), ("script", "bsdutils")]
# --baseline's own: git exports the revision, tar unpacks it.
BASELINE_PREREQUISITES = [("git", "git"), ("tar", "tar")]


def wine32_present():
    """Debian installs Wine's 32-bit loader apart, as wine32:i386."""
    if not shutil.which("dpkg-query"):
        return True
    done = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "wine32:i386"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return b"install ok installed" in done.stdout


def missing_prerequisites(wine, baseline):
    """One line per missing tool, with the package to install. Google
    Benchmark, found by CMake, is named when the configure step fails."""
    missing = [f"compare.py: {tool} is missing: install {package} (Debian)"
               for tool, package in PREREQUISITES if not shutil.which(tool)]
    if baseline:
        missing += [f"compare.py: {tool} is missing: install {package} (Debian), or leave out --baseline"
                    for tool, package in BASELINE_PREREQUISITES if not shutil.which(tool)]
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
CONSOLE_OUTPUT = os.path.join(BENCH_BUILD, "console-output.txt")
WINE_SINGLE_RUN_SECONDS = 20.0  # a checked run longer than this is the only one
WINE_START_UP_RUNS = 30


def wine_runs(seconds, smoke):
    """(warmup, runs) of hyperfine after the checked run, or None when that
    run is slow enough to stand alone."""
    if smoke:
        return SMOKE_RUNS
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


def wine_checked_run(exe, path, outputs, env):
    """(seconds, max RSS KB) of one run of `exe` under Wine on `path`, which
    must end with status 0 and print the native output with CR LF."""
    with open(WINE_OUTPUT, "wb") as output:
        seconds, peak_kb, status = measured_run([WINE_RUN, exe, path], env, stdout=output)
    name = os.path.relpath(exe, ROOT)
    if status != 0:
        stop(f"{name} under Wine ended with status {status} on {path}")
    with open(WINE_OUTPUT, "rb") as output:
        if output.read() != outputs[path].replace(b"\n", b"\r\n"):
            stop(f"{name} under Wine does not print the native output with CR LF on {path}")
    return seconds, peak_kb


def wine_baseline_measure(exe, baseline_exe, paths, outputs, env, smoke):
    """{(row, lines): (sortkeys.exe's fastest, the baseline's fastest, runs)}
    under Wine, the two in turns, each checked first."""
    paired = {}
    for key, path in paths.items():
        begin(f"timing sortkeys.exe beside the baseline's under Wine on {os.path.basename(path)}")
        seconds = max(wine_checked_run(program, path, outputs, env)[0] for program in (exe, baseline_exe))
        warmup, runs = wine_runs(seconds, smoke) or (0, 2)
        paired[key] = paired_fastest(shlex.join([WINE_RUN, exe, path]), shlex.join([WINE_RUN, baseline_exe, path]),
                                     warmup, runs if smoke else max(runs, 10), env=env, output=WINE_OUTPUT)
    return paired


def wine_measure(exe, program, paths, outputs, env, smoke):
    """{(row, lines): (Wine's fastest, Wine max RSS KB, runs, the native fastest,
    native max RSS KB)}, the output of each checked against the native one."""
    measured = {}
    for (name, lines), path in paths.items():
        begin(f"running sortkeys.exe under Wine on {os.path.basename(path)}")
        argv = [WINE_RUN, exe, path]
        seconds, peak_kb = wine_checked_run(exe, path, outputs, env)
        runs = wine_runs(seconds, smoke)
        if runs:
            seconds = fastest([shlex.join(argv)], *runs, env=env, output=WINE_OUTPUT)[0]
        begin(f"timing the native sortkeys beside it on {os.path.basename(path)}")
        native_first = measured_run([program, path])[0]
        native_seconds = fastest([shlex.join([program, path])], *runs_for(native_first, smoke),
                                   output=NATIVE_OUTPUT)[0]
        measured[(name, lines)] = (seconds, peak_kb, runs[1] if runs else 1, native_seconds,
                                   measured_run([program, path])[1])
    return measured


def terminal_text(shown):
    """What a terminal shows, near enough: the bytes without the escape
    sequences (cursor moves, colours, the cursor hidden and shown again)
    that Wine's console writes between the characters."""
    return re.sub(rb"\x1b\[[0-9;?]*[ -/]*[@-~]|\x1b\][^\x07\x1b]*(\x07|\x1b\\)|\x1b[@-Z\\-_]", b"", shown)


def console_measure(exe, paths, outputs, env, smoke):
    """{(row, lines): (fastest seconds, runs)} of sortkeys.exe with standard
    output at a terminal that script(1) makes, whose own output (the
    terminal's) goes to /dev/null. Checked first: status 0, and the last
    keyword reaches the terminal."""
    measured = {}
    for (name, lines), path in paths.items():
        begin(f"running sortkeys.exe under Wine at a terminal on {os.path.basename(path)}")
        argv = ["script", "-qec", shlex.join([WINE_RUN, exe, path]), "/dev/null"]
        with open(CONSOLE_OUTPUT, "wb") as output:
            seconds, _, status = measured_run(argv, env, stdout=output)
        if status != 0:
            stop(f"sortkeys.exe under Wine at a terminal ended with status {status} on {path}")
        last = outputs[path].rstrip(b"\n").rsplit(b"\n", 1)[-1]
        with open(CONSOLE_OUTPUT, "rb") as output:
            if last not in terminal_text(output.read()):
                stop(f"sortkeys.exe under Wine at a terminal does not show the last keyword of {path}")
        runs = wine_runs(seconds, smoke)
        if runs:
            seconds = fastest([shlex.join(argv)], *runs, env=env)[0]
        measured[(name, lines)] = (seconds, runs[1] if runs else 1)
    return measured


def wine_start_up(exe, env, smoke):
    """(fastest seconds, max RSS KB, runs) of sortkeys.exe with no argument."""
    begin("timing Wine's start-up: sortkeys.exe with no argument")
    argv = [WINE_RUN, exe]
    warmup, runs = SMOKE_RUNS if smoke else (3, WINE_START_UP_RUNS)
    seconds = fastest([shlex.join(argv)], warmup, runs, env=env, output=WINE_OUTPUT, ignore_failure=True)[0]
    return seconds, measured_run(argv, env)[1], runs


def start_up_seconds(start_ups):
    """Wine's start-up, timed before and after the files: their mean."""
    return (start_ups[0][0] + start_ups[1][0]) / 2


def wine_name(name, lines):
    return input_name(WINE_ORDERS[name], lines)


def wine_table(measured, start_ups):
    start_up = start_up_seconds(start_ups)
    head = ["input", "native (ms)", "sortkeys.exe under Wine (ms)", "runs", "Wine - start-up (ms)",
            "(Wine - start-up) / native", "native max RSS (MB)", "Wine max RSS (MB)", "Wine / native max RSS"]
    rows = []
    for when, (seconds, peak_kb, runs) in zip(("before", "after"), start_ups):
        rows.append([f"no argument: Wine's start-up, {when} the files", "", milliseconds(seconds), str(runs),
                     "", "", "", f"{peak_kb / 1000:.1f}", ""])
    for key, (seconds, peak_kb, runs, native_seconds, native_kb) in measured.items():
        rest = seconds - start_up
        # Where start-up is most of the run, the difference is mostly its noise.
        time_ratio = "start-up dominates" if start_up_dominates(seconds, start_up) else ratio(rest, native_seconds)
        rows.insert(-1, [wine_name(*key), milliseconds(native_seconds), milliseconds(seconds), str(runs),
                         milliseconds(rest), time_ratio, f"{native_kb / 1000:.1f}", f"{peak_kb / 1000:.1f}",
                         ratio(peak_kb, native_kb)])
    return table(head, rows)


def console_table(console):
    return table(["input", "sortkeys.exe under Wine, standard output at a terminal (ms)", "runs"],
                 [[wine_name(*key), milliseconds(seconds), str(runs)] for key, (seconds, runs) in console.items()])


def start_up_dominates(seconds, start_up):
    """Where Wine's start-up is half of a run or more, the rest is mostly
    its noise, and no ratio is taken."""
    return seconds < 2 * start_up


def wine_baseline_table(paired, start_ups, rev):
    start_up = start_up_seconds(start_ups)
    rows = [[wine_name(*key), milliseconds(current), milliseconds(base), str(runs),
             wine_baseline_ratio(current, base, start_up)] for key, (current, base, runs) in paired.items()]
    return table(["input", "sortkeys.exe (ms)", f"sortkeys.exe of {rev} (ms)", "runs",
                  f"(sortkeys.exe - start-up) / (sortkeys.exe of {rev} - start-up)"], rows)


def wine_baseline_ratio(current, base, start_up):
    if start_up_dominates(min(current, base), start_up):
        return "start-up dominates"
    return ratio(current - start_up, base - start_up)


def wine_targets_rows(measured, start_ups, console, paired, rev):
    """[target, measured, verdict] of each Wine target; `paired` holds the
    runs beside --baseline REV's sortkeys.exe."""
    start_up = start_up_seconds(start_ups)
    rows = []
    for name, (lines, limit) in WINE_BASELINE_TARGETS.items():
        what = f"under Wine, {wine_name(name, lines)}: (sortkeys.exe - start-up) at most {limit} × the baseline's"
        key, note = row_for(paired, name, lines)
        if key is None:
            rows.append([what, "not measured" + ("" if rev else ": no --baseline"), ""])
            continue
        current, base, _ = paired[key]
        figure = wine_baseline_ratio(current, base, start_up)
        rows.append([what, f"{figure} ({rev}){note}",
                     "not judged: start-up dominates" if figure == "start-up dominates" else
                     verdict(quotient(current - start_up, base - start_up), limit, note)])
    for name, (lines, limit) in WINE_TIME_TARGETS.items():
        key, note = row_for(measured, name, lines)
        what = f"under Wine, {wine_name(name, lines)}: (Wine - start-up) at most {limit} × native"
        if key is None:
            rows.append([what, "not measured", ""])
            continue
        seconds, peak_kb, _, native_seconds, native_kb = measured[key]
        if start_up_dominates(seconds, start_up):
            rows.append([what, "start-up dominates" + note, "not judged: start-up dominates"])
        else:
            rows.append([what, ratio(seconds - start_up, native_seconds) + note,
                         verdict(quotient(seconds - start_up, native_seconds), limit, note)])
        if name in WINE_PEAK_TARGETS:
            peak_limit = WINE_PEAK_TARGETS[name][1]
            rows.append([f"under Wine, {wine_name(name, lines)}: max RSS at most {peak_limit} × native",
                         ratio(peak_kb, native_kb) + note, verdict(quotient(peak_kb, native_kb), peak_limit, note)])
    key, note = row_for(measured, "wine-large", LARGE_TARGET)
    what = f"under Wine, {wine_name('wine-large', LARGE_TARGET)}: sorted, status 0"
    rows.append([what, "not measured", ""] if key is None else
                [what, f"{measured[key][0]:.1f} s, max RSS {measured[key][1] / 1000:,.0f} MB" + note,
                 verdict(0, 0, note)])
    lines, limit = CONSOLE_TARGET
    key, note = row_for(console, "wine-console", lines)
    what = f"under Wine at a terminal, {wine_name('wine-console', lines)}: at most {limit} s"
    if key is None:
        rows.append([what, "not measured", ""])
    else:
        seconds = console[key][0]
        rows.append([what, (f"{seconds:.2f} s" if usable(seconds) else "unusable") + note,
                     verdict(seconds if usable(seconds) else None, limit, note)])
    rows.append(["under Wine, the output is the native output with CR LF", "every file above", "met"])
    return rows


def wine_section(program, paths, outputs, smoke, baseline_exe=None, rev=None):
    """(text of the Wine tables, their targets' rows) for the Windows program
    under Wine on paths {(row, lines): path}, and beside REV's build of it
    where one is given."""
    build(["cmake", "--preset", "win32", "-B", WIN32_BUILD, "-DBUILD_TESTING=OFF"],
          ["cmake", "--build", WIN32_BUILD, "--target", "sortkeys"])
    exe = os.path.join(WIN32_BUILD, "sortkeys", "sortkeys.exe")
    env = dict(ENV, WINEPREFIX=WINE_PREFIX)
    begin("starting the benchmark's wineserver")
    server = WineServer(env)
    try:
        before = wine_start_up(exe, env, smoke)
        files = {key: path for key, path in paths.items() if key[0] != "wine-console"}
        measured = wine_measure(exe, program, files, outputs, env, smoke)
        paired = {}
        if baseline_exe:
            paired = wine_baseline_measure(exe, baseline_exe, {key: path for key, path in files.items()
                                                               if key[0] in WINE_BASELINE_TARGETS}, outputs, env, smoke)
        console = console_measure(exe, {key: path for key, path in paths.items() if key not in files},
                                  outputs, env, smoke)
        start_ups = (before, wine_start_up(exe, env, smoke))
    finally:
        server.close()
    version = run_checked(["wine", "--version"], "wine --version").stdout.decode().strip()
    text = (f"sortkeys.exe (the win32 preset's build) under {version}, through tests/wine-run, beside the "
            f"native sortkeys, both writing to a file (Wine's start-up taken off: "
            f"{milliseconds(start_up_seconds(start_ups))} ms, the mean of the two start-up rows):\n\n"
            + wine_table(measured, start_ups) + "\n\n" + console_table(console))
    if paired:
        text += (f"\n\nsortkeys.exe beside sortkeys.exe of {rev} (built into "
                 f"{os.path.relpath(baseline_exe, ROOT)}), under Wine, the two timed in turns, Wine's start-up "
                 "taken off both:\n\n" + wine_baseline_table(paired, start_ups, rev))
    return text, wine_targets_rows(measured, start_ups, console, paired, rev)


def micro_benchmark():
    """The keyword tree's own benchmark, as it prints it."""
    say("running keyword_tree_bench")
    done = run_checked([os.path.join(BENCH_BUILD, "bench", "keyword_tree_bench"), "--benchmark_min_time=0.1"],
                       "keyword_tree_bench")
    return "keyword_tree_bench --benchmark_min_time=0.1:\n\n```text\n" + done.stdout.decode().rstrip() + "\n```"


def measured_commit():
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


def sizes_option(text):
    """NAME=LINES[,LINES...] of --size, as (name, (lines, ...))."""
    name, _, numbers = text.partition("=")
    if name not in DEFAULT_SIZES:
        raise argparse.ArgumentTypeError(f"{name!r} is none of {', '.join(DEFAULT_SIZES)}")
    try:
        lines = tuple(int(n.replace("_", "")) for n in numbers.split(","))
    except ValueError:
        raise argparse.ArgumentTypeError(f"{numbers!r} is not a list of line counts")
    if any(n <= 0 for n in lines):
        raise argparse.ArgumentTypeError(f"{numbers!r}: a file holds at least one line")
    return name, lines


def options_parsed(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--no-build", action="store_true", help="use build/bench (and build/bench-win32) as they are")
    parser.add_argument("--no-wine", action="store_true", help="skip the Windows build under Wine")
    scale = parser.add_mutually_exclusive_group()
    scale.add_argument("--quick", action="store_true", help="small files: random 1,000 and 10,000 lines, most orders 10,000, 10 lines of 1 MiB")
    scale.add_argument("--smoke", action="store_true",
                       help="files of 200 and 1,000 lines, one line of 1 MiB, 3 runs each: the harness's check")
    parser.add_argument("--size", action="append", type=sizes_option, default=[], metavar="NAME=LINES[,LINES]",
                        help="the lines of NAME's files, one of: " + ", ".join(DEFAULT_SIZES))
    parser.add_argument("--baseline", metavar="REV",
                        help="also build REV's sortkeys and time it beside this one on the random files, "
                             "and REV's sortkeys.exe under Wine on the random million lines")
    options = parser.parse_args(argv)
    options.sizes = dict(QUICK_SIZES if options.quick else SMOKE_SIZES if options.smoke else DEFAULT_SIZES)
    options.sizes.update(options.size)
    return options


def main(argv):
    options = options_parsed(argv)
    wine = not options.no_wine
    missing = missing_prerequisites(wine, options.baseline)
    if missing:
        sys.exit("\n".join(missing))
    began = time.time()
    if not options.no_build:
        begin("building the bench preset")
        build(["cmake", "--preset", "bench"], ["cmake", "--build", "--preset", "bench"])
        begin("building sortkeys and test as a plain CMake build")
        plain_build()
    program = os.path.join(BENCH_BUILD, "sortkeys", "sortkeys")
    plain = os.path.join(PLAIN_BUILD, "sortkeys", "sortkeys")
    plain_test = os.path.join(PLAIN_BUILD, "linestep", "bin", "test")
    floor = os.path.join(BENCH_BUILD, "bench", "slot_floor")
    for built in (program, plain, plain_test, floor, os.path.join(BENCH_BUILD, "bench", "keyword_tree_bench")):
        if not os.path.exists(built):
            stop(f"{built} is missing: run without --no-build")
    baseline = baseline_exe = None
    if options.baseline:
        source = baseline_source(options.baseline)
        baseline = baseline_build(source)
        baseline_exe = baseline_windows_build(source) if wine else None

    sizes = options.sizes
    native_keys = [(name, n) for name in DEFAULT_SIZES if name not in WINE_ORDERS for n in sizes[name]]
    wine_keys = [(name, n) for name in WINE_ORDERS for n in sizes[name]] if wine else []
    data = os.path.join(BENCH_BUILD, "data")
    begin("writing the keywords files into " + data)
    files = gen_keywords.write_files(data, gen_keywords.DEFAULT_SEED,
                                     native_keys + [(WINE_ORDERS[name], n) for name, n in wine_keys])
    native = {key: files[key] for key in native_keys}
    wine_paths = {(name, n): files[(WINE_ORDERS[name], n)] for name, n in wine_keys}

    tools = tools_for(program, plain)
    labels = [t.label for t in tools]
    checked = tools + ([Tool(f"sortkeys of {options.baseline}", [baseline, "{file}"], filtered=False)]
                       if baseline else [])
    # Only the outputs Wine's are compared with are kept: the large files' are gigabytes.
    outputs = {}
    for key, path in native.items():
        begin(f"checking the outputs on {os.path.basename(path)}")
        expected = outputs_check(checked if key[0] == "random" else tools, path)
        floor_check(floor, path, expected)
        if path in wine_paths.values():
            outputs[path] = expected
    for path in set(wine_paths.values()) - set(outputs):
        begin(f"checking the outputs on {os.path.basename(path)}")
        outputs[path] = outputs_check([tools[0], tools[2]], path)

    results = {}
    for key, path in native.items():
        begin(f"timing {os.path.basename(path)}")
        results[key] = measure(tools, path, options.smoke, floor)
    paired = {}
    if baseline:
        paired = baseline_measure(program, baseline,
                                  {key: path for key, path in native.items() if key[0] == "random"}, options.smoke)

    wine_text, wine_rows = (wine_section(program, wine_paths, outputs, options.smoke, baseline_exe, options.baseline)
                            if wine else ("", []))
    libraries = {"sortkeys": loaded_libraries(plain), "test": loaded_libraries(plain_test)}

    begin("printing the tables")
    command = shlex.join(["python3", "bench/compare.py"] + argv)
    print(f"sortkeys benchmark, {time.strftime('%Y-%m-%d')}; {measured_commit()}; {machine()}")
    print(f"produced by: {command} (hyperfine, the fastest of alternating runs, LC_ALL=C, output to /dev/null; "
          "max RSS from /usr/bin/time, for the pipeline its largest process)\n")
    print(main_table(results, labels) + "\n")
    if paired:
        print(f"sortkeys beside sortkeys of {options.baseline} (built into {os.path.relpath(baseline, ROOT)}), "
              "the two timed in turns:\n\n" + baseline_table(paired, options.baseline) + "\n")
    if wine_text:
        print(wine_text + "\n")
        print("Wine's C runtime and memory manager are not Windows': these figures show the Windows "
              "build's behaviour under Wine, not on Windows.\n")
    print("Targets:\n\n" + table(["target", "measured", "verdict"],
                                 targets_rows(results, paired, options.baseline, libraries) + wine_rows) + "\n")
    if sizes == DEFAULT_SIZES:
        print(micro_benchmark() + "\n")
    say(f"compare.py: done in {time.time() - began:.0f} s")
    return 0


def run(argv):
    """main, with any unexpected error turned into one line that names it
    and the step it ended, and status 1."""
    try:
        return main(argv)
    except KeyboardInterrupt:
        stop(f"interrupted while {STEP}")
    except Exception as error:
        stop(f"unexpected {type(error).__name__} while {STEP}: {error}")


if __name__ == "__main__":
    sys.exit(run(sys.argv[1:]))

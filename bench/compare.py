#!/usr/bin/env python3
"""Time sortkeys side by side with the sort tools a user would otherwise use.

  python3 bench/compare.py            # build, check, time, print the tables

Builds the bench preset (build/bench), writes the keywords files of
gen_keywords.py into build/bench/data, checks that every tool prints the same
keywords, and only then times each one with hyperfine (medians of whole
process runs) and /usr/bin/time (peak memory, max RSS). The peers see the
whole file, comments and empty lines included, so their output is compared
after dropping those lines; the grep | sort pipeline drops them itself.
Prints markdown tables, the target ratios and the keyword tree's own
micro-benchmark (bench/keyword_tree_bench.cpp). With Wine and the MinGW-w64
compiler present it also builds the Windows program into build/bench-win32 and
times it under Wine on the random files (--no-wine skips that).
"""

import argparse
import json
import math
import os
import platform
import shlex
import shutil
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
ENV = dict(os.environ, LC_ALL="C")

QUADRATIC_ORDERS = ("sorted", "reverse", "equal")
TARGETS = {  # (lines, peer) -> the largest sortkeys / peer time ratio
    (1_000, "sort --parallel=1"): 1.0,
    (1_000, "grep | sort"): 0.7,
    (10_000, "sort --parallel=1"): 1.0,
    (10_000, "grep | sort"): 0.7,
    (1_000_000, "sort --parallel=1"): 4.0,
}
PEAK_MEMORY_TARGET_MB = 110  # random order, 1,000,000 lines


def runs_for(lines, seconds_each):
    """(warmup, runs) that keep one file's timing to a few seconds."""
    if seconds_each > 5.0:
        return 1, 3
    if seconds_each > 1.0:
        return 1, 5
    if seconds_each > 0.2:
        return 1, 5
    if lines <= 1_000:
        return 10, 100
    if lines <= 10_000:
        return 5, 40
    return 2, 10


def say(text):
    print(text, file=sys.stderr, flush=True)


def build(*commands):
    for command in commands:
        say("$ " + " ".join(command))
        subprocess.run(command, cwd=ROOT, check=True, stdout=subprocess.DEVNULL)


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

    def hyperfine_command(self, path):
        if self.words is not None:
            return " ".join(shlex.quote(w) for w in self.argv(path))
        return self.shell.replace("{file}", shlex.quote(path))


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
    expected = None
    for tool in tools:
        result = subprocess.run(tool.argv(path), env=ENV, stdout=subprocess.PIPE, check=True)
        output = keywords_only(result.stdout) if tool.filtered else result.stdout
        if expected is None:
            expected = output
        elif output != expected:
            sys.exit(f"compare.py: {tool.label} and sortkeys disagree on {path}; nothing timed")
    return expected


def hyperfine(commands, warmup, runs, shell):
    """Median seconds of each command, in order."""
    with tempfile.NamedTemporaryFile(suffix=".json") as export:
        command = ["hyperfine", "--style", "none", "--output", "null", "--warmup", str(warmup),
                   "--runs", str(runs), "--export-json", export.name]
        command += ["--shell", "sh"] if shell else ["-N"]
        done = subprocess.run(command + commands, env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if done.returncode != 0:
            sys.exit("compare.py: hyperfine failed:\n" + done.stderr.decode(errors="replace"))
        with open(export.name) as data:
            return [result["median"] for result in json.load(data)["results"]]


def peak_memory_kb(argv):
    with tempfile.NamedTemporaryFile(mode="r", suffix=".txt") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, env=ENV,
                       stdout=subprocess.DEVNULL, check=True)
        return int(report.read().split()[-1])


def one_run_seconds(argv):
    start = time.perf_counter()
    subprocess.run(argv, env=ENV, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def measure(tools, path, lines):
    """{label: (median seconds, max RSS in KB)} for one file."""
    first = one_run_seconds(tools[0].argv(path))
    warmup, runs = runs_for(lines, first)
    singles = [t for t in tools if t.words is not None]
    shelled = [t for t in tools if t.words is None]
    medians = {}
    for group, shell in ((singles, False), (shelled, True)):
        if group:
            for tool, median in zip(group, hyperfine([t.hyperfine_command(path) for t in group],
                                                      warmup, runs, shell)):
                medians[tool.label] = median
    return {t.label: (medians[t.label], peak_memory_kb(t.argv(path))) for t in tools}


def milliseconds(seconds):
    ms = seconds * 1000
    return f"{ms:.2f}" if ms < 10 else f"{ms:.1f}" if ms < 100 else f"{ms:.0f}"


def ratio(a, b):
    return f"{a / b:.2f}"


def cell(text):
    return text.replace("|", "\\|")


def main_table(results, labels):
    head = ["input", "lines"] + [f"{label} (ms)" for label in labels]
    head += ["sortkeys / sort --parallel=1", "sortkeys / grep | sort",
             "max RSS sortkeys (MB)", "max RSS sort --parallel=1 (MB)"]
    rows = ["| " + " | ".join(cell(h) for h in head) + " |", "|" + "---|" * len(head)]
    for (order, lines), measured in results.items():
        sk = measured["sortkeys"][0]
        cells = [order, f"{lines:,}"] + [milliseconds(measured[label][0]) for label in labels]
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
    lines = int(largest * math.sqrt(1.0 / seconds)) // 1000 * 1000
    for _ in range(4):
        path = os.path.join(data, f"{order}-{lines}.txt")
        if not os.path.exists(path):
            gen_keywords.write_keywords_file(path, order, lines, gen_keywords.DEFAULT_SEED)
        median = hyperfine([f"{shlex.quote(program)} {shlex.quote(path)}"], 1, 3, False)[0]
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
                                      + [f"{times[-1] / times[-2]:.2f}", limit]) + " |")
    return "\n".join(rows)


def targets_report(results):
    lines = []
    for (size, peer), limit in TARGETS.items():
        measured = results[("random", size)]
        value = measured["sortkeys"][0] / measured[peer][0]
        verdict = "met" if value <= limit else "MISSED"
        lines.append(f"- random {size:,} lines: sortkeys / {peer} = {value:.2f} (target <= {limit}): {verdict}")
    peak = results[("random", 1_000_000)]["sortkeys"][1] / 1000
    verdict = "met" if peak <= PEAK_MEMORY_TARGET_MB else "MISSED"
    lines.append(f"- random 1,000,000 lines: sortkeys max RSS = {peak:.1f} MB "
                 f"(target <= {PEAK_MEMORY_TARGET_MB} MB): {verdict}")
    return "\n".join(lines)


def wine_available():
    # Debian names the MinGW-w64 compiler by its threading flavour; other systems plainly.
    compiler = shutil.which("i686-w64-mingw32-g++-posix") or shutil.which("i686-w64-mingw32-g++")
    return bool(shutil.which("wine") and compiler)


# What the benchmark runs besides the build: (program, Debian package).
PREREQUISITES = [("hyperfine", "hyperfine"), ("/usr/bin/time", "time"), ("cmake", "cmake"), ("ninja", "ninja-build")]


def missing_prerequisites():
    """One line per missing tool, with the package to install."""
    return [f"compare.py: {tool} is missing: install {package} (Debian)"
            for tool, package in PREREQUISITES if not shutil.which(tool)]


def wine_section(data, native_outputs):
    """The Windows program under Wine, on the random files."""
    build(["cmake", "--preset", "win32", "-B", WIN32_BUILD], ["cmake", "--build", WIN32_BUILD])
    exe = os.path.join(WIN32_BUILD, "sortkeys", "sortkeys.exe")
    env = dict(ENV, WINEPREFIX=os.path.join(BENCH_BUILD, "wineprefix"))
    subprocess.run([WINE_RUN, "wineboot", "--init"], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # One wineserver for all the runs, so that no run pays for starting it.
    server = subprocess.Popen(["wineserver", "-f", "-p"], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        rows = ["| sortkeys.exe under Wine | median (ms) | max RSS (MB) | native sortkeys (ms) |",
                "|---|---|---|---|"]
        start_up = [WINE_RUN, exe]
        rows.append(f"| no argument (start-up only) | {milliseconds(wine_time(start_up, env))} | "
                    f"{wine_timed_run(start_up, env)[1] / 1000:.1f} | |")
        for lines in gen_keywords.RANDOM_SIZES:
            path = os.path.join(data, gen_keywords.file_name("random", lines))
            argv = [WINE_RUN, exe, path]
            # The million-line file takes about half a minute there: its one
            # run is checked and timed at once.
            seconds, peak_kb = wine_timed_run(argv, env)
            with open(WINE_OUTPUT, "rb") as output:
                if output.read().replace(b"\r\n", b"\n") != native_outputs[lines][0]:
                    sys.exit(f"compare.py: sortkeys.exe under Wine and sortkeys disagree on {path}")
            if lines < 1_000_000:
                seconds = wine_time(argv, env)
            rows.append(f"| random {lines:,} | {milliseconds(seconds)} | {peak_kb / 1000:.1f} | "
                        f"{milliseconds(native_outputs[lines][1])} |")
    finally:
        server.terminate()
        server.wait()
    return "\n".join(rows)


# The Windows runtime takes the null device for a console, and a console
# gets no output buffer: under Wine the output goes to a file, as a user's
# redirection would send it.
WINE_OUTPUT = os.path.join(BENCH_BUILD, "wine-output.txt")


def wine_time(argv, env):
    """Median of a few runs."""
    with tempfile.NamedTemporaryFile(suffix=".json") as export:
        command = ["hyperfine", "-N", "--style", "none", "--output", WINE_OUTPUT, "--warmup", "2", "--runs", "5",
                   "-i", "--export-json", export.name, " ".join(shlex.quote(a) for a in argv)]
        subprocess.run(command, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(export.name) as exported:
            return json.load(exported)["results"][0]["median"]


def wine_timed_run(argv, env):
    """(seconds, max RSS in KB) of one run, the RSS of the program's process."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".txt") as report:
        with open(WINE_OUTPUT, "wb") as output:
            subprocess.run(["/usr/bin/time", "-f", "%e %M", "-o", report.name] + argv, env=env,
                           stdout=output, check=False)
        seconds, peak_kb = report.read().split()[-2:]
        return float(seconds), int(peak_kb)


def micro_benchmark():
    """The keyword tree's own benchmark, as it prints it."""
    say("running keyword_tree_bench")
    done = subprocess.run([os.path.join(BENCH_BUILD, "bench", "keyword_tree_bench"), "--benchmark_min_time=0.1"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
    return "keyword_tree_bench --benchmark_min_time=0.1:\n\n```text\n" + done.stdout.decode().rstrip() + "\n```"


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
    parser.add_argument("--no-build", action="store_true", help="use build/bench as it is")
    parser.add_argument("--no-wine", action="store_true", help="skip the Windows build under Wine")
    parser.add_argument("--quick", action="store_true", help="random 1,000 and 10,000 lines only")
    options = parser.parse_args()

    missing = missing_prerequisites()
    if missing:
        # The bench preset also needs Google Benchmark (libbenchmark-dev): its configure step says so.
        sys.exit("\n".join(missing))
    began = time.time()
    if not options.no_build:
        build(["cmake", "--preset", "bench"], ["cmake", "--build", "--preset", "bench"])
    program = os.path.join(BENCH_BUILD, "sortkeys", "sortkeys")
    shared = os.path.join(BENCH_BUILD, "sortkeys", "sortkeys_shared")
    data = os.path.join(BENCH_BUILD, "data")
    say("writing the keywords files into " + data)
    files = gen_keywords.write_suite(data, gen_keywords.DEFAULT_SEED)
    if options.quick:
        files = {key: path for key, path in files.items() if key[0] == "random" and key[1] <= 10_000}
    tools = tools_for(program, shared)
    labels = [t.label for t in tools]

    outputs = {}
    for key, path in files.items():
        say(f"checking the outputs on {os.path.basename(path)}")
        outputs[key] = outputs_check(tools, path)

    results = {}
    for key, path in files.items():
        say(f"timing {os.path.basename(path)}")
        results[key] = measure(tools, path, key[1])

    print(f"sortkeys benchmark, {time.strftime('%Y-%m-%d')}; {machine()}")
    print(f"produced by: python3 bench/compare.py{' --quick' if options.quick else ''}"
          f"{' --no-wine' if options.no_wine else ''} (hyperfine medians, LC_ALL=C; "
          "max RSS from /usr/bin/time, for the pipeline its largest process)\n")
    print(main_table(results, labels) + "\n")
    if not options.quick:
        print(growth_table(results, program, data) + "\n")
        print(targets_report(results) + "\n")
        if not options.no_wine and wine_available():
            native = {lines: (outputs[("random", lines)], results[("random", lines)]["sortkeys"][0])
                      for lines in gen_keywords.RANDOM_SIZES}
            print(wine_section(data, native) + "\n")
            print("Wine's C runtime and memory manager are not Windows': these figures show the Windows "
                  "build's behaviour under Wine, not on Windows.\n")
    if not options.quick:
        print(micro_benchmark() + "\n")
    say(f"compare.py: done in {time.time() - began:.0f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())

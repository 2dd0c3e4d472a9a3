#!/usr/bin/env python3
"""Runs each suite that needs an optional tool without it, as CI runs them
(CI=true), and checks that the suite fails and names the tool in a line of
its own, with no traceback.

A suite starts here by this Python's own path, the programs by theirs, and
PATH names an empty folder, so that no tool is found there; a tool that a
suite is given by its path is given as an empty one, as CMake leaves a
tool it did not find. The programs are not run where the tool is needed
first.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

from case_report import check, outcomes_of, report

HERE = os.path.dirname(os.path.abspath(__file__))
# Far above a suite that stops at its first step, so that only a hang reaches it.
TIMEOUT = 120


def cases(options):
    source = os.path.dirname(HERE)
    # What package_check and install_check need before they look for their tools.
    build = ["--cmake", "cmake", "--source-dir", source, "--generator", "Ninja",
             "--sample", os.path.join(source, "examples", "keywords.txt")]
    package = build + ["--cpack", "cpack", "--build-dir", options.build_dir, "--version", "0",
                       "--readme", os.path.join(source, "README.md"), "--manual", options.page,
                       "--licence", os.path.join(source, "LICENSE"), "--news", os.path.join(source, "NEWS")]
    return [
        # name, script, its arguments, the tool it must name
        ("linestep_cli without strace", "linestep_cli.py",
         ["--program", options.linestep, "--platform", "linux", "--only", "in one write"], "strace"),
        ("sortkeys_cli without strace", "sortkeys_cli.py",
         ["--program", options.sortkeys, "--spawn-nameless", options.spawn_nameless, "--platform", "linux",
          "--only", "arrives whole"], "strace"),
        ("manual_check without man", "manual_check.py",
         ["--page", options.page, "--news", os.path.join(source, "NEWS"), "--project-version", "0"], "man"),
        ("the Linux package check without readelf", "package_check.py",
         package + ["--platform", "linux", "--readelf=", "--objdump=objdump"], "readelf"),
        ("the Windows package check without objdump", "package_check.py",
         package + ["--platform", "windows", "--objdump="], "objdump"),
        ("install_check without readelf", "install_check.py", build + ["--readelf="], "readelf"),
        ("runtime_check without readelf", "runtime_check.py", ["--program", options.sortkeys, "--readelf="],
         "readelf"),
    ]


def names_the_tool(script, arguments, tool):
    with tempfile.TemporaryDirectory() as empty:
        environment = dict(os.environ, PATH=empty, CI="true", PYTHONDONTWRITEBYTECODE="1")
        result = subprocess.run([sys.executable, os.path.join(HERE, script)] + arguments, cwd=empty, env=environment,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, errors="replace",
                                timeout=TIMEOUT)
    output = result.stdout + result.stderr
    check("Traceback" not in output, "a traceback: %s" % output[-1500:])
    check(result.returncode != 0, "status 0, so the missing %s went unnoticed: %s" % (tool, output[-500:]))
    check(any(re.search(r"\bneeds\b.*\b%s\b" % re.escape(tool), line) for line in output.splitlines()),
          "no line says it needs %s: %s" % (tool, output[-1500:]))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--sortkeys", required=True)
    parser.add_argument("--linestep", required=True, help="the test program")
    parser.add_argument("--spawn-nameless", required=True)
    parser.add_argument("--page", required=True, help="the manual page")
    parser.add_argument("--build-dir", required=True)
    options = parser.parse_args()
    for name in ("sortkeys", "linestep", "spawn_nameless", "page", "build_dir"):
        setattr(options, name, os.path.abspath(getattr(options, name)))
    return report("missing_tools", "linux", outcomes_of(
        (name, lambda script=script, arguments=arguments, tool=tool: names_the_tool(script, arguments, tool))
        for name, script, arguments, tool in cases(options)))


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The programs linked with the shared C library load that library alone:
no C++ runtime (libstdc++, libgcc_s) and no libm, whose loading and
relocations would be most of the start-up of a small file.

readelf lists each program's NEEDED entries; a library beyond the C
library fails the check, which names the symbols that call for it (those
not versioned GLIBC_).
"""

import argparse
import os
import re
import subprocess
import sys

from case_report import check, outcomes_of, report, tools_missing

NEEDED = re.compile(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]")
C_LIBRARY = re.compile(r"libc\.so(\.[0-9]+)*$")
# An undefined symbol of the dynamic table: "UND name@VERSION (n)".
UNDEFINED = re.compile(r"\sUND\s+(\S+?)@+(\S+)")


def readelf(options, *words):
    # readelf's headings are in the builder's language; the patterns are its English ones.
    return subprocess.run([options.readelf, "-W"] + list(words), check=True, capture_output=True,
                          text=True, env=dict(os.environ, LC_ALL="C")).stdout


def loads_the_c_library_alone(options, program):
    needed = NEEDED.findall(readelf(options, "-d", program))
    check(needed, "%s names no shared library: not linked dynamically" % program)
    others = [name for name in needed if not C_LIBRARY.match(name)]
    callers = sorted({"%s@%s" % found for found in UNDEFINED.findall(readelf(options, "--dyn-syms", program))
                      if not found[1].startswith("GLIBC_")})
    check(not others, "%s loads %s besides the C library, for %s" % (
        program, ", ".join(others), ", ".join(callers) or "no symbol: a library linked without --as-needed"))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--readelf", default="")
    parser.add_argument("--program", action="append", required=True, help="a program linked dynamically")
    options = parser.parse_args()
    missing = tools_missing([("readelf", options.readelf)])
    if missing:
        return report("runtime_check", "linux", [("reading the programs", missing)])
    checks = [("%s loads only the C library" % os.path.basename(program),
               lambda program=program: loads_the_c_library_alone(options, program)) for program in options.program]
    return report("runtime_check", "linux", outcomes_of(checks, (OSError, subprocess.CalledProcessError)))


if __name__ == "__main__":
    sys.exit(main())

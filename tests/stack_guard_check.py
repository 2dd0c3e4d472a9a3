#!/usr/bin/env python3
"""Overruns a buffer on the stack of a Windows program and checks that the
stack protector ends the run at once.

stack_smash.exe copies its argument into a buffer of 16 bytes on its stack;
exit_code.exe starts it and shows its exit code in full (a Unix parent of
Wine sees only the low eight bits). A copy that fits returns and prints its
lines; one past the buffer must end with 0xC0000409
(STATUS_STACK_BUFFER_OVERRUN), with nothing on standard output, not even
what was in its stdio buffer, and nothing on standard error. Two runs must
have guards of their own: the guard is seeded at start-up.
"""

import argparse
import re
import subprocess
import sys

from case_report import Failure, absolute_words, check, outcomes_of, report

STATUS_STACK_BUFFER_OVERRUN = 0xC0000409
OVERRUN = [
    # name, argument, exit code, standard output ("\n" line ends)
    ("a copy that fits returns, and its lines are written", "x" * 15, 0,
     b"before the copy\n" + b"x" * 15 + b" returned\n"),
    ("a copy past the buffer ends the run at once with 0xC0000409 and writes nothing", "x" * 64,
     STATUS_STACK_BUFFER_OVERRUN, b""),
]
EXIT_CODE = re.compile(rb"exit code 0x([0-9A-F]{8})\r?\n")
GUARD = re.compile(rb"([0-9a-f]{8})\r?\n")
# Far above a run under Wine, so that only a hang reaches it.
TIMEOUT = 120


def launched(options, argument):
    """(exit code, standard output, standard error but the launcher's line) of one run."""
    result = subprocess.run(options.emulator + [options.launcher, options.program, argument],
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
    check(result.returncode == 0, "the launcher ended with %d: %r" % (result.returncode, result.stderr[-500:]))
    found = EXIT_CODE.search(result.stderr)
    check(found, "the launcher printed no exit code: %r" % result.stderr[-500:])
    rest = result.stderr[:found.start()] + result.stderr[found.end():]
    return int(found.group(1), 16), result.stdout, rest


def overrun(options, argument, code, output):
    got_code, stdout, stderr = launched(options, argument)
    expected = output.replace(b"\n", b"\r\n")
    check((got_code, stdout, stderr) == (code, expected, b""),
          "exit code %#x, stdout %r, stderr %r; expected %#x, %r and nothing" % (
              got_code, stdout[-300:], stderr[-300:], code, expected))


def guards_differ(options):
    guards = []
    for _ in range(2):
        code, stdout, _ = launched(options, "guard")
        found = GUARD.fullmatch(stdout)
        check(code == 0 and found, "exit code %#x, stdout %r" % (code, stdout))
        guards.append(found.group(1).decode())
    check(guards[0] != guards[1], "two runs have the same guard %s" % guards[0])


def checks(options):
    for name, argument, code, output in OVERRUN:
        yield name, lambda argument=argument, code=code, output=output: overrun(options, argument, code, output)
    yield "two runs have guards of their own", lambda: guards_differ(options)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True, help="stack_smash.exe")
    parser.add_argument("--launcher", required=True, help="exit_code.exe")
    parser.add_argument("--emulator", action="append", default=[])
    options = parser.parse_args()
    options.emulator = absolute_words(options.emulator)
    return report("stack_guard", "windows", outcomes_of(checks(options), (OSError, subprocess.SubprocessError)))


if __name__ == "__main__":
    sys.exit(main())

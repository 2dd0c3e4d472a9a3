#!/usr/bin/env python3
"""Runs the test program as a user would and checks what it prints, and when.

The program prints four lines and reads one byte of standard input after
each. Four tables of cases:

- batch: standard input from a file; the exact output bytes and status,
  also when writing to a full disk, or when only the close of standard
  output fails (Linux, a preloaded library: close_fail.cpp).
- held: standard input a pipe that stays open; while the program waits,
  nothing may reach standard output (a file or a pipe); when the pipe
  closes, the four lines arrive.
- leftover: standard input a pipe that has ended; the program takes one
  byte a line, and what it did not take stays in the pipe for the next
  reader.
- console: a pseudo-terminal (under Wine a Windows console on it); the
  program shows each line before the read that follows it, and typed
  input reaches it when Enter is pressed. Traced with strace, each line
  reaches the terminal in one write. A console that hangs up (Linux)
  fails every later write, each on its own: the final flush has nothing
  left, and the status must still be 1.

Expected lines are written with "\\n" line ends; the Windows build writes
"\\r\\n". At a terminal the check is on the rows it shows; Wine's console
echoes each Enter, which leaves an empty row after each line.
"""

import argparse
import concurrent.futures
import fcntl
import os
import select
import struct
import subprocess
import sys
import tempfile
import termios
import time

from case_report import Failure, add_selection_options, check, preloadable, report, selected
from terminal import (UnknownSequence, screen_rows, strace_path, strace_required, terminal_writes, traced,
                      tracing_stop)

LINES = [b"line 1", b"line 2 sdgfd", b" line 3", b"line 32543654262"]
# Upper bound for anything that must happen (Wine can be slow to start).
DEADLINE = 60.0
# How long something that must not happen is watched for.
QUIET = 1.0
POLL = 0.02
END = "end"
CLOSE_FAILS = "close fails"
HANG_UP = "hang up"


def shown(count, line_end=b"\n"):
    """The first `count` lines as they appear on standard output."""
    return b"".join(line + line_end for line in LINES[:count])


BATCH = [
    # name, standard input, standard output, expected status
    ("stdin from an empty file", b"", "capture", 0),
    ("one byte in advance", b"\n", "capture", 0),
    ("three bytes in advance", b"ab\n", "capture", 0),
    ("exactly four bytes in advance", b"\n\n\n\n", "capture", 0),
    ("many bytes of every value in advance", bytes(range(256)) * 64, "capture", 0),
    ("a failed write is status 1", b"", "/dev/full", 1),
    ("a failed close after every line was written is status 1", b"", CLOSE_FAILS, 1),
]

HELD = [
    # name, bytes sent before waiting, standard output, whether the run
    # ends with the pipe still open
    ("an open empty pipe: nothing reaches a file", b"", "file", False),
    ("an open empty pipe: nothing reaches a pipe", b"", "pipe", False),
    ("one byte on an open pipe: nothing reaches a file", b"x", "file", False),
    ("three bytes: the read after the last line still waits", b"ab\n", "file", False),
    ("three bytes: nothing reaches a pipe", b"ab\n", "pipe", False),
    ("four bytes end the run with the pipe still open", b"abc\n", "file", True),
]

LEFTOVER = [
    # name, bytes in a pipe that has ended, the bytes the run must leave in it
    ("a run takes one byte a line and leaves the rest in the pipe", b"abcdefgh\n", b"efgh\n"),
    ("a pipe of exactly four bytes is left empty", b"abc\n", b""),
    ("a pipe of two bytes is emptied, the run goes on", b"ab", b""),
]

EACH_ENTER = [(b"", 1), (b"\r", 2), (b"\r", 3), (b"\r", 4), (b"\r", END)]
CONSOLE = [
    # name, steps: (typed bytes, lines shown afterwards or END), or
    # (HANG_UP, the status expected); whether the run is traced; the
    # platform it needs, if only one
    ("each Enter releases the next line", EACH_ENTER, False, None),
    ("each line reaches the terminal in one write", EACH_ENTER, True, None),
    ("typed bytes count when Enter is pressed",
     [(b"", 1), (b"ab", 1), (b"\n", 4), (b"\n", END)], False, "linux"),
    ("three characters and Enter are four bytes and end the run",
     [(b"", 1), (b"xyz\n", END)], False, "linux"),
    ("a console that hangs up after the first line: status 1",
     [(b"", 1), (HANG_UP, 1)], False, "linux"),
]


def wait_exit(process, deadline=DEADLINE):
    try:
        return process.wait(timeout=deadline)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise Failure("still running after %.0f s" % deadline)


def run_batch(options, stdin_bytes, stdout_kind, status):
    command, environment = options.command, None
    if stdout_kind == CLOSE_FAILS:
        command, environment = [options.shared_program], dict(os.environ, LD_PRELOAD=options.close_fail)
    captured = stdout_kind in ("capture", CLOSE_FAILS)
    with tempfile.TemporaryDirectory() as folder:
        stdin_path = os.path.join(folder, "in")
        with open(stdin_path, "wb") as file:
            file.write(stdin_bytes)
        with open(stdin_path, "rb") as stdin, \
                tempfile.TemporaryFile() if captured else open(stdout_kind, "wb") as out:
            result = subprocess.run(command, stdin=stdin, stdout=out, stderr=subprocess.PIPE, env=environment,
                                    timeout=DEADLINE)
            if captured:
                out.seek(0)
                got = out.read()
                check(got == shown(4, options.line_end), "stdout %r" % got)
    check(result.returncode == status, "status %d, expected %d" % (result.returncode, status))
    check(result.stderr == b"", "stderr %r" % result.stderr)


def run_leftover(options, sent, left):
    read_end, write_end = os.pipe()
    os.write(write_end, sent)
    os.close(write_end)
    try:
        with tempfile.TemporaryFile() as out:
            result = subprocess.run(options.command, stdin=read_end, stdout=out, stderr=subprocess.PIPE,
                                    timeout=DEADLINE)
            out.seek(0)
            got = out.read()
        rest = b""
        while True:
            chunk = os.read(read_end, 1 << 16)
            if not chunk:
                break
            rest += chunk
    finally:
        os.close(read_end)
    check(rest == left, "left in the pipe %r, expected %r" % (rest, left))
    check(got == shown(4, options.line_end), "stdout %r" % got)
    check(result.returncode == 0, "status %d" % result.returncode)
    check(result.stderr == b"", "stderr %r" % result.stderr)


def unread(fd):
    """Bytes waiting in the pipe whose read end is fd."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


class Output:
    """Standard output of a run, either a file or a pipe, read as it grows."""

    def __init__(self, kind):
        self.kind = kind
        if kind == "file":
            self.file = tempfile.TemporaryFile()
            self.child_end = self.file.fileno()
        else:
            self.read_end, self.child_end = os.pipe()
        self.data = b""

    def poll(self):
        """Takes in what has arrived; False once a pipe has reached its end."""
        if self.kind == "file":
            self.data = os.pread(self.file.fileno(), 1 << 20, 0)
            return True
        while select.select([self.read_end], [], [], 0)[0]:
            chunk = os.read(self.read_end, 1 << 16)
            if not chunk:
                return False
            self.data += chunk
        return True

    def after_child_started(self):
        if self.kind == "pipe":
            os.close(self.child_end)

    def close(self):
        if self.kind == "file":
            self.file.close()
        else:
            os.close(self.read_end)


def run_held(options, sent, stdout_kind, ends_by_itself):
    read_end, write_end = os.pipe()
    # The driver keeps the read end too, only to see what the program has taken.
    watch = os.dup(read_end)
    out = Output(stdout_kind)
    process = None
    try:
        process = subprocess.Popen(options.command, stdin=read_end, stdout=out.child_end,
                                   stderr=subprocess.PIPE)
        os.close(read_end)
        out.after_child_started()
        os.write(write_end, sent)
        deadline = time.monotonic() + DEADLINE
        while unread(watch) and process.poll() is None and time.monotonic() < deadline:
            time.sleep(POLL)
        check(unread(watch) == 0, "the program did not take the %d bytes sent" % len(sent))
        if ends_by_itself:
            status = wait_exit(process)
        else:
            watch_until = time.monotonic() + QUIET
            while time.monotonic() < watch_until:
                alive = out.poll() and process.poll() is None
                check(out.data == b"", "output before the input ended: %r" % out.data)
                check(alive, "the run ended while its input was open")
                time.sleep(POLL)
            os.close(write_end)
            write_end = None
            status = wait_exit(process)
        deadline = time.monotonic() + DEADLINE
        while out.poll() and out.kind == "pipe" and time.monotonic() < deadline:
            time.sleep(POLL)
        check(out.data == shown(4, options.line_end), "stdout %r" % out.data)
        check(status == 0, "status %d" % status)
        stderr = process.stderr.read()
        check(stderr == b"", "stderr %r" % stderr)
    finally:
        if write_end is not None:
            os.close(write_end)
        os.close(watch)
        out.close()
        if process is not None:
            if process.poll() is None:
                process.kill()
                process.wait()
            process.stderr.close()


def console_screen(options, count):
    """What a terminal shows once `count` lines were printed: on Linux the
    exact bytes; under Wine the rows, as each Enter's echo leaves an empty
    row after its line."""
    if options.platform == "windows":
        return [row for line in LINES[:count] for row in (line, b"")][:-1]
    return shown(count, b"\r\n")


def run_console(options, steps, trace):
    # Only under CI=true does a traced case run without strace.
    check(not trace or strace_path(), "needs strace to count the writes to the terminal")
    master, slave = os.openpty()
    # Without echo the terminal shows only what the program prints; typed
    # input still reaches the program a line at a time. Wine's console
    # reads the terminal raw and echoes by itself.
    attributes = termios.tcgetattr(slave)
    attributes[3] &= ~termios.ECHO
    termios.tcsetattr(slave, termios.TCSANOW, attributes)
    folder = tempfile.TemporaryDirectory()
    trace_file = os.path.join(folder.name, "trace")
    command = traced(options.command, trace_file) if trace else options.command
    process = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=subprocess.PIPE)
    os.close(slave)
    seen = b""

    def take(timeout):
        """Reads what the terminal shows within `timeout`; False when nothing came."""
        nonlocal seen
        if not select.select([master], [], [], timeout)[0]:
            return False
        try:
            chunk = os.read(master, 1 << 16)
        except OSError:  # the terminal has gone with the program
            chunk = b""
        seen += chunk
        return bool(chunk)

    def screen():
        if options.platform == "linux":
            return seen
        try:
            return screen_rows(seen)
        except UnknownSequence as error:
            raise Failure("the terminal got a control sequence the check does not follow: %r" % error.args[0])

    try:
        for typed, lines in steps:
            if typed == HANG_UP:
                os.close(master)
                master = None
                status = wait_exit(process)
                check(status == lines, "after hanging up: status %d, expected %d" % (status, lines))
                continue
            os.write(master, typed)
            if lines == END and trace:
                # strace ends only with every process it follows, and some
                # of Wine's own outlive the run: it stops once all is shown.
                deadline = time.monotonic() + DEADLINE
                while screen() != console_screen(options, 4) and time.monotonic() < deadline:
                    take(POLL)
                check(screen() == console_screen(options, 4), "after %r: shown %r" % (typed, screen()))
                tracing_stop(process)
                continue
            if lines == END:
                status = wait_exit(process)
                while take(0):
                    pass
                check(screen() == console_screen(options, 4), "after %r: shown %r" % (typed, screen()))
                check(status == 0, "status %d" % status)
                continue
            expected = console_screen(options, lines)
            deadline = time.monotonic() + DEADLINE
            while screen() != expected and time.monotonic() < deadline:
                take(POLL)
            check(screen() == expected, "after %r: shown %r, expected %r" % (typed, screen(), expected))
            watch_until = time.monotonic() + QUIET
            while time.monotonic() < watch_until:
                take(POLL)
                check(screen() == expected, "after %r: shown %r, expected only %r" % (typed, screen(), expected))
                check(process.poll() is None, "after %r: the run ended while it should wait" % typed)
        stderr = process.stderr.read()
        check(stderr == b"", "stderr %r" % stderr)
        if trace:
            writes = [screen_rows(write) for write in terminal_writes(trace_file)]
            for line in LINES:
                check(any(line in rows for rows in writes),
                      "%r did not reach the terminal in one write; the writes: %r" % (line, writes))
    finally:
        if master is not None:
            os.close(master)
        if process.poll() is None:
            process.kill()
            process.wait()
        process.stderr.close()
        folder.cleanup()


def runnable_cases(options):
    for name, stdin_bytes, stdout_kind, status in BATCH:
        yield name, run_batch, (stdin_bytes, stdout_kind, status)
    for name, sent, stdout_kind, ends in HELD:
        yield name, run_held, (sent, stdout_kind, ends)
    for name, sent, left in LEFTOVER:
        yield name, run_leftover, (sent, left)
    for name, steps, trace, platform in CONSOLE:
        if platform in (None, options.platform):
            yield "console: " + name, run_console, (steps, trace)


def run_case(options, function, arguments):
    try:
        function(options, *arguments)
    except Failure as failure:
        return str(failure)
    except (OSError, subprocess.SubprocessError) as error:
        return "%s: %s" % (type(error).__name__, error)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--platform", choices=["linux", "windows"], required=True)
    parser.add_argument("--emulator", action="append", default=[])
    parser.add_argument("--close-fail", help="the library (close_fail.cpp) that fails the close of standard output")
    parser.add_argument("--shared-program", help="test linked with the shared C library, for --close-fail")
    parser.add_argument("--sanitized", action="store_true",
                        help="skip the traced cases: LeakSanitizer does not run under ptrace")
    add_selection_options(parser)
    options = parser.parse_args()
    if bool(options.close_fail) != bool(options.shared_program):
        parser.error("--close-fail and --shared-program go together")
    if options.close_fail:
        options.close_fail = preloadable(os.path.abspath(options.close_fail))
        options.shared_program = os.path.abspath(options.shared_program)
    options.command = options.emulator + [os.path.abspath(options.program)]
    options.line_end = b"\r\n" if options.platform == "windows" else b"\n"

    runnable = selected(runnable_cases(options), options, lambda c: c[0])
    # The failed close needs the preloaded library, which only Linux builds have.
    # A traced case needs strace, which CI must have, and a program that
    # runs under it: LeakSanitizer does not.
    traceable = (strace_path() or strace_required()) and not options.sanitized
    cases = [c for c in runnable
             if (options.close_fail or not (c[1] is run_batch and c[2][1] == CLOSE_FAILS))
             and (traceable or not (c[1] is run_console and c[2][1]))]
    if len(cases) < len(runnable):
        print("linestep_cli: skipping %d cases without --close-fail, strace or an unsanitized program: %s" %
              (len(runnable) - len(cases), "; ".join(c[0] for c in runnable if c not in cases)))
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 2)) as pool:
        problems = pool.map(lambda c: run_case(options, c[1], c[2]), cases)
        return report("linestep_cli", options.platform, ((c[0], p) for c, p in zip(cases, problems)))


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Runs the examples of README.md and compares what they print.

Each ```console block is an example: a line that starts with "$ " is a
command (a line ending in a backslash goes on to the next line, which may
start with "> "), and the lines after it, up to the next command or the end
of the block, are exactly what it prints, standard output and standard error
together, in the order written (through one pipe, where nothing is held back
by a terminal's line buffering).

A block runs in one POSIX shell (sh), so `echo $?` shows the status of the
command before it and files made by one command are there for the next. Its
working folder is a fresh one laid out as the unpacked Linux archive:
bin/sortkeys and libexec/sortkeys/test are this build's programs, and bin is
first on PATH; nothing else is in it. Blocks share nothing. The locale is
C.UTF-8.
"""

import argparse
import os
import secrets
import signal
import subprocess
import sys
import tempfile

from case_report import add_selection_options, report, selected

BLOCK_START = "```console"
BLOCK_END = "```"
PROMPT = "$ "
CONTINUATION = "> "
# A block's commands are small; only a hang gets near this.
BLOCK_TIMEOUT = 120


def command_entry(line_number, text):
    return dict(line=line_number, command=text, expected=[])


def examples(path):
    """The console blocks of the file: lists of commands, each with its line
    number, its text and its expected output lines."""
    blocks = []
    block = None
    continued = False
    with open(path, encoding="utf-8") as file:
        for number, line in enumerate(file.read().splitlines(), 1):
            if block is None:
                if line.strip() == BLOCK_START:
                    block = []
                continue
            if line.strip() == BLOCK_END:
                blocks.append(block)
                block, continued = None, False
                continue
            if continued:
                block[-1]["command"] += "\n" + (line[len(CONTINUATION):] if line.startswith(CONTINUATION) else line)
            elif line.startswith(PROMPT):
                block.append(command_entry(number, line[len(PROMPT):]))
            elif block:
                block[-1]["expected"].append(line)
            else:
                sys.exit("%s:%d: a console block must begin with a %r line" % (path, number, PROMPT))
            continued = line.endswith("\\")
    if block is not None:
        sys.exit("%s: a console block is not closed" % path)
    return blocks


def script_of(block, marker):
    """One shell script for the block: after each command a marker line,
    and the command's status restored for the next one."""
    parts = []
    for entry in block:
        parts.append("%s\nreadme_status=$?\nprintf '%%s\\n' '%s'\n(exit $readme_status)\n"
                     % (entry["command"], marker))
    return "".join(parts)


def archive_layout(folder, sortkeys, test):
    """The programs where the unpacked archive has them."""
    for place, program in (("bin/sortkeys", sortkeys), ("libexec/sortkeys/test", test)):
        os.makedirs(os.path.dirname(os.path.join(folder, place)), exist_ok=True)
        os.symlink(program, os.path.join(folder, place))


def shorten(data):
    text = repr(data)
    return text if len(text) <= 300 else "%s...(%d bytes)" % (text[:300], len(data))


def run_block(block, options):
    """(name, None or what went wrong) for each command of the block."""
    marker = "readme-example-end-" + secrets.token_hex(8)
    with tempfile.TemporaryDirectory(prefix="readme-example-") as folder:
        archive_layout(folder, options.sortkeys, options.test)
        # The C.UTF-8 locale: other tools' messages in English, whatever the
        # machine's language.
        environment = dict(os.environ, PATH=os.path.join(folder, "bin") + os.pathsep + os.environ.get("PATH", ""),
                           LC_ALL="C.UTF-8")
        # A session of its own, so that a hang is ended with all it started.
        shell = subprocess.Popen(["sh", "-c", script_of(block, marker)], cwd=folder, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=environment,
                                 start_new_session=True)
        trouble = None
        try:
            output = shell.communicate(timeout=options.timeout)[0]
        except subprocess.TimeoutExpired:
            os.killpg(shell.pid, signal.SIGKILL)
            output = shell.communicate()[0]
            trouble = "the block was still running after %g s" % options.timeout
    pieces = output.split(marker.encode() + b"\n")
    for index, entry in enumerate(block):
        command = entry["command"].replace("\n", " ")
        name = "%s:%d $ %s" % (os.path.basename(options.readme), entry["line"], command)
        expected = "".join(line + "\n" for line in entry["expected"]).encode()
        if index + 1 >= len(pieces):
            got = pieces[index] if index < len(pieces) else b""
            yield name, "%s; printed %s before the shell stopped" % (trouble or "the shell stopped", shorten(got))
        elif pieces[index] != expected:
            yield name, "printed %s, expected %s" % (shorten(pieces[index]), shorten(expected))
        else:
            yield name, None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--readme", required=True)
    parser.add_argument("--sortkeys", required=True, help="the build's sortkeys")
    parser.add_argument("--test", required=True, help="the build's test")
    parser.add_argument("--timeout", type=float, default=BLOCK_TIMEOUT,
                        help="seconds after which a block fails (default %(default)g)")
    add_selection_options(parser)
    options = parser.parse_args()
    options.sortkeys = os.path.abspath(options.sortkeys)
    options.test = os.path.abspath(options.test)
    blocks = examples(options.readme)
    # --only picks the blocks that hold a command containing the text.
    chosen = selected(blocks, options, lambda block: "\n".join(entry["command"] for entry in block))
    if options.list:
        return 0
    outcomes = []
    for block in chosen:
        outcomes.extend(run_block(block, options))
    return report("readme_examples", "linux", outcomes)


if __name__ == "__main__":
    sys.exit(main())

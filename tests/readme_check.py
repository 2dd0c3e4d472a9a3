#!/usr/bin/env python3
"""Checks README.txt, the text the Windows zip carries, and runs its commands.

README.txt must give every message of the program word for word (the
messages the command-line suite expects of the program, the help as the
Windows program prints it) and what --version prints; read in any Notepad:
plain ASCII, short lines; and name nothing the zip does not hold.

With the Windows program (--emulator), the lines README.txt shows typed at
a cmd prompt ("C:\\folder>command") run in one cmd under Wine, at a console
of their own (script(1) makes a terminal, which Wine makes a console), in
the order written, in the folder that the first one, a cd /d, names, laid
out as the unpacked zip. The lines after a command, up to a blank line or
the next command, are exactly what it shows, and each prompt names the
folder the command before it left cmd in.
"""

import argparse
import os
import re
import secrets
import shlex
import subprocess
import sys
import tempfile

from case_report import check, outcomes_of, report
from manual_check import message_lines
from sortkeys_cli import WINDOWS_HELP_MORE, screen_text

# Notepad without word wrap shows 80 columns of a standard window.
LINE_LIMIT = 78
# The zip holds no Markdown, no docs/ or examples/ folder, and no web links.
OUTSIDE_THE_ZIP = re.compile(r"\.md\b|\bdocs[/\\]|\bexamples[/\\]|https?:")
INDENT = "  "
# A command typed at cmd's prompt, which names the current folder.
PROMPT = re.compile(r"^  ([A-Za-z]:\\[^>]*)>(.+)$")
VERSION_HEADING = "--version comes before the name: status 0, and"
# A whole session of short commands; only a hang gets near this.
SESSION_TIMEOUT = 120


def transcript(lines):
    """The commands README.txt shows at a cmd prompt, in order: each with
    its line number, the folder its prompt names, the command and the
    lines shown after it."""
    commands, following = [], False
    for number, line in enumerate(lines, 1):
        match = PROMPT.match(line)
        if match:
            commands.append(dict(line=number, folder=match.group(1), command=match.group(2), expected=[]))
            following = True
        elif following and line.startswith(INDENT) and line.strip():
            commands[-1]["expected"].append(line[len(INDENT):])
        else:
            following = False
    return commands


def session_script(commands, folder, marker):
    """A batch file: the zip laid out in `folder` from the files beside the
    batch, then each command followed by the marker and the folder it left
    cmd in, then the layout removed."""
    quoted = '"%s"' % folder
    layout = ["@echo off", "if exist %s rmdir /s /q %s" % (quoted, quoted),
              'mkdir "%s\\bin"' % folder] + \
             ['copy %s "%s\\%s" > nul' % (name, folder, place) for name, place in ZIP_FILES]
    steps = []
    for entry in commands:
        # The marker and cd leave the command's status for the next one.
        steps += [entry["command"], "set readme_status=%ERRORLEVEL%", "echo %s" % marker, "cd",
                  "cmd /c exit %readme_status%"]
    parent = folder.rsplit("\\", 1)[0]
    cleanup = ["cd /d %s\\" % folder[:2], "rmdir /s /q %s" % quoted, 'rmdir "%s" 2> nul' % parent]
    return "".join(line + "\r\n" for line in layout + steps + cleanup)


# The files of the zip the commands use: (beside the batch, in the zip).
ZIP_FILES = [("sortkeys.exe", "bin\\sortkeys.exe"), ("test.exe", "bin\\test.exe"),
             ("keywords.txt", "keywords.txt")]


def run_transcript(commands, options, version):
    """(name, None or what went wrong) for each command."""
    first = re.match(r'cd /d "([^"]+)"$', commands[0]["command"]) if commands else None
    if first is None:
        yield "README.txt's commands", "the first command must be cd /d \"folder\""
        return
    folder = first.group(1).replace("@PROJECT_VERSION@", version)
    marker = "readme-txt-end-" + secrets.token_hex(8)
    with tempfile.TemporaryDirectory(prefix="readme-txt-") as scratch:
        for (name, _), source in zip(ZIP_FILES, (options.sortkeys, options.test, None)):
            with open(source or options.sample, "rb") as file:
                data = file.read()
            if source is None:  # the zip's sample has CR LF line ends
                data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
            with open(os.path.join(scratch, name), "wb") as file:
                file.write(data)
        typed = [dict(entry, command=entry["command"].replace("@PROJECT_VERSION@", version),
                      folder=entry["folder"].replace("@PROJECT_VERSION@", version)) for entry in commands]
        with open(os.path.join(scratch, "readme.bat"), "w", encoding="ascii", newline="") as file:
            file.write(session_script(typed, folder, marker))
        command = shlex.join([os.path.abspath(options.emulator), "cmd", "/c", "readme.bat"])
        result = subprocess.run(["script", "-qec", command, "/dev/null"], cwd=scratch, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=SESSION_TIMEOUT)
    shown = screen_text(result.stdout).decode("ascii", "replace")
    pieces = shown.split(marker + "\n")
    left_in = None
    for index, entry in enumerate(typed):
        name = "README.txt:%d %s>%s" % (entry["line"], entry["folder"], entry["command"])
        if index >= len(pieces) - 1:
            yield name, "the session stopped before it (status %d), showing %r" % (result.returncode, shown[-300:])
            continue
        lines = pieces[index].split("\n")
        if index > 0:
            left_in, lines = lines[0], lines[1:]
        got = [line for line in lines if line]
        expected = [line.replace("@PROJECT_VERSION@", version) for line in entry["expected"]]
        problems = []
        if left_in is not None and left_in != entry["folder"]:
            problems.append("typed in %s, but the command before left cmd in %s" % (entry["folder"], left_in))
        if got != expected:
            problems.append("shows %r, README.txt %r" % (got, expected))
        yield name, "; ".join(problems) or None


def version_of(program, emulator):
    command = ([emulator] if emulator else []) + [program, "--version"]
    result = subprocess.run(command, capture_output=True, timeout=120)
    return result.stdout.decode("ascii", "replace").splitlines()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--windows-readme", required=True, help="the source of README.txt")
    parser.add_argument("--sortkeys", required=True, help="the build's sortkeys")
    parser.add_argument("--test", required=True, help="the build's test")
    parser.add_argument("--sample", required=True, help="the sample keywords file (the zip's keywords.txt)")
    parser.add_argument("--project-version", required=True, help="the version the zip's README.txt names")
    parser.add_argument("--emulator", help="runs the build's programs (Wine for a Windows build)")
    options = parser.parse_args()
    with open(options.windows_readme, "rb") as file:
        text = file.read()
    # The text the zip carries names the version.
    lines = text.decode("ascii", "replace").replace("@PROJECT_VERSION@", options.project_version).splitlines()

    def same_messages():
        own_lines = {line.strip() for line in lines}
        # README.txt gives the help as the Windows program prints it.
        missing = [line for line in message_lines(b"%s", b"%s", WINDOWS_HELP_MORE) if line not in own_lines]
        check(not missing, "not a line of README.txt: %s" % missing)

    def version_shown():
        printed = version_of(options.sortkeys, options.emulator)
        own = [line.strip() for line in lines]
        start = own.index(VERSION_HEADING) + 1 if VERSION_HEADING in own else len(own)
        got = own[start:start + len(printed)]
        check(printed and got == printed, "README.txt shows --version printing %s, sortkeys prints %s" % (got, printed))

    def notepad_text():
        check(all(byte < 128 for byte in text), "README.txt is not plain ASCII")
        check(b"\r" not in text and b"\t" not in text, "README.txt has carriage returns or tabs (CR LF is made)")
        long_lines = [number for number, line in enumerate(lines, 1) if len(line) > LINE_LIMIT]
        check(not long_lines, "lines longer than %d characters: %s" % (LINE_LIMIT, long_lines))

    def nothing_outside():
        outside = [line for line in lines if OUTSIDE_THE_ZIP.search(line)]
        check(not outside, "names what the zip does not hold: %s" % outside)

    outcomes = list(outcomes_of([
        ("README.txt gives every message", same_messages),
        ("README.txt shows what sortkeys --version prints", version_shown),
        ("README.txt is plain ASCII with short lines", notepad_text),
        ("README.txt names nothing outside the zip", nothing_outside)]))
    if options.emulator:
        outcomes += list(run_transcript(transcript(text.decode("ascii", "replace").splitlines()), options,
                                        options.project_version))
    return report("readme_check", "any", outcomes)


if __name__ == "__main__":
    sys.exit(main())

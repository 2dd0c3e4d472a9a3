#!/usr/bin/env python3
"""Checks README.txt, the text the Windows zip carries, against README.md.

Both must give every message of the program word for word (the messages the
command-line suite expects of the program; README.txt gives the help as the
Windows program prints it), list --help and --version, and
show what --version prints as README.md's example does.
README.txt must read in any Notepad: plain ASCII, short lines; and name
nothing the zip does not hold, but for files of the source archive where it
names that archive. What it shows `type sorted.txt` printing is
what the build's sortkeys prints for the sample keywords file.
"""

import argparse
import os
import re
import subprocess
import sys

from case_report import check, outcomes_of, report
from manual_check import OPTIONS, message_lines, version_output
from sortkeys_cli import WINDOWS_HELP_MORE

# Notepad without word wrap shows 80 columns of a standard window.
LINE_LIMIT = 78
# The zip holds no Markdown, no docs/ or examples/ folder, and no web links.
OUTSIDE_THE_ZIP = re.compile(r"\.md\b|\bdocs[/\\]|\bexamples[/\\]|https?:")
# A paragraph that names the source archive may name the files it holds.
SOURCE_ARCHIVE = "sortkeys-@PROJECT_VERSION@.tar.gz"
SOURCE_FILE = re.compile(r"\b(?:docs|examples)/[\w./-]*\w")
# The command whose output README.txt shows, in the block after the one it ends.
SHOWN_COMMAND = "type sorted.txt"
INDENT = "  "


def blocks_of(lines):
    """The indented blocks of the text, each a list of its lines without the indent."""
    blocks, block = [], []
    for line in lines + [""]:
        if line.startswith(INDENT) and line.strip():
            block.append(line[len(INDENT):])
        elif block:
            blocks.append(block)
            block = []
    return blocks


def shown_output(lines):
    """The block that follows the one ending in SHOWN_COMMAND, or None."""
    blocks = blocks_of(lines)
    for index, block in enumerate(blocks[:-1]):
        if block[-1].strip() == SHOWN_COMMAND:
            return blocks[index + 1]
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--readme", required=True, help="README.md")
    parser.add_argument("--windows-readme", required=True, help="the source of README.txt")
    parser.add_argument("--sortkeys", required=True, help="the build's sortkeys")
    parser.add_argument("--sample", required=True, help="the sample keywords file (the zip's keywords.txt)")
    parser.add_argument("--emulator", help="runs the build's programs (Wine for a Windows build)")
    options = parser.parse_args()
    with open(options.readme, encoding="utf-8") as file:
        readme = file.read()
    with open(options.windows_readme, "rb") as file:
        text = file.read()
    lines = text.decode("ascii", "replace").splitlines()

    def same_messages():
        missing = [line for line in message_lines(b"%s", b"%s") if line not in readme]
        check(not missing, "not in README.md: %s" % missing)
        own_lines = {line.strip() for line in lines}
        # README.txt gives the help as the Windows program prints it.
        missing = [line for line in message_lines(b"%s", b"%s", WINDOWS_HELP_MORE) if line not in own_lines]
        check(not missing, "not a line of README.txt: %s" % missing)

    def usage_request():
        check(any(re.search(r"\bsortkeys /\?", line) for line in lines), "README.txt does not show sortkeys /?")

    def options_listed():
        for option in OPTIONS:
            check("sortkeys " + option in readme, "README.md does not list sortkeys %s" % option)
            check(any("sortkeys " + option in line for line in lines), "README.txt does not list sortkeys %s" % option)

    def version_shown():
        # README.txt names the version as the configure step fills it in.
        shown = [re.sub(r"^sortkeys [0-9.]+$", "sortkeys @PROJECT_VERSION@", line) for line in version_output(readme)]
        check(shown, "README.md shows no sortkeys --version")
        own = [line.strip() for line in lines]
        start = own.index("The first argument is --version:") + 1 \
            if "The first argument is --version:" in own else len(own)
        got = own[start:start + len(shown)]
        check(got == shown, "README.txt shows --version printing %s, README.md %s" % (got, shown))

    def notepad_text():
        check(all(byte < 128 for byte in text), "README.txt is not plain ASCII")
        check(b"\r" not in text and b"\t" not in text, "README.txt has carriage returns or tabs (CR LF is made)")
        long_lines = [number for number, line in enumerate(lines, 1) if len(line) > LINE_LIMIT]
        check(not long_lines, "lines longer than %d characters: %s" % (LINE_LIMIT, long_lines))

    def sample_output():
        shown = shown_output(lines)
        check(shown is not None, "README.txt shows no output after %r" % SHOWN_COMMAND)
        command = ([options.emulator] if options.emulator else []) + [options.sortkeys, options.sample]
        result = subprocess.run(command, capture_output=True, timeout=120)
        check(result.returncode == 0, "sortkeys on the sample exited with %d" % result.returncode)
        printed = result.stdout.decode("ascii", "replace").splitlines()
        check(shown == printed, "README.txt shows %r, sortkeys prints %r" % (shown, printed))

    def nothing_outside():
        source = os.path.dirname(os.path.abspath(options.readme))
        outside = []
        for paragraph in re.split(r"\n\s*\n", "\n".join(lines)):
            if SOURCE_ARCHIVE in paragraph:
                named = SOURCE_FILE.findall(paragraph)
                absent = [name for name in named if not os.path.isfile(os.path.join(source, name))]
                check(not absent, "names files the source archive does not hold: %s" % absent)
                paragraph = SOURCE_FILE.sub("", paragraph)
            outside += [line for line in paragraph.splitlines() if OUTSIDE_THE_ZIP.search(line)]
        check(not outside, "names what the zip does not hold: %s" % outside)

    return report("readme_check", "any", outcomes_of([
        ("README.md and README.txt give every message", same_messages),
        ("README.txt shows sortkeys /?", usage_request),
        ("README.md and README.txt list --help and --version", options_listed),
        ("README.txt shows what README.md shows --version print", version_shown),
        ("README.txt is plain ASCII with short lines", notepad_text),
        ("README.txt shows what sortkeys prints for the sample", sample_output),
        ("README.txt names nothing outside the zip but the source archive's files", nothing_outside)]))


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Renders the manual page of sortkeys with man and checks it.

The page must render without a warning from man or groff, headed as a
General Commands Manual (not a BSD one) with sortkeys and the project's
version at its foot, as its .Os names them, and the date of NEWS's top
entry ("not yet released" until a release has one); give every message of the
program, word for word (the messages the command-line suite expects of the
program); and list --help and --version in its synopsis. Its examples run
in readme_examples.
"""

import argparse
import datetime
import os
import re
import subprocess
import sys

from case_report import check, outcomes_of, report, tools_missing
from sortkeys_cli import (CHECK_MEMORY_ERROR, HELP_MORE, MEMORY_ERROR, OPEN_ERROR, READ_ERROR, USAGE, UTF16_ERROR,
                          WRITE_ERROR)

NAMED_MESSAGES = [OPEN_ERROR, READ_ERROR, UTF16_ERROR, MEMORY_ERROR, CHECK_MEMORY_ERROR, WRITE_ERROR]
OPTIONS = ["--help", "--version"]


def message_lines(program, name, help_more=HELP_MORE):
    """Each line of each message, with `program` and `name` where the program prints its own name and
    the file's, and the lines `help_more` that the help adds (the Linux program's by default)."""
    messages = [USAGE % program, help_more] + [message.replace(b"%s", name) for message in NAMED_MESSAGES]
    return [line.decode() for message in messages for line in message.splitlines()]


def section(lines, title):
    """The lines of one section of the rendered page, without its heading."""
    start = lines.index(title) + 1
    end = next((i for i in range(start, len(lines)) if re.match(r"[A-Z]", lines[i])), len(lines))
    return lines[start:end]


def news_date(news):
    """The date of NEWS's top entry ("VERSION, YYYY-MM-DD" or "VERSION, unreleased") as a page
    shows it: "December 24, 2026", or "not yet released"."""
    with open(news, encoding="utf-8") as file:
        top = next((line for line in file.read().splitlines() if re.match(r"\d+\.\d+\.\d+, ", line)), "")
    date = top.split(", ", 1)[-1]
    if date == "unreleased":
        return "not yet released"
    day = datetime.date.fromisoformat(date)
    return "%s %d, %d" % (("January February March April May June July August September October November "
                           "December").split()[day.month - 1], day.day, day.year)


def rendered(page):
    # The C locale makes the output plain ASCII; the width keeps each message on one line. man-db's
    # sandbox stops groff under libfaketime (reprotest varies the time so): it is not needed here.
    environment = dict(os.environ, LC_ALL="C", MANWIDTH="120", MAN_KEEP_FORMATTING="", MAN_DISABLE_SECCOMP="1")
    return subprocess.run(["man", "--warnings=w", "-l", page], capture_output=True, text=True,
                          env=environment, timeout=60)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--page", required=True)
    parser.add_argument("--project-version", required=True, help="the version project() states")
    parser.add_argument("--news", required=True, help="NEWS, whose top entry dates the page")
    options = parser.parse_args()
    missing = tools_missing([("man", "man")])
    if missing:
        return report("manual_check", "linux", [("rendering the page", missing)])
    result = rendered(options.page)

    def renders_cleanly():
        check(result.returncode == 0, "man exited with %d" % result.returncode)
        check(result.stderr == "", "warnings:\n%s" % result.stderr)

    def page_gives_messages():
        lines = {line.strip() for line in result.stdout.splitlines()}
        missing = [line for line in message_lines(b"sortkeys", b"filename") if line not in lines]
        check(not missing, "not in the page: %s" % missing)

    def page_lists_options():
        synopsis = [line.strip() for line in section(result.stdout.splitlines(), "SYNOPSIS")]
        missing = [option for option in OPTIONS if "sortkeys " + option not in synopsis]
        check(not missing, "not in the page's synopsis: %s" % missing)

    def names_the_version():
        with open(options.page, encoding="utf-8") as file:
            systems = [line.split(None, 1)[1:] for line in file.read().splitlines() if line.split()[:1] == [".Os"]]
        expected = "sortkeys " + options.project_version
        check(systems == [[expected]], ".Os %s, expected %r" % (systems, expected))
        lines = [line for line in result.stdout.splitlines() if line.strip()]
        check(lines and "BSD" not in lines[0] and "General Commands Manual" in lines[0],
              "the page is headed %r" % (lines[:1] or ""))
        foot = [part.strip() for part in lines[-1].split("  ") if part.strip()] if lines else []
        check(foot[:2] == [expected, news_date(options.news)], "the page's foot is %r, expected %s and %s" % (
            lines[-1:] or "", expected, news_date(options.news)))

    return report("manual_check", "linux", outcomes_of([
        ("the page renders without warnings", renders_cleanly),
        ("the page names sortkeys, its version and NEWS's date, not BSD", names_the_version),
        ("the page gives every message", page_gives_messages),
        ("the page lists --help and --version", page_lists_options)]))


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Runs the commands of README.md and the examples of the manual page.

README.md: its ```sh block holds the set-up commands, each of which
tests/run-all runs as written; its ```console blocks run after them, in one
POSIX shell (sh), in the order written, from the top of a checkout as the
set-up leaves it: examples/, and build/release holding this build's files
(each entry a link into the build folder) and the archive cpack makes of
it. HOME is a folder of the run's own. A line that starts with "$ " is a
command (a line ending in a backslash goes on to the next line, which may
start with "> "), and the lines after it, up to the next command or the end
of the block, are exactly what it prints, standard output and standard
error together, in the order written.

The manual page: its EXAMPLES block runs the same way in a fresh folder
laid out as the unpacked Linux archive: bin/sortkeys and
libexec/sortkeys/test are this build's programs, and bin is first on PATH.

The locale is C.UTF-8.
"""

import argparse
import os
import secrets
import shutil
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


def examples(lines, where):
    """The console blocks of Markdown lines: lists of commands, each with its
    line number, its text and its expected output lines."""
    blocks = []
    block = None
    continued = False
    for number, line in enumerate(lines, 1):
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
            sys.exit("%s:%d: a console block must begin with a %r line" % (where, number, PROMPT))
        continued = line.endswith("\\")
    if block is not None:
        sys.exit("%s: a console block is not closed" % where)
    return blocks


def setup_commands(lines):
    """The lines of the ```sh blocks."""
    commands, inside = [], False
    for line in lines:
        if line.strip() == "```sh":
            inside = True
        elif line.strip() == BLOCK_END:
            inside = False
        elif inside and line.strip():
            commands.append(line.strip())
    return commands


def page_examples(page):
    """The manual page's EXAMPLES literal block as the lines of one console block."""
    with open(page, encoding="utf-8") as file:
        source = file.read().splitlines()
    start = source.index(".Sh EXAMPLES")
    begin = next(i for i in range(start, len(source)) if source[i].startswith(".Bd -literal"))
    end = source.index(".Ed", begin)
    return [BLOCK_START] + [line.replace("\\e", "\\") for line in source[begin + 1:end]] + [BLOCK_END]


def script_of(block, marker):
    """One shell script for the block: after each command a marker line,
    and the command's status restored for the next one."""
    parts = []
    for entry in block:
        parts.append("%s\nreadme_status=$?\nprintf '%%s\\n' '%s'\n(exit $readme_status)\n"
                     % (entry["command"], marker))
    return "".join(parts)


def archive_layout(folder, options):
    """The programs where the unpacked archive has them, bin first on PATH."""
    for place, program in (("bin/sortkeys", options.sortkeys), ("libexec/sortkeys/test", options.test)):
        os.makedirs(os.path.dirname(os.path.join(folder, place)), exist_ok=True)
        os.symlink(program, os.path.join(folder, place))
    return dict(PATH=os.path.join(folder, "bin") + os.pathsep + os.environ.get("PATH", ""))


def checkout_layout(folder, options):
    """The top of a checkout after the set-up: the samples, and build/release
    with the build's files and the archive the workflow's last step makes."""
    shutil.copytree(os.path.join(options.source, "examples"), os.path.join(folder, "examples"))
    release = os.path.join(folder, "build", "release")
    os.makedirs(release)
    for entry in os.listdir(options.build):
        if not entry.startswith("_CPack_Packages") and not entry.endswith((".tar.gz", ".sha256")):
            os.symlink(os.path.join(options.build, entry), os.path.join(release, entry))
    cpack = subprocess.run(["cpack", "--config", os.path.join(options.build, "CPackConfig.cmake"), "-B", release],
                           capture_output=True, timeout=options.timeout)
    if cpack.returncode != 0:
        sys.exit("cpack failed:\n%s" % (cpack.stdout + cpack.stderr).decode(errors="replace"))
    home = os.path.join(folder, "home")
    os.mkdir(home)
    return dict(HOME=home)


def shorten(data):
    text = repr(data)
    return text if len(text) <= 300 else "%s...(%d bytes)" % (text[:300], len(data))


def run_block(block, where, layout, options):
    """(name, None or what went wrong) for each command of the block."""
    marker = "readme-example-end-" + secrets.token_hex(8)
    with tempfile.TemporaryDirectory(prefix="readme-example-") as folder:
        # The C.UTF-8 locale: other tools' messages in English, whatever the
        # machine's language.
        environment = dict(os.environ, LC_ALL="C.UTF-8", **layout(folder, options))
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
        name = "%s:%d $ %s" % (where, entry["line"], command)
        expected = "".join(line + "\n" for line in entry["expected"]).encode()
        if index + 1 >= len(pieces):
            got = pieces[index] if index < len(pieces) else b""
            yield name, "%s; printed %s before the shell stopped" % (trouble or "the shell stopped", shorten(got))
        elif pieces[index] != expected:
            yield name, "printed %s, expected %s" % (shorten(pieces[index]), shorten(expected))
        else:
            yield name, None


def setup_outcomes(readme_lines, options):
    """Each set-up command of README.md is a line of tests/run-all, or the
    suite itself, which is what .ci/run runs."""
    with open(os.path.join(options.source, "tests", "run-all"), encoding="utf-8") as file:
        run_all = {line.strip() for line in file}
    run_all.add("tests/run-all")
    ci = os.path.join(options.source, ".ci", "run")
    if os.path.exists(ci):  # the source archive leaves .ci/ out
        with open(ci, encoding="utf-8") as file:
            if "exec tests/run-all\n" not in file.read():
                yield "README.md's test command", ".ci/run does not run tests/run-all"
    commands = setup_commands(readme_lines)
    if not commands:
        yield "README.md's set-up", "README.md has no ```sh block of set-up commands"
    for command in commands:
        yield "README.md's set-up: %s" % command, None if command in run_all else "tests/run-all does not run it"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--readme", required=True)
    parser.add_argument("--page", required=True, help="the manual page")
    parser.add_argument("--source", required=True, help="the top of the sources")
    parser.add_argument("--build", required=True, help="the build folder")
    parser.add_argument("--sortkeys", required=True, help="the build's sortkeys")
    parser.add_argument("--test", required=True, help="the build's test")
    parser.add_argument("--timeout", type=float, default=BLOCK_TIMEOUT,
                        help="seconds after which a block fails (default %(default)g)")
    add_selection_options(parser)
    options = parser.parse_args()
    for name in ("source", "build", "sortkeys", "test"):
        setattr(options, name, os.path.abspath(getattr(options, name)))
    with open(options.readme, encoding="utf-8") as file:
        readme = file.read().splitlines()
    # README.md's blocks are one session; the page's example is another.
    sessions = [(sum(examples(readme, "README.md"), []), "README.md", checkout_layout),
                (examples(page_examples(options.page), "the page")[0], os.path.basename(options.page), archive_layout)]
    # --only picks the sessions that hold a command containing the text.
    chosen = selected(sessions, options, lambda session: "\n".join(entry["command"] for entry in session[0]))
    if options.list:
        return 0
    outcomes = list(setup_outcomes(readme, options))
    for block, where, layout in chosen:
        outcomes.extend(run_block(block, where, layout, options))
    return report("readme_examples", "linux", outcomes)


if __name__ == "__main__":
    sys.exit(main())

"""What the command-line suites share: a failed check, the choice of cases
to run, the tools they need, and the closing tally."""

import atexit
import os
import shutil
import sys
import tempfile


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def isolate_git():
    """Makes git, and the cmake and cpack runs that call it, read neither the user's nor the
    system's configuration: a contributor's safe.directory, core.autocrlf or tar.umask would
    change what git accepts and writes. They run in the C locale, so that git's reasons, which
    the checks compare, are in English whatever the builder's language."""
    for name in [name for name in os.environ if name.startswith("GIT_CONFIG")]:
        del os.environ[name]
    os.environ["GIT_CONFIG_GLOBAL"] = os.devnull
    os.environ["GIT_CONFIG_NOSYSTEM"] = "1"
    os.environ.pop("LANGUAGE", None)
    os.environ["LC_ALL"] = "C"


def absolute_words(words):
    """Command words that name files, made absolute: cases run in folders of their own."""
    return [os.path.abspath(word) if os.path.exists(word) else word for word in words]


def preloadable(library):
    """A path to `library` that LD_PRELOAD takes: it splits its list at
    blanks and colons, so a library in a folder named with either is
    copied to a folder of its own first (removed at exit)."""
    if not any(c in library for c in " \t:"):
        return library
    folder = tempfile.mkdtemp(prefix="preload-", dir="/tmp" if os.path.isdir("/tmp") else None)
    atexit.register(shutil.rmtree, folder, True)
    copy = os.path.join(folder, os.path.basename(library).replace(" ", "_").replace(":", "_"))
    shutil.copy2(library, copy)
    return copy


def add_selection_options(parser):
    parser.add_argument("--only", action="append", default=[], metavar="TEXT",
                        help="run only the cases whose names contain TEXT (any of them when repeated)")
    parser.add_argument("--list", action="store_true", help="print the names of the cases chosen, and run none")


def selected(items, options, name_of):
    """The items whose names `--only` chose (all without it); with `--list`,
    prints their names and exits."""
    chosen = [item for item in items if not options.only or any(text in name_of(item) for text in options.only)]
    if options.list:
        for item in chosen:
            print(name_of(item))
        sys.exit(0)
    if options.only and not chosen:
        print("no case name contains %s" % " or ".join(repr(text) for text in options.only))
    return chosen


def outcomes_of(checks, errors=()):
    """(name, None when it passed or what went wrong) of each (name, function) check; a
    Failure, or one of `errors`, fails the check."""
    for name, function in checks:
        try:
            function()
            yield name, None
        except (Failure,) + tuple(errors) as error:
            yield name, str(error)


def tools_missing(tools):
    """One line naming each of `tools`, pairs (name, command: a name on PATH or
    a path, empty when CMake found none), that cannot be run; None when all can."""
    missing = ["%s (%s)" % (name, "%r not found" % command if command else "not found") for name, command in tools
               if not command or not shutil.which(command)]
    return "needs %s" % ", ".join(missing) if missing else None


def report(suite, platform, outcomes):
    """Prints each failure and the closing line; returns the exit status.

    `outcomes` yields (case name, None when it passed or what went wrong)."""
    passed = failed = 0
    for name, problem in outcomes:
        if problem is None:
            passed += 1
        else:
            failed += 1
            print("FAIL %s: %s" % (name, problem))
    print("%s (%s): %d passed, %d failed" % (suite, platform, passed, failed))
    return 1 if failed or not passed else 0

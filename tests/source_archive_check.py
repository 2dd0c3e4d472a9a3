#!/usr/bin/env python3
"""Makes the source archive as a packager gets it, and builds from it.

In two clones of the sources' commit, in folders of other names and
lengths, the dist target makes sortkeys-VERSION.tar.gz: twice in one, once
in the other, the same bytes each time, and a SHA-256 file that matches
it. It holds exactly the commit's files, byte for byte and with their
modes, but those only the repository needs (.ci/, .gitignore,
.gitattributes), under one top folder, so no build folder and no .git, and
SOURCE_DATE_EPOCH with the commit's time, which every entry carries;
whatever git configuration the user has (the suite gives it a
contributor's). Unpacked, with git hidden (not found by CMake, GIT_DIR
pointing nowhere), in another language where one is installed (Turkish,
German or French), it builds out of tree with a distribution's flags,
passes its own suite, and packages to the same binary archive, byte for
byte, as the clone built with those flags. cpack's own source package,
which would pack the source folder as it lies, is refused.
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile

from case_report import check, isolate_git, outcomes_of, report
from package_check import BUILDER_FLAGS

# CTest counts a test that exits so as skipped: sources that are no clone have no source archive.
SKIPPED = 77
CLONES = ("clone", "another clone, in a longer folder & ключ")
# git is hidden from the build of the unpacked sources: CMake does not look for it, and a git run
# anyway finds no repository.
NO_GIT_SETTING = "CMAKE_DISABLE_FIND_PACKAGE_Git=ON"
NO_REPOSITORY = "/nonexistent/sortkeys-no-git"
# The unpacked sources are built and tested in the first of these languages that is installed: a
# linker's and git's messages, and the case rules of Turkish, must change nothing.
BUILDER_LOCALES = ("tr_TR.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8")
# What only the repository needs, which the archive leaves out: CI's folder and git's own files.
REPOSITORY_ONLY = (".ci/", ".gitignore", ".gitattributes")
# Modes the archive gives a file of the commit (git's 100644 and 100755).
MODES = {"100644": 0o644, "100755": 0o755}


def run_step(command, what, **options):
    result = subprocess.run(command, capture_output=True, text=True, timeout=1200, **options)
    check(result.returncode == 0, "%s failed:\n%s%s" % (what, result.stdout[-3000:], result.stderr[-3000:]))
    return result.stdout


def git_output(options, folder, *arguments):
    return subprocess.run([options.git, "-C", folder] + list(arguments), capture_output=True, check=True,
                          timeout=120).stdout


def repository_of_its_own(options):
    top = subprocess.run([options.git, "-C", options.source_dir, "rev-parse", "--show-toplevel"],
                         capture_output=True, text=True, timeout=60)
    return top.returncode == 0 and os.path.realpath(top.stdout.strip()) == os.path.realpath(options.source_dir)


def clone(options, folder, name):
    """A clone of the sources' commit with the sources' files as they lie (uncommitted changes to
    the scripts that make the archive included)."""
    target = os.path.join(folder, name)
    run_step([options.git, "clone", "--quiet", "--shared", options.source_dir, target], "cloning the sources")
    build_dir = os.path.realpath(options.build_dir)

    def left_out(directory, names):
        skipped = {".git", "__pycache__"}
        if os.path.realpath(directory) == os.path.realpath(options.source_dir):
            skipped.add("build")
        return [n for n in names if n in skipped or os.path.realpath(os.path.join(directory, n)) == build_dir]

    shutil.copytree(options.source_dir, target, ignore=left_out, dirs_exist_ok=True)
    return target


def commit_files(options, source):
    """{path: (mode, bytes)} of the files of the commit checked out in `source`."""
    listing = git_output(options, source, "ls-tree", "-r", "-z", "HEAD").split(b"\0")
    entries = [entry.split(b"\t", 1) for entry in listing if entry]
    files = {}
    for header, path in entries:
        mode, kind, name = header.decode().split()
        check(kind == "blob" and mode in MODES, "%s: a %s of mode %s, not a file" % (path.decode(), kind, mode))
        files[path.decode()] = (MODES[mode], git_output(options, source, "cat-file", "blob", name))
    return files


def builder_locale():
    """The first of BUILDER_LOCALES installed here (`locale -a` names them in its own spelling), else C."""
    result = subprocess.run(["locale", "-a"], capture_output=True, text=True, timeout=60)
    installed = {name.lower().replace("-", "") for name in result.stdout.split()} if result.returncode == 0 else set()
    return next((name for name in BUILDER_LOCALES if name.lower().replace("-", "") in installed), "C")


def configured(options, source, build, environment, *settings):
    configure = [options.cmake, "-S", source, "-B", build, "-G", options.generator]
    run_step(configure + ["-D" + setting for setting in options.setting + list(settings)],
             "configuring in %s" % os.path.basename(build), env=environment)
    return build


def outcomes(options, folder, contributor):
    """(name, problem) of each check; `contributor` is the environment the suite gave, git's
    configuration included."""
    flags = dict(os.environ, CXXFLAGS=BUILDER_FLAGS["linux"][0], LDFLAGS=BUILDER_FLAGS["linux"][1])
    name = "sortkeys-%s" % options.version
    made = []
    try:
        for index, clone_name in enumerate(CLONES):
            source = clone(options, folder, clone_name)
            build = configured(options, source, source + " build", flags, "BUILD_TESTING=OFF")
            for run in range(2 - index):
                # The user's git configuration, not the isolated one: the archive must not depend on it.
                run_step([options.cmake, "--build", build, "--target", "dist"], "the dist target", env=contributor)
                with open(os.path.join(build, name + ".tar.gz"), "rb") as archive, \
                        open(os.path.join(build, name + ".tar.gz.sha256"), "rb") as checksum:
                    made.append(("run %d in %s" % (run + 1, clone_name), source, build, archive.read(),
                                 checksum.read()))
    except Exception as error:  # noqa: BLE001 - any failure to make the archive is the finding
        yield "making the source archive in two clones", str(error)
        return
    _, source, build, archive, _ = made[0]
    path = os.path.join(folder, name + ".tar.gz")
    with open(path, "wb") as file:
        file.write(archive)
    commit_time = int(git_output(options, source, "log", "-1", "--format=%ct"))

    def same_bytes():
        differing = [what for what, _, _, other, _ in made[1:] if other != archive]
        check(not differing, "the archives of %s differ from the first" % differing)

    def checksum():
        words = made[0][4].decode().split()
        expected = [hashlib.sha256(archive).hexdigest(), name + ".tar.gz"]
        check(words == expected and all(other[4] == made[0][4] for other in made[1:]),
              "the SHA-256 file says %s, expected %s" % (words, expected))

    def commit_content():
        expected = {name + "/" + path: value for path, value in commit_files(options, source).items()
                    if not path.startswith(REPOSITORY_ONLY)}
        expected[name + "/SOURCE_DATE_EPOCH"] = (0o644, b"%d\n" % commit_time)
        with tarfile.open(path) as tar:
            members = tar.getmembers()
            got = {m.name: (m.mode, tar.extractfile(m).read()) for m in members if m.isfile()}
            others = [m.name for m in members if not m.isfile() and not m.isdir()]
        check(not others, "neither files nor folders: %s" % others)
        check(sorted(got) == sorted(expected), "files not of the commit: %s; missing: %s" % (
            sorted(set(got) - set(expected)), sorted(set(expected) - set(got))))
        differing = sorted(name for name in got if got[name] != expected[name])
        check(not differing, "differ from the commit's, in bytes or mode: %s" % differing)
        times = {m.mtime for m in members if m.isfile() or m.isdir()}
        check(times == {commit_time}, "entry times %s, expected the commit's, %d" % (sorted(times), commit_time))

    built = {}

    def unpacked_builds():
        run_step(["tar", "-xzf", path, "-C", folder], "unpacking")
        hidden = dict(flags, GIT_DIR=NO_REPOSITORY, LC_ALL=builder_locale())
        print("source_archive: the unpacked sources are built and tested with LC_ALL=%s" % hidden["LC_ALL"])
        inner = configured(options, os.path.join(folder, name), os.path.join(folder, "unpacked build"), hidden,
                           NO_GIT_SETTING)
        run_step([options.cmake, "--build", inner, "--parallel", "4"], "the build of the unpacked sources",
                 env=hidden)
        run_step([options.ctest, "--test-dir", inner, "--output-on-failure", "--no-tests=error", "--parallel", "4"],
                 "the suite of the unpacked sources", env=hidden)
        built["unpacked"] = inner

    def same_binary_archive():
        check(built, "the unpacked sources were not built")
        # The archive holds the commit; sources with changes not committed
        # are compared with a clone of the commit as it is.
        compared = build
        if git_output(options, options.source_dir, "status", "--porcelain").strip():
            pristine = os.path.join(folder, "commit clone")
            run_step([options.git, "clone", "--quiet", "--shared", options.source_dir, pristine],
                     "cloning the commit")
            compared = configured(options, pristine, pristine + " build", flags, "BUILD_TESTING=OFF")
        run_step([options.cmake, "--build", compared], "the build of the clone", env=flags)
        archives = {}
        for what, directory, environment in (("clone", compared, flags),
                                             ("unpacked", built["unpacked"], dict(flags, GIT_DIR=NO_REPOSITORY))):
            output = run_step([options.cpack, "-B", os.path.join(folder, what + " archive")], "cpack of the " + what,
                              cwd=directory, env=environment)
            made_here = [entry for entry in os.listdir(os.path.join(folder, what + " archive"))
                         if entry.endswith(".tar.gz")]
            check(len(made_here) == 1, "cpack of the %s made %s" % (what, made_here))
            with open(os.path.join(folder, what + " archive", made_here[0]), "rb") as file:
                archives[what] = (file.read(), [line for line in output.splitlines() if "SOURCE_DATE_EPOCH=" in line])
        check(archives["clone"][0] == archives["unpacked"][0], "the archives differ; the clone's cpack said %s, the"
              " unpacked sources' %s" % (archives["clone"][1], archives["unpacked"][1]))

    def cpack_source_refused():
        output = os.path.join(folder, "cpack source package")
        result = subprocess.run([options.cpack, "--config", "CPackSourceConfig.cmake", "-B", output], cwd=build,
                                capture_output=True, text=True, timeout=120)
        made_here = sorted(os.listdir(output)) if os.path.isdir(output) else []
        check(result.returncode != 0 and "dist target" in result.stdout + result.stderr,
              "status %d, output %s" % (result.returncode, (result.stdout + result.stderr)[-1000:]))
        check(not [entry for entry in made_here if entry != "_CPack_Packages"], "cpack made %s" % made_here)

    yield from outcomes_of([
        ("the archive is the same bytes twice in one clone and once in another", same_bytes),
        ("its SHA-256 file matches it", checksum),
        ("it holds the commit's files but the repository's own, with their modes, and SOURCE_DATE_EPOCH, each"
         " with the commit's time",
         commit_content),
        ("unpacked, with git hidden, it builds out of tree with a distribution's flags and passes its suite",
         unpacked_builds),
        ("the unpacked sources package to the clone's binary archive, byte for byte", same_binary_archive),
        ("cpack's source package is refused, naming the dist target", cpack_source_refused),
    ], (OSError, subprocess.SubprocessError, tarfile.TarError))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--ctest", required=True)
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--git", default="", help="git, when it was found")
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--build-dir", required=True, help="this build, left out of the clones")
    parser.add_argument("--generator", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--setting", action="append", default=[], help="a cache setting NAME=VALUE to build with")
    options = parser.parse_args()
    contributor = dict(os.environ)
    isolate_git()
    if not options.git:
        print("source_archive: git not found, and only a clone makes the archive")
        return SKIPPED
    if not repository_of_its_own(options):
        print("source_archive: the sources are no git repository of their own, and only a clone makes the archive")
        return SKIPPED
    with tempfile.TemporaryDirectory() as folder:
        return report("source_archive", "linux", outcomes(options, folder, contributor))


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Installs the programs as a distribution's package does and checks where they land.

A fresh build, configured with the prefix /usr, an absolute folder for the
programs (/usr/bin) and a relative one for the documents (share/doc/sk),
is installed into a DESTDIR twice, with and without --strip. Every file
must land in usr/bin, usr/libexec/sortkeys, usr/share/doc/sk or
usr/share/man, and these must be there: the two programs, README.md,
LICENSE, the sample examples/keywords.txt (as in the sources) and the
manual page. The programs installed with --strip have no symbol table; the
others keep theirs. A second build, in another folder, configured as if
Python 3 were not installed, must install exactly the same files, byte for
byte. Both build with debug information that records the compiler's
command line. Configured again with SORTKEYS_INSTALL_LICENSE=OFF, the build
installs the same files but LICENSE.

The Windows build (--platform windows) is installed as into a MinGW-w64
sysroot: with SORTKEYS_WINDOWS_LAYOUT=gnu and the prefix /mingw every file
must land in mingw/bin, mingw/libexec/sortkeys or mingw/share/doc/sortkeys,
none at the prefix's top, and with SORTKEYS_INSTALL_LICENSE=OFF the same
files but LICENSE.txt.
"""

import argparse
import os
import subprocess
import sys
import tempfile

from case_report import check, outcomes_of, report, tools_missing

# Debug information with the compiler's command line in it, as distributions build (Fedora's
# -grecord-gcc-switches, which Clang takes too), after the builder's CXXFLAGS: the stripped
# programs must not name the build folder.
SETTINGS = ["CMAKE_INSTALL_PREFIX=/usr", "CMAKE_INSTALL_BINDIR=/usr/bin", "CMAKE_INSTALL_DOCDIR=share/doc/sk",
            "BUILD_TESTING=OFF", "CMAKE_CXX_FLAGS=%s -g -grecord-gcc-switches" % os.environ.get("CXXFLAGS", "")]
# Into a MinGW-w64 sysroot.
WINDOWS_SETTINGS = ["CMAKE_INSTALL_PREFIX=/mingw", "SORTKEYS_WINDOWS_LAYOUT=gnu", "BUILD_TESTING=OFF"]
WINDOWS_FOLDERS = ("mingw/bin", "mingw/libexec/sortkeys", "mingw/share/doc/sortkeys")
WINDOWS_FILES = ("mingw/bin/sortkeys.exe", "mingw/libexec/sortkeys/test.exe", "mingw/share/doc/sortkeys/README.txt",
                 "mingw/share/doc/sortkeys/NEWS.txt", "mingw/share/doc/sortkeys/keywords.txt",
                 "mingw/share/doc/sortkeys/THIRD-PARTY-NOTICES.txt", "mingw/share/doc/sortkeys/LICENSE.txt")
# What a build gets where Python 3 is not installed.
WITHOUT_PYTHON = "CMAKE_DISABLE_FIND_PACKAGE_Python3=ON"
FOLDERS = ("usr/bin", "usr/libexec/sortkeys", "usr/share/doc/sk", "usr/share/man")
PROGRAMS = ("usr/bin/sortkeys", "usr/libexec/sortkeys/test")
DOCUMENTS = ("usr/share/doc/sk/README.md", "usr/share/doc/sk/LICENSE", "usr/share/doc/sk/examples/keywords.txt",
             "usr/share/man/man1/sortkeys.1")


def run_step(command, what, **options):
    result = subprocess.run(command, capture_output=True, text=True, timeout=600, **options)
    check(result.returncode == 0, "%s failed:\n%s%s" % (what, result.stdout[-3000:], result.stderr[-3000:]))


def installed_files(root):
    """The files under `root`, as paths relative to it with / between folders."""
    return sorted(os.path.relpath(os.path.join(top, name), root).replace(os.sep, "/")
                  for top, _, names in os.walk(root) for name in names)


def installed_contents(root):
    """{path relative to `root`: bytes} of the files under it."""
    contents = {}
    for name in installed_files(root):
        with open(os.path.join(root, name), "rb") as file:
            contents[name] = file.read()
    return contents


def has_symbol_table(readelf, path):
    result = subprocess.run([readelf, "-S", "-W", path], capture_output=True, text=True, timeout=60)
    check(result.returncode == 0, "readelf -S %s failed: %s" % (path, result.stderr[-2000:]))
    return " .symtab " in result.stdout


def run_install(options, build, root, *settings):
    """Configures `build` again with `settings` and installs it into the DESTDIR `root`."""
    run_step([options.cmake, build] + ["-D" + setting for setting in settings], "configuring again")
    run_step([options.cmake, "--install", build], "the install", env=dict(os.environ, DESTDIR=root))


def without_licence(with_licence, without, licence):
    """The install `without` holds the files of `with_licence` but the licence."""
    expected = [name for name in installed_files(with_licence) if name != licence]
    check(licence in installed_files(with_licence), "no %s to leave out" % licence)
    check(installed_files(without) == expected, "with SORTKEYS_INSTALL_LICENSE=OFF: %s, expected %s" % (
        installed_files(without), expected))


def windows_outcomes(options, folder):
    build, roots = os.path.join(folder, "build"), {name: os.path.join(folder, name) for name in ("gnu", "no licence")}
    try:
        configure = [options.cmake, "-S", options.source_dir, "-B", build, "-G", options.generator,
                     "--toolchain=" + options.toolchain_file]
        run_step(configure + ["-D" + setting for setting in options.setting + WINDOWS_SETTINGS], "configuring")
        run_step([options.cmake, "--build", build], "the build")
        run_install(options, build, roots["gnu"])
        run_install(options, build, roots["no licence"], "SORTKEYS_INSTALL_LICENSE=OFF")
    except Exception as error:  # noqa: BLE001 - any failure to install is the finding
        yield "configuring, building and installing", str(error)
        return

    def in_gnu_folders():
        files = installed_files(roots["gnu"])
        astray = [name for name in files if not any(name.startswith(place + "/") for place in WINDOWS_FOLDERS)]
        check(not astray, "installed outside %s: %s" % (", ".join(WINDOWS_FOLDERS), astray))
        missing = [name for name in WINDOWS_FILES if name not in files]
        check(not missing, "missing %s; installed %s" % (missing, files))

    yield from outcomes_of([
        ("the GNU layout puts every file into its folder under the prefix, none at its top", in_gnu_folders),
        ("SORTKEYS_INSTALL_LICENSE=OFF leaves out LICENSE.txt and nothing else",
         lambda: without_licence(roots["gnu"], roots["no licence"], WINDOWS_FILES[-1])),
    ], (OSError, subprocess.SubprocessError))


def outcomes(options, folder):
    build = os.path.join(folder, "build")
    roots = {strip: os.path.join(folder, "stripped" if strip else "plain") for strip in (True, False)}
    no_python = os.path.join(folder, "without Python")
    no_licence = os.path.join(folder, "without the licence")

    def build_and_install(build, settings, root, strip):
        configure = [options.cmake, "-S", options.source_dir, "-B", build, "-G", options.generator]
        run_step(configure + ["-D" + setting for setting in options.setting + SETTINGS + settings],
                 "configuring in %s" % os.path.basename(build))
        run_step([options.cmake, "--build", build], "the build in %s" % os.path.basename(build))
        run_step([options.cmake, "--install", build] + (["--strip"] if strip else []),
                 "the install", env=dict(os.environ, DESTDIR=root))

    try:
        build_and_install(build, [], roots[True], True)
        run_step([options.cmake, "--install", build], "the install", env=dict(os.environ, DESTDIR=roots[False]))
        build_and_install(os.path.join(folder, "build without Python"), [WITHOUT_PYTHON], no_python, True)
        run_install(options, build, no_licence, "SORTKEYS_INSTALL_LICENSE=OFF")
    except Exception as error:  # noqa: BLE001 - any failure to install is the finding
        yield "configuring, building and installing", str(error)
        return

    def in_place(root):
        files = installed_files(root)
        astray = [name for name in files if not any(name.startswith(place + "/") for place in FOLDERS)]
        check(not astray, "installed outside %s: %s" % (", ".join(FOLDERS), astray))
        missing = [name for name in PROGRAMS + DOCUMENTS if name not in files]
        check(not missing, "missing %s; installed %s" % (missing, files))

    def sample_as_source():
        with open(os.path.join(roots[True], DOCUMENTS[2]), "rb") as installed, open(options.sample, "rb") as source:
            check(installed.read() == source.read(), "examples/keywords.txt differs from the sample")

    def stripped(strip):
        tables = [name for name in PROGRAMS if has_symbol_table(options.readelf, os.path.join(roots[strip], name))]
        check(tables == ([] if strip else list(PROGRAMS)), "programs with a symbol table: %s" % tables)

    def same_without_python():
        with_python, without = installed_contents(roots[True]), installed_contents(no_python)
        check(sorted(with_python) == sorted(without), "only with Python: %s; only without: %s" % (
            sorted(set(with_python) - set(without)), sorted(set(without) - set(with_python))))
        differing = sorted(name for name in with_python if with_python[name] != without[name])
        check(not differing, "without Python these differ: %s" % differing)

    yield from outcomes_of([
        ("with --strip every file lands in its folder, the example too", lambda: in_place(roots[True])),
        ("without --strip every file lands in its folder, the example too", lambda: in_place(roots[False])),
        ("the installed example is the sample", sample_as_source),
        ("with --strip the installed programs are stripped", lambda: stripped(True)),
        ("without --strip the installed programs keep their symbols", lambda: stripped(False)),
        ("a build without Python installs the same files", same_without_python),
        ("SORTKEYS_INSTALL_LICENSE=OFF leaves out LICENSE and nothing else",
         lambda: without_licence(roots[False], no_licence, DOCUMENTS[1])),
    ], (OSError, subprocess.SubprocessError))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("--sample", required=True, help="the sample keywords file")
    parser.add_argument("--setting", action="append", default=[], help="a cache setting NAME=VALUE to build with")
    parser.add_argument("--platform", choices=("linux", "windows"), default="linux")
    parser.add_argument("--toolchain-file", default="", help="the Windows build's")
    options = parser.parse_args()
    if options.platform == "windows":
        with tempfile.TemporaryDirectory() as folder:
            return report("install_check", "windows", windows_outcomes(options, folder))
    missing = tools_missing([("readelf", options.readelf)])
    if missing:
        return report("install_check", "linux", [("reading the programs", missing)])
    with tempfile.TemporaryDirectory() as folder:
        return report("install_check", "linux", outcomes(options, folder))


if __name__ == "__main__":
    sys.exit(main())

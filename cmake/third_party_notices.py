#!/usr/bin/env python3
"""Writes the third-party notice of the delivery archive from the linker's
maps of the programs.

A GNU ld map (-Map) lists each archive member the link took and each object
file it loaded. Those of the toolchain (not of the build folder) are put
into the programs; each is named in the notice under the library it belongs
to, with that library's licence and, where dpkg knows the file, the Debian
package it came from and its version. A file of no known library stops the
build: a notice that leaves a library out would be wrong. The text holds no
date and no path, so two builds of a commit write the same bytes.
"""

import argparse
import os
import re
import subprocess
import sys
import textwrap

# The headings of a GNU ld map's sections.
MEMBERS_HEADING = "Archive member included to satisfy reference by file (symbol)"
SCRIPT_HEADING = "Linker script and memory map"
HEADINGS = ("Allocating common symbols", "Discarded input sections", "Memory Configuration", SCRIPT_HEADING,
            "As-needed library included to satisfy reference by file (symbol)")
MEMBER = re.compile(r"^(\S.*?\.a)\(([^()]*)\)(\s|$)")

# Each licence: what it says of these libraries, and where its text is.
GCC_EXCEPTION = ("GPL-3.0-or-later WITH GCC-exception-3.1: the GNU General Public License, version 3 or later, "
                 "with the GCC Runtime Library Exception 3.1, which lets a program compiled with GCC carry "
                 "these parts under licences of its own choosing.",
                 ["https://www.gnu.org/licenses/gpl-3.0.html", "https://www.gnu.org/licenses/gcc-exception-3.1.html"])
GLIBC_LICENCE = ("LGPL-2.1-or-later: the GNU Lesser General Public License, version 2.1 or later; some parts "
                 "under other free licences that glibc's LICENSES file lists (its start files carry an "
                 "exception that lets them be linked into any program).",
                 ["https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html"])
# Said where the programs carry glibc itself (libc.a), not only its start files.
GLIBC_RELINKING = ("The programs are linked statically with glibc. The LGPL lets you relink them with a "
                   "modified glibc: the complete source of sortkeys and test is published with this release, "
                   "under the MIT licence, and builds with CMake against any glibc (see the sources' README.md "
                   "and docs/building.md).")
MINGW_LICENCE = ("The MinGW-w64 runtime licence (COPYING.MinGW-w64-runtime.txt in its source): most files are "
                 "in the public domain; the others are under the Zope Public License 2.1 or MIT- and BSD-style "
                 "licences, all of which let the runtime be linked into any program, keeping their copyright "
                 "notices.", [])
WINPTHREADS_LICENCE = ("MIT and BSD-3-Clause (COPYING of winpthreads, part of the MinGW-w64 source): permissive "
                       "licences that ask for the copyright notices to be kept.", [])
SANITIZER_LICENCE = ("The licences of GCC's libsanitizer, which comes from LLVM's compiler-rt (LICENSE.TXT "
                     "in its source): permissive licences that ask for their notices to be kept.", [])
COMPILER_RT_LICENCE = ("Apache-2.0 WITH LLVM-exception, with older parts under the University of Illinois/NCSA "
                       "licence (LICENSE.TXT in LLVM's compiler-rt source): the exception lets a compiled "
                       "program carry these parts without the Apache licence's notice conditions.",
                       ["https://llvm.org/LICENSE.txt"])
# The notice's lines are at most this long.
WIDTH = 78

# name, licence, and whether a file (its name, the platform, whether it lies
# in the MinGW-w64 library folder) belongs to the library.
LIBRARIES = [
    ("glibc, the GNU C Library", GLIBC_LICENCE, lambda name, platform, mingw_folder: platform == "linux" and (
        re.fullmatch(r"lib(c|c_nonshared|m|m-[0-9.]+|mvec|pthread|dl|rt|util|resolv)\.a", name)
        or re.fullmatch(r"[SgrM]?crt[1in]\.o", name))),
    ("libgcc, GCC's low-level runtime", GCC_EXCEPTION, lambda name, platform, mingw_folder:
        re.fullmatch(r"libgcc(_eh)?\.a|crt(begin|end)[ST]?\.o|crtfastmath\.o", name)),
    ("libstdc++, GCC's C++ library", GCC_EXCEPTION, lambda name, platform, mingw_folder:
        re.fullmatch(r"lib(std|sup)c\+\+\.a", name)),
    ("libssp, GCC's stack protector", GCC_EXCEPTION, lambda name, platform, mingw_folder:
        re.fullmatch(r"libssp(_nonshared)?\.a", name)),
    # Only a sanitized build (a test build, not one that ships) links these.
    ("the sanitizer runtimes", SANITIZER_LICENCE, lambda name, platform, mingw_folder:
        re.fullmatch(r"lib(a|ub|l|t|hwa)san(_preinit)?\.(a|o)|lib(a|ub|l|t|hwa)san_.*\.o", name)),
    # Clang's own runtimes: the sanitizers and libFuzzer of the fuzzing build.
    ("LLVM's compiler-rt runtimes", COMPILER_RT_LICENCE, lambda name, platform, mingw_folder:
        re.fullmatch(r"libclang_rt\.[\w.+-]+\.a", name)),
    ("winpthreads, MinGW-w64's POSIX threads", WINPTHREADS_LICENCE, lambda name, platform, mingw_folder:
        platform == "windows" and re.fullmatch(r"lib(win)?pthread\.a", name)),
    ("the MinGW-w64 runtime and import libraries", MINGW_LICENCE, lambda name, platform, mingw_folder:
        platform == "windows" and mingw_folder and not re.fullmatch(r"lib(win)?pthread\.a", name)),
]


def linked_files(path, build_dir):
    """The toolchain's files that the map shows put into the program: archives a member was taken
    from, and object files loaded."""
    files = set()
    section = None
    with open(path, encoding="utf-8", errors="surrogateescape") as file:
        for line in file.read().splitlines():
            if line == MEMBERS_HEADING or line in HEADINGS:
                section = line
                continue
            found = MEMBER.match(line) if section == MEMBERS_HEADING else None
            if found:
                files.add(found.group(1))
            elif section == SCRIPT_HEADING and line.startswith("LOAD ") and re.search(r"\.o(bj)?$", line):
                files.add(line[len("LOAD "):])
    if not files:
        sys.exit("%s: no archive members or object files: not a GNU ld map" % path)
    # The build's own objects and libraries: named relative to it, or inside it.
    build = os.path.realpath(build_dir) + os.sep
    return {os.path.realpath(name) for name in files
            if os.path.isabs(name) and not os.path.realpath(name).startswith(build)}


def debian_package(path):
    """(source package, its version, the binary package's version) of the Debian package that holds
    the file, or None."""
    try:
        owner = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True, timeout=60)
        if owner.returncode != 0:
            return None
        package = owner.stdout.split(": ", 1)[0].split(",")[0].strip()
        query = subprocess.run(["dpkg-query", "-W", "-f", "${source:Package} ${source:Version} ${Version}", package],
                               capture_output=True, text=True, timeout=60)
    except OSError:
        return None
    words = query.stdout.split()
    return tuple(words) if query.returncode == 0 and len(words) == 3 else None


def upstream(version):
    """The upstream part of a Debian version: 2.36 of 2.36-9+deb12u4, 12.2.0 of 12.2.0-14+deb12u1+25.2+b1."""
    return version.split(":", 1)[-1].split("-", 1)[0]


def compiler_named(name, program):
    """The compiler's name and version, from its Debian package where dpkg knows it."""
    package = debian_package(os.path.realpath(program))
    if package:
        return "%s %s\n(the Debian source package %s, version %s)" % (name, upstream(package[2]), *package[:2])
    result = subprocess.run([program, "-dumpfullversion"], capture_output=True, text=True, timeout=60)
    return "%s %s" % (name, result.stdout.strip() or "of unknown version")


def notice(programs, build_dir, platform, title, compiler):
    """The text of the notice, LF line ends."""
    mingw_folders = set()
    found = {}
    for program, path in programs:
        for name in linked_files(path, build_dir):
            found.setdefault(name, set()).add(program)
            if os.path.basename(name) == "libmingw32.a":
                mingw_folders.add(os.path.dirname(name))
    libraries = {}
    for name, users in found.items():
        base = os.path.basename(name)
        matches = [library for library in LIBRARIES
                   if library[2](base, platform, os.path.dirname(name) in mingw_folders)]
        if not matches:
            sys.exit("%s is linked into %s, but no library is known for it: add it to %s" % (
                base, " and ".join(sorted(users)), os.path.basename(__file__)))
        entry = libraries.setdefault(matches[0][0], dict(licence=matches[0][1], files=set(), users=set(),
                                                         packages=set()))
        entry["files"].add(base)
        entry["users"] |= users
        package = debian_package(name)
        if package:
            entry["packages"].add(package)
    lines = [title, "=" * len(title), "",
             "sortkeys and test are the sortkeys authors' work, under the MIT licence (see",
             "LICENSE). The link puts parts of the libraries below into them, found in the",
             "linker's map; each library keeps its own licence.", "",
             "Compiler: %s." % compiler, ""]
    for name in sorted(libraries):
        entry = libraries[name]
        versions = sorted({upstream(version) for _, _, version in entry["packages"]})
        lines.append(name + (" " + ", ".join(versions) if versions else ""))
        lines.append("-" * len(lines[-1]))
        lines.append("In: %s" % ", ".join(sorted(entry["users"])))
        lines.append("Files linked: %s" % ", ".join(sorted(entry["files"])))
        for source, version in sorted({package[:2] for package in entry["packages"]}):
            lines.append("Source: the Debian source package %s, version %s" % (source, version))
            lines.append("(apt-get source %s=%s, or snapshot.debian.org)" % (source, version))
        text, texts = entry["licence"]
        lines.append("Licence:")
        lines += textwrap.wrap(text, WIDTH, initial_indent="  ", subsequent_indent="  ")
        lines += ["  Text: " + url for url in texts]
        if "libc.a" in entry["files"] and platform == "linux":
            lines += [""] + textwrap.wrap(GLIBC_RELINKING, WIDTH)
        lines.append("")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", action="append", required=True, metavar="NAME=MAP",
                        help="a program and its linker map")
    parser.add_argument("--build-dir", required=True, help="where the build's own objects lie")
    parser.add_argument("--platform", choices=["linux", "windows"], required=True)
    parser.add_argument("--title", required=True)
    parser.add_argument("--compiler", required=True, help="the compiler's name (GCC, Clang)")
    parser.add_argument("--compiler-program", required=True, help="the compiler, for its version")
    parser.add_argument("--crlf", action="store_true", help="CR LF line ends, for Windows")
    parser.add_argument("--output", required=True)
    options = parser.parse_args()
    programs = [tuple(program.split("=", 1)) for program in options.program]
    text = notice(programs, options.build_dir, options.platform, options.title,
                  compiler_named(options.compiler, options.compiler_program))
    with open(options.output, "wb") as file:
        file.write(text.replace("\n", "\r\n" if options.crlf else "\n").encode("utf-8"))


if __name__ == "__main__":
    main()

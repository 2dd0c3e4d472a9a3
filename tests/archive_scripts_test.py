#!/usr/bin/env python3
"""Checks the scripts that make the delivery archives rebuild to the same
bytes: normalize_archive.py on crafted archives, and both cpack scripts in
a small project packaged with cpack.

The normalizer must refuse a symbolic link and an archive it cannot read,
leaving no archive; keep each entry's name bytes (in a zip, with its UTF-8
flag as it was); and date a zip's entries 1980-01-01 00:00:00 for a time
before 1980, where a .tar.gz keeps the time. Through cpack, a refused
archive stops the packaging with nothing left in the output folder, not
even an earlier run's archive and checksum; SOURCE_DATE_EPOCH=0 gives a
normalized archive whose checksum file matches it; and sources in a clone
that git refuses to read get the fixed time, with git's reason.
"""

import argparse
import calendar
import hashlib
import io
import os
import subprocess
import sys
import tarfile
import tempfile
import zipfile

from case_report import check, isolate_git, outcomes_of, report

# 1980-01-01 00:00:00 UTC, the earliest time a zip holds.
EARLIEST_ZIP_TIME = 315532800
# The time of sources that are no repository of their own: 2026-01-01 00:00:00 UTC.
FALLBACK_TIME = 1767225600
UTF8_NAME = 0x800
# A name that is not UTF-8 (Latin-1 "café.txt"), and one that is.
LATIN1_NAME = b"top/caf\xe9.txt"
UTF8_TEXT_NAME = "top/ключ.txt"
# A stand-in of the same length, replaced in the zip's bytes, as zipfile writes only UTF-8 names.
PLACEHOLDER = b"top/cafX.txt"
FORMATS = (".zip", ".tar.gz")
GENERATORS = {".zip": "ZIP", ".tar.gz": "TGZ"}

PROJECT = """cmake_minimum_required(VERSION 3.25)
project(small VERSION 1.0 LANGUAGES NONE)
install(FILES a.txt DESTINATION doc)
# A symbolic link beside it when the packaging run asks for one.
install(CODE [[
  if(DEFINED ENV{SMALL_LINK})
    file(CREATE_LINK a.txt "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/doc/link.txt" SYMBOLIC)
  endif()]])
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_SORTKEYS_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_SORTKEYS_GIT "${GIT}")
set(CPACK_SORTKEYS_PYTHON "${PYTHON}")
set(CPACK_SORTKEYS_NORMALIZER ${SCRIPTS}/normalize_archive.py)
set(CPACK_PROJECT_CONFIG_FILE ${SCRIPTS}/cpack-archive-time.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${SCRIPTS}/cpack-normalize-archive.cmake)
include(CPack)
"""


def crafted_zip(path, entries):
    """A zip of (name bytes, content, mode or None) entries, made on Unix."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for name, content, mode in entries:
            info = zipfile.ZipInfo(PLACEHOLDER.decode() if name == LATIN1_NAME else name.decode(),
                                   (2020, 1, 1, 0, 0, 0))
            info.create_system = 3
            info.external_attr = (mode or 0o100644) << 16
            archive.writestr(info, content)
    with open(path, "wb") as file:
        file.write(buffer.getvalue().replace(PLACEHOLDER, LATIN1_NAME))


def crafted_tar_gz(path, entries):
    with tarfile.open(path, "w:gz", format=tarfile.PAX_FORMAT, encoding="utf-8", errors="surrogateescape") as archive:
        for name, content, mode in entries:
            info = tarfile.TarInfo(name.decode("utf-8", "surrogateescape"))
            if mode == 0o120777:
                info.type, info.linkname = tarfile.SYMTYPE, content.decode()
                archive.addfile(info)
            else:
                info.size, info.mode = len(content), 0o644
                archive.addfile(info, io.BytesIO(content))


def crafted(path, entries):
    (crafted_zip if path.endswith(".zip") else crafted_tar_gz)(path, entries)


def names_and_times(path):
    """{name bytes: (UTF-8 flag or None, time)} of the entries."""
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as archive:
            return {info.filename.encode("utf-8" if info.flag_bits & UTF8_NAME else "cp437"):
                    (bool(info.flag_bits & UTF8_NAME), calendar.timegm(info.date_time + (0, 0, 0)))
                    for info in archive.infolist()}
    with tarfile.open(path, encoding="utf-8", errors="surrogateescape") as archive:
        return {info.name.encode("utf-8", "surrogateescape"): (None, info.mtime) for info in archive.getmembers()}


def normalize(options, path, mtime=1767225600):
    return subprocess.run([sys.executable, options.normalizer, path, "--mtime", str(mtime)],
                          capture_output=True, text=True, timeout=60)


def refused(result, path, words):
    check(result.returncode != 0, "status 0 for an archive that must be refused")
    check(all(word in result.stderr for word in words) and "Traceback" not in result.stderr,
          "message %r does not say %s" % (result.stderr, words))
    left = sorted(os.listdir(os.path.dirname(path)))
    check(left == [], "left behind: %s" % left)


def normalizer_cases(options, folder):
    def place(suffix, case):
        directory = os.path.join(folder, case + suffix.replace(".", "-"))
        os.makedirs(directory)
        return os.path.join(directory, "small" + suffix)

    def link_refused(suffix):
        path = place(suffix, "link")
        crafted(path, [(b"top/a.txt", b"a\n", None), (b"top/link.txt", b"a.txt", 0o120777)])
        refused(normalize(options, path), path, ["top/link.txt", "symbolic link"])

    def names_kept(suffix):
        path = place(suffix, "names")
        crafted(path, [(LATIN1_NAME, b"1\n", None), (UTF8_TEXT_NAME.encode(), b"2\n", None)])
        before = names_and_times(path)
        result = normalize(options, path)
        check(result.returncode == 0, "status %d: %s" % (result.returncode, result.stderr))
        flags = {name: flag for name, (flag, _) in names_and_times(path).items()}
        expected = {name: flag for name, (flag, _) in before.items()}
        check(flags == expected, "names and UTF-8 flags %s, expected %s" % (flags, expected))

    def early_time(suffix):
        path = place(suffix, "epoch")
        crafted(path, [(b"top/a.txt", b"a\n", None)])
        result = normalize(options, path, 0)
        check(result.returncode == 0, "status %d: %s" % (result.returncode, result.stderr))
        times = {time for _, time in names_and_times(path).values()}
        expected = EARLIEST_ZIP_TIME if suffix == ".zip" else 0
        check(times == {expected}, "entry times %s, expected %d" % (sorted(times), expected))

    def unreadable_removed(suffix):
        path = place(suffix, "broken")
        crafted(path, [(b"top/a.txt", os.urandom(4096), None)])
        with open(path, "r+b") as file:
            file.truncate(os.path.getsize(path) // 2)
        refused(normalize(options, path), path, [os.path.basename(path), "removed"])

    for suffix in FORMATS:
        yield "a symbolic link in a %s is refused, and no archive is left" % suffix, lambda s=suffix: link_refused(s)
        yield "a %s keeps its names' bytes (not UTF-8, and UTF-8)" % suffix, lambda s=suffix: names_kept(s)
        yield "a time before 1980 in a %s" % suffix, lambda s=suffix: early_time(s)
        yield "a %s that cannot be read is removed, with a message" % suffix, lambda s=suffix: unreadable_removed(s)


def small_project(options, folder, name):
    """A configured project of one file packed with this project's cpack scripts; its build folder."""
    source = os.path.join(folder, name, "source")
    build = os.path.join(folder, name, "build")
    os.makedirs(source)
    with open(os.path.join(source, "CMakeLists.txt"), "w") as file:
        file.write(PROJECT)
    with open(os.path.join(source, "a.txt"), "w") as file:
        file.write("a\n")
    result = subprocess.run([options.cmake, "-S", source, "-B", build, "-DSCRIPTS=" + options.scripts,
                             "-DPYTHON=" + sys.executable, "-DGIT=" + options.git],
                            capture_output=True, text=True, timeout=120)
    check(result.returncode == 0, "configuring the small project failed: %s" % result.stderr[-2000:])
    return source, build


def packed(options, build, generator, **environment):
    """cpack's result and the files it left in its output folder (without its work folder)."""
    env = {key: value for key, value in os.environ.items() if key not in ("SOURCE_DATE_EPOCH", "SMALL_LINK")}
    env.update(environment)
    output = os.path.join(build, "out")
    result = subprocess.run([options.cpack, "-G", generator, "-B", output], cwd=build, capture_output=True,
                            text=True, env=env, timeout=120)
    made = sorted(entry for entry in os.listdir(output) if entry != "_CPack_Packages") \
        if os.path.isdir(output) else []
    return result, output, made


def cpack_cases(options, folder):
    def refusal_stops(suffix):
        _, build = small_project(options, folder, "refused" + suffix)
        # A good run first: its archive and checksum must not stay as if they were the new ones.
        result, _, made = packed(options, build, GENERATORS[suffix])
        check(result.returncode == 0 and len(made) == 2, "the first run made %s: %s" % (made, result.stderr))
        result, _, made = packed(options, build, GENERATORS[suffix], SMALL_LINK="1")
        check(result.returncode != 0, "cpack exited 0 with a link in the archive")
        check("symbolic link" in result.stdout + result.stderr, "no message says why:\n%s%s" % (
            result.stdout[-2000:], result.stderr[-2000:]))
        check(made == [], "left in the output folder: %s" % made)

    def epoch_zero(suffix):
        _, build = small_project(options, folder, "epoch" + suffix)
        result, output, made = packed(options, build, GENERATORS[suffix], SOURCE_DATE_EPOCH="0")
        check(result.returncode == 0, "cpack failed:\n%s%s" % (result.stdout[-2000:], result.stderr[-2000:]))
        archives = [name for name in made if name.endswith(suffix)]
        check(len(archives) == 1 and made == [archives[0], archives[0] + ".sha256"], "cpack made %s" % made)
        path = os.path.join(output, archives[0])
        with open(path, "rb") as file:
            digest = hashlib.sha256(file.read()).hexdigest()
        with open(path + ".sha256") as file:
            words = file.read().split()
        check(words == [digest, archives[0]], "the checksum file says %s, the archive's is %s" % (words, digest))
        times = {time for _, time in names_and_times(path).values()}
        expected = EARLIEST_ZIP_TIME if suffix == ".zip" else 0
        check(times == {expected}, "entry times %s, expected %d" % (sorted(times), expected))
        if suffix == ".zip":
            with zipfile.ZipFile(path) as archive:
                extra = [info.filename for info in archive.infolist() if info.extra]
            check(not extra, "entries with extra fields (not normalized): %s" % extra)

    def refused_clone(case, spoil, reason):
        source, build = small_project(options, folder, "clone-" + case)
        for command in (["init", "--quiet"], ["add", "."], ["-c", "user.name=a", "-c", "user.email=a@b",
                                                              "commit", "--quiet", "-m", "sources"]):
            subprocess.run([options.git, "-C", source] + command, check=True, capture_output=True, timeout=60)
        spoil(source)
        result, output, made = packed(options, build, "TGZ")
        check(result.returncode == 0, "cpack failed:\n%s" % result.stderr[-2000:])
        lines = [line for line in result.stdout.splitlines() if "SOURCE_DATE_EPOCH=%d" % FALLBACK_TIME in line]
        check(len(lines) == 1 and "git: " + reason in lines[0], "cpack said %s, expected git's reason %r" % (
            lines or result.stdout.splitlines(), reason))
        times = {time for _, time in names_and_times(os.path.join(output, made[0])).values()}
        check(times == {FALLBACK_TIME}, "entry times %s, expected %d" % (sorted(times), FALLBACK_TIME))

    def own_by_another(source):
        for directory, folders, files in os.walk(source):
            for name in [directory] + [os.path.join(directory, entry) for entry in folders + files]:
                os.lchown(name, 65534, 65534)

    def unknown_format(source):
        subprocess.run([options.git, "-C", source, "config", "core.repositoryformatversion", "99"], check=True)

    for suffix in FORMATS:
        yield "a refused %s stops cpack and leaves no archive or checksum" % suffix, \
            lambda s=suffix: refusal_stops(s)
        yield "SOURCE_DATE_EPOCH=0 gives a normalized %s that its checksum matches" % suffix, \
            lambda s=suffix: epoch_zero(s)
    if options.git:
        yield "a clone of an unknown repository format gets the fixed time, with git's reason", \
            lambda: refused_clone("format", unknown_format, "Expected git repo version <= 1, found 99")
        # Only root can give the clone to another owner.
        if os.geteuid() == 0:
            yield "a clone owned by another user gets the fixed time, with git's reason", \
                lambda: refused_clone("owner", own_by_another, "detected dubious ownership in repository")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--scripts", required=True, help="the folder of the cpack scripts and the normalizer")
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--git", default="", help="git, when it was found")
    options = parser.parse_args()
    isolate_git()
    if not options.git:
        print("archive_scripts_test: git not found: the cases of clones that git refuses are not run")
    options.scripts = os.path.abspath(options.scripts)
    options.normalizer = os.path.join(options.scripts, "normalize_archive.py")
    with tempfile.TemporaryDirectory() as folder:
        cases = list(normalizer_cases(options, folder)) + list(cpack_cases(options, folder))
        return report("archive_scripts_test", "any", outcomes_of(cases, (OSError, subprocess.SubprocessError,
                                                                        zipfile.BadZipFile, tarfile.TarError,
                                                                        IndexError)))


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Builds the delivery archive with cpack and checks what it holds.

The archive must hold the two programs and README.md, under one top folder
named after the package, and nothing else. On the Windows build both
programs must be 32-bit console programs (PE32, Subsystem CUI) that import
nothing beyond system DLLs and the C runtime; on Linux, test must not be
in bin/, where it would shadow the shell's test. The programs taken out of
the archive are then run once each.
"""

import argparse
import os
import struct
import subprocess
import sys
import tarfile
import tempfile
import zipfile

from case_report import Failure, absolute_words, check, report

LAYOUT = {
    "windows": dict(suffix="win32.zip", sortkeys="bin/sortkeys.exe", test="bin/test.exe", readme="README.md"),
    "linux": dict(suffix="Linux.tar.gz", sortkeys="bin/sortkeys", test="libexec/sortkeys/test",
                  readme="share/doc/sortkeys/README.md"),
}
# What a console program may import: Windows itself and its C runtime.
SYSTEM_DLLS = {"kernel32.dll", "ntdll.dll", "msvcrt.dll", "ucrtbase.dll", "advapi32.dll", "user32.dll"}
SYSTEM_DLL_PREFIX = "api-ms-win-"
TEST_OUTPUT = b"line 1\nline 2 sdgfd\n line 3\nline 32543654262\n"
KEYWORDS = b"b\n# comment\n\na\n"
SORTED = b"a\nb\n"


def pe_summary(data):
    """(machine, optional header magic, subsystem, imported DLL names) of a PE file."""
    check(data[:2] == b"MZ", "no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    check(data[pe:pe + 4] == b"PE\0\0", "no PE signature")
    machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    check(magic == 0x10B, "optional header magic %#x, not PE32" % magic)
    subsystem = struct.unpack_from("<H", data, optional + 68)[0]
    directories = struct.unpack_from("<I", data, optional + 92)[0]
    check(directories > 1, "no import directory")
    import_rva = struct.unpack_from("<I", data, optional + 96 + 8)[0]
    table = optional + optional_size
    section_list = [struct.unpack_from("<8sIIII", data, table + 40 * i) for i in range(sections)]

    def offset(rva):
        for _, virtual_size, address, raw_size, raw_offset in section_list:
            if address <= rva < address + max(virtual_size, raw_size):
                return rva - address + raw_offset
        raise Failure("address %#x lies in no section" % rva)

    def text_at(rva):
        start = offset(rva)
        return data[start:data.index(b"\0", start)].decode("ascii")

    dlls = []
    descriptor = offset(import_rva) if import_rva else None
    while descriptor is not None:
        fields = struct.unpack_from("<IIIII", data, descriptor)
        if not any(fields):
            break
        dlls.append(text_at(fields[3]))
        descriptor += 20
    return machine, magic, subsystem, dlls


def check_windows_program(name, data):
    machine, _, subsystem, dlls = pe_summary(data)
    check(machine == 0x14C, "%s: machine %#x, not i386" % (name, machine))
    check(subsystem == 3, "%s: subsystem %d, not the console (3)" % (name, subsystem))
    check(dlls, "%s: imports nothing, not even the C runtime" % name)
    foreign = [dll for dll in dlls if dll.lower() not in SYSTEM_DLLS and not dll.lower().startswith(SYSTEM_DLL_PREFIX)]
    check(not foreign, "%s: imports %s" % (name, ", ".join(foreign)))


def check_linux_program(name, data, mode):
    check(data[:4] == b"\x7fELF", "%s: not an ELF file" % name)
    check(mode & 0o111 == 0o111, "%s: mode %o, not executable by all" % (name, mode))


def archive_members(path):
    """{name: (is a folder, mode, bytes)} of a zip or a .tar.gz."""
    members = {}
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as archive:
            for info in archive.infolist():
                members[info.filename.rstrip("/")] = (info.is_dir(), info.external_attr >> 16,
                                                      b"" if info.is_dir() else archive.read(info))
    else:
        with tarfile.open(path) as archive:
            for info in archive.getmembers():
                check(info.isdir() or info.isfile(), "%s: neither a file nor a folder" % info.name)
                content = b"" if info.isdir() else archive.extractfile(info).read()
                members[info.name.rstrip("/")] = (info.isdir(), info.mode, content)
    return members


def parents(path):
    while "/" in path:
        path = path.rsplit("/", 1)[0]
        yield path


def run(command, folder):
    """Runs a program with standard input from an empty file."""
    with open(os.devnull, "rb") as stdin:
        return subprocess.run(command, stdin=stdin, capture_output=True, cwd=folder, timeout=120)


def make_archive(options, folder):
    """Runs cpack into `folder`; returns the archive's path and its top folder."""
    result = subprocess.run([options.cpack, "-B", folder], cwd=options.build_dir, capture_output=True, text=True)
    check(result.returncode == 0, "cpack failed:\n%s%s" % (result.stdout, result.stderr))
    suffix = LAYOUT[options.platform]["suffix"]
    expected = "sortkeys-%s-%s" % (options.version, suffix)
    made = sorted(entry for entry in os.listdir(folder) if entry != "_CPack_Packages")
    check(made == [expected], "cpack made %s, expected %s" % (made, [expected]))
    return os.path.join(folder, expected), expected[:-len(suffix)] + suffix.split(".")[0]


def checks(options, folder, members, top):
    """The checks of the archive's content, as (name, function) pairs."""
    layout = LAYOUT[options.platform]
    path = {key: top + "/" + layout[key] for key in ("sortkeys", "test", "readme")}
    line_end = b"\r\n" if options.platform == "windows" else b"\n"

    def exact_content():
        files = set(path.values())
        folders = {parent for name in files for parent in parents(name)}
        got_files = {name for name, (is_folder, _, _) in members.items() if not is_folder}
        got_folders = {name for name, (is_folder, _, _) in members.items() if is_folder}
        check(got_files == files, "files %s, expected %s" % (sorted(got_files), sorted(files)))
        check(got_folders <= folders, "unexpected folders %s" % sorted(got_folders - folders))

    def test_not_in_bin():
        check(top + "/bin/test" not in members, "bin/test would shadow the shell's test")

    def readme():
        with open(options.readme, "rb") as file:
            check(members[path["readme"]][2] == file.read(), "README.md differs from the source")

    def program(key):
        _, mode, data = members[path[key]]
        if options.platform == "windows":
            check_windows_program(path[key], data)
        else:
            check_linux_program(path[key], data, mode)

    def extracted(key):
        target = os.path.join(folder, os.path.basename(layout[key]))
        with open(target, "wb") as file:
            file.write(members[path[key]][2])
        os.chmod(target, 0o755)
        return target

    def sortkeys_runs():
        with open(os.path.join(folder, "k.txt"), "wb") as file:
            file.write(KEYWORDS)
        result = run(options.emulator + [extracted("sortkeys"), "k.txt"], folder)
        check((result.returncode, result.stdout) == (0, SORTED.replace(b"\n", line_end)),
              "status %d, output %r" % (result.returncode, result.stdout))

    def test_runs():
        result = run(options.emulator + [extracted("test")], folder)
        check((result.returncode, result.stdout) == (0, TEST_OUTPUT.replace(b"\n", line_end)),
              "status %d, output %r" % (result.returncode, result.stdout))

    kind = "a 32-bit console program importing only system DLLs" if options.platform == "windows" \
        else "an executable ELF file"
    yield "the archive holds the programs and README.md, nothing else", exact_content
    if options.platform == "linux":
        yield "test is not in bin/", test_not_in_bin
    yield "README.md is the source's", readme
    yield "sortkeys is " + kind, lambda: program("sortkeys")
    yield "test is " + kind, lambda: program("test")
    yield "the packaged sortkeys sorts a keywords file", sortkeys_runs
    yield "the packaged test prints its four lines", test_runs


def outcomes(options, folder):
    """(name, problem) of each check; making the archive counts as one when it fails."""
    try:
        archive, top = make_archive(options, folder)
        members = archive_members(archive)
        selected = list(checks(options, folder, members, top))
    except (Failure, OSError, subprocess.SubprocessError, zipfile.BadZipFile, tarfile.TarError) as error:
        yield "making the archive", str(error)
        return
    for name, function in selected:
        try:
            function()
            yield name, None
        except (Failure, OSError, subprocess.SubprocessError) as error:
            yield name, str(error)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--readme", required=True)
    parser.add_argument("--platform", choices=sorted(LAYOUT), required=True)
    parser.add_argument("--emulator", action="append", default=[])
    options = parser.parse_args()
    options.emulator = absolute_words(options.emulator)
    with tempfile.TemporaryDirectory() as folder:
        return report("package_check", options.platform, outcomes(options, folder))


if __name__ == "__main__":
    sys.exit(main())

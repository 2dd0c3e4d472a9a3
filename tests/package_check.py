#!/usr/bin/env python3
"""Builds the delivery archive with cpack and checks what it holds.

The archive must hold the two programs, the licence, NEWS, a third-party
notice, the sample keywords file (on Linux in the documents' examples/)
and, on Linux, README.md and the manual page, on Windows README.txt, the
texts with CR LF line ends, under one top folder named after the package,
and nothing else; a SHA-256 file beside it must name it and match it. The notice must name every toolchain library and
object file that the programs' linker maps show linked, and no folder of
the build; NEWS's latest entry must be the project's version. Every entry carries the time of the sources' commit
(a fixed time where the sources are no repository of their own). The
programs must be stripped (no symbols, no debug sections, as objdump and
readelf list them). On the Windows build both must be 32-bit console
programs (PE32, Subsystem CUI), large address aware and without a time
stamp, that import only KERNEL32.dll and msvcrt.dll, and carry version
information equal to the project's, the licence's copyright line and an
application manifest, all read with pefile; as built, before stripping,
each defines a stack protector's guard and failure routine of its own and
calls the routine. On Linux both must be static
(no NEEDED entry) where the build links them so, and test must not be in
bin/, where it would shadow the shell's test. For a Release build without
sanitizers, a second clean build, from a copy of the sources in another
folder, under another umask and packaged a few seconds later, must give
byte-identical programs, archive and SHA-256 file; so must two more, made
with a distribution's flags added (on Linux Ubuntu's: -g, link-time
optimisation, the hardening flags), in folders of other names and lengths,
whose archive must hold the same files, its notice naming what their links
took.
The programs taken out of the archive are then run once each.
"""

import argparse
import calendar
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import xml.etree.ElementTree as ElementTree
import zipfile

from case_report import Failure, absolute_words, check, isolate_git, outcomes_of, report, tools_missing

LAYOUT = {
    "windows": dict(suffix="win32.zip", sortkeys="bin/sortkeys.exe", test="bin/test.exe", readme="README.txt",
                    sample="keywords.txt", licence="LICENSE.txt", notice="THIRD-PARTY-NOTICES.txt", news="NEWS.txt"),
    "linux": dict(suffix="Linux.tar.gz", sortkeys="bin/sortkeys", test="libexec/sortkeys/test",
                  readme="share/doc/sortkeys/README.md", manual="share/man/man1/sortkeys.1",
                  licence="share/doc/sortkeys/LICENSE", notice="share/doc/sortkeys/THIRD-PARTY-NOTICES",
                  news="share/doc/sortkeys/NEWS", sample="share/doc/sortkeys/examples/keywords.txt"),
}
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD
# What the programs import: Windows' own kernel and C runtime, nothing to ship beside them.
IMPORTED_DLLS = {"kernel32.dll", "msvcrt.dll"}
TEST_OUTPUT = b"line 1\nline 2 sdgfd\n line 3\nline 32543654262\n"
KEYWORDS = b"b\n# comment\n\na\n"
SORTED = b"a\nb\n"
# Windows 7, 8, 8.1, and 10 and 11.
SUPPORTED_OS = {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}
# The manifest says who may run the program, on which Windows, and that it takes long paths; nothing more.
MANIFEST_ELEMENTS = {"assembly", "trustInfo", "security", "requestedPrivileges", "requestedExecutionLevel",
                     "compatibility", "application", "supportedOS", "windowsSettings", "longPathAware"}
LONG_PATH_AWARE = ("{urn:schemas-microsoft-com:asm.v3}application/{urn:schemas-microsoft-com:asm.v3}windowsSettings/"
                   "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}longPathAware")
# The second build's sources and build folder lie in folders with blanks, an & and letters beyond ASCII.
SECOND_CHECKOUT = "zweite Kopie & ключ"
SECOND_BUILD = "zweiter Build & ключ"
# Its files and folders are made readable by their owner only, unlike the first build's.
SECOND_UMASK = 0o077
# Flags a builder adds, debug information among them: two more builds with them, in folders of other
# names and lengths, must agree with each other. On Linux, Ubuntu's for amd64: dpkg-buildflags' Ubuntu
# vendor flags (CPPFLAGS appended to CXXFLAGS, as debhelper does for CMake) with what Ubuntu 24.04
# adds (frame pointers, stack clash and control-flow protection, level 3), without the maps of the
# package's folder; on Windows a stack protector and the checked functions.
BUILDER_FLAGS = {
    "linux": ("-g -O2 -fno-omit-frame-pointer -mno-omit-leaf-frame-pointer -flto=auto -ffat-lto-objects "
              "-fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security -fcf-protection "
              "-Wdate-time -D_FORTIFY_SOURCE=3", "-Wl,-Bsymbolic-functions -flto=auto -ffat-lto-objects -Wl,-z,relro"),
    "windows": ("-g -O2 -fstack-protector-strong -D_FORTIFY_SOURCE=2", ""),
}
# No ' in them: GCC's link-time optimisation cannot take it (see cmake/build-flags.cmake).
BUILDER_FOLDERS = ("b", "the builder folder, longer")
# The archive time of sources that are no repository of their own: 2026-01-01 00:00:00 UTC.
FALLBACK_TIME = 1767225600
# The earliest time a zip holds, 1980-01-01 00:00:00 UTC: an earlier SOURCE_DATE_EPOCH gives it.
EARLIEST_ZIP_TIME = 315532800
# Objects the compiler makes from the programs' own code when it links with link-time optimisation:
# GCC's ccXXXXXX.ltrans0.ltrans.o and ccXXXXXX.debug.temp.o, LLVM's lto-llvm-XXXXXX.o.
COMPILER_TEMPORARY = re.compile(r"cc[A-Za-z0-9]{6}\.(ltrans[0-9]+\.ltrans|debug\.temp)\.o|lto-llvm-[A-Za-z0-9]+\.o")
# A program marked for the processor's control-flow enforcement has both in its properties.
CET_FEATURES = ("IBT", "SHSTK")
# A frame grown by a page, 4 KiB, and the page touched at once (GCC ors 0 into it, Clang stores 0), as
# GNU objdump and llvm-objdump write them.
PAGE_STEP = re.compile(r"subq? \$(0x1000|4096), ?%rsp$")
PAGE_TOUCH = re.compile(r"(orq?|movq?) \$(0x)?0, ?(-?(0x)?[0-9a-f]+)?\(%rsp\)$")
# The second archive is made at least this long after the first: a zip's times count in steps of 2 s.
SECONDS_APART = 3


def pe_image(name, data):
    # Imported here: the Linux check reads no Windows program and needs no pefile.
    import pefile
    try:
        return pefile.PE(data=data)
    except pefile.PEFormatError as error:
        raise Failure("%s: not a PE file: %s" % (name, error))


def resource_data(image, type_id, name_id):
    """The bytes of resource (type, name) in its first language, or None."""
    directory = getattr(image, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in directory.entries if directory else []:
        if kind.id != type_id:
            continue
        for entry in kind.directory.entries:
            if entry.id == name_id and entry.directory.entries:
                place = entry.directory.entries[0].data.struct
                return image.get_data(place.OffsetToData, place.Size)
    return None


def version_info(image):
    """(file version, product version, {string name: value}) of the version resource."""
    fixed = image.VS_FIXEDFILEINFO[0]
    check(fixed.Signature == FIXED_FILE_INFO_SIGNATURE, "fixed file information signature %#x" % fixed.Signature)

    def dotted(ms, ls):
        return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    strings = {}
    for info in image.FileInfo:
        for block in info:
            for table in getattr(block, "StringTable", []):
                strings.update((key.decode(), value.decode()) for key, value in table.entries.items())
    return (dotted(fixed.FileVersionMS, fixed.FileVersionLS), dotted(fixed.ProductVersionMS, fixed.ProductVersionLS),
            strings)


def check_windows_program(name, image, program, version, copyright_line):
    import pefile
    header = image.FILE_HEADER
    check(header.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"],
          "%s: machine %#x, not i386" % (name, header.Machine))
    check(image.OPTIONAL_HEADER.Magic == pefile.OPTIONAL_HEADER_MAGIC_PE, "%s: optional header magic %#x, not PE32" % (
        name, image.OPTIONAL_HEADER.Magic))
    check(image.OPTIONAL_HEADER.Subsystem == pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_CUI"],
          "%s: subsystem %d, not the console" % (name, image.OPTIONAL_HEADER.Subsystem))
    # A stamp would make every build's bytes differ.
    check(header.TimeDateStamp == 0, "%s: time stamp %#x, expected 0" % (name, header.TimeDateStamp))
    # The program may then use addresses above 2 GB.
    check(header.IMAGE_FILE_LARGE_ADDRESS_AWARE, "%s: not large address aware (characteristics %#x)" % (
        name, header.Characteristics))
    dlls = {entry.dll.decode().lower() for entry in getattr(image, "DIRECTORY_ENTRY_IMPORT", [])}
    check(dlls == IMPORTED_DLLS, "%s: imports %s, expected %s" % (name, sorted(dlls), sorted(IMPORTED_DLLS)))
    check(resource_data(image, pefile.RESOURCE_TYPE["RT_VERSION"], 1) is not None
          and hasattr(image, "VS_FIXEDFILEINFO"),
          "%s: no version information" % name)
    file_version, product_version, strings = version_info(image)
    four_part = version + ".0" * (3 - version.count("."))
    check(file_version == four_part and product_version == four_part,
          "%s: versions %s and %s, expected %s" % (name, file_version, product_version, four_part))
    expected = {"FileVersion": version, "ProductVersion": version, "ProductName": "sortkeys",
                "OriginalFilename": program + ".exe", "InternalName": program, "LegalCopyright": copyright_line}
    wrong = {key: strings.get(key) for key, value in expected.items() if strings.get(key) != value}
    check(not wrong, "%s: version strings %s, expected %s" % (name, wrong, expected))
    check(strings.get("FileDescription"), "%s: no file description" % name)
    manifest = resource_data(image, pefile.RESOURCE_TYPE["RT_MANIFEST"], 1)
    check(manifest is not None, "%s: no application manifest" % name)
    check_manifest(name, manifest)


def check_windows_hardened(name, image):
    """Loaded at a random address (so with its relocations kept), its data not executable."""
    header = image.OPTIONAL_HEADER
    check(header.IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE and header.IMAGE_DLLCHARACTERISTICS_NX_COMPAT,
          "%s: DLL characteristics %#x lack ASLR or DEP" % (name, header.DllCharacteristics))
    relocations = header.DATA_DIRECTORY[5]
    check(relocations.VirtualAddress and relocations.Size, "%s: no relocations, so it cannot move" % name)


def check_manifest(name, data):
    root = ElementTree.fromstring(data)
    elements = {element.tag.split("}")[-1] for element in root.iter()}
    check(elements == MANIFEST_ELEMENTS, "%s: manifest elements %s, expected %s" % (name, sorted(elements),
                                                                                    sorted(MANIFEST_ELEMENTS)))
    levels = [e.get("level") for e in root.iter() if e.tag.endswith("}requestedExecutionLevel")]
    check(levels == ["asInvoker"], "%s: execution levels %s, expected asInvoker" % (name, levels))
    systems = {e.get("Id") for e in root.iter() if e.tag.endswith("}supportedOS")}
    check(systems == SUPPORTED_OS, "%s: supported systems %s" % (name, sorted(systems)))
    aware = [e.text for e in root.findall(LONG_PATH_AWARE)]
    check(aware == ["true"], "%s: longPathAware %s, expected true once, in the 2016 namespace" % (name, aware))


def section_names(command, pattern):
    """The section names a binutils listing (objdump -h, readelf -S -W) gives."""
    result = subprocess.run(command, capture_output=True, text=True, timeout=60)
    check(result.returncode == 0, "%s failed: %s" % (" ".join(command[:2]), result.stderr[-2000:]))
    names = [match.group(1) for match in map(re.compile(pattern).match, result.stdout.splitlines()) if match]
    check(names, "%s listed no sections" % " ".join(command[:2]))
    return names


def check_windows_stripped(name, image, path, objdump):
    symbols = image.FILE_HEADER.NumberOfSymbols
    check(symbols == 0, "%s: has %d symbols" % (name, symbols))
    # objdump, as pefile does not read section names longer than eight bytes (.debug_info).
    extra = [s for s in section_names([objdump, "-h", path], r"\s*\d+\s+(\S+)") if s.startswith(".debug")]
    check(not extra, "%s: has debug sections %s" % (name, extra))


def check_linux_program(name, data, mode):
    check(data[:4] == b"\x7fELF", "%s: not an ELF file" % name)
    check(mode & 0o111 == 0o111, "%s: mode %o, not executable by all" % (name, mode))


def check_linux_static(name, path, readelf):
    result = subprocess.run([readelf, "-d", "-W", path], capture_output=True, text=True, timeout=60)
    check(result.returncode == 0, "readelf -d failed: %s" % result.stderr[-2000:])
    needed = [line.split(None, 2)[-1] for line in result.stdout.splitlines() if "(NEEDED)" in line]
    check(not needed, "%s: needs %s" % (name, needed))


def readelf_lines(readelf, option, path):
    result = subprocess.run([readelf, option, "-W", path], capture_output=True, text=True, timeout=60)
    check(result.returncode == 0, "readelf %s failed: %s" % (option, result.stderr[-2000:]))
    return result.stdout.splitlines()


def check_linux_hardened(name, path, readelf, static):
    """Relocations read-only once made, all at start (no lazy binding); a static program also a static
    PIE: of type DYN, with no interpreter. All of it is in a stripped program's headers and .dynamic."""
    segments = [line.split()[0] for line in readelf_lines(readelf, "-l", path) if line.startswith("  ")]
    dynamic = readelf_lines(readelf, "-d", path)
    check("GNU_RELRO" in segments, "%s: no GNU_RELRO segment (segments %s)" % (name, segments))
    check(any("(FLAGS)" in line and "BIND_NOW" in line for line in dynamic)
          or any("(FLAGS_1)" in line and " NOW" in line for line in dynamic), "%s: no BIND_NOW" % name)
    if static:
        kind = [line.split(":", 1)[1].split()[0] for line in readelf_lines(readelf, "-h", path)
                if line.strip().startswith("Type:")]
        check(kind == ["DYN"], "%s: of type %s, not a static PIE (DYN)" % (name, kind))
        check("INTERP" not in segments, "%s: has an interpreter" % name)


def check_protected(paths, objdump, fortified):
    """Programs built from the shipped ones' sources, with their flags, each call the stack
    protector's failure and, where the build fortifies, call checked functions of the C library. A
    call is checked only where the compiler cannot prove its bounds, so that holds of the programs
    together, not of each. (A stripped static program shows neither: it has no symbols, and the
    static C library's own code calls both.)"""
    checked = []
    for path in paths:
        result = subprocess.run([objdump, "-t", path], capture_output=True, text=True, timeout=60)
        check(result.returncode == 0, "objdump -t failed: %s" % result.stderr[-2000:])
        symbols = {line.split()[-1].split("@")[0].lstrip("_") for line in result.stdout.splitlines()
                   if line.strip()}
        checked += [name for name in symbols if name.endswith("_chk") and name != "stack_chk"]
        check("stack_chk_fail" in symbols, "%s: no stack protector (no __stack_chk_fail)" % os.path.basename(path))
    if fortified:
        check(checked, "%s: no checked functions (*_chk)" % ", ".join(os.path.basename(p) for p in paths))


def check_windows_protected(paths, objdump):
    """Windows programs as built (not stripped) each define the stack protector's guard and failure
    routine themselves (with the imports checked, none comes from a DLL, libssp's included), and their
    code calls the failure routine."""
    for path in paths:
        name = os.path.basename(path)
        # objdump may print a stray byte in a file record of a Clang build's table.
        table = subprocess.run([objdump, "-t", path], capture_output=True, text=True, errors="replace", timeout=60)
        check(table.returncode == 0, "objdump -t failed: %s" % table.stderr[-2000:])
        # A defined symbol lies in a section, numbered from 1: "[ 12](sec  2)(fl ...) 0x... ___stack_chk_guard".
        defined = {found.group(2).lstrip("_") for found in
                   map(re.compile(r"\[\s*\d+\]\(sec\s+(\d+)\).*\s(\S+)$").match, table.stdout.splitlines())
                   if found and int(found.group(1)) > 0}
        missing = sorted({"stack_chk_guard", "stack_chk_fail"} - defined)
        check(not missing, "%s: defines no %s of its own" % (name, ", ".join("__" + symbol for symbol in missing)))
        code = subprocess.run([objdump, "-d", path], capture_output=True, text=True, errors="replace", timeout=120)
        check(code.returncode == 0, "objdump -d failed: %s" % code.stderr[-2000:])
        check(re.search(r"\scall\S*\s+\S+\s+<_*stack_chk_fail>", code.stdout),
              "%s: its code never calls __stack_chk_fail" % name)


def check_linux_stripped(name, path, readelf):
    names = section_names([readelf, "-S", "-W", path], r"\s*\[\s*\d+\]\s+(\S+)")
    extra = [s for s in names if s == ".symtab" or s.startswith(".debug")]
    check(not extra, "%s: has %s" % (name, extra))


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


def entry_times(path):
    """The set of the entries' times, in seconds since 1970."""
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as archive:
            return {calendar.timegm(info.date_time + (0, 0, 0)) for info in archive.infolist()}
    with tarfile.open(path) as archive:
        return {info.mtime for info in archive.getmembers()}


def repository_of_its_own(git, source_dir):
    """Whether the sources are the top of a git repository (not merely inside one)."""
    if not git:
        return False
    top = subprocess.run([git, "-C", source_dir, "rev-parse", "--show-toplevel"], capture_output=True, text=True)
    return top.returncode == 0 and os.path.realpath(top.stdout.strip()) == os.path.realpath(source_dir)


def source_time(git, source_dir):
    """The time the archive's entries must carry: SOURCE_DATE_EPOCH when set, else the time of the
    commit of the sources when they are a repository of their own, else the one in their
    SOURCE_DATE_EPOCH file (an unpacked source archive's), else the fixed one."""
    if os.environ.get("SOURCE_DATE_EPOCH", "").isdigit():
        return int(os.environ["SOURCE_DATE_EPOCH"])
    if not repository_of_its_own(git, source_dir):
        try:
            with open(os.path.join(source_dir, "SOURCE_DATE_EPOCH"), encoding="ascii") as file:
                recorded = file.readline().strip()
        except OSError:
            recorded = ""
        return int(recorded) if recorded.isdigit() else FALLBACK_TIME
    log = subprocess.run([git, "-C", source_dir, "log", "-1", "--format=%ct"], capture_output=True, text=True)
    return int(log.stdout) if log.returncode == 0 and log.stdout.strip().isdigit() else FALLBACK_TIME


# An input of the link as every linker's map names it (GNU ld in any language, gold, lld, mold): a
# path that begins the line or follows a blank, an archive's member as ARCHIVE.a(MEMBER), an object
# file ending before a blank, a colon or the line's end.
MAP_MEMBER = re.compile(r"(?:^|(?<=[ \t]))((?:[A-Za-z]:)?/[^\t()]*?\.a)\(([^()]*)\)")
MAP_OBJECT = re.compile(r"(?:^|(?<=[ \t]))((?:[A-Za-z]:)?/[^\t()]*?\.o(?:bj)?)(?=[ \t:]|$)")


def linked_inputs(map_path, build_dir):
    """(real path, member or None) of each archive member and object file of the toolchain that a
    linker's map shows the link put into the program; not the build's own, nor the compiler's
    temporary ones."""
    inputs = set()
    with open(map_path, encoding="utf-8", errors="surrogateescape") as file:
        for line in file.read().splitlines():
            inputs.update(MAP_MEMBER.findall(line))
            inputs.update((name, None) for name in MAP_OBJECT.findall(line))
    check(inputs, "%s names no archive member and no object file: not a linker's map" % map_path)
    build = os.path.realpath(build_dir) + os.sep
    return {(os.path.realpath(name), member) for name, member in inputs
            if not os.path.realpath(name).startswith(build) and not COMPILER_TEMPORARY.fullmatch(os.path.basename(name))}


def linked_files(map_path, build_dir):
    """The names of the toolchain's archives and object files that the map shows put into the
    program: archives a member was taken from, object files loaded."""
    return {os.path.basename(name) for name, _ in linked_inputs(map_path, build_dir)}


def cet_marked(readelf, path):
    """{member, or None for an object file or a program: whether its properties name both IBT and
    SHSTK} of an object file, an archive or a program."""
    marked, part = {None: False}, None
    for line in readelf_lines(readelf, "-n", path):
        member = re.match(r"File: .*\(([^()]*)\)$", line)
        if member:
            part = member.group(1)
        elif "x86 feature:" in line:
            features = line.split("x86 feature:", 1)[1].replace(",", " ").split()
            marked[part] = all(feature in features for feature in CET_FEATURES)
    return marked


def unmarked_inputs(inputs, readelf):
    """The toolchain's files among `inputs` that carry no CET marking, with how many of an
    archive's members the link took lack it."""
    members = {}
    for name, member in inputs:
        members.setdefault(name, set()).add(member)
    unmarked = []
    for name in sorted(members):
        marked = cet_marked(readelf, name)
        taken = members[name] - {None}
        lacking = [member for member in taken if not marked.get(member)]
        if lacking:
            unmarked.append("%s (%d of the %d members taken)" % (os.path.basename(name), len(lacking), len(taken)))
        elif not taken and not marked[None]:
            unmarked.append(os.path.basename(name))
    return unmarked


def check_cet(name, path, map_path, build_dir, readelf):
    """The program is marked for IBT and SHSTK. A link marks a program only where every object in it
    is marked: where it is not, the toolchain's files without the marking are named, and there must
    be some."""
    if cet_marked(readelf, path)[None]:
        return
    unmarked = unmarked_inputs(linked_inputs(map_path, build_dir), readelf)
    check(unmarked, "%s carries no CET marking (IBT, SHSTK), though every file of the toolchain linked into it"
          " has it" % name)
    print("NOTE %s carries no CET marking (IBT, SHSTK): the link marks a program only where every object in it"
          " is marked, and these of the toolchain are not: %s" % (name, ", ".join(unmarked)))


def disassembly(objdump, path):
    """The program's instructions, each as its words with single blanks, and the function each is in."""
    result = subprocess.run([objdump, "-d", "--no-show-raw-insn", path], capture_output=True, text=True, timeout=60)
    check(result.returncode == 0, "objdump -d failed: %s" % result.stderr[-2000:])
    code, function = [], None
    for line in result.stdout.splitlines():
        start = re.match(r"[0-9a-f]+ <(.*)>:$", line)
        if start:
            function = start.group(1)
        elif re.match(r"\s+[0-9a-f]+:", line):
            code.append((function, " ".join(line.split(":", 1)[1].split("#")[0].split())))
    return code


def check_stack_clash(probe, objdump):
    """Code built with the programs' flags (the probe's) grows a frame of more than a page a page at
    a time, touching each, as stack clash protection does."""
    code = [instruction for _, instruction in disassembly(objdump, probe)]
    check(any(PAGE_STEP.match(step) and PAGE_TOUCH.match(touch) for step, touch in zip(code, code[1:])),
          "%s: no frame grows a page at a time (no stack clash protection)" % os.path.basename(probe))


def check_fortify_3(probe, objdump):
    """Code built with the programs' flags (the probe's) checks a copy into a block whose size is
    known only at run time, as _FORTIFY_SOURCE=3 does and 2 does not."""
    result = subprocess.run([objdump, "-T", probe], capture_output=True, text=True, timeout=60)
    check(result.returncode == 0, "objdump -T failed: %s" % result.stderr[-2000:])
    check("__memcpy_chk" in result.stdout, "%s: its copy into a block is not checked (no level 3)" %
          os.path.basename(probe))


def check_end_branches(programs, objdump):
    """Control-flow protection puts an end branch where each program's main begins."""
    for program in programs:
        code = [instruction for function, instruction in disassembly(objdump, program) if function == "main"]
        check(code[:1] == ["endbr64"], "%s: main begins with %s, not endbr64" % (os.path.basename(program), code[:1]))


def check_notice(name, text, maps, build_dir, source_dir, crlf):
    """The notice `text` names every library and object file of the toolchain that the linker's
    `maps` of the build in `build_dir` show linked, and no folder of that build."""
    if crlf:
        check(b"\n" not in text.replace(b"\r\n", b""), "%s has line ends other than CR LF" % name)
    words = set(re.findall(r"[^\s,]+", text.decode("utf-8")))
    for map_path in maps:
        linked = linked_files(map_path, build_dir)
        check(linked, "%s: the link put nothing of the toolchain's into the program" % map_path)
        missing = sorted(linked - words)
        check(not missing, "%s does not name %s, which %s shows linked" % (name, missing, os.path.basename(map_path)))
    # Written the same by every build of a commit: no folder of this one in it.
    folders = [folder for folder in (build_dir, source_dir)
               if os.path.realpath(folder).encode() in text or os.path.abspath(folder).encode() in text]
    check(not folders, "%s names %s" % (name, folders))


def parents(path):
    while "/" in path:
        path = path.rsplit("/", 1)[0]
        yield path


def run(command, folder):
    """Runs a program with standard input from an empty file."""
    with open(os.devnull, "rb") as stdin:
        return subprocess.run(command, stdin=stdin, capture_output=True, cwd=folder, timeout=120)


def run_step(command, what, **options):
    result = subprocess.run(command, capture_output=True, text=True, **options)
    check(result.returncode == 0, "%s failed:\n%s%s" % (what, result.stdout[-3000:], result.stderr[-3000:]))


def make_archive(cpack, build_dir, folder, platform, version, **options):
    """Runs cpack into `folder`; returns the archive's path and its top folder."""
    run_step([cpack, "-B", folder], "cpack", cwd=build_dir, **options)
    suffix = LAYOUT[platform]["suffix"]
    expected = "sortkeys-%s-%s" % (version, suffix)
    made = sorted(entry for entry in os.listdir(folder) if entry != "_CPack_Packages")
    check(made == [expected, expected + ".sha256"], "cpack made %s, expected %s and its .sha256" % (made, expected))
    return os.path.join(folder, expected), expected[:-len(suffix)] + suffix.split(".")[0]


def second_build(options, folder, first_made, name=None, flags=None, mask=SECOND_UMASK):
    """A clean build of the same sources, copied into another folder (`name`,
    by default SECOND_CHECKOUT and SECOND_BUILD), with the first build's
    settings (and `flags`, {setting: value}, in place of theirs), made and packaged
    under umask `mask`, at least SECONDS_APART after the archive made at
    `first_made`; returns its source and build folders, its archive's path
    and when that was made. A repository's copy gets a clone of its commits, so that the
    archive takes its time from the same commit."""
    source = os.path.join(folder, name + " sources" if name else SECOND_CHECKOUT)
    built_inside = os.path.realpath(options.build_dir).startswith(os.path.realpath(options.source_dir) + os.sep)

    def left_out(directory, names):
        skipped = {".git", "__pycache__"}
        if os.path.realpath(directory) == os.path.realpath(options.source_dir):
            skipped.add("build")
        return [n for n in names if n in skipped
                or (built_inside and os.path.realpath(os.path.join(directory, n)) == os.path.realpath(options.build_dir))]

    if repository_of_its_own(options.git, options.source_dir):
        run_step([options.git, "clone", "--quiet", "--no-checkout", "--shared", options.source_dir, source],
                 "cloning the sources")
    shutil.copytree(options.source_dir, source, ignore=left_out, dirs_exist_ok=True)
    build = os.path.join(folder, name or SECOND_BUILD)
    umask = dict(preexec_fn=lambda: os.umask(mask))
    flags = flags or {}
    settings = [s for s in options.setting if s.split("=", 1)[0] not in flags]
    settings += ["%s=%s" % flag for flag in flags.items()]
    configure = [options.cmake, "-S", source, "-B", build, "-G", options.generator, "-DBUILD_TESTING=OFF"]
    configure += ["-D" + setting for setting in settings]
    if options.toolchain_file:
        # The copy's own when it lies in the sources, else the builder's, wherever it lies.
        toolchain = os.path.realpath(options.toolchain_file)
        inside = os.path.relpath(toolchain, os.path.realpath(options.source_dir))
        if not inside.startswith(os.pardir + os.sep):
            toolchain = os.path.join(source, inside)
        configure.append("--toolchain=" + toolchain)
    run_step(configure, "configuring the build in %s" % os.path.basename(build), **umask)
    run_step([options.cmake, "--build", build], "the build in %s" % os.path.basename(build), **umask)
    time.sleep(max(0.0, first_made + SECONDS_APART - time.time()))
    archive, _ = make_archive(options.cpack, build, os.path.join(folder, os.path.basename(build) + " archive"),
                              options.platform, options.version, **umask)
    return source, build, archive, time.time()


def same_builds(first, second, programs, first_archive, second_archive, what):
    """Checks that the programs (paths relative to the build folders), the
    archives' entries and the archives and SHA-256 files of two builds are
    byte for byte the same."""
    for program in programs:
        with open(os.path.join(first, program), "rb") as one, open(os.path.join(second, program), "rb") as other:
            check(one.read() == other.read(), "%s differs in %s" % (os.path.basename(program), what))
    members, second_members = archive_members(first_archive), archive_members(second_archive)
    differing = sorted(name for name in set(members) | set(second_members)
                       if members.get(name) != second_members.get(name))
    check(not differing, "the archive of %s differs in %s" % (what, differing))
    for suffix in ("", ".sha256"):
        with open(first_archive + suffix, "rb") as one, open(second_archive + suffix, "rb") as other:
            check(one.read() == other.read(), "%s differs in %s" % (os.path.basename(first_archive + suffix), what))


def checks(options, folder, archive, members, top, made):
    """The checks of the archive (made at time `made`) and its content, as (name, function) pairs."""
    layout = LAYOUT[options.platform]
    keys = [key for key in ("sortkeys", "test", "readme", "manual", "sample", "licence", "notice", "news")
            if key in layout]
    path = {key: top + "/" + layout[key] for key in keys}
    line_end = b"\r\n" if options.platform == "windows" else b"\n"
    windows = options.platform == "windows"

    def exact_content():
        files = set(path.values())
        folders = {parent for name in files for parent in parents(name)}
        got_files = {name for name, (is_folder, _, _) in members.items() if not is_folder}
        got_folders = {name for name, (is_folder, _, _) in members.items() if is_folder}
        check(got_files == files, "files %s, expected %s" % (sorted(got_files), sorted(files)))
        check(got_folders <= folders, "unexpected folders %s" % sorted(got_folders - folders))

    def checksum():
        with open(archive + ".sha256", encoding="ascii") as file:
            words = file.read().split()
        with open(archive, "rb") as file:
            digest = hashlib.sha256(file.read()).hexdigest()
        check(words == [digest, os.path.basename(archive)],
              "checksum file says %s, expected %s" % (words, [digest, os.path.basename(archive)]))

    def test_not_in_bin():
        check(top + "/bin/test" not in members, "bin/test would shadow the shell's test")

    def same_as_source(key, source):
        with open(source, "rb") as file:
            check(members[path[key]][2] == file.read(), "%s differs from the source" % layout[key])

    def windows_text(key, source, version=None):
        """Windows gets the text with CR LF line ends and, where it names it, the version."""
        with open(source, "rb") as file:
            text = file.read()
        if version:
            text = text.replace(b"@PROJECT_VERSION@", version.encode())
        got = members[path[key]][2]
        check(b"\n" not in got.replace(b"\r\n", b""), "%s has line ends other than CR LF" % layout[key])
        check(got == text.replace(b"\n", b"\r\n"), "%s differs from %s with CR LF line ends" % (
            layout[key], os.path.basename(source)))

    def program(key):
        _, mode, data = members[path[key]]
        if windows:
            image = pe_image(path[key], data)
            check_windows_program(path[key], image, os.path.splitext(os.path.basename(path[key]))[0], options.version,
                                  copyright_line())
            check_windows_stripped(path[key], image, extracted(key), options.objdump)
            check_windows_hardened(path[key], image)
        else:
            check_linux_program(path[key], data, mode)
            check_linux_stripped(path[key], extracted(key), options.readelf)
            check_linux_hardened(path[key], extracted(key), options.readelf, options.static)
            if options.static:
                check_linux_static(path[key], extracted(key), options.readelf)

    def notice_names_the_link():
        check_notice(layout["notice"], members[path["notice"]][2], options.link_map, options.build_dir,
                     options.source_dir, windows)

    def notice_names_the_licence():
        # By the name the archive gives the licence, which lies beside the notice.
        named = re.findall(r"\(see\s+(\S+?)\)", members[path["notice"]][2].decode("utf-8"))
        expected = os.path.basename(layout["licence"])
        check(named == [expected], "%s refers to %s, expected %s" % (layout["notice"], named, expected))

    def news_names_version():
        with open(options.news, encoding="utf-8") as file:
            entries = [line for line in file.read().splitlines() if re.match(r"\d+\.\d+\.\d+, (\d{4}-\d\d-\d\d|unreleased)$", line)]
        check(entries and entries[0].startswith(options.version + ", "),
              "NEWS's latest entry is %r, expected one for %s" % (entries[:1], options.version))

    def copyright_line():
        with open(options.licence, encoding="utf-8") as file:
            lines = [line.strip() for line in file if line.startswith("Copyright ")]
        check(len(lines) == 1, "the licence has %d copyright lines, expected 1" % len(lines))
        return lines[0]

    def commit_time():
        expected = source_time(options.git, options.source_dir)
        # A zip counts its times in steps of 2 s, from 1980.
        if windows:
            expected = max(expected - expected % 2, EARLIEST_ZIP_TIME)
        times = entry_times(archive)
        check(times == {expected}, "entry times %s, expected %d" % (sorted(times), expected))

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

    def sample_sorted():
        # As README.txt shows it: sortkeys keywords.txt > sorted.txt, in the unpacked folder.
        with open(options.sample, "rb") as file:
            keywords = [line for line in file.read().split(b"\n") if line and not line.startswith(b"#")]
        extracted("sample")
        result = run(options.emulator + [extracted("sortkeys"), "keywords.txt"], folder)
        expected = b"".join(line + b"\r\n" for line in sorted(keywords))
        check((result.returncode, result.stdout) == (0, expected),
              "status %d, output %r, expected %r" % (result.returncode, result.stdout, expected))

    def test_runs():
        result = run(options.emulator + [extracted("test")], folder)
        check((result.returncode, result.stdout) == (0, TEST_OUTPUT.replace(b"\n", line_end)),
              "status %d, output %r" % (result.returncode, result.stdout))

    builder_builds = []

    def cet():
        check_end_branches(options.protected, options.objdump)
        for key in ("sortkeys", "test"):
            maps = [m for m in options.link_map if os.path.basename(m) == os.path.basename(layout[key]) + ".map"]
            check(len(maps) == 1, "no linker map of %s among %s" % (layout[key], options.link_map))
            check_cet(layout[key], extracted(key), maps[0], options.build_dir, options.readelf)

    def reproducible():
        programs = [os.path.relpath(built, options.build_dir) for built in options.built]
        _, build, second_archive, second_made = second_build(options, folder, made)
        same_builds(options.build_dir, build, programs, archive, second_archive, "the second build")
        flags = {name: " ".join(word for word in (setting_value(name), extra) if word)
                 for name, extra in zip(("CMAKE_CXX_FLAGS", "CMAKE_EXE_LINKER_FLAGS"), BUILDER_FLAGS[options.platform])}
        one = second_build(options, folder, second_made, BUILDER_FOLDERS[0], flags, 0o022)
        builder_builds.append(one)
        other = second_build(options, folder, one[3], BUILDER_FOLDERS[1], flags)
        same_builds(one[1], other[1], programs, one[2], other[2], "the builds with %s" % " and ".join(
            BUILDER_FLAGS[options.platform]))

    def builder_archive():
        check(builder_builds, "no build with a builder's flags was made")
        source, build, builder, _ = builder_builds[0]
        builder_members = archive_members(builder)
        files = sorted(name for name, (is_folder, _, _) in members.items() if not is_folder)
        got = sorted(name for name, (is_folder, _, _) in builder_members.items() if not is_folder)
        check(got == files, "files %s, expected those of this build's archive, %s" % (got, files))
        maps = [os.path.join(build, os.path.relpath(map_path, options.build_dir)) for map_path in options.link_map]
        check_notice(layout["notice"], builder_members[path["notice"]][2], maps, build, source, windows)

    def setting_value(name):
        values = [s.split("=", 1)[1] for s in options.setting if s.startswith(name + "=")]
        return values[-1] if values else ""

    kind = "a large-address-aware 32-bit console program importing only KERNEL32 and msvcrt, with version" \
        " information, a copyright and a manifest" \
        if windows else "a static executable ELF file" if options.static else "an executable ELF file"
    yield "the archive holds the programs and the documents, nothing else", exact_content
    yield "a SHA-256 file beside the archive matches it", checksum
    yield "every entry carries the commit's time", commit_time
    if not windows:
        yield "test is not in bin/", test_not_in_bin
        yield "the manual page is the source's", lambda: same_as_source("manual", options.manual)
    if windows:
        yield "README.txt is its source with CR LF line ends and the version", \
            lambda: windows_text("readme", options.readme, options.version)
        yield "keywords.txt is the sample with CR LF line ends", lambda: windows_text("sample", options.sample)
        yield "LICENSE.txt is the licence with CR LF line ends", lambda: windows_text("licence", options.licence)
    else:
        yield "README.md is the source's", lambda: same_as_source("readme", options.readme)
        yield "the licence is the source's", lambda: same_as_source("licence", options.licence)
        yield "the sample is the source's", lambda: same_as_source("sample", options.sample)
    yield "the third-party notice names every library the linker's maps show linked", notice_names_the_link
    yield "the third-party notice names the licence as the archive does", notice_names_the_licence
    if windows:
        yield "NEWS.txt is NEWS with CR LF line ends", lambda: windows_text("news", options.news)
    else:
        yield "NEWS is the source's", lambda: same_as_source("news", options.news)
    yield "NEWS's latest entry is this version's", news_names_version
    yield "sortkeys is stripped and " + kind, lambda: program("sortkeys")
    yield "test is stripped and " + kind, lambda: program("test")
    if options.protected and windows:
        yield "the programs as built have a stack protector of their own, and their code calls it", \
            lambda: check_windows_protected(options.protected, options.objdump)
    elif options.protected:
        yield "the programs' code has the stack protector%s" % (" and checked functions" if options.fortified else ""), \
            lambda: check_protected(options.protected, options.objdump, options.fortified)
    if options.stack_clash:
        yield "code built with the programs' flags grows a large frame a page at a time (stack clash protection)", \
            lambda: check_stack_clash(options.hardening_probe, options.objdump)
    if options.fortify_level >= 3:
        yield "code built with the programs' flags checks a copy of a size known at run time (_FORTIFY_SOURCE=3)", \
            lambda: check_fortify_3(options.hardening_probe, options.objdump)
    if options.cf_protection:
        yield "the programs' main begins with an end branch, and each packaged program is marked for IBT and" \
            " SHSTK or the toolchain's files without the marking are named", cet
    yield "the packaged sortkeys sorts a keywords file", sortkeys_runs
    if windows:
        yield "the packaged sortkeys sorts the packaged sample", sample_sorted
    yield "the packaged test prints its four lines", test_runs
    if options.second_build:
        yield "a second clean build in another folder, under another umask and later, gives the same programs," \
            " archive and SHA-256 file, and so do two with a builder's flags and -g", reproducible
        yield "the archive of the builds with a builder's flags holds the same files, and its notice names what" \
            " their links took", builder_archive


def outcomes(options, folder):
    """(name, problem) of each check; making the archive counts as one when it fails."""
    try:
        archive, top = make_archive(options.cpack, options.build_dir, os.path.join(folder, "archive"),
                                    options.platform, options.version)
        made = time.time()
        members = archive_members(archive)
        selected = list(checks(options, folder, archive, members, top, made))
    except (Failure, OSError, subprocess.SubprocessError, zipfile.BadZipFile, tarfile.TarError) as error:
        yield "making the archive", str(error)
        return
    yield from outcomes_of(selected, (OSError, subprocess.SubprocessError, ElementTree.ParseError, KeyError))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--readme", required=True, help="README.md, or on Windows the source of README.txt")
    parser.add_argument("--sample", required=True, help="the sample keywords file")
    parser.add_argument("--manual", required=True)
    parser.add_argument("--licence", required=True)
    parser.add_argument("--news", required=True)
    parser.add_argument("--platform", choices=sorted(LAYOUT), required=True)
    parser.add_argument("--emulator", action="append", default=[])
    parser.add_argument("--objdump", default="objdump", help="lists a Windows program's sections")
    parser.add_argument("--readelf", default="readelf", help="lists a Linux program's sections")
    # For the second build: how the first was made, and its programs; git for the commit's time.
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--toolchain-file", default="")
    parser.add_argument("--setting", action="append", default=[], help="a cache setting NAME=VALUE to build with")
    parser.add_argument("--built", action="append", default=[], help="a program of the first build")
    parser.add_argument("--link-map", action="append", default=[], help="the linker's map of a program")
    parser.add_argument("--git", default="", help="git, when it was found; without it the time is the fixed one")
    parser.add_argument("--static", action="store_true", help="the Linux programs are linked fully static")
    parser.add_argument("--second-build", action="store_true", help="compare the bytes with a second build's")
    parser.add_argument("--protected", action="append", default=[],
                        help="a program, built like the shipped ones, that must have the stack protector")
    parser.add_argument("--fortified", action="store_true", help="the build uses the C library's checked functions")
    parser.add_argument("--hardening-probe", help="a program built with the programs' flags from hardening_probe.cpp")
    parser.add_argument("--stack-clash", action="store_true", help="the build has stack clash protection")
    parser.add_argument("--fortify-level", type=int, default=0, help="the level of the checked functions")
    parser.add_argument("--cf-protection", action="store_true", help="the build has control-flow protection")
    options = parser.parse_args()
    isolate_git()
    options.emulator = absolute_words(options.emulator)
    tools = [("objdump", options.objdump)]
    if options.platform == "linux":
        tools = [("readelf", options.readelf)] + (tools if options.protected else [])
    missing = tools_missing(tools)
    if missing:
        return report("package_check", options.platform, [("reading the programs", missing)])
    with tempfile.TemporaryDirectory() as folder:
        return report("package_check", options.platform, outcomes(options, folder))


if __name__ == "__main__":
    sys.exit(main())

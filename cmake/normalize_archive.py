#!/usr/bin/env python3
"""Rewrites a zip or a .tar.gz that CPack made so that its bytes depend on
nothing but the files it holds and one given time.

CPack takes each entry's order from the folder listing, its owner from the
builder's account, a folder's mode from the builder's umask, and in a zip
adds the owner's ids in an extra field. Here every entry keeps its name (the
same bytes, in a zip with the same UTF-8 flag) and its content; the entries
are written in the order of their names, each with the given time, owner 0
without a name, and mode 0755 (folders, and files that anyone may run) or
0644, into a zip without extra fields or a gzip stream without a time or a
name. A zip cannot hold a time before 1980: its entries then carry
1980-01-01 00:00:00. Only files and folders are taken: an archive with a
symbolic link or any other kind of entry is refused. An archive that cannot
be rewritten is removed, so that no archive is left that is not the
normalized one.
"""

import argparse
import gzip
import io
import os
import stat
import sys
import tarfile
import time
import zipfile

# What a zip's external attributes hold above the MS-DOS bits.
UNIX_FOLDER = 0o040000
UNIX_FILE = 0o100000
MSDOS_FOLDER = 0x10
# A zip made on Unix keeps the mode above the MS-DOS bits.
UNIX_SYSTEM = 3
# The general-purpose flag that says a zip entry's name is UTF-8.
UTF8_NAME = 0x800
# The earliest time an MS-DOS date holds: 1980-01-01 00:00:00.
EARLIEST_ZIP_TIME = 315532800
# Names are bytes: read and written as they are, whatever the locale.
TAR_ENCODING = dict(encoding="utf-8", errors="surrogateescape")


class Refusal(Exception):
    """An archive that this script will not rewrite, and why."""


class NamedZipInfo(zipfile.ZipInfo):
    """A zip entry written with the name bytes and UTF-8 flag it was read with:
    zipfile would write a non-ASCII name as UTF-8 and set the flag."""

    def __init__(self, raw_name, utf8, date_time):
        super().__init__(raw_name.decode("utf-8" if utf8 else "cp437"), date_time)
        self.raw_name = raw_name
        self.utf8 = utf8

    def _encodeFilenameFlags(self):
        return self.raw_name, self.flag_bits | (UTF8_NAME if self.utf8 else 0)


def zip_entries(path):
    """(name bytes, name is UTF-8, is a folder, is executable, bytes) of each entry of a zip."""
    entries = []
    with zipfile.ZipFile(path) as archive:
        for info in archive.infolist():
            utf8 = bool(info.flag_bits & UTF8_NAME)
            # zipfile decoded the name as UTF-8 or as code page 437; either gives the bytes back.
            raw = info.filename.encode("utf-8" if utf8 else "cp437")
            mode = info.external_attr >> 16 if info.create_system == UNIX_SYSTEM else 0
            if stat.S_ISLNK(mode):
                raise Refusal("%s is a symbolic link" % info.filename)
            if mode and not (stat.S_ISREG(mode) or stat.S_ISDIR(mode)):
                raise Refusal("%s is neither a file nor a folder (mode %o)" % (info.filename, mode))
            content = b"" if info.is_dir() else archive.read(info)
            entries.append((raw.rstrip(b"/"), utf8, info.is_dir(), bool(mode & 0o111), content))
    return sorted(entries)


def tar_entries(path):
    """(name, is a folder, is executable, bytes) of each entry of a .tar.gz."""
    entries = []
    with tarfile.open(path, **TAR_ENCODING) as archive:
        for info in archive.getmembers():
            if info.issym() or info.islnk():
                raise Refusal("%s is a %s link" % (info.name, "symbolic" if info.issym() else "hard"))
            if not (info.isdir() or info.isfile()):
                raise Refusal("%s is neither a file nor a folder" % info.name)
            content = b"" if info.isdir() else archive.extractfile(info).read()
            entries.append((info.name.rstrip("/"), info.isdir(), bool(info.mode & 0o111), content))
    return sorted(entries)


def mode_of(is_folder, executable):
    return 0o755 if is_folder or executable else 0o644


def write_zip(path, entries, mtime):
    # A zip's time is local time without a zone; the given time as UTC is the same everywhere.
    date_time = time.gmtime(max(mtime, EARLIEST_ZIP_TIME))[:6]
    with zipfile.ZipFile(path, "w") as archive:
        for raw_name, utf8, is_folder, executable, content in entries:
            info = NamedZipInfo(raw_name + b"/" if is_folder else raw_name, utf8, date_time)
            info.create_system = UNIX_SYSTEM  # so that unzip honours the mode
            info.external_attr = (mode_of(is_folder, executable) | (UNIX_FOLDER if is_folder else UNIX_FILE)) << 16
            if is_folder:
                info.external_attr |= MSDOS_FOLDER
            info.compress_type = zipfile.ZIP_STORED if is_folder else zipfile.ZIP_DEFLATED
            archive.writestr(info, content)


def write_tar_gz(path, entries, mtime):
    with open(path, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0) as stream, \
            tarfile.open(fileobj=stream, mode="w", format=tarfile.PAX_FORMAT, **TAR_ENCODING) as archive:
        for name, is_folder, executable, content in entries:
            info = tarfile.TarInfo(name)
            info.type = tarfile.DIRTYPE if is_folder else tarfile.REGTYPE
            info.mode = mode_of(is_folder, executable)
            info.mtime = mtime
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            info.size = len(content)
            archive.addfile(info, None if is_folder else io.BytesIO(content))


def rewrite(path, rewritten, mtime):
    if path.endswith(".zip"):
        write_zip(rewritten, zip_entries(path), mtime)
    elif path.endswith(".tar.gz"):
        write_tar_gz(rewritten, tar_entries(path), mtime)
    else:
        raise Refusal("neither a .zip nor a .tar.gz")


def remove(path):
    try:
        os.remove(path)
    except FileNotFoundError:
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("archive", help="a .zip or a .tar.gz, rewritten in place")
    parser.add_argument("--mtime", type=int, required=True, help="the time of every entry, in seconds since 1970")
    options = parser.parse_args()
    rewritten = options.archive + ".normalized"
    try:
        rewrite(options.archive, rewritten, options.mtime)
        os.replace(rewritten, options.archive)
    except (Refusal, OSError, EOFError, zipfile.BadZipFile, tarfile.TarError, ValueError, OverflowError) as error:
        remove(rewritten)
        remove(options.archive)
        sys.exit("%s: %s; the archive is removed" % (options.archive, error))


if __name__ == "__main__":
    main()

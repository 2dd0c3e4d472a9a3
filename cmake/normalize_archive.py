#!/usr/bin/env python3
"""Rewrites a zip or a .tar.gz that CPack made so that its bytes depend on
nothing but the files it holds and one given time.

CPack takes each entry's order from the folder listing, its owner from the
builder's account, a folder's mode from the builder's umask, and in a zip
adds the owner's ids in an extra field. Here every entry keeps its name and
its content; the entries are written in the order of their names, each with
the given time, owner 0 without a name, and mode 0755 (folders, and files
that anyone may run) or 0644, into a zip without extra fields or a gzip
stream without a time or a name.
"""

import argparse
import gzip
import io
import os
import tarfile
import time
import zipfile

# What a zip's external attributes hold above the MS-DOS bits.
UNIX_FOLDER = 0o040000
UNIX_FILE = 0o100000
MSDOS_FOLDER = 0x10


def entries_of(path):
    """(name without a trailing slash, is a folder, is executable, bytes) of each entry."""
    entries = []
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as archive:
            for info in archive.infolist():
                executable = bool((info.external_attr >> 16) & 0o111)
                content = b"" if info.is_dir() else archive.read(info)
                entries.append((info.filename.rstrip("/"), info.is_dir(), executable, content))
    else:
        with tarfile.open(path) as archive:
            for info in archive.getmembers():
                if not (info.isdir() or info.isfile()):
                    raise SystemExit("%s: %s is neither a file nor a folder" % (path, info.name))
                content = b"" if info.isdir() else archive.extractfile(info).read()
                entries.append((info.name.rstrip("/"), info.isdir(), bool(info.mode & 0o111), content))
    return sorted(entries)


def mode_of(is_folder, executable):
    return 0o755 if is_folder or executable else 0o644


def write_zip(path, entries, mtime):
    with zipfile.ZipFile(path, "w") as archive:
        for name, is_folder, executable, content in entries:
            # A zip's time is local time without a zone; the given time as UTC is the same everywhere.
            info = zipfile.ZipInfo(name + "/" if is_folder else name, time.gmtime(mtime)[:6])
            info.create_system = 3  # Unix, so that unzip honours the mode
            info.external_attr = (mode_of(is_folder, executable) | (UNIX_FOLDER if is_folder else UNIX_FILE)) << 16
            if is_folder:
                info.external_attr |= MSDOS_FOLDER
            info.compress_type = zipfile.ZIP_STORED if is_folder else zipfile.ZIP_DEFLATED
            archive.writestr(info, content)


def write_tar_gz(path, entries, mtime):
    with open(path, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0) as stream, \
            tarfile.open(fileobj=stream, mode="w", format=tarfile.PAX_FORMAT) as archive:
        for name, is_folder, executable, content in entries:
            info = tarfile.TarInfo(name)
            info.type = tarfile.DIRTYPE if is_folder else tarfile.REGTYPE
            info.mode = mode_of(is_folder, executable)
            info.mtime = mtime
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            info.size = len(content)
            archive.addfile(info, None if is_folder else io.BytesIO(content))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("archive", help="a .zip or a .tar.gz, rewritten in place")
    parser.add_argument("--mtime", type=int, required=True, help="the time of every entry, in seconds since 1970")
    options = parser.parse_args()
    entries = entries_of(options.archive)
    rewritten = options.archive + ".normalized"
    if options.archive.endswith(".zip"):
        write_zip(rewritten, entries, options.mtime)
    elif options.archive.endswith(".tar.gz"):
        write_tar_gz(rewritten, entries, options.mtime)
    else:
        raise SystemExit("%s: neither a .zip nor a .tar.gz" % options.archive)
    os.replace(rewritten, options.archive)


if __name__ == "__main__":
    main()

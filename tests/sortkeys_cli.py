#!/usr/bin/env python3
"""Runs sortkeys as a user would and compares the exact bytes it prints.

Each case gives the arguments, the files in the working folder, the bytes
expected on standard output and the exit status. Expected output is written
with "\\n" line ends; on the Windows build every "\\n" written becomes
"\\r\\n", so the driver translates it there. A case may carry an expectation
of its own for one platform where text mode differs.
"""

import argparse
import concurrent.futures
import contextlib
import os
import random
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from case_report import absolute_words, add_selection_options, preloadable, report, selected
from terminal import strace_path, strace_required, terminal_writes, traced, tracing_stop

KEYS = "k.txt"
USAGE = b"Usage: %s filename [ > out_file ]\nwhere filename is the name of the keywords file to sort\n"
OPEN_ERROR = b'Error: unable to open file "%s"\nMake sure the file exists and that the path you specified is correct\n'
READ_ERROR = b'Error: unable to read file "%s"\n'
MEMORY_ERROR = b'Error: not enough memory to sort "%s"\n'
WRITE_ERROR = b"Error: unable to write the sorted keywords\n"
UTF16_ERROR = b'Error: the file "%s" is UTF-16 text; save it as UTF-8 or ANSI text\n'
# What the help adds after the usage: "-", and the words that ask for the help and the version.
OPTIONS_HELP = (b"-u or --unique prints each keyword once\n"
                b"-c or --check prints nothing if the file is in order, else where it is not\n"
                b"-c -u also finds a keyword given twice; -- ends the options\n")
HELP_MORE = (b"or - to sort standard input; a file named - or -c is given as ./- or ./-c\n" + OPTIONS_HELP
             + b"--help or -h shows this help, --version the version\n")
WINDOWS_HELP_MORE = (b"or - to sort standard input; a file named - or -c is given as .\\- or .\\-c\n" + OPTIONS_HELP
                     + b"/?, -?, /h, -h or --help shows this help, --version the version\n")
UNKNOWN_OPTION = b'Error: unknown option "%s"\n'
CHECK_MEMORY_ERROR = b'Error: not enough memory to check "%s"\n'


def finding(line, what, earlier, record, name=KEYS.encode()):
    """What -c prints when line `line`, holding `record`, sorts before line
    `earlier` (what="sorts before") or repeats it (what="repeats")."""
    return b'Error: line %d of "%s" %s line %d: %s\n' % (line, name, what.encode(), earlier, record)


def unknown_option(word):
    """The message for an unknown option, then the usage (a case with usage=True)."""
    return UNKNOWN_OPTION % word.encode() + USAGE
# How messages name standard input, which "-" reads.
STDIN_NAME = b"standard input"
# --version: the version, the licence's copyright line, the licence and no warranty.
VERSION_TEXT = (b"sortkeys %s\n%s\nLicense: MIT\n"
                b"This is free software: you are free to change and redistribute it.\n"
                b"There is NO WARRANTY, to the extent permitted by law.\n")


def case(name, content=b"", expected=b"", status=0, args=(KEYS,), **extra):
    """A case: `content` is written to k.txt unless it is None. Standard
    input is empty unless `stdin` gives ("pipe", bytes), ("file", bytes)
    or ("folder", None)."""
    return dict(name=name, content=content, expected=expected, status=status, args=list(args), **extra)


def sorted_output(lines):
    """What sortkeys prints for these kept records (each given without a line end)."""
    return b"".join(line + b"\n" for line in sorted(lines) if line)


def reference_output(content):
    """What sortkeys prints for a file without CR or byte 26, from the rules
    alone: lines end after each line feed, comment and empty lines are
    dropped, the rest cut at a NUL and sorted by their own bytes, each
    printed on a line of its own."""
    records = [line.split(b"\0")[0].rstrip(b"\n") for line in re.findall(rb"[^\n]*\n|[^\n]+$", content)
               if line[:1] not in (b"#", b"\n")]
    return sorted_output(records)


def prefix_chains(longest):
    """Lines nested as prefixes of each other: a repeated k times then b,
    b repeated then a, byte 1 repeated then byte 2, for every k below
    `longest`. Each group the sort splits keeps all but one of its lines."""
    return lines_file(shuffled([byte * k + end for k in range(longest)
                                for byte, end in ((b"a", b"b"), (b"b", b"a"), (b"\x01", b"\x02"))], 17))


def utf8_words(count, seed):
    """Words of Cyrillic, Greek, accented Latin and CJK letters that share
    starts and differ in the high bits of their bytes."""
    rng = random.Random(seed)
    letters = "клюевойΑαΩωéèêëÉ中文字字"
    starts = ["", "ключ", "ключе", "αω", "éé"]
    return [(rng.choice(starts) + "".join(rng.choice(letters) for _ in range(rng.randrange(1, 9)))).encode()
            for _ in range(count)]


def shuffled(lines, seed):
    lines = list(lines)
    random.Random(seed).shuffle(lines)
    return lines


def lines_file(lines):
    return b"".join(line + b"\n" for line in lines)


WORDS = [b"delta", b"Alpha", b"charlie", b"bravo", b"echo", b"Zulu", b"  indented", b"x-ray", b"alpha", b"~tilde"]
LONG_LENGTHS = [63, 64, 255, 256, 257, 511, 4000]


def long_line(length, seed):
    """A keyword of exactly `length` bytes, line feed not counted."""
    rng = random.Random(seed)
    return bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz0123456789 #") for _ in range(length - 1)) + b"!"


def cases(options):
    sorted_words = sorted_output(WORDS)
    chain = [b"key%06d" % i for i in range(30000)]
    long_lines = [long_line(n, n) for n in LONG_LENGTHS]
    mib_line = long_line(1 << 20, 1)
    # Lines around a UTF-8 byte-order mark, first bytes 7F to FF; "zeta"
    # first, so that the file's first two bytes are no UTF-16 mark.
    bom_neighbours = [b"zeta"] + shuffled([b"\x7f", b"\xc3\xa9", b"\xee\xbf\xbf", b"\xef\xbb\xbe", b"\xef\xbb\xbf",
                                           b"\xef\xbb\xbf# no comment", b"\xef\xbb\xc0", b"\xef\xbc"]
                                          + [bytes([first]) + b"x" for first in range(0xF0, 0x100)], 13)
    yield from [
        # Command line.
        case("usage when the argument is absent", None, USAGE, 1, args=[], usage=True),
        case("usage when the argument is empty", None, USAGE, 1, args=[""], usage=True),
        case("an empty argument counts as absent even with more after it", b"b\n", USAGE, 1,
             args=["", KEYS], usage=True),
        case("extra arguments change nothing", b"b\na\n", b"a\nb\n", args=[KEYS, "more", "-x"]),
        case("a missing file is an open error", None, OPEN_ERROR % b"missing.txt", 1, args=["missing.txt"]),
        case("the name is echoed unchanged", None, OPEN_ERROR % b"no such/dir's file.txt", 1,
             args=["no such/dir's file.txt"]),
        case("a wildcard is not expanded", None, OPEN_ERROR % b"*.txt", 1, args=["*.txt"],
             files={"a.txt": b"x\n", "b.txt": b"y\n"}),
        # Names outside the ANSI code page open on Windows; messages show a
        # name in that code page (1252 under the tests' Wine), as a program
        # taking narrow arguments does.
        *(case("a name in %s opens" % script, None, b"a\nb\n", args=[name], files={name: b"b\n#c\na\n"})
          for script, name in (("Cyrillic, with a blank", "ключевые слова.txt"), ("Japanese", "キーワード.txt"),
                               ("an emoji beyond the BMP", "keys-😀.txt"), ("Latin-1", "Größe.txt"))),
        case("a missing Cyrillic name", None, OPEN_ERROR % "нет.txt".encode(), 1, args=["нет.txt"],
             windows=OPEN_ERROR % b"???.txt"),
        case("a missing Latin-1 name shows in the code page", None, OPEN_ERROR % "Größe-fehlt.txt".encode(), 1,
             args=["Größe-fehlt.txt"], windows=OPEN_ERROR % b"Gr\xf6\xdfe-fehlt.txt"),
        # Narrowed with look-alikes, this name would be l\xf3dz.txt: that
        # file must stay closed, and the message must not name it either.
        case("a name is never opened or shown as its nearest narrow likeness", None,
             OPEN_ERROR % "łódź.txt".encode(), 1, args=["łódź.txt"], files={"lódz.txt": b"wrong\n"},
             windows=OPEN_ERROR % b"?\xf3d?.txt"),
        case("a UTF-16 file with a Cyrillic name", None, UTF16_ERROR % "ключи.txt".encode(), 1, args=["ключи.txt"],
             files={"ключи.txt": "\ufeffif\r\n".encode("utf-16-le")}, windows=UTF16_ERROR % b"?????.txt"),
        # "-" reads standard input, from a pipe or a file, as a file is read.
        *(case("- reads %s: %s" % (source, what), None, expected, status, args=["-"], stdin=(how, content), **extra)
          for how, source in (("pipe", "a pipe"), ("file", "a redirected file"))
          for what, content, expected, status, extra in (
              ("comments and empty lines are dropped", b"# head\nbeta\n\n#mid\nalpha\n", b"alpha\nbeta\n", 0, {}),
              ("nothing prints nothing", b"", b"", 0, {}),
              ("CR LF line ends", b"b\r\n\r\na\r\n", b"\r\na\r\nb\r\n", 0, dict(windows=b"a\nb\n")),
              ("byte 26", b"b\na\x1aq\nzz\n", b"a\x1aq\nb\nzz\n", 0, dict(windows=b"a\nb\n")),
              ("UTF-16 is refused, naming standard input", "\ufeffwhile\r\nif\r\n".encode("utf-16-le"),
               UTF16_ERROR % STDIN_NAME, 1, {}))),
        # A folder as standard input, which no shell redirects: its reads fail.
        case("a read error on standard input names it", None, READ_ERROR % STDIN_NAME, 1, args=["-"],
             stdin=("folder", None), only="linux"),
        case("- reads standard input, not a file named -", None, b"piped\n", args=["-"], files={"-": b"file\n"},
             stdin=("pipe", b"piped\n")),
        case("./- sorts the file named -", None, b"a\nb\n", args=["./-"], files={"-": b"b\na\n"},
             stdin=("pipe", b"piped\n")),
        # Filtering.
        case("an empty file prints nothing", b"", b""),
        case("comments and empty lines only print nothing", b"# one\n\n#two\n\n\n#", b""),
        case("comments and empty lines are dropped", b"# head\nbeta\n\n#mid\nalpha\n\n", b"alpha\nbeta\n"),
        case("a line of blanks is a keyword and sorts before letters", b"b\n   \na\n", b"   \na\nb\n"),
        case("blanks before a hash make a keyword", b"z\n  # not a comment\n", b"  # not a comment\nz\n"),
        case("a hash inside a line means nothing", b"b#c\na#b\n", b"a#b\nb#c\n"),
        # Order.
        case("ascending input", lines_file(sorted(WORDS)), sorted_words),
        case("descending input", lines_file(sorted(WORDS, reverse=True)), sorted_words),
        case("shuffled input", lines_file(shuffled(WORDS, 7)), sorted_words),
        case("capitals sort before small letters", b"apple\nZebra\n", b"Zebra\napple\n"),
        case("a line sorts before itself and a blank", b"abc d\nabc\n", b"abc\nabc d\n"),
        # A line sorts by its own bytes, before every line it begins, a tab
        # after it too, whether or not it ends with a line feed.
        *(case("a line sorts before its own start and a tab, %s" % how, content, b"abc\nabc\tx\n")
          for how, content in (("each with a line feed", b"abc\tx\nabc\n"), ("the last without", b"abc\tx\nabc"),
                               ("in order", b"abc\nabc\tx\n"), ("a NUL cutting the short one", b"abc\tx\nabc\x00\x01\n"))),
        case("bytes of 128 and above sort after seven-bit ones", b"a\xc8\naz\n\x80\n~\n", b"az\na\xc8\n~\n\x80\n"),
        # EF BB BF is bytes like any other: a line it begins is a keyword,
        # after every line whose first byte is below EF, before F0 to FF.
        case("a byte-order mark line sorts after first bytes below EF, before F0 to FF", lines_file(bom_neighbours),
             sorted_output(bom_neighbours)),
        case("duplicates all stay, side by side", b"b\na\nb\nc\na\nb\n", b"a\na\nb\nb\nb\nc\n"),
        # A UTF-16 byte-order mark as the first two bytes refuses the file;
        # anything else is bytes, a UTF-8 mark included.
        case("UTF-16 LE with a mark and CR LF, as Notepad and PowerShell write it",
             "\ufeff# comment\r\nwhile\r\nif\r\nelse\r\n".encode("utf-16-le"), UTF16_ERROR % KEYS.encode(), 1),
        case("UTF-16 BE with a mark", "\ufeffwhile\nif\n".encode("utf-16-be"), UTF16_ERROR % KEYS.encode(), 1),
        case("UTF-16 LE holding only its mark", b"\xff\xfe", UTF16_ERROR % KEYS.encode(), 1),
        case("UTF-32 LE begins with the same mark", "\ufeffif\n".encode("utf-32-le"), UTF16_ERROR % KEYS.encode(), 1),
        case("a first byte of 255 without 254 is bytes", b"\xff\xfdx\nb\n\xff", b"b\n\xff\n\xff\xfdx\n"),
        *(case("%s as the first two bytes is bytes" % label, first + b"q\nb\n", sorted_output([first + b"q", b"b"]))
          for label, first in (("FF FF", b"\xff\xff"), ("FE FE", b"\xfe\xfe"), ("FE and a letter", b"\xfea"),
                               ("a letter and FF", b"a\xff"), ("a letter and FE", b"a\xfe"))),
        case("a mark later in the first line is bytes", b"a\xfe\xffb\nc\n", b"a\xfe\xffb\nc\n"),
        case("a mark on a line after the first is bytes", b"#c\n\xff\xfeq\nb\n", b"b\n\xff\xfeq\n"),
        # A last line without a line feed still ends its output line.
        case("a last line without a line feed", b"banana\napple", b"apple\nbanana\n"),
        case("a last line without a line feed that sorts last", b"apple\nbanana", b"apple\nbanana\n"),
        case("a last line equal to another but for its line feed", b"abc\nabc", b"abc\nabc\n"),
        # NUL bytes end the record, not the line.
        case("a NUL cuts a record", b"b\x00junk\na\n", b"a\nb\n"),
        case("a line that begins with NUL prints nothing", b"b\n\x00xyz\na\n", b"a\nb\n"),
        case("the line after a NUL line starts a record", b"ab\x00cd\nef\n#gh\n", b"ab\nef\n"),
        case("a NUL before a long tail does not leak the tail", b"a\x00" + b"y" * 300 + b"#t\n#c\nb\n", b"a\nb\n"),
        case("a NUL in the second piece of a long line", b"q" * 300 + b"\x00tail\nb\n", b"b\n" + b"q" * 300 + b"\n"),
        case("a NUL line without a line feed at the end", b"b\nc\x00", b"b\nc\n"),
        # The edges of one read: a NUL just before the line feed, as the
        # last of a full 255-byte read, after a byte of 128 and above.
        case("a NUL right before a line feed", b"ab\x00\ncd\n", b"ab\ncd\n"),
        case("a NUL right before a line feed, then a shorter such line", b"ab\x00\nc\x00\nd\n", b"ab\nc\nd\n"),
        case("a NUL as the last byte of a full read", b"n" * 254 + b"\x00more\nb\n", b"b\n" + b"n" * 254 + b"\n"),
        *(case("a byte of %d right before a NUL" % high, b"a" + bytes([high]) + b"\x00tail\nb\n",
               b"a" + bytes([high]) + b"\nb\n") for high in (0xC8, 0xFF)),
        *(case("a byte of %d as a long line's 255th byte stays in it" % high,
               b"h" * 254 + bytes([high]) + b"tail\nb\n", b"b\n" + b"h" * 254 + bytes([high]) + b"tail\n")
          for high in (0xC8, 0xFF)),
        # Long lines are whole records.
        case("long lines are whole records", lines_file(shuffled(long_lines + WORDS, 3)),
             sorted_output(long_lines + WORDS)),
        case("a hash as a long line's 256th byte stays in it", b"k" * 255 + b"#tail\nb\n",
             b"b\n" + b"k" * 255 + b"#tail\n"),
        case("a line feed as a 256th byte ends the line", b"m" * 255 + b"\n\nb\n", b"b\n" + b"m" * 255 + b"\n"),
        case("a one-mebibyte line", b"b\n" + mib_line + b"\na\n", b"a\nb\n" + mib_line + b"\n"),
        case("a one-mebibyte line without a line feed", b"b\n" + mib_line, b"b\n" + mib_line + b"\n"),
        # Deep chains: an already sorted file.
        case("a sorted 30000-line file", lines_file(chain), lines_file(chain)),
        case("a reverse sorted 30000-line file", lines_file(reversed(chain)), lines_file(chain)),
        # Inputs that once reached faults only a reference sort, the stack
        # or a memory checker shows: ties in a key's last byte that differ
        # in a byte 1; the high bits of UTF-8; prefix chains nested 3,000
        # deep (a sort that recursed into its largest group would overflow
        # the stack); a NUL just after the first 64 KiB chunk; files whose
        # records end at the block's very end.
        *(case("reference: %s" % name, content, reference_output(content)) for name, content in (
            ("ties that differ in a byte 1 in a key's last place", b"aaaaaaa\x01a\naaaaaaa\x01b\n"),
            ("the same ties the other way round", b"aaaaaaa\x01b\naaaaaaa\x01a\n"),
            ("ties that differ in a byte 1 after one key", b"aaaaaaaabbbbbbb\x01b\naaaaaaaabbbbbbb\x01a\naaaaaaaa\n"),
            ("UTF-8 words that share starts", lines_file(utf8_words(300, 9))),
            ("prefix chains nested 3,000 deep", prefix_chains(3000)),
            ("a NUL just after the first 64 KiB chunk", b"abcdefg\n" * 8192 + b"xyz\x00w"),
            ("a NUL as the first byte of the second chunk", b"abcdefg\n" * 8192 + b"\x00w\nb\n"),
            ("a line across the first chunk's end", b"abcdefg\n" * 8191 + b"abcdefgh" + b"ij\n#c\na\n"),
            ("a comment across the first chunk's end", b"abcdefg\n" * 8191 + b"#bcdefgh" + b"ij\nz\na\n"),
            ("two records", b"b\na\n"),
            ("a lone byte of 255", b"\xff"),
            ("33 lines keyword40 to keyword08", lines_file(b"keyword%02d" % i for i in range(40, 7, -1))))),
        # Text mode: translated on Windows, kept as bytes on Linux.
        case("CR LF line ends", b"b\r\n\r\na\r\n", b"\r\na\r\nb\r\n", windows=b"a\nb\n"),
        case("a lone carriage return stays", b"b\rx\na\n", b"a\nb\rx\n"),
        case("byte 26", b"b\na\x1aq\nzz\n", b"a\x1aq\nb\nzz\n", windows=b"a\nb\n"),
        case("byte 26 at a line start", b"b\n\x1ac\n", b"\x1ac\nb\n", windows=b"b\n"),
    ]
    yield from option_cases()
    # Failures that only Linux can stage.
    yield case("a read error lists nothing", None, READ_ERROR % b"adir", 1, args=["adir"], dirs=["adir"],
               windows=OPEN_ERROR % b"adir")
    yield case("a failed write is a failure", b"b\na\n", b"", 1, stdout_path="/dev/full",
               stderr=WRITE_ERROR, only="linux")
    # A line longer than the output buffer: its first 64 KiB go out in one
    # write past the buffer, which fails, and the rest waits in the buffer
    # for the final flush, which fails too.
    yield case("a failed write of a line longer than the output buffer", b"w" * (100 << 10) + b"\n", b"", 1,
               stdout_path="/dev/full", stderr=WRITE_ERROR, only="linux")
    # A reader that quits early (`| head -1`, `| more` and Q) is no full
    # disk: SIGPIPE ends the program on Linux, and on Windows it ends with
    # the same status, without a message in the reader's window. The list
    # is larger than a pipe holds: a case started at the same time may hold
    # the read end for a moment, between its fork and its exec.
    yield case("a reader that quits early gets no message", b"".join(b"k%06d\n" % i for i in range(40000, 0, -1)),
               b"", -signal.SIGPIPE, reader_quits=True, windows_status=141)
    # A list of exactly one output buffer, 64 KiB with the platform's line
    # ends, goes out in one write past the stream's buffer: that write
    # fails, and the final flush has nothing left, so that only the
    # stream's error flag tells. (Wine's fclose reports that flag too.)
    for platform, length in (("linux", 63), ("windows", 62)):
        yield case("a failed write of a list of exactly one output buffer",
                   lines_file(shuffled([b"%0*d" % (length, i) for i in range(1024)], 7)), b"", 1,
                   stdout_path="/dev/full", stderr=WRITE_ERROR, only=platform)
    # Every write succeeds and only the close of standard output fails, as
    # on NFS or past a quota (see close_fail.cpp): the list is all there,
    # and the run still fails.
    yield case("a failed close of standard output after the list is a failure", b"b\na\n", b"a\nb\n", 1,
               stderr=WRITE_ERROR, close_fail=True, only="linux", unsanitized=True)
    # Each site where the run asks for memory, refused on its own by the
    # test build's seam (see alloc_refuse.cpp), whatever comes before it:
    # the record buffer's first slot and its growth (for new records, for a
    # long line), and the block of the sort's items and scratch room, then
    # the tree's nodes and the pointer array.
    thousand = lines_file(b"%04d" % i for i in shuffled(range(1000), 11))
    long_record = b"a\n" + b"L" * 5000 + b"\nb\n"
    for what, content, refused in (
            ("the record buffer's first slot", b"b\na\n", "record_block"),
            ("the record buffer's growth for new records", thousand, "record_block@2"),
            ("the record buffer's growth for a long line", long_record, "record_block@2"),
            ("the sort's and the tree's block", thousand, "tree_block")):
        yield case("out of memory for %s lists nothing" % what, content, MEMORY_ERROR % KEYS.encode(), 1,
                   refuse=refused)
    # Without address space to reserve, Windows' record buffer lives on the
    # heap, and the run still sorts; refused there too, the memory is gone.
    yield case("without address space the record buffer grows on the heap", thousand,
               sorted_output(thousand.split()), refuse="reservation", only="windows")
    yield case("without address space or heap the run lists nothing", thousand, MEMORY_ERROR % KEYS.encode(), 1,
               refuse="reservation,record_block@2", only="windows")
    # Where two failures meet, the one the user can mend is told: the file
    # is UTF-16, or could not be read.
    yield case("a UTF-16 file without memory is told as UTF-16", "\ufeffif\r\n".encode("utf-16-le"),
               UTF16_ERROR % KEYS.encode(), 1, refuse="record_block")
    yield case("a UTF-16 file on standard input without memory is told as UTF-16", None, UTF16_ERROR % STDIN_NAME,
               1, args=["-"], stdin=("pipe", "\ufeffif\r\n".encode("utf-16-le")), refuse="record_block@2")
    yield case("a read error without memory is told as the read error", None, READ_ERROR % STDIN_NAME, 1,
               args=["-"], stdin=("folder", None), refuse="record_block", only="linux")
    # A failed run says why once: no write error after it, even where its
    # message could not be written.
    yield case("a failed run to a full disk adds no write error", "\ufeffif\n".encode("utf-16-le"), b"", 1,
               stdout_path="/dev/full", only="linux")
    yield case("a run out of memory to a full disk adds no write error", b"b\na\n", b"", 1,
               stdout_path="/dev/full", refuse="tree_block", only="linux")
    # An 8 MiB line arrives in 128 chunks; its record grows by doubling,
    # not once a chunk: the block asks fewer than 40 times.
    eight_mib_line = long_line(8 << 20, 2)
    yield case("an 8 MiB line grows its record a few times, not once a chunk", b"b\n" + eight_mib_line + b"\na\n",
               b"a\nb\n" + eight_mib_line + b"\n", refuse="record_block@40")
    # Real files too large for an address-space limit, on the program as
    # shipped: a 50 MiB keyword under 40 MiB, and a million records (64 MB
    # of slots, then 32 MB for the sort and the tree) under three limits.
    huge = b"b\n" + b"x" * (50 << 20) + b"\na\n"
    yield case("a 50 MiB keyword under a 40 MiB limit lists nothing", huge, MEMORY_ERROR % KEYS.encode(), 1,
               address_space=40 << 20, only="linux", unsanitized=True)
    rng = random.Random(5)
    # Where the address space cannot give the record buffer room ahead as
    # large as itself, it still grows: 200,000 records (12.8 MB of slots,
    # 20 MiB with the sort's and the tree's memory) sort with 22.75 MiB
    # beyond what the program takes to start (1.25 MiB static, 24 MiB in
    # all; a block that gave up without that room would need 26).
    records = [b"%08x" % rng.getrandbits(32) for _ in range(200_000)]
    yield case("200,000 records sort with 22.75 MiB beyond the program's start", lines_file(records),
               sorted_output(records), beyond_start=91 << 18, only="linux", unsanitized=True)
    million = lines_file(b"%08x" % rng.getrandbits(32) for _ in range(1_000_000))
    for megabytes in (40, 70, 88):
        yield case("a million records under a %d MiB limit list nothing" % megabytes, million,
                   MEMORY_ERROR % KEYS.encode(), 1, address_space=megabytes << 20, only="linux", unsanitized=True)
    # Wine fills an empty command line with the program's path, so a
    # Windows program can be denied its name only with an empty one there.
    yield case("started with no name", None, USAGE % b"sortkeys", 1, spawn=["none"], only="linux")
    yield case("started with an empty name", None, USAGE % b"sortkeys", 1, spawn=["empty"])
    # /?, -? and /h ask a Windows program for its help, and every help word
    # does so in any case there, as Windows takes names; on Linux they are
    # file names.
    windows_help = USAGE + WINDOWS_HELP_MORE
    yield from (case("%s prints the help with status 0" % word, None, windows_help, 0, args=[word], usage=True,
                     only="windows") for word in ("/?", "-?", "/h", "/H", "-H", "--HELP"))
    yield case("/? prints the help whatever follows it", b"b\na\n", windows_help, 0, args=["/?", KEYS], usage=True,
               only="windows")
    yield case("/? to a full disk is a failure", None, b"", 1, args=["/?"], stdout_path="/dev/full",
               only="windows")
    yield from (case("%s names a file on Linux" % name, None, OPEN_ERROR % name.encode(), 1, args=[name], only="linux")
                for name in ("/?", "/h"))
    yield from (case("%s is an unknown option on Linux" % word, None, unknown_option(word), 1, args=[word], usage=True,
                     only="linux") for word in ("-?", "-H", "--Help"))
    yield case("/? after the name changes nothing", b"b\na\n", b"a\nb\n", args=[KEYS, "/?"])
    yield case(".\\- sorts the file named -", None, b"a\nb\n", args=[".\\-"], files={"-": b"b\na\n"},
               stdin=("pipe", b"piped\n"), only="windows")
    yield from (case("only /?, -? and /h themselves ask for the help, not %s" % name, None, OPEN_ERROR % name.encode(),
                     1, args=[name]) for name in ("/?x", "/Hx", "?"))
    yield case("only /?, -? and /h themselves ask for the help, not -?x", None, unknown_option("-?x"), 1,
               args=["-?x"], usage=True)
    # --help, -h and --version, as the first argument, answer on every platform.
    help_text = USAGE + HELP_MORE
    version = VERSION_TEXT % (options.project_version.encode(), options.copyright.encode())
    yield from [
        *(case("%s prints the help with status 0" % word, None, help_text, 0, args=[word], usage=True,
               windows=windows_help) for word in ("--help", "-h")),
        case("--help prints the help whatever follows it", b"b\na\n", help_text, 0, args=["--help", KEYS], usage=True,
             windows=windows_help),
        case("--version prints the version with status 0", None, version, 0, args=["--version"]),
        case("--version prints the version whatever follows it", b"b\na\n", version, 0, args=["--version", KEYS]),
        *(case("%s to a full disk is a failure" % asked, None, b"", 1, args=[asked], stdout_path="/dev/full")
          for asked in ("--help", "--version")),
        case("--version when only the close fails is a failure", None, version, 1, args=["--version"],
             close_fail=True, only="linux", unsanitized=True),
        case("a file named --help is sorted by its path", None, b"a\nb\n", args=["./--help"],
             files={"--help": b"b\na\n"}),
        case("--version after the name changes nothing", b"b\na\n", b"a\nb\n", args=[KEYS, "--version"]),
        *(case("only --help, -h and --version themselves ask, not %s" % name, None, unknown_option(name), 1,
               args=[name], usage=True) for name in ("-help", "--version=1", "-V", "--Version")),
    ]
    # At a console (a terminal, which Wine makes a Windows console) a name
    # shows as typed, whatever the ANSI code page lacks.
    yield from (case("at a console a name in %s shows as typed" % script, None, OPEN_ERROR % name.encode(), 1,
                     args=[name], console=True) for script, name in (("Cyrillic", "нет.txt"),
                                                                     ("Polish", "łódź.txt")))
    yield case("at a console a message names standard input", None, UTF16_ERROR % STDIN_NAME, 1, args=["-"],
               stdin=("file", "\ufeffif\n".encode("utf-16-le")), console=True)
    # A Windows console shows what each write hands it, so the list must
    # not go out a byte at a time (a runtime's unbuffered stream): Wine's
    # console passes each write to the terminal in pieces of up to 4 KiB,
    # and msvcrt's text mode hands it about 1 KiB at a time. Counted with
    # strace on the writes that reach the terminal.
    rng = random.Random(3)
    keys = [b"key%04d-%08x" % (i, rng.getrandbits(32)) for i in range(2000)]
    yield case("at a console a list of 2,000 lines arrives whole, a write per %d bytes at most" % BYTES_PER_WRITE,
               lines_file(shuffled(keys, 5)), sorted_output(keys), console=True, traced=True, unsanitized=True)
    # A path of 405 characters through eight nested folders, which Windows
    # opens only by the \\?\ form of its full path; slashes and ".." parts
    # resolve before that form is made. Messages show the name as given.
    folders = ["%d%s" % (i, "f" * 48) for i in range(8)]
    deep = "/".join(folders)
    nested = ["/".join(folders[:i + 1]) for i in range(len(folders))]
    yield from [
        case("a path of 405 characters opens", None, b"a\nb\n", args=[deep + "/" + KEYS], dirs=nested,
             files={deep + "/" + KEYS: b"b\na\n"}),
        case("a path of 405 characters with a .. part opens", None, b"a\nb\n",
             args=[deep + "/../" + folders[-1] + "/" + KEYS], dirs=nested, files={deep + "/" + KEYS: b"b\na\n"}),
        case("a missing file on a path of 406 characters shows as given", None,
             OPEN_ERROR % (deep + "/no.txt").encode(), 1, args=[deep + "/no.txt"], dirs=nested),
    ]
    # A name whose first byte is 128 or above is a name; Windows shows it in
    # code page 1252.
    yield case("started with a name beyond ASCII", None, USAGE % "ésortkeys".encode(), 1,
               spawn=["named", "ésortkeys"], windows=USAGE % b"\xe9sortkeys")
    # Records that begin with NUL, and NULs at the start of a long line's reads.
    yield from [
        case("lines that begin with NUL, several", b"\x00a\n\x00b\nc\n\x00\n\x00", b"c\n"),
        case("a NUL as the first byte of a long line's second read",
             b"p" * 255 + b"\x00" + b"r" * 300 + b"\nb\n", b"b\n" + b"p" * 255 + b"\n"),
        case("a long line that begins with NUL", b"\x00" + b"s" * 600 + b"\nb\n", b"b\n"),
    ]


def option_cases():
    """-c, -u and the two together, and how the command line takes them."""
    sorted_words = sorted_output(WORDS)
    swapped = sorted(WORDS)
    swapped[4], swapped[5] = swapped[5], swapped[4]
    yield from [
        # -c: nothing when in order, else the first record out of order.
        case("-c: sortkeys' own output is in order", sorted_words, b"", args=["-c", KEYS]),
        case("-c: one pair swapped names the later line", lines_file(swapped),
             finding(6, "sorts before", 5, swapped[5]), 1, args=["-c", KEYS]),
        case("-c: out of order at the first record", b"b\na\nc\n", finding(2, "sorts before", 1, b"a"), 1,
             args=["-c", KEYS]),
        case("-c: out of order at the last record", b"a\nb\nc\nb", finding(4, "sorts before", 3, b"b"), 1,
             args=["-c", KEYS]),
        case("-c: stops at the first disorder", b"b\na\n0\n", finding(2, "sorts before", 1, b"a"), 1,
             args=["-c", KEYS]),
        case("-c: comment and empty lines count in the line numbers", b"# head\n\nb\n#x\n\n\na\n",
             finding(7, "sorts before", 3, b"a"), 1, args=["-c", KEYS]),
        case("-c: equal neighbours are in order", b"a\na\nb\n", b"", args=["-c", KEYS]),
        case("-c: a last line without a line feed", b"a\nb", b"", args=["-c", KEYS]),
        case("-c: a line equal to the one before but for its line feed", b"a\na", b"", args=["-c", KEYS]),
        case("-c: a line before its own start and a tab", b"abc\tx\nabc\n", finding(2, "sorts before", 1, b"abc"),
             1, args=["-c", KEYS]),
        case("-c: a NUL cuts the record it checks", b"ab\x00zz\naa\n", finding(2, "sorts before", 1, b"aa"), 1,
             args=["-c", KEYS]),
        case("-c: a line that begins with NUL is an empty record", b"a\n\x00b\n", finding(2, "sorts before", 1, b""),
             1, args=["-c", KEYS]),
        case("-c: a line longer than a read", b"a\n" + b"b" * (100 << 10) + b"\nb\n",
             finding(3, "sorts before", 2, b"b"), 1, args=["-c", KEYS]),
        case("-c: standard input", None, finding(2, "sorts before", 1, b"a", STDIN_NAME), 1, args=["-c", "-"],
             stdin=("pipe", b"b\na\n")),
        # Text mode on Windows: CR LF is one line end, and byte 26 ends the file.
        case("-c: CR LF line ends", b"#c\r\nb\r\na\r\n", finding(3, "sorts before", 2, b"a\r"), 1,
             args=["-c", KEYS], windows=finding(3, "sorts before", 2, b"a")),
        case("-c: byte 26 is a byte", b"a\nb\x1a\na\n", finding(3, "sorts before", 2, b"a"), 1, args=["-c", KEYS],
             only="linux"),
        case("-c: byte 26 ends the check", b"a\nb\x1a\na\n", b"", args=["-c", KEYS], only="windows"),
        # -u: the sorted list, each keyword once.
        case("-u: each keyword once", b"b\na\nb\nc\na\nb\n", b"a\nb\nc\n", args=["-u", KEYS]),
        case("-u: a last line without a line feed is its twin", b"abc\nb\nabc", b"abc\nb\n", args=["-u", KEYS]),
        case("-u: a line cut at a NUL is its twin", b"ab\x00x\nab\nab\x00y\n", b"ab\n", args=["-u", KEYS]),
        case("-u: lines that begin with NUL print nothing", b"\x00a\n\x00b\nc\n", b"c\n", args=["-u", KEYS]),
        case("-u: a list without repeats stays whole", lines_file(shuffled(WORDS, 5)), sorted_words,
             args=["-u", KEYS]),
        # -c -u: strictly ascending.
        *(case("%s: a repeated keyword names both lines" % " ".join(words), b"a\n#c\nb\n\nb\nc\n",
               finding(5, "repeats", 3, b"b"), 1, args=list(words) + [KEYS])
          for words in (["-c", "-u"], ["-cu"], ["-uc"], ["-u", "-c"], ["--check", "--unique"])),
        case("-c -u: sortkeys -u's own output", b"a\nb\nc\n", b"", args=["-cu", KEYS]),
        case("-c -u: a disorder is still a disorder", b"b\na\n", finding(2, "sorts before", 1, b"a"), 1,
             args=["-cu", KEYS]),
        case("-c -u: a last line without a line feed repeats", b"a\na", finding(2, "repeats", 1, b"a"), 1,
             args=["-cu", KEYS]),
        # The command line: options before the name in any order, after it
        # as GNU programs take them, and -- ending them.
        case("--check and --unique", b"b\na\n", finding(2, "sorts before", 1, b"a"), 1, args=["--check", KEYS]),
        case("--unique", b"b\na\nb\n", b"a\nb\n", args=["--unique", KEYS]),
        case("-u after the name", b"b\na\nb\n", b"a\nb\n", args=[KEYS, "-u"]),
        case("-c after the name", b"b\na\n", finding(2, "sorts before", 1, b"a"), 1, args=[KEYS, "-c"]),
        case("-c after the name and other words", b"b\na\n", finding(2, "sorts before", 1, b"a"), 1,
             args=[KEYS, "more", "-c"]),
        case("-- ends the options", None, b"a\nb\n", args=["--", "-c"], files={"-c": b"b\na\n"}),
        case("-- after the options", None, b"a\nb\n", args=["-u", "--", "-c"], files={"-c": b"b\na\nb\n"}),
        case("-- before the name keeps later words from being options", b"b\na\n", b"a\nb\n",
             args=["--", KEYS, "-c"]),
        case("./-c names a file", None, b"a\nb\n", args=["./-c"], files={"-c": b"b\na\n"}),
        case(".\\-c names a file", None, b"a\nb\n", args=[".\\-c"], files={"-c": b"b\na\n"}, only="windows"),
        *(case("%s is an unknown option" % word, b"b\na\n", unknown_option(word), 1, args=[word, KEYS], usage=True)
          for word in ("-x", "-cx", "--checks")),
        case("an unknown option after -c", b"b\na\n", unknown_option("-z"), 1, args=["-c", "-z", KEYS], usage=True),
        case("an unknown option after the name is ignored", b"b\na\n", b"a\nb\n", args=[KEYS, "-z"]),
        case("-c without a name prints the usage", None, USAGE, 1, args=["-c"], usage=True),
        case("-c with an empty name prints the usage", None, USAGE, 1, args=["-c", ""], usage=True),
        case("-u -- without a name prints the usage", None, USAGE, 1, args=["-u", "--"], usage=True),
        case("-c: a missing file is an open error", None, OPEN_ERROR % b"missing.txt", 1, args=["-c", "missing.txt"]),
        case("-c: a UTF-16 file is refused", "\ufeffb\na\n".encode("utf-16-le"), UTF16_ERROR % KEYS.encode(), 1,
             args=["-c", KEYS]),
        case("-c: a read error", None, READ_ERROR % STDIN_NAME, 1, args=["-c", "-"], stdin=("folder", None),
             only="linux"),
        case("-c: out of memory for its records", b"a\nb\n", CHECK_MEMORY_ERROR % KEYS.encode(), 1,
             args=["-c", KEYS], refuse="check"),
        case("-c: a UTF-16 file without memory is told as UTF-16", "\ufeffb\n".encode("utf-16-le"),
             UTF16_ERROR % KEYS.encode(), 1, args=["-c", KEYS], refuse="check"),
        case("--help names the options", None, USAGE + HELP_MORE, 0, args=["-c", "--help"], usage=True,
             windows=USAGE + WINDOWS_HELP_MORE),
    ]
    # A million sorted records are checked in the memory of two.
    rng = random.Random(6)
    million = lines_file(sorted(b"%08x" % rng.getrandbits(32) for _ in range(1_000_000)))
    yield case("-c: a million sorted records in 2 MiB beyond the program's start", million, b"", args=["-c", KEYS],
               beyond_start=2 << 20, only="linux", unsanitized=True)


def ansi_bytes(text):
    """Text as code page 1252 shows it, with "?" for each UTF-16 unit it lacks."""
    return b"".join(c.encode("cp1252", "replace") * (2 if ord(c) > 0xFFFF else 1) for c in text)


def program_name(options):
    if options.platform == "windows":
        # Wine hands the program its own path as a Windows path.
        return ansi_bytes("Z:" + os.path.abspath(options.program).replace("/", "\\"))
    return os.fsencode(options.program)


def expectation(test, options):
    expected = test.get(options.platform, test["expected"])
    if test.get("usage"):
        expected = expected % program_name(options)
    if options.platform == "windows" and not test.get("console"):
        expected = expected.replace(b"\n", b"\r\n")
    return expected


def screen_text(shown):
    """What a terminal shows of a program's output: its text, without the
    control sequences that hide and show the cursor, and with the carriage
    returns that end each line dropped."""
    return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown).replace(b"\r", b"")


# The fewest bytes a write to the terminal may carry, on average, when a
# list goes out at a console.
BYTES_PER_WRITE = 512


def traced_at_terminal(command, folder, expected, timeout):
    """Runs `command` under strace at a terminal of its own until the screen
    shows `expected` (or `timeout` passes); returns what the terminal got and
    each write that reached it."""
    master, slave = os.openpty()
    trace_file = os.path.join(folder, "trace")
    process = subprocess.Popen(traced(command, trace_file), cwd=folder, stdin=slave, stdout=slave,
                               stderr=slave)
    os.close(slave)
    seen = b""
    deadline = time.monotonic() + timeout
    try:
        while screen_text(seen) != expected and time.monotonic() < deadline:
            if select.select([master], [], [], 0.05)[0]:
                try:
                    seen += os.read(master, 1 << 16)
                except OSError:  # the terminal has gone with the program
                    break
    finally:
        # strace ends only with every process it follows, and some of
        # Wine's own outlive the run.
        tracing_stop(process)
        os.close(master)
    return seen, terminal_writes(trace_file)


# The file a case's standard input is redirected from.
STDIN_FILE = "stdin.txt"


def standard_input(how, content, folder, stack):
    """subprocess.run's arguments for a case's standard input: empty, a
    pipe, the redirected file, or a folder opened for reading (which a
    shell cannot redirect), kept open by `stack`."""
    if how == "pipe":
        return dict(input=content)
    if how == "file":
        return dict(stdin=stack.enter_context(open(os.path.join(folder, STDIN_FILE), "rb")))
    if how == "folder":
        descriptor = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
        stack.callback(os.close, descriptor)
        return dict(stdin=descriptor)
    return dict(stdin=subprocess.DEVNULL)


def run_case(test, options):
    """Returns None when the case passes, or what went wrong: a run that hangs
    or cannot start fails its own case, not the suite."""
    try:
        return case_problems(test, options)
    except subprocess.TimeoutExpired as error:
        return "still running after %g s: %s" % (error.timeout, " ".join(error.cmd))
    except OSError as error:
        return "%s: %s" % (type(error).__name__, error)


def case_problems(test, options):
    with tempfile.TemporaryDirectory() as folder:
        # Folders first: files may lie in them.
        for name in test.get("dirs", []):
            os.mkdir(os.path.join(folder, name))
        if test["content"] is not None:
            with open(os.path.join(folder, KEYS), "wb") as file:
                file.write(test["content"])
        for name, content in test.get("files", {}).items():
            with open(os.path.join(folder, name), "wb") as file:
                file.write(content)
        stdin_how, stdin_content = test.get("stdin", (None, None))
        if stdin_how == "file":
            with open(os.path.join(folder, STDIN_FILE), "wb") as file:
                file.write(stdin_content)
        program = options.program
        environment = None
        if "refuse" in test:
            program = options.refusing
            environment = dict(os.environ, SORTKEYS_REFUSE=test["refuse"])
        if test.get("close_fail"):
            program = options.shared_program
            environment = dict(os.environ, LD_PRELOAD=options.close_fail)
        if "spawn" in test:
            command = options.emulator + [options.spawn_nameless] + test["spawn"] + [program]
        else:
            command = options.emulator + [program] + test["args"]
        if test.get("traced"):
            if not strace_path():
                return "needs strace to count the writes to the terminal"
            expected = expectation(test, options)
            shown, writes = traced_at_terminal(command, folder, expected, options.timeout)
            got = screen_text(shown)
            problems = [] if got == expected else ["shown %s, expected %s" % (shorten(got), shorten(expected))]
            most = -(-len(expected) // BYTES_PER_WRITE)
            if len(writes) > most:
                problems.append("%d writes reached the terminal, expected %d at most" % (len(writes), most))
            return "; ".join(problems) or None
        if test.get("console"):
            # script(1) runs the command at a terminal of its own and copies
            # what it shows.
            if not shutil.which("script"):
                return "needs script (bsdutils) for a terminal"
            redirected = " < " + STDIN_FILE if stdin_how == "file" else ""
            command = ["script", "-qec", shlex.join(command) + redirected, "/dev/null"]
        limit = test.get("address_space")
        if "beyond_start" in test:
            if options.start_space is None:
                return "needs prlimit (util-linux) for its memory limit"
            limit = options.start_space + test["beyond_start"]
        if limit:
            # A limit set in the child between fork and exec is not safe
            # beside the driver's threads; prlimit sets it in a process of
            # its own, then runs the program.
            if not shutil.which("prlimit"):
                return "needs prlimit (util-linux) for its memory limit"
            command = ["prlimit", "--as=%d" % limit] + command

        stdout_path = test.get("stdout_path")
        with contextlib.ExitStack() as stack:
            if test.get("reader_quits"):
                # A pipe whose reader has gone before the first write.
                reader, out = os.pipe()
                os.close(reader)
                stack.callback(os.close, out)
            else:
                out = stack.enter_context(open(stdout_path, "wb") if stdout_path else
                                          tempfile.TemporaryFile(dir=folder))
            # At a console the shell that script(1) starts redirects it.
            given = standard_input(None if test.get("console") else stdin_how, stdin_content, folder, stack)
            result = subprocess.run(command, cwd=folder, stdout=out, stderr=subprocess.PIPE, env=environment,
                                    timeout=options.timeout, **given)
            if stdout_path or test.get("reader_quits"):
                got = b""
            else:
                out.seek(0)
                got = out.read()
        if test.get("console"):
            got = screen_text(got)
    problems = []
    expected = expectation(test, options)
    if got != expected:
        problems.append("stdout %s, expected %s" % (shorten(got), shorten(expected)))
    status = test.get(options.platform + "_status", test["status"])
    if result.returncode != status:
        problems.append("status %d, expected %d" % (result.returncode, status))
    expected_stderr = test.get("stderr", b"")
    if options.platform == "windows":
        expected_stderr = expected_stderr.replace(b"\n", b"\r\n")
    if result.stderr != expected_stderr and not options.sanitized:
        problems.append("stderr %s, expected %s" % (shorten(result.stderr), shorten(expected_stderr)))
    return "; ".join(problems) or None


def shorten(data):
    text = repr(data)
    return text if len(text) <= 200 else "%s...(%d bytes)" % (text[:200], len(data))


QUICK_LIMIT = 64 << 10
# Far above the slowest case (a 30,000-line sorted file under Wine or the
# sanitizers), so that only a hang reaches it.
CASE_TIMEOUT = 180


def start_address_space(program):
    """The address space `program` needs to sort a two-line file, to 64 KiB,
    found by trying limits: a limit binds the program's own mappings (a
    shared C library's among them) as it binds its data. None without
    prlimit."""
    if not shutil.which("prlimit"):
        return None
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, KEYS)
        with open(path, "wb") as file:
            file.write(b"b\na\n")
        low, high = 0, 256 << 20
        while high - low > 64 << 10:
            middle = (low + high) // 2
            run = subprocess.run(["prlimit", "--as=%d" % middle, program, path], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, timeout=60)
            low, high = (low, middle) if run.returncode == 0 else (middle, high)
    return high


def files_size(test):
    return len(test["content"] or b"") + sum(len(c) for c in test.get("files", {}).values())


def unwrappable(test):
    """Under a wrapper, a spawn case would check spawn_nameless, and valgrind
    names the program itself; a memory limit would bind the wrapper too, and
    valgrind's own preloads the close shim; valgrind reports the signal that
    ends a program whose reader quit."""
    return "spawn" in test or "address_space" in test or "beyond_start" in test or "close_fail" in test or \
        "reader_quits" in test


def needs_missing(test, options):
    """What a case needs that the command line did not give, or None."""
    if "refuse" in test and not options.refusing:
        return "--refusing"
    if test.get("close_fail") and not options.close_fail:
        return "--close-fail"
    return None


def project_version():
    """The version that project() in the top CMakeLists.txt states."""
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "CMakeLists.txt")
    with open(top, encoding="utf-8") as file:
        found = re.search(r"project\([^)]*\bVERSION\s+([0-9.]+)", file.read())
    return found.group(1) if found else None


def licence_copyright():
    """The copyright line of LICENSE, at the top of the sources."""
    licence = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "LICENSE")
    with open(licence, encoding="utf-8") as file:
        return next((line.strip() for line in file if line.startswith("Copyright ")), None)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--spawn-nameless", required=True)
    parser.add_argument("--platform", choices=["linux", "windows"], required=True)
    parser.add_argument("--emulator", action="append", default=[])
    parser.add_argument("--wrapper", default="", help="a command to run the program under, e.g. valgrind")
    parser.add_argument("--sanitized", action="store_true", help="skip cases that limit or fail memory")
    parser.add_argument("--shared-program", help="sortkeys linked with the shared C library, for the preloaded shims")
    parser.add_argument("--refusing", help="sortkeys built with the seam that refuses memory (alloc_refuse.cpp)")
    parser.add_argument("--project-version", default=project_version(),
                        help="the version --version prints (default: the one in CMakeLists.txt, %(default)s)")
    parser.add_argument("--copyright", default=licence_copyright(),
                        help="the copyright line --version prints (default: LICENSE's, %(default)s)")
    parser.add_argument("--close-fail", help="the library (close_fail.cpp) that fails the close of standard output")
    parser.add_argument("--quick", action="store_true",
                        help="skip cases whose files exceed %d KiB (too slow under valgrind)" % (QUICK_LIMIT >> 10))
    parser.add_argument("--timeout", type=float, default=CASE_TIMEOUT,
                        help="seconds after which a run fails its case (default %(default)g)")
    add_selection_options(parser)
    options = parser.parse_args()
    options.program = os.path.abspath(options.program)
    options.spawn_nameless = os.path.abspath(options.spawn_nameless)
    if options.close_fail and not options.shared_program:
        parser.error("--close-fail needs --shared-program")
    for name in ("refusing", "close_fail", "shared_program"):
        if getattr(options, name):
            setattr(options, name, os.path.abspath(getattr(options, name)))
    if options.close_fail:
        options.close_fail = preloadable(options.close_fail)
    options.emulator = absolute_words(options.emulator)
    options.emulator += options.wrapper.split()

    runnable = selected([t for t in cases(options) if t.get("only", options.platform) == options.platform],
                        options, lambda t: t["name"])

    def skipped(t):
        return ((options.sanitized and t.get("unsanitized"))
                or (options.quick and files_size(t) > QUICK_LIMIT)
                or (options.wrapper and unwrappable(t))
                or needs_missing(t, options)
                or (t.get("traced") and not strace_path() and not strace_required()))

    chosen = [t for t in runnable if not skipped(t)]
    options.start_space = (start_address_space(options.program) if any("beyond_start" in t for t in chosen)
                           else None)
    if len(chosen) < len(runnable):
        print("sortkeys_cli: skipping %d cases: %s" % (len(runnable) - len(chosen),
              "; ".join(t["name"] for t in runnable if skipped(t))))
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 2)) as pool:
        problems = pool.map(lambda t: run_case(t, options), chosen)
        return report("sortkeys_cli", options.platform, ((t["name"], p) for t, p in zip(chosen, problems)))


if __name__ == "__main__":
    sys.exit(main())

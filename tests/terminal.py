"""What a terminal shows, and the writes that reached it.

Wine's console draws on a terminal with control sequences: it hides the
cursor around each write, and may draw a run of blanks as "erase to the
end of the line" and "cursor forward". screen_rows() follows the few it
uses, so that a check compares the text a user sees. traced() runs a
command under strace, and terminal_writes() reads back each write that
reached a terminal, whoever made it (Wine's console or the program
itself), so that a check can count them.
"""

import codecs
import os
import re
import shutil

CONTROL = re.compile(rb"\x1b\[([0-9;?]*)([A-Za-z])")


class UnknownSequence(Exception):
    pass


def screen_rows(shown):
    """The rows of text that `shown`, written to an empty terminal, leaves
    on it, each without its trailing blanks; trailing empty rows dropped."""
    rows = [bytearray()]
    row = column = 0
    position = 0
    while position < len(shown):
        control = CONTROL.match(shown, position)
        if control:
            argument, final = control.group(1), control.group(2)
            count = int(argument) if argument.isdigit() else 1
            if final == b"C":
                column += count
            elif final == b"D":
                column = max(0, column - count)
            elif final == b"K":
                del rows[row][column:]
            elif final in b"hl" and argument == b"?25":
                pass  # the cursor hidden or shown
            else:
                raise UnknownSequence(control.group(0))
            position = control.end()
            continue
        byte = shown[position]
        position += 1
        if byte == 0x0D:
            column = 0
        elif byte == 0x0A:
            row += 1
            while len(rows) <= row:
                rows.append(bytearray())
        else:
            line = rows[row]
            if len(line) < column:
                line.extend(b" " * (column - len(line)))
            line[column:column + 1] = bytes([byte])
            column += 1
    texts = [bytes(line).rstrip(b" ") for line in rows]
    while texts and texts[-1] == b"":
        texts.pop()
    return texts


def strace_path():
    return shutil.which("strace")


def strace_required():
    """CI must have strace; elsewhere a case that needs it is skipped."""
    return os.environ.get("CI") == "true"


def traced(command, trace_file):
    """`command` under strace, which records every write of the process
    tree, with the file each went to and its bytes in full."""
    return [strace_path(), "-f", "-qq", "-y", "-x", "-s", "1048576", "-e", "trace=write", "-o", trace_file,
            "--"] + command


def tracing_stop(process):
    """Ends strace, which leaves the processes it followed running, and
    waits for it; its trace is then complete."""
    process.terminate()
    process.wait()


# With -x, strace shows every byte of a write that is not printable ASCII as
# \xNN, and a few as C escapes (\t, \n, \", \\ and the like).
WRITE = re.compile(rb'write\(\d+</dev/pts/\d+>, "((?:[^"\\]|\\.)*)"')


def terminal_writes(trace_file):
    """The bytes of each write to a terminal that the trace holds, in order."""
    with open(trace_file, "rb") as file:
        trace = file.read()
    return [codecs.escape_decode(found.group(1))[0] for found in WRITE.finditer(trace)]

// The messages of sortkeys, each worded once, and how they reach the user.
#ifndef SORTKEYS_MESSAGES_H
#define SORTKEYS_MESSAGES_H

#include <cstdio>

#include "system_char.h"

// A name that a message shows: `shown` as bytes for a file or a pipe (on
// Windows in the ANSI code page, "?" for what it lacks), `typed` as the
// system holds it, for a console that can show every character.
struct MessageName {
    const char* shown;
    const SystemChar* typed;
};

// Messages name standard input, which the name "-" reads, in words: "-"
// between quotation marks would look like a mistyped name.
#define MESSAGE_STANDARD_INPUT_WORDS "standard input"
constexpr MessageName MESSAGE_STANDARD_INPUT = {MESSAGE_STANDARD_INPUT_WORDS,
                                                SYSTEM_TEXT(MESSAGE_STANDARD_INPUT_WORDS)};

constexpr char MESSAGE_USAGE[] =
    "Usage: %s filename [ > out_file ]\n"
    "where filename is the name of the keywords file to sort\n";
constexpr char MESSAGE_OPEN_ERROR[] =
    "Error: unable to open file \"%s\"\n"
    "Make sure the file exists and that the path you specified is correct\n";
constexpr char MESSAGE_READ_ERROR[] = "Error: unable to read file \"%s\"\n";
constexpr char MESSAGE_UTF16[] = "Error: the file \"%s\" is UTF-16 text; save it as UTF-8 or ANSI text\n";
constexpr char MESSAGE_OUT_OF_MEMORY[] = "Error: not enough memory to sort \"%s\"\n";
constexpr char MESSAGE_WRITE_ERROR[] = "Error: unable to write the sorted keywords\n";

// message_print: `message` with `name` in place of its %s, to `out`; false
// when it is known not to have arrived: a console did not take all of it,
// or the stream holds an error. A stream may still fail when flushed.
bool message_print(std::FILE* out, const char* message, const MessageName* name);

#endif

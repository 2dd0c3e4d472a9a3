// Messages at a console that takes UTF-16 (Windows): a name shows there as
// typed, whatever the ANSI code page lacks.
#ifndef SORTKEYS_CONSOLE_H
#define SORTKEYS_CONSOLE_H

#include <cstddef>
#include <cstdio>

#include "system_char.h"

// How a message went to a console: not at all, as `out` is none; whole; or
// not whole, as the console took only part of it, or none.
enum ConsoleWrite { CONSOLE_NONE, CONSOLE_WRITTEN, CONSOLE_FAILED };

// console_message_write: where `out` is a console that takes UTF-16, write
// the message there: the `before_length` bytes at `before`, `name` as typed
// (none when null), then `after`; elsewhere write nothing and return
// CONSOLE_NONE.
ConsoleWrite console_message_write(std::FILE* out, const char* before, std::size_t before_length,
                                   const SystemChar* name, const char* after);

#endif

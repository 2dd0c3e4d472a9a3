// The sorting run of sortkeys, on any pair of streams.
#ifndef SORTKEYS_SORT_RUN_H
#define SORTKEYS_SORT_RUN_H

#include <cstdio>

#include "messages.h"

// sortkeys_run: read the keywords file `in`, drop comment and empty lines,
// and print the rest to `out` in ascending byte order, each once when
// `unique`. A read error, a file that begins with a UTF-16 byte-order mark
// or a lack of memory prints its message (naming `name`) instead of the
// list. Returns the exit status: 0 on success, 1 on failure.
int sortkeys_run(std::FILE* in, const MessageName* name, bool unique, std::FILE* out);

#endif

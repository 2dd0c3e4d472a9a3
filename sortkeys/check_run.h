// The check of sortkeys -c, on any pair of streams.
#ifndef SORTKEYS_CHECK_RUN_H
#define SORTKEYS_CHECK_RUN_H

#include <cstdio>

#include "messages.h"

// sortkeys_check: read the keywords file `in` as the sort reads it and
// check that each record is not less than the one before it, or with
// `strict` greater: print nothing and return 0 when it is so, else print
// the first record that is not, with its line number and the line it
// should not follow, and return 1. Reads no further than that record, and
// holds no more than it and the one before. A read error, a UTF-16 file
// or a lack of memory prints its message (naming `name`) and returns 1.
int sortkeys_check(std::FILE* in, const MessageName* name, bool strict, std::FILE* out);

#endif

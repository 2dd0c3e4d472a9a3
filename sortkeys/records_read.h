// Reading a keywords file into the record buffer.
#ifndef SORTKEYS_RECORDS_READ_H
#define SORTKEYS_RECORDS_READ_H

#include <cstdio>

#include "record_buffer.h"

enum ReadOutcome { READ_COMPLETE, READ_ERROR, READ_UTF16, READ_OUT_OF_MEMORY };

// records_read: store every keyword line of `in` in `records`, each with
// its line feed when it had one and no NUL cut it. When memory runs out the
// rest of the file is still read, so that a read error or a UTF-16 file,
// which the user can mend, is what the outcome tells.
ReadOutcome records_read(std::FILE* in, RecordBuffer* records);

#endif

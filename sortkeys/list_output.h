// Printing the sorted list to standard output.
#ifndef SORTKEYS_LIST_OUTPUT_H
#define SORTKEYS_LIST_OUTPUT_H

#include <cstdint>
#include <cstdio>

// list_output_prepare: make `out` ready for the list, and return what each
// of the list's line feeds becomes in it: a line feed, or on Windows CR LF.
// A Windows text-mode stream makes that pair itself, but hands the system
// 2 KiB at a time, one write call each (1,937 for a 3.9 MB list under
// Wine 8: `strace -f -y -e trace=write`); switched to binary, it takes the
// pairs the list already holds a whole buffer at a time.
const char* list_output_prepare(std::FILE* out);

// list_output_pipe: whether `out` goes into a pipe where a failed write
// means that its reader quit early, as `more` does on Q: on Windows, where
// no signal ends the writer then, and a write to a pipe blocks while the
// reader is there. Elsewhere SIGPIPE ends the program first.
bool list_output_pipe(std::FILE* out);

// list_print: each of the `count` records (texts in the record buffer),
// which come sorted, on a line of its own, ended by the stream's line end
// (CR LF on Windows); an empty one (a line that began with a NUL) prints
// nothing. With `unique`, a text equal to the one before it prints nothing
// either.
void list_print(const char* const* texts, int32_t count, bool unique, std::FILE* out);

#endif

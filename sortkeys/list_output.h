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

// list_print: each of the `count` records (texts in the record buffer) as
// stored, what "%s" would print, and a line feed after a text that lacks
// one (a last line without it, a line cut at a NUL), so that no two
// keywords ever share an output line.
// Each line feed goes out as the stream's line end (CR LF on Windows).
void list_print(const char* const* texts, int32_t count, std::FILE* out);

#endif

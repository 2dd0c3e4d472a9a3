// What the command line gives sortkeys: its own name and the keywords
// file's, each as messages show it, the file's name as the system holds it,
// to open it by, and on Windows whether it was asked for its usage.
#ifndef SORTKEYS_COMMAND_LINE_H
#define SORTKEYS_COMMAND_LINE_H

#include <cstdio>

#ifdef _WIN32
using SystemChar = wchar_t;  // Windows holds names as UTF-16
#else
using SystemChar = char;  // elsewhere a name is bytes
#endif

struct CommandLine {
    const char* program;     // as invoked; null when absent
    const char* name_shown;  // the first argument; null when absent
    const SystemChar* name;  // the first argument; null when absent
    bool usage_asked;        // the first argument is /?, as Windows programs take it
};

// command_line_read: the program's name and first argument from main's.
CommandLine command_line_read(int argc, SystemChar** argv);

// keywords_file_open: open the named file for reading, in text mode.
std::FILE* keywords_file_open(const CommandLine* line);

#endif

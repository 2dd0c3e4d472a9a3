// What the command line gives sortkeys: its own name and the keywords
// file's, each as messages show it and as it was typed, the file's name as
// the system holds it, to open it by, and what the user asked for.
#ifndef SORTKEYS_COMMAND_LINE_H
#define SORTKEYS_COMMAND_LINE_H

#include <cstdio>

#include "messages.h"
#include "system_char.h"

struct CommandLine {
    MessageName program;     // as invoked; both null when absent
    MessageName file;        // the first argument, or standard input; both null when absent
    const SystemChar* name;  // the first argument, to open; null when absent
    bool standard_input;     // the first argument is -, which reads standard input
    bool usage_asked;        // the first argument is --help or -h, on Windows also /?, -? or /h
    bool version_asked;      // the first argument is --version
};

// What --help prints after the usage: the other words this platform's
// command line takes.
extern const char MESSAGE_HELP[];

// command_line_read: the program's name and first argument from main's.
CommandLine command_line_read(int argc, SystemChar** argv);

// keywords_file_open: open the named file for reading, in text mode; for
// -, standard input, which is in text mode already.
std::FILE* keywords_file_open(const CommandLine* line);

// sortkeys_main: the whole run of the program, from the command line to the
// exit status (main.cpp); each platform's entry point calls it.
int sortkeys_main(const CommandLine* line);

#endif

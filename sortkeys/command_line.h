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
    MessageName file;        // the keywords file, or standard input; both null when absent
    const SystemChar* name;  // the keywords file's name, to open; null when absent
    bool standard_input;     // the name is -, which reads standard input
    bool usage_asked;        // --help or -h, on Windows also /?, -? or /h in any case, before the name
    bool version_asked;      // --version, before the name
    bool check;              // -c or --check: check the order instead of printing the list
    bool unique;             // -u or --unique: each keyword once
    const SystemChar* unknown;  // the first unknown option, null when none
    MessageName unknown_shown;  // it, as messages show it
};

// What --help prints after the usage: the other words this platform's
// command line takes.
extern const char MESSAGE_HELP[];

// command_line_read: the program's name and what its arguments ask for.
CommandLine command_line_read(int argc, SystemChar** argv);

// command_line_words_read: the words after the program's name into `line`
// (its name, flags and unknown option): options before the name, in any
// order, until --; after the name -c and -u and their long forms, as GNU
// programs take them, and nothing else: other words there are ignored, as
// they always were. The help and the version, or an unknown option, end
// the reading where they stand.
void command_line_words_read(CommandLine* line, int argc, SystemChar** argv);

// command_line_help_word: whether `word` asks for the help here.
bool command_line_help_word(const SystemChar* word);

// keywords_file_open: open the named file for reading, in text mode; for
// -, standard input, which is in text mode already.
std::FILE* keywords_file_open(const CommandLine* line);

// sortkeys_main: the whole run of the program, from the command line to the
// exit status (main.cpp); each platform's entry point calls it.
int sortkeys_main(const CommandLine* line);

#endif

/*
 * Reads main's first argument into a CommandLine that points into argv, and passes it to
 * sortkeys_main, whose result is the exit status.
 */
#include "command_line.h"

#include <cstring>

const char MESSAGE_HELP[] =
    "or - to sort standard input; a file named - is given as ./-\n"
    "--help or -h shows this help, --version the version\n";

// /?, -? and /h are file names here.
CommandLine command_line_read(int argc, char** argv)
{
    CommandLine line = {{nullptr, nullptr}, {nullptr, nullptr}, nullptr, false, false, false};
    if (argc > 0)
        line.program = {argv[0], argv[0]};
    if (argc > 1 && argv[1] != nullptr) {
        line.name = argv[1];
        line.standard_input = std::strcmp(argv[1], "-") == 0;
        line.file = line.standard_input ? MESSAGE_STANDARD_INPUT : MessageName{argv[1], argv[1]};
        // An option such as --help also lands in name and file; only these flags tell it from a
        // file's name.
        line.usage_asked = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
        line.version_asked = std::strcmp(argv[1], "--version") == 0;
    }
    return line;
}

std::FILE* keywords_file_open(const CommandLine* line)
{
    if (line->standard_input)
        return stdin;
    // The name must not be null here, as it is when no argument was given.
    return std::fopen(line->name, "r");
}

int main(int argc, char** argv)
{
    const CommandLine line = command_line_read(argc, argv);
    return sortkeys_main(&line);
}

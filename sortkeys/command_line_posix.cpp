#include "command_line.h"

#include <cstring>

const char MESSAGE_HELP[] =
    "or - to sort standard input; a file named - or -c is given as ./- or ./-c\n"
    "-u or --unique prints each keyword once\n"
    "-c or --check prints nothing if the file is in order, else where it is not\n"
    "-c -u also finds a keyword given twice; -- ends the options\n"
    "--help or -h shows this help, --version the version\n";

// /?, -? and /h are file names here, or an unknown option.
bool command_line_help_word(const char* word)
{
    return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0;
}

CommandLine command_line_read(int argc, char** argv)
{
    CommandLine line = {};
    if (argc > 0)
        line.program = {argv[0], argv[0]};
    command_line_words_read(&line, argc, argv);
    if (line.name != nullptr) {
        line.standard_input = std::strcmp(line.name, "-") == 0;
        line.file = line.standard_input ? MESSAGE_STANDARD_INPUT : MessageName{line.name, line.name};
    }
    if (line.unknown != nullptr)
        line.unknown_shown = {line.unknown, line.unknown};
    return line;
}

std::FILE* keywords_file_open(const CommandLine* line)
{
    if (line->standard_input)
        return stdin;
    return std::fopen(line->name, "r");
}

int main(int argc, char** argv)
{
    const CommandLine line = command_line_read(argc, argv);
    return sortkeys_main(&line);
}

#include "command_line.h"

#include <cwchar>

#include <windows.h>

#include "long_path.h"

#ifdef __MINGW32__
// The file name reaches the program as typed: no wildcard expansion.
int _dowildcard = 0;
#endif

const char MESSAGE_HELP[] =
    "or - to sort standard input; a file named - is given as .\\-\n"
    "/?, -?, /h, -h or --help shows this help, --version the version\n";

namespace {

// No argument is longer than a command line, at most 32,767 UTF-16 units,
// and no ANSI code page (UTF-8 included) takes more than three bytes a unit.
constexpr int ANSI_TEXT_SIZE = 3 * 32767 + 1;

// ansi_text: the text in the ANSI code page, "?" for each character the
// code page lacks. No "best fit" look-alikes: "ł" shown as "l" would name
// another file, one that may exist. Code pages that take no such choice
// (UTF-8, which lacks nothing, among them) refuse the flag.
const char* ansi_text(const wchar_t* text, char* ansi)
{
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, ansi, ANSI_TEXT_SIZE, nullptr, nullptr) == 0 &&
        WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, ANSI_TEXT_SIZE, nullptr, nullptr) == 0)
        ansi[0] = '\0';
    return ansi;
}

// The arguments that ask for the help: --help and -h, and /?, -? and /h as
// Windows console programs take them. Only these exact words: /H or
// --Help may name a file.
constexpr const wchar_t* HELP_WORDS[] = {L"--help", L"-h", L"/?", L"-?", L"/h"};

bool help_word(const wchar_t* argument)
{
    for (const wchar_t* word : HELP_WORDS)
        if (std::wcscmp(argument, word) == 0)
            return true;
    return false;
}

}  // namespace

CommandLine command_line_read(int argc, wchar_t** argv)
{
    static char program[ANSI_TEXT_SIZE];
    static char name[ANSI_TEXT_SIZE];
    CommandLine line = {{nullptr, nullptr}, {nullptr, nullptr}, nullptr, false, false, false};
    if (argc > 0 && argv[0] != nullptr)
        line.program = {ansi_text(argv[0], program), argv[0]};
    if (argc > 1 && argv[1] != nullptr) {
        line.name = argv[1];
        line.standard_input = std::wcscmp(argv[1], L"-") == 0;
        line.file = line.standard_input ? MESSAGE_STANDARD_INPUT : MessageName{ansi_text(argv[1], name), argv[1]};
        line.usage_asked = help_word(argv[1]);
        line.version_asked = std::wcscmp(argv[1], L"--version") == 0;
    }
    return line;
}

std::FILE* keywords_file_open(const CommandLine* line)
{
    if (line->standard_input)
        return stdin;
    // Plain names stop at MAX_PATH where the system's long-path setting is
    // off, which it is by default.
    static wchar_t long_name[LONG_PATH_SIZE];
    return _wfopen(long_path_name(line->name, long_name, LONG_PATH_SIZE), L"r");
}

// The wide entry point: a file name reaches the program as Windows holds it,
// whatever the ANSI code page lacks.
int wmain(int argc, wchar_t** argv)
{
    const CommandLine line = command_line_read(argc, argv);
    return sortkeys_main(&line);
}

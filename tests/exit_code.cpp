// Runs a Windows program and prints on standard error the exit code
// Windows gives it, in full, as "exit code 0x%08lX": a Unix parent of
// Wine sees only its low eight bits. The program inherits this one's
// standard handles.
// Usage: exit_code PROGRAM [ARGUMENT...]; exits with 0 once the program
// has run, 2 when it could not be started.
#include <cstdio>
#include <cwchar>

#include <windows.h>

namespace {

// command_tail: the command line without its first word, the program's
// own name, which is quoted or ends at a blank (no escapes in it).
const wchar_t* command_tail(const wchar_t* line)
{
    if (*line == L'"') {
        ++line;
        while (*line != L'\0' && *line != L'"')
            ++line;
        if (*line == L'"')
            ++line;
    } else {
        while (*line != L'\0' && *line != L' ' && *line != L'\t')
            ++line;
    }
    while (*line == L' ' || *line == L'\t')
        ++line;
    return line;
}

}  // namespace

int main()
{
    // The program's command line is this one's tail, as given: no
    // argument is split and quoted again on the way.
    static wchar_t command_line[32768];
    const wchar_t* tail = command_tail(GetCommandLineW());
    if (*tail == L'\0' || std::wcslen(tail) >= sizeof command_line / sizeof command_line[0]) {
        std::fputs("usage: exit_code PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    std::wcscpy(command_line, tail);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return 2;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(process.hProcess, &code))
        return 2;
    std::fprintf(stderr, "exit code 0x%08lX\n", static_cast<unsigned long>(code));
    return 0;
}

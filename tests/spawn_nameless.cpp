// Starts a program the way a careless launcher might: with no argv[0]
// ("none"), an empty one ("empty"), or a name of the caller's choosing
// ("named NAME"), and no other argument.
// Usage: spawn_nameless none|empty|named NAME PROGRAM; exits with the
// program's status.
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <cwchar>

#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

constexpr const char* USAGE = "usage: spawn_nameless none|empty|named NAME PROGRAM\n";

}  // namespace

#ifdef _WIN32
// Wide throughout: the program's path and name may hold any character
// Windows can.
int wmain(int argc, wchar_t** argv)
{
    const bool named = argc == 4 && std::wcscmp(argv[1], L"named") == 0;
    if (argc != (named ? 4 : 3) || (named && std::wcslen(argv[2]) > 32000)) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    // A Windows program's argv comes from its command line: an empty one
    // gives it no name at all; a pair of quotes gives an empty name, and a
    // quoted name that name.
    static wchar_t command_line[32768] = L"";
    if (std::wcscmp(argv[1], L"none") != 0) {
        std::wcscpy(command_line, L"\"");
        if (named)
            std::wcscat(command_line, argv[2]);
        std::wcscat(command_line, L"\"");
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(argv[argc - 1], command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
        return 2;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 2;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
#else
int main(int argc, char** argv)
{
    const bool named = argc == 4 && std::strcmp(argv[1], "named") == 0;
    if (argc != (named ? 4 : 3)) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    char empty[] = "";
    char* name = named ? argv[2] : empty;
    char* child_argv[] = {std::strcmp(argv[1], "none") == 0 ? nullptr : name, nullptr};
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[argc - 1], child_argv);
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status))
        return 2;
    return WEXITSTATUS(status);
}
#endif

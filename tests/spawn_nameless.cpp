// Starts a program the way a careless launcher might: with no argv[0]
// ("none") or an empty one ("empty"), and no other argument.
// Usage: spawn_nameless none|empty PROGRAM; exits with the program's status.
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <cwchar>

#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifdef _WIN32
// Wide throughout: the program's path may hold any character Windows can.
int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: spawn_nameless none|empty PROGRAM\n");
        return 2;
    }
    // A Windows program's argv comes from its command line: an empty one
    // gives it no name at all; a pair of quotes gives an empty name.
    wchar_t command_line[4] = L"";
    if (std::wcscmp(argv[1], L"none") != 0)
        std::wcscpy(command_line, L"\"\"");
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(argv[2], command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return 2;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 2;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
#else
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: spawn_nameless none|empty PROGRAM\n");
        return 2;
    }
    char empty[] = "";
    char* child_argv[] = {std::strcmp(argv[1], "none") == 0 ? nullptr : empty, nullptr};
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[2], child_argv);
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status))
        return 2;
    return WEXITSTATUS(status);
}
#endif

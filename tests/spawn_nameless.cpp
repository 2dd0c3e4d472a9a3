// Starts a program the way a careless launcher might: with no argv[0]
// ("none") or an empty one ("empty"), and no other argument.
// Usage: spawn_nameless none|empty PROGRAM; exits with the program's status.
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: spawn_nameless none|empty PROGRAM\n");
        return 2;
    }
    const bool none = std::strcmp(argv[1], "none") == 0;
#ifdef _WIN32
    // A Windows program's argv comes from its command line: an empty one
    // gives it no name at all; a pair of quotes gives an empty name.
    char command_line[4] = "";
    if (!none)
        std::strcpy(command_line, "\"\"");
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(argv[2], command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return 2;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 2;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
#else
    char empty[] = "";
    char* child_argv[] = {none ? nullptr : empty, nullptr};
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
#endif
}

// The stack protector's guard and failure routine for the Windows
// programs, in the programs themselves: GCC's libssp would give them, but
// seeds its guard through ADVAPI32.dll. Compiled with
// -fstack-protector-strong, a function with an array or an address-taken
// local keeps a copy of __stack_chk_guard beside them and calls
// __stack_chk_fail when the copy has changed at its return.
#include <cstdint>

#include <windows.h>

extern "C" {

// Seeded before the programs' own code runs; this value is never checked
// against a frame of theirs.
std::uintptr_t __stack_chk_guard = 0xBB40E64Eu;

// The stack is smashed: end at once, with the status Windows gives a
// failed stack cookie, and without flushing stdio or running atexit
// handlers, which would run on a stack an attacker has written.
__attribute__((noreturn, no_stack_protector)) void __stack_chk_fail()
{
    TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
    __builtin_trap();
}

// A checked function (a builder's _FORTIFY_SOURCE) found an overrun: the
// same end. Defined here, as libssp's would bring its own guard along
// and, with it, the import of ADVAPI32.dll. GNU's noreturn, not C++'s:
// MinGW-w64's headers declare it first.
__attribute__((noreturn, no_stack_protector)) void __chk_fail()
{
    __stack_chk_fail();
}

}  // extern "C"

namespace {

// stack_guard_seed: a value for the guard from what KERNEL32 gives, as a
// Windows compiler's own cookie is made: the time, the process and thread
// ids, the tick count, the performance counter, and an address on the
// stack for what ASLR randomises. Not instrumented itself (its locals have
// their addresses taken), as the guard changes under it.
__attribute__((no_stack_protector)) void stack_guard_seed()
{
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    LARGE_INTEGER counter = {};
    QueryPerformanceCounter(&counter);
    std::uintptr_t seed = now.dwLowDateTime ^ now.dwHighDateTime;
    seed ^= GetCurrentProcessId();
    seed ^= GetCurrentThreadId();
    seed ^= GetTickCount();
    seed ^= static_cast<std::uintptr_t>(counter.LowPart) ^ static_cast<std::uintptr_t>(counter.HighPart);
    seed ^= reinterpret_cast<std::uintptr_t>(&counter);
    __stack_chk_guard = seed;
}

// Run among the C initializers (.CRT$XI*), which MinGW-w64's start-up
// calls before the C++ constructors and main, so before any code of ours.
// The frames live then are the start-up's and msvcrt's _initterm, built
// without the protector: none holds a copy of the old guard to be checked
// on its return. A constructor would run from __main, which main calls
// first; GCC 12 and Clang 14 copy the guard into main's frame only after
// that call, but nothing promises it. Kept although nothing refers to it.
__attribute__((used, section(".CRT$XIB"))) void (*const stack_guard_seed_entry)() = stack_guard_seed;

}  // namespace

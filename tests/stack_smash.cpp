// Overruns a buffer on its own stack on purpose, for the stack protector's
// test: copies its argument into a buffer of 16 bytes, so that a longer one
// runs over the guard beside it. "guard" prints the guard's value instead.
// Usage: stack_smash TEXT|guard
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" std::uintptr_t __stack_chk_guard;

namespace {

constexpr const char* USAGE = "usage: stack_smash TEXT|guard\n";
constexpr std::size_t COPY_BUFFER_SIZE = 16;

// text_copy: the copy, in a frame of its own, whose return the protector
// checks. Its length comes from the command line, so no compiler can see
// the overrun coming; printing the buffer keeps the copy from being
// dropped. What it prints stays in the stdio buffer, which only a run
// that goes on writes out: no line feed of its own, as Wine's msvcrt
// writes out the buffer at an fputc of one.
__attribute__((noinline)) void text_copy(const char* text)
{
    char buffer[COPY_BUFFER_SIZE];
    std::strcpy(buffer, text);
    std::fputs(buffer, stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    static char output_buffer[4096];
    std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    if (std::strcmp(argv[1], "guard") == 0) {
        std::printf("%08lx\n", static_cast<unsigned long>(__stack_chk_guard));
        return 0;
    }
    std::fputs("before the copy\n", stdout);
    text_copy(argv[1]);
    std::fputs(" returned\n", stdout);
    return 0;
}

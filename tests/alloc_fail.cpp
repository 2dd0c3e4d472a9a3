// A library for LD_PRELOAD that makes one chosen malloc or realloc call of a
// program fail, so that each out-of-memory path is reached on its own.
// Chosen by the environment:
//   ALLOC_FAIL_CALL      malloc or realloc
//   ALLOC_FAIL_SIZE      a request of exactly this many bytes, or
//   ALLOC_FAIL_MIN_SIZE  a request of at least this many bytes
//   ALLOC_FAIL_NTH       the n-th such request (default 1); only it fails
//   ALLOC_FAIL_ONWARD    when set, every such request after it fails too,
//                        as when memory has run out
//   ALLOC_FAIL_REPORT    a file that gets "CALL SIZE #N" when that request
//                        fails, so that the caller can tell it was reached
// Linux with glibc only: the real allocator is called by its glibc names.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);

namespace {

struct Choice {
    const char* call;  // null: nothing fails
    std::size_t size;
    bool at_least;
    unsigned long nth;
    unsigned long seen;
    bool onward;
    const char* report;
};

// None of getenv, strtoul and snprintf allocates here, so they are safe
// inside malloc. The dynamic loader allocates before the C library has its
// environment; the choice is read at the first call after that.
Choice* choice()
{
    static Choice chosen = {nullptr, 0, false, 1, 0, false, nullptr};
    static bool read = false;
    if (!read && environ != nullptr) {
        read = true;
        chosen.call = std::getenv("ALLOC_FAIL_CALL");
        const char* exact = std::getenv("ALLOC_FAIL_SIZE");
        const char* at_least = std::getenv("ALLOC_FAIL_MIN_SIZE");
        chosen.at_least = exact == nullptr;
        const char* size = exact != nullptr ? exact : at_least;
        chosen.size = size != nullptr ? std::strtoul(size, nullptr, 10) : 0;
        const char* nth = std::getenv("ALLOC_FAIL_NTH");
        if (nth != nullptr)
            chosen.nth = std::strtoul(nth, nullptr, 10);
        chosen.onward = std::getenv("ALLOC_FAIL_ONWARD") != nullptr;
        chosen.report = std::getenv("ALLOC_FAIL_REPORT");
    }
    return &chosen;
}

void report_write(const Choice* chosen, std::size_t size)
{
    if (chosen->report == nullptr)
        return;
    char line[80];
    const int length = std::snprintf(line, sizeof line, "%s %zu #%lu\n", chosen->call, size, chosen->nth);
    const int file = open(chosen->report, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0 || length <= 0)
        return;
    const ssize_t written = write(file, line, static_cast<std::size_t>(length));
    static_cast<void>(written);
    close(file);
}

// failing: whether this request is the one chosen to fail.
bool failing(const char* call, std::size_t size)
{
    Choice* chosen = choice();
    if (chosen->call == nullptr || std::strcmp(call, chosen->call) != 0)
        return false;
    if (chosen->at_least ? size < chosen->size : size != chosen->size)
        return false;
    ++chosen->seen;
    if (chosen->seen < chosen->nth || (chosen->seen > chosen->nth && !chosen->onward))
        return false;
    if (chosen->seen == chosen->nth)
        report_write(chosen, size);
    errno = ENOMEM;
    return true;
}

}  // namespace

extern "C" void* malloc(std::size_t size) noexcept
{
    return failing("malloc", size) ? nullptr : __libc_malloc(size);
}

extern "C" void* realloc(void* block, std::size_t size) noexcept
{
    return failing("realloc", size) ? nullptr : __libc_realloc(block, size);
}

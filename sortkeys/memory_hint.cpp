#include "memory_hint.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__linux__) && defined(MADV_HUGEPAGE)
// Faults took 40% of a million sorted lines (87 of 207 ms: 28,189 faults
// for the 100 MB of slots, sort items, nodes and pointers); with large
// pages, 3,956 faults and 160 ms.
//
// madvise takes whole pages, and the system keeps its advice per mapping:
// advice on part of one splits it in two, and glibc can then no longer
// grow the record block in place (mremap fails, and it copies). A large
// block from glibc is a mapping of its own that starts in the page of the
// block's start and, for the sizes the run asks for, ends in the page of
// its end: those pages are named, whole. Blocks smaller than two large
// pages could not use one, and are left alone.
void memory_hint_bulk(void* base, std::size_t bytes)
{
    constexpr std::size_t LARGE_PAGE_BYTES = 2 << 20;
    // Asked each time: a static's thread-safe guard would need the C++ runtime.
    const long page = sysconf(_SC_PAGESIZE);
    if (base == nullptr || page <= 0 || bytes < 2 * LARGE_PAGE_BYTES)
        return;
    const std::uintptr_t unit = static_cast<std::uintptr_t>(page);
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(base) / unit * unit;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(base) + bytes + unit - 1) / unit * unit;
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}
#else
void memory_hint_bulk(void*, std::size_t)
{
}
#endif

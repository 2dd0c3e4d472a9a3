// PREFETCH_HINT: ask for the memory at an address ahead of its use. Only a
// hint, so a compiler without such a built-in gets one that does nothing.
#ifndef SORTKEYS_PREFETCH_H
#define SORTKEYS_PREFETCH_H

#if defined(__i386__) && !defined(__SSE__) && defined(__GNUC__)
// 32-bit x86 has the instruction since SSE, which the 32-bit Windows
// build's baseline (i686) predates, so there the compiler drops the hint.
// It is given by hand where the processor has SSE, as nearly every one
// that runs Windows 7 or later does: the list of a million random lines,
// printed in sorted order from records all over memory, waits on memory
// for every record without it (under Wine the run takes a half longer).
#include <cpuid.h>

inline bool prefetch_instruction_present()
{
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE) != 0;
}

inline const bool PREFETCH_INSTRUCTION_PRESENT = prefetch_instruction_present();

inline void prefetch_hint(const void* address)
{
    if (PREFETCH_INSTRUCTION_PRESENT)
        __asm__("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
}
#define PREFETCH_HINT(address) prefetch_hint(address)
#elif defined(__has_builtin)
#if __has_builtin(__builtin_prefetch)
#define PREFETCH_HINT(address) __builtin_prefetch(address)
#endif
#endif
#ifndef PREFETCH_HINT
#define PREFETCH_HINT(address) static_cast<void>(address)
#endif

#endif

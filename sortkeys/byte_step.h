// Bytes eight at a time, or a machine word at a time: a C runtime's strlen
// and memchr may take them one at a time (Wine's msvcrt does), and the run
// passes over every byte of the file and of its records.
#ifndef SORTKEYS_BYTE_STEP_H
#define SORTKEYS_BYTE_STEP_H

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr uint64_t BYTE_STEP_LOW_BITS = 0x0101010101010101u;

// byte_step_load: the eight bytes at `bytes`, in the machine's order.
inline uint64_t byte_step_load(const char* bytes)
{
    uint64_t step;
    std::memcpy(&step, bytes, sizeof step);
    return step;
}

// byte_step_holds_zero: whether any byte of the step is zero, in whatever
// order its bytes lie.
inline bool byte_step_holds_zero(uint64_t step)
{
    return ((step - BYTE_STEP_LOW_BITS) & ~step & (BYTE_STEP_LOW_BITS << 7)) != 0;
}

// byte_step_holds: whether any byte of the step is `byte`.
inline bool byte_step_holds(uint64_t step, unsigned char byte)
{
    return byte_step_holds_zero(step ^ (BYTE_STEP_LOW_BITS * byte));
}

// ScanWord: the machine's own width, for the scans: on a 32-bit machine a
// 64-bit step costs two of every operation, a carry between them, and
// registers it has too few of.
#if UINTPTR_MAX > 0xFFFFFFFFu
using ScanWord = uint64_t;
#else
using ScanWord = uint32_t;
#endif

inline ScanWord scan_word_load(const char* bytes)
{
    ScanWord word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// scan_word_store: write `word` at `to`, which may lie at any address. A
// store, not a call: with _FORTIFY_SOURCE, memcpy into an array whose room
// the compiler can count becomes a checking call for each word, which the
// caller makes unneeded by checking its room first.
inline void scan_word_store(char* to, ScanWord word)
{
    __builtin_memcpy(to, &word, sizeof word);
}

// BYTE_STEP_ONES<Word>: a 1 in each byte of a step or scan word.
template <typename Word>
constexpr Word BYTE_STEP_ONES = static_cast<Word>(~Word{0}) / 0xFF;

// byte_step_zeros: the zero bytes of a step or scan word marked, each by
// its high bit alone, and nothing else marked: unlike byte_step_holds_zero's
// test, no byte after a zero is marked with it, so the first mark is exact.
template <typename Word>
inline Word byte_step_zeros(Word word)
{
    constexpr Word LOW_SEVEN_BITS = BYTE_STEP_ONES<Word> * 0x7F;
    return static_cast<Word>(~(((word & LOW_SEVEN_BITS) + LOW_SEVEN_BITS) | word | LOW_SEVEN_BITS));
}

// byte_step_first: the place in memory of the first byte that `marks`
// marks; `marks` must mark one. A 32-bit machine counts 64 bits in halves:
// its compilers do it with a call.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
inline std::size_t byte_step_first(uint32_t marks)
{
    return static_cast<std::size_t>(__builtin_clz(marks)) / 8;
}

inline std::size_t byte_step_first(uint64_t marks)
{
    const uint32_t first_half = static_cast<uint32_t>(marks >> 32);
    return first_half != 0 ? byte_step_first(first_half) : 4 + byte_step_first(static_cast<uint32_t>(marks));
}
#else
inline std::size_t byte_step_first(uint32_t marks)
{
    return static_cast<std::size_t>(__builtin_ctz(marks)) / 8;
}

inline std::size_t byte_step_first(uint64_t marks)
{
#if UINTPTR_MAX > 0xFFFFFFFFu
    return static_cast<std::size_t>(__builtin_ctzll(marks)) / 8;
#else
    const uint32_t first_half = static_cast<uint32_t>(marks);
    return first_half != 0 ? byte_step_first(first_half) : 4 + byte_step_first(static_cast<uint32_t>(marks >> 32));
#endif
}
#endif

#endif

// Bytes eight at a time: a C runtime's strlen and memchr may take them one
// at a time (Wine's msvcrt does), and the run passes over every byte of the
// file and of its records.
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

// byte_step_zeros: the step's zero bytes marked, each by its high bit
// alone, and nothing else marked: unlike byte_step_holds_zero's test, no
// byte after a zero is marked with it, so the first mark is exact.
inline uint64_t byte_step_zeros(uint64_t step)
{
    constexpr uint64_t LOW_SEVEN_BITS = BYTE_STEP_LOW_BITS * 0x7F;
    return ~(((step & LOW_SEVEN_BITS) + LOW_SEVEN_BITS) | step | LOW_SEVEN_BITS);
}

// byte_step_first: the place in memory (0 to 7) of the first byte that
// `marks` marks; `marks` must mark one. A 32-bit machine counts in halves:
// its compilers count 64 bits with a call.
inline std::size_t byte_step_first(uint64_t marks)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    const uint32_t first_half = static_cast<uint32_t>(marks >> 32);
    const uint32_t second_half = static_cast<uint32_t>(marks);
    const std::size_t bit = first_half != 0 ? static_cast<std::size_t>(__builtin_clz(first_half))
                                            : 32 + static_cast<std::size_t>(__builtin_clz(second_half));
#elif UINTPTR_MAX > 0xFFFFFFFFu
    const std::size_t bit = static_cast<std::size_t>(__builtin_ctzll(marks));
#else
    const uint32_t first_half = static_cast<uint32_t>(marks);
    const uint32_t second_half = static_cast<uint32_t>(marks >> 32);
    const std::size_t bit = first_half != 0 ? static_cast<std::size_t>(__builtin_ctz(first_half))
                                            : 32 + static_cast<std::size_t>(__builtin_ctz(second_half));
#endif
    return bit / 8;
}

#endif

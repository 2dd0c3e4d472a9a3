// Bytes eight at a time: a C runtime's strlen and memchr may take them one
// at a time (Wine's msvcrt does), and the run passes over every byte of the
// file and of its records.
#ifndef SORTKEYS_BYTE_STEP_H
#define SORTKEYS_BYTE_STEP_H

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

#endif

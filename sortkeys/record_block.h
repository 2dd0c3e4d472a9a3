// The memory of the record buffer: one contiguous block that grows at its
// end and may move when it grows, so no pointer into it outlives a resize.
#ifndef SORTKEYS_RECORD_BLOCK_H
#define SORTKEYS_RECORD_BLOCK_H

#include <cstddef>

struct RecordBlock {
    char* base;             // null before the first resize
    std::size_t size;       // the bytes the caller may use
    std::size_t available;  // the bytes usable without asking the system
    std::size_t reserved;   // Windows: the address space held for the block,
                            // in one or more reservations end to end
    std::size_t moves;      // how often the block was copied to a new place
    std::size_t shift;      // on the heap: how far base lies past the allocation
    bool on_heap;           // Windows: no address space could be had
};

constexpr RecordBlock RECORD_BLOCK_EMPTY = {nullptr, 0, 0, 0, 0, 0, false};

// Where the block starts: a 64-byte slot from there is one cache line, so a
// record read at random costs one miss, not two.
constexpr std::size_t RECORD_BLOCK_ALIGNMENT = 64;

// record_block_resize: make the block `size` bytes as the caller sees it,
// keeping its first bytes. Growing, it takes room to grow further ahead of
// need (in proportion to the block, where it can be had), so that growth by
// small steps asks the system rarely; a smaller size keeps the room. False
// when not even `size` bytes can be had; the block is then unchanged: the
// same base and size, and the same bytes in it.
bool record_block_resize(RecordBlock* block, std::size_t size);

// record_block_trim: give back the room beyond the block's size.
void record_block_trim(RecordBlock* block);

// record_block_release: give the block back; it is then empty.
void record_block_release(RecordBlock* block);

// The same on the C heap: the block everywhere but on Windows, and there
// where no address space can be reserved.
bool record_block_heap_resize(RecordBlock* block, std::size_t size);
void record_block_heap_trim(RecordBlock* block);
void record_block_heap_release(RecordBlock* block);

#endif

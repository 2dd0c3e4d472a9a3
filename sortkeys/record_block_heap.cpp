#include "record_block.h"

#include <cstdint>
#include <cstdlib>

bool record_block_heap_resize(RecordBlock* block, std::size_t size, std::size_t spare)
{
    const bool shrink = spare == 0 && size < block->available;
    if (size <= block->available && !shrink) {
        block->size = size;
        return true;
    }
    std::size_t wanted = spare > SIZE_MAX - size ? size : size + spare;
    // The first allocation is a malloc, as the memory-failure tests expect.
    void* resized = block->base == nullptr ? std::malloc(wanted) : std::realloc(block->base, wanted);
    if (resized == nullptr && wanted != size) {
        // The spare is only a help; the size itself may still be had.
        wanted = size;
        resized = block->base == nullptr ? std::malloc(wanted) : std::realloc(block->base, wanted);
    }
    if (resized == nullptr) {
        if (shrink) {
            // The bytes are still there; only the trim failed.
            block->size = size;
            return true;
        }
        return false;
    }
    if (block->base != nullptr && resized != block->base)
        ++block->moves;
    block->base = static_cast<char*>(resized);
    block->size = size;
    block->available = wanted;
    return true;
}

void record_block_heap_release(RecordBlock* block)
{
    std::free(block->base);
    *block = RECORD_BLOCK_EMPTY;
}

#ifndef _WIN32
// Here the C library's heap grows a large block in place (glibc remaps it),
// so the heap is the block.
bool record_block_resize(RecordBlock* block, std::size_t size, std::size_t spare)
{
    return record_block_heap_resize(block, size, spare);
}

void record_block_release(RecordBlock* block)
{
    record_block_heap_release(block);
}
#endif

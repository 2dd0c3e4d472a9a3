#include "record_block.h"

// Here the C library's heap grows a large block in place (glibc remaps it),
// so the heap is the block.
bool record_block_resize(RecordBlock* block, std::size_t size)
{
    return record_block_heap_resize(block, size);
}

void record_block_trim(RecordBlock* block)
{
    record_block_heap_trim(block);
}

void record_block_release(RecordBlock* block)
{
    record_block_heap_release(block);
}

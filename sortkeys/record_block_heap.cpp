#include "record_block.h"

#include "alloc_site.h"
#include "memory_hint.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The C heap aligns a block to 16 bytes, less than a slot: the block takes
// this much more, and starts at the first aligned byte in it.
constexpr std::size_t ALIGNMENT_ROOM = RECORD_BLOCK_ALIGNMENT - 1;

void* block_allocate(void* allocation, std::size_t bytes)
{
    if (alloc_site_refused(ALLOC_SITE_RECORD_BLOCK))
        return nullptr;
    return allocation == nullptr ? std::malloc(bytes) : std::realloc(allocation, bytes);
}

char* allocation_of(const RecordBlock* block)
{
    return block->base == nullptr ? nullptr : block->base - block->shift;
}

// block_place: the block's base in the allocation at `allocation`, which
// holds its first `kept` bytes where the old shift put them; a heap that
// moved the block may have left them off the alignment, and they move with
// the base.
void block_place(RecordBlock* block, char* allocation, std::size_t kept)
{
    const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(allocation) % RECORD_BLOCK_ALIGNMENT;
    const std::size_t shift = misalignment == 0 ? 0 : RECORD_BLOCK_ALIGNMENT - misalignment;
    if (kept > 0 && shift != block->shift)
        std::memmove(allocation + shift, allocation + block->shift, kept);
    block->base = allocation + shift;
    block->shift = shift;
}

}  // namespace

// The room ahead is as large as the block, else half, a quarter... of it,
// else none: a heap that cannot grow a block in place copies it, and room
// in proportion to the block keeps those copies, added up, in proportion to
// the file, however the address space lies. Room never written to takes
// address space, not memory. The first allocation is exact but for the
// alignment: a file of one short line takes one slot.
bool record_block_heap_resize(RecordBlock* block, std::size_t size)
{
    if (size <= block->available) {
        block->size = size;
        return true;
    }
    for (std::size_t ahead = block->base == nullptr ? 0 : size;; ahead /= 2) {
        if (size <= SIZE_MAX - ALIGNMENT_ROOM && ahead <= SIZE_MAX - ALIGNMENT_ROOM - size) {
            char* allocation = allocation_of(block);
            void* resized = block_allocate(allocation, size + ahead + ALIGNMENT_ROOM);
            if (resized != nullptr) {
                if (allocation != nullptr && resized != allocation)
                    ++block->moves;
                block_place(block, static_cast<char*>(resized), block->size);
                block->size = size;
                block->available = size + ahead;
                memory_hint_bulk(resized, block->available + ALIGNMENT_ROOM);
                return true;
            }
        }
        if (ahead == 0)
            return false;
    }
}

void record_block_heap_trim(RecordBlock* block)
{
    if (block->base == nullptr || block->size == block->available || block->size == 0)
        return;
    // A shrink that fails leaves the bytes where they are.
    char* allocation = allocation_of(block);
    void* trimmed = std::realloc(allocation, block->size + ALIGNMENT_ROOM);
    if (trimmed == nullptr)
        return;
    if (trimmed != allocation)
        ++block->moves;
    block_place(block, static_cast<char*>(trimmed), block->size);
    block->available = block->size;
}

void record_block_heap_release(RecordBlock* block)
{
    std::free(allocation_of(block));
    *block = RECORD_BLOCK_EMPTY;
}

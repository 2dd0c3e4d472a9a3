#include "record_block.h"

#include "alloc_site.h"
#include "memory_hint.h"

#include <cstdint>
#include <cstdlib>

namespace {

void* block_allocate(void* base, std::size_t bytes)
{
    if (alloc_site_refused(ALLOC_SITE_RECORD_BLOCK))
        return nullptr;
    return base == nullptr ? std::malloc(bytes) : std::realloc(base, bytes);
}

}  // namespace

// The room ahead is as large as the block, else half, a quarter... of it,
// else none: a heap that cannot grow a block in place copies it, and room
// in proportion to the block keeps those copies, added up, in proportion to
// the file, however the address space lies. Room never written to takes
// address space, not memory. The first allocation is exact: a file of one
// short line takes one slot.
bool record_block_heap_resize(RecordBlock* block, std::size_t size)
{
    if (size <= block->available) {
        block->size = size;
        return true;
    }
    for (std::size_t ahead = block->base == nullptr ? 0 : size;; ahead /= 2) {
        if (ahead <= SIZE_MAX - size) {
            void* resized = block_allocate(block->base, size + ahead);
            if (resized != nullptr) {
                if (block->base != nullptr && resized != block->base)
                    ++block->moves;
                block->base = static_cast<char*>(resized);
                block->size = size;
                block->available = size + ahead;
                memory_hint_bulk(block->base, block->available);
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
    void* trimmed = std::realloc(block->base, block->size);
    if (trimmed == nullptr)
        return;
    if (trimmed != block->base)
        ++block->moves;
    block->base = static_cast<char*>(trimmed);
    block->available = block->size;
}

void record_block_heap_release(RecordBlock* block)
{
    std::free(block->base);
    *block = RECORD_BLOCK_EMPTY;
}

// Windows' heap moves a large block when it grows, so a block grown record
// by record on the heap is copied again and again: the copying grows with
// the square of the file. Here the block lives in reserved address space
// instead, and growing it commits the pages it reaches, in place. Only when
// the reservation is full does the block move, to one twice as large, so
// the copying stays in proportion to the file.
#include "record_block.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include <windows.h>

namespace {

constexpr std::size_t PAGE_SIZE = 4096;
// Address space is granted in 64 KiB units.
constexpr std::size_t RESERVATION_UNIT = 64 << 10;
constexpr std::size_t FIRST_RESERVATION = 16 << 20;
// A move gives the old pages back as it goes, so that the copy never holds
// both blocks' pages at once.
constexpr std::size_t MOVE_STEP = 1 << 20;

std::size_t rounded_up(std::size_t bytes, std::size_t unit)
{
    return bytes > SIZE_MAX - (unit - 1) ? 0 : (bytes + unit - 1) / unit * unit;
}

bool committed(char* base, std::size_t from, std::size_t to)
{
    return to <= from || VirtualAlloc(base + from, to - from, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

// reservation_made: reserve `bytes`, or failing that `needed` (no more than
// `bytes`), in whole units, with its first `commit` bytes committed; null
// when neither can be had.
char* reservation_made(std::size_t bytes, std::size_t needed, std::size_t commit, std::size_t* reserved)
{
    for (const std::size_t ask : {rounded_up(bytes, RESERVATION_UNIT), rounded_up(needed, RESERVATION_UNIT)}) {
        void* base = ask == 0 ? nullptr : VirtualAlloc(nullptr, ask, MEM_RESERVE, PAGE_NOACCESS);
        if (base == nullptr)
            continue;
        if (!committed(static_cast<char*>(base), 0, commit)) {
            VirtualFree(base, 0, MEM_RELEASE);
            return nullptr;
        }
        *reserved = ask;
        return static_cast<char*>(base);
    }
    return nullptr;
}

// block_moved: copy the block to a reservation twice as large, or at least
// of `needed` bytes, with as many pages committed as before.
bool block_moved(RecordBlock* block, std::size_t needed)
{
    const std::size_t doubled = block->reserved > SIZE_MAX / 2 ? needed : block->reserved * 2;
    std::size_t reserved = 0;
    char* base = reservation_made(doubled > needed ? doubled : needed, needed, block->available, &reserved);
    if (base == nullptr)
        return false;
    for (std::size_t done = 0; done < block->size; done += MOVE_STEP) {
        const std::size_t step = block->size - done < MOVE_STEP ? block->size - done : MOVE_STEP;
        std::memcpy(base + done, block->base + done, step);
        if (step == MOVE_STEP)
            VirtualFree(block->base + done, MOVE_STEP, MEM_DECOMMIT);
    }
    VirtualFree(block->base, 0, MEM_RELEASE);
    block->base = base;
    block->reserved = reserved;
    ++block->moves;
    return true;
}

}  // namespace

bool record_block_resize(RecordBlock* block, std::size_t size, std::size_t spare)
{
    if (block->on_heap)
        return record_block_heap_resize(block, size, spare);
    const std::size_t pages = rounded_up(size, PAGE_SIZE);
    std::size_t target = rounded_up(spare > SIZE_MAX - size ? size : size + spare, PAGE_SIZE);
    if (pages == 0)
        return false;
    if (target == 0)
        target = pages;
    if (block->base == nullptr) {
        block->base = reservation_made(pages > FIRST_RESERVATION ? pages : FIRST_RESERVATION, pages, pages,
                                       &block->reserved);
        if (block->base == nullptr) {
            // No address space: the heap still serves, copying as it grows.
            block->on_heap = true;
            return record_block_heap_resize(block, size, spare);
        }
        block->available = pages;
    } else if (pages > block->available) {
        if (target > block->reserved && !block_moved(block, target)) {
            if (pages > block->reserved && !block_moved(block, pages))
                return false;
        }
        // The spare is committed too, where the reservation holds it, so a
        // long line asks the system once in many of its pieces.
        const std::size_t commit_to = target <= block->reserved ? target : pages;
        if (!committed(block->base, block->available, commit_to))
            return false;
        block->available = commit_to;
    } else if (spare == 0 && pages < block->available) {
        // What the spare of a long line left over goes back.
        VirtualFree(block->base + pages, block->available - pages, MEM_DECOMMIT);
        block->available = pages;
    }
    block->size = size;
    return true;
}

void record_block_release(RecordBlock* block)
{
    if (block->on_heap) {
        record_block_heap_release(block);
        return;
    }
    if (block->base != nullptr)
        VirtualFree(block->base, 0, MEM_RELEASE);
    *block = RECORD_BLOCK_EMPTY;
}

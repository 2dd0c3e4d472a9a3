// Windows' heap moves a large block when it grows, and the copy needs the
// old block and the new one at once, in 32-bit Windows' small address
// space. Here the block lives in reserved
// address space instead, and growing it commits the pages it reaches, in
// place: a million keywords (bench/gen_keywords.py --lines 1000000) sort
// in 0.43 to 0.46 s under Wine 8, against 0.55 to 0.56 s with the block on
// the heap (SORTKEYS_REFUSE=reservation on tests' sortkeys_refusing.exe,
// three runs each). A full reservation is first extended by reserving the
// address space right after it; only where that is taken does the block
// move, to a reservation larger by a fixed share, so that the copying
// stays in proportion to the file.
//
// An extended block spans several reservations, and one call can commit,
// decommit or release pages of only one of them. The system keeps the
// boundaries (VirtualQuery tells them), so the block needs no list of them.
#include "record_block.h"

#include "alloc_site.h"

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
// A growth commits an eighth of the block more than it needs, and at least
// a MiB: under Wine each commit is a system call.
constexpr std::size_t COMMIT_AHEAD_SHARE = 8;
constexpr std::size_t COMMIT_AHEAD_LEAST = 1 << 20;

std::size_t rounded_up(std::size_t bytes, std::size_t unit)
{
    return bytes > SIZE_MAX - (unit - 1) ? 0 : (bytes + unit - 1) / unit * unit;
}

std::size_t sum_or_max(std::size_t a, std::size_t b)
{
    return a > SIZE_MAX - b ? SIZE_MAX : a + b;
}

// region_end: where the pages from `at` stop being of one reservation and
// one state, but no further than `limit`.
char* region_end(char* at, char* limit)
{
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(at, &info, sizeof info) != sizeof info)
        return limit;
    char* end = static_cast<char*>(info.BaseAddress) + info.RegionSize;
    return end > at && end < limit ? end : limit;
}

void decommit(char* from, char* to)
{
    if (to <= from || VirtualFree(from, to - from, MEM_DECOMMIT))
        return;
    for (char* at = from; at < to;) {
        char* end = region_end(at, to);
        VirtualFree(at, end - at, MEM_DECOMMIT);
        at = end;
    }
}

// commit: make the pages from `from` to `to` usable, reservation by
// reservation; false, with none of them committed, when the system refuses.
bool commit(char* from, char* to)
{
    if (to > from && alloc_site_refused(ALLOC_SITE_RECORD_BLOCK))
        return false;
    if (to <= from || VirtualAlloc(from, to - from, MEM_COMMIT, PAGE_READWRITE) != nullptr)
        return true;
    for (char* at = from; at < to;) {
        char* end = region_end(at, to);
        if (VirtualAlloc(at, end - at, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
            decommit(from, at);
            return false;
        }
        at = end;
    }
    return true;
}

// release: give back every reservation from `base` to `end`.
void release(char* base, char* end)
{
    for (char* at = base; at < end;) {
        MEMORY_BASIC_INFORMATION info;
        char* next = end;
        if (VirtualQuery(at, &info, sizeof info) == sizeof info) {
            // The regions of the reservation that starts at `at`.
            next = static_cast<char*>(info.BaseAddress) + info.RegionSize;
            while (next < end && VirtualQuery(next, &info, sizeof info) == sizeof info &&
                   info.AllocationBase == at && info.RegionSize > 0)
                next = static_cast<char*>(info.BaseAddress) + info.RegionSize;
        }
        VirtualFree(at, 0, MEM_RELEASE);
        at = next;
    }
}

// reserve: address space of `bytes` (whole units) at `at`, or anywhere
// when `at` is null; null when it cannot be had.
char* reserve(char* at, std::size_t bytes)
{
    if (bytes == 0 || alloc_site_refused(ALLOC_SITE_RESERVATION))
        return nullptr;
    return static_cast<char*>(VirtualAlloc(at, bytes, MEM_RESERVE, PAGE_NOACCESS));
}

// reserve_largest: the largest reservation at `at` (anywhere when null)
// of at least `least` and less than `beyond` bytes, found by trying: the
// system's map of the address space is not to be trusted for it (Wine
// shows its own reserved areas, where our reservations may go, as taken).
char* reserve_largest(char* at, std::size_t least, std::size_t beyond, std::size_t* reserved)
{
    std::size_t low = least / RESERVATION_UNIT;
    std::size_t high = beyond / RESERVATION_UNIT;
    char* probe = reserve(at, low * RESERVATION_UNIT);
    if (probe == nullptr)
        return nullptr;
    VirtualFree(probe, 0, MEM_RELEASE);
    // `low` units can be had, `high` cannot.
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        probe = reserve(at, middle * RESERVATION_UNIT);
        if (probe != nullptr) {
            VirtualFree(probe, 0, MEM_RELEASE);
            low = middle;
        } else {
            high = middle;
        }
    }
    *reserved = low * RESERVATION_UNIT;
    return reserve(at, *reserved);
}

// reserve_grown: a reservation at `at` (anywhere when null) that would
// make a block of `reserved` bytes at least `needed`: twice as large when
// it can be had, else half or a quarter as large again, else as large as
// the address space allows. The shares keep the number of moves in
// proportion to the logarithm of the file whatever the layout.
char* reserve_grown(char* at, std::size_t reserved, std::size_t needed, std::size_t* grown)
{
    const std::size_t kept = at == nullptr ? 0 : reserved;
    std::size_t smallest = SIZE_MAX;
    for (const std::size_t total : {sum_or_max(reserved, reserved), sum_or_max(reserved, reserved / 2),
                                    sum_or_max(reserved, reserved / 4)}) {
        const std::size_t ask = rounded_up((total > needed ? total : needed) - kept, RESERVATION_UNIT);
        if (ask == 0 || ask >= smallest)
            continue;
        smallest = ask;
        char* base = reserve(at, ask);
        if (base != nullptr) {
            *grown = ask;
            return base;
        }
    }
    const std::size_t least = rounded_up(needed - kept, RESERVATION_UNIT);
    return least == 0 || least >= smallest ? nullptr : reserve_largest(at, least, smallest, grown);
}

// block_extend: reserve the address space right after the block so that
// it holds `needed` bytes in place.
bool block_extend(RecordBlock* block, std::size_t needed)
{
    std::size_t grown = 0;
    if (reserve_grown(block->base + block->reserved, block->reserved, needed, &grown) == nullptr)
        return false;
    block->reserved += grown;
    return true;
}

// block_move: copy the block to a new, larger reservation with its first
// `commit_to` bytes committed. All of the new place is had before the first
// byte is copied, so that a failure leaves the block as it was.
bool block_move(RecordBlock* block, std::size_t commit_to)
{
    std::size_t reserved = 0;
    char* base = reserve_grown(nullptr, block->reserved, commit_to, &reserved);
    if (base == nullptr)
        return false;
    if (!commit(base, base + commit_to)) {
        VirtualFree(base, 0, MEM_RELEASE);
        return false;
    }
    for (std::size_t done = 0; done < block->size; done += MOVE_STEP) {
        const std::size_t step = block->size - done < MOVE_STEP ? block->size - done : MOVE_STEP;
        std::memcpy(base + done, block->base + done, step);
        if (step == MOVE_STEP)
            decommit(block->base + done, block->base + done + MOVE_STEP);
    }
    release(block->base, block->base + block->reserved);
    block->base = base;
    block->reserved = reserved;
    block->available = commit_to;
    ++block->moves;
    return true;
}

// block_grow: make the block's first `commit_to` bytes usable: in its
// reservation, in the address space right after it, or in a new place.
bool block_grow(RecordBlock* block, std::size_t commit_to)
{
    if (commit_to > block->reserved && !block_extend(block, commit_to))
        return block_move(block, commit_to);
    if (!commit(block->base + block->available, block->base + commit_to))
        return false;
    block->available = commit_to;
    return true;
}

// block_start: the first reservation, with room to grow in place.
bool block_start(RecordBlock* block, std::size_t pages)
{
    for (const std::size_t ask : {pages > FIRST_RESERVATION ? pages : FIRST_RESERVATION, pages}) {
        const std::size_t bytes = rounded_up(ask, RESERVATION_UNIT);
        char* base = reserve(nullptr, bytes);
        if (base == nullptr)
            continue;
        if (!commit(base, base + pages)) {
            VirtualFree(base, 0, MEM_RELEASE);
            return false;
        }
        block->base = base;
        block->reserved = bytes;
        block->available = pages;
        return true;
    }
    // No address space: the heap still serves, copying as it grows.
    block->on_heap = true;
    return false;
}

}  // namespace

bool record_block_resize(RecordBlock* block, std::size_t size)
{
    if (block->on_heap)
        return record_block_heap_resize(block, size);
    const std::size_t pages = rounded_up(size, PAGE_SIZE);
    if (pages == 0)
        return false;
    if (block->base == nullptr) {
        if (!block_start(block, pages))
            return block->on_heap && record_block_heap_resize(block, size);
    } else if (pages > block->available) {
        // Pages are committed ahead of need, so that a file of short lines
        // asks the system once in many pages, not once a page; only within
        // the reservation, so that where and when the block moves stays
        // the need's alone. Where the pages ahead cannot be had, the pages
        // needed may still be.
        const std::size_t share = pages / COMMIT_AHEAD_SHARE;
        std::size_t ahead = rounded_up(sum_or_max(pages, share > COMMIT_AHEAD_LEAST ? share : COMMIT_AHEAD_LEAST),
                                       PAGE_SIZE);
        if (ahead == 0 || ahead > block->reserved)
            ahead = block->reserved;
        if (!(ahead > pages && block_grow(block, ahead)) && !block_grow(block, pages))
            return false;
    }
    block->size = size;
    return true;
}

void record_block_trim(RecordBlock* block)
{
    if (block->on_heap) {
        record_block_heap_trim(block);
        return;
    }
    const std::size_t pages = rounded_up(block->size, PAGE_SIZE);
    if (block->base == nullptr || pages == 0 || pages >= block->available)
        return;
    decommit(block->base + pages, block->base + block->available);
    block->available = pages;
}

void record_block_release(RecordBlock* block)
{
    if (block->on_heap) {
        record_block_heap_release(block);
        return;
    }
    if (block->base != nullptr)
        release(block->base, block->base + block->reserved);
    *block = RECORD_BLOCK_EMPTY;
}

#include "record_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr std::size_t SLOT = 64;

// slot_byte: what slot `i` holds in these tests, so that a lost or shifted
// slot shows.
char slot_byte(std::size_t i)
{
    return static_cast<char>('!' + i % 90);
}

#ifdef _WIN32
// Past the first two reservations (16 and 32 MiB).
constexpr std::size_t GROWN_SIZE = 40 << 20;
#else
// The heap may copy on every growth (the sanitizers' allocator always
// does), so a smaller block serves.
constexpr std::size_t GROWN_SIZE = 256 << 10;
#endif

// How often a growth slot by slot may ask the system for room: the heap's
// room ahead doubles with the block; Windows commits a MiB or an eighth of
// the block ahead.
#ifdef _WIN32
constexpr std::size_t GROWTHS_MOST = GROWN_SIZE / (1 << 20) + 2;
#else
constexpr std::size_t GROWTHS_MOST = 16;
#endif

// The growth of a file of short lines: one slot at a time, every slot kept,
// the system asked for room a few times in all, not once a slot or a page,
// the block aligned to a cache line throughout.
TEST(RecordBlock, GrowsSlotBySlotKeepingEverySlotAndAsksTheSystemRarely)
{
    constexpr std::size_t slots = GROWN_SIZE / SLOT;
    RecordBlock block = RECORD_BLOCK_EMPTY;
    std::size_t growths = 0;
    for (std::size_t i = 0; i < slots; ++i) {
        const std::size_t available = block.available;
        ASSERT_TRUE(record_block_resize(&block, (i + 1) * SLOT));
        ASSERT_EQ(block.size, (i + 1) * SLOT);
        ASSERT_GE(block.available, block.size);
        // Each slot one cache line, wherever the block moved to.
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block.base) % RECORD_BLOCK_ALIGNMENT, 0u) << "slot " << i;
        growths += block.available != available;
        std::memset(block.base + i * SLOT, slot_byte(i), SLOT);
    }
    EXPECT_LE(growths, GROWTHS_MOST);
    for (std::size_t i = 0; i < slots; ++i) {
        ASSERT_EQ(block.base[i * SLOT], slot_byte(i)) << "slot " << i;
        ASSERT_EQ(block.base[i * SLOT + SLOT - 1], slot_byte(i)) << "slot " << i;
    }
#ifdef _WIN32
    // Pages are committed in place; only a full reservation moves the
    // block, to one twice as large: 16, 32, 64 MiB.
    EXPECT_FALSE(block.on_heap);
    EXPECT_LE(block.moves, 2u);
#endif
    record_block_trim(&block);
    EXPECT_EQ(block.available, GROWN_SIZE);
    EXPECT_EQ(block.base[GROWN_SIZE - 1], slot_byte(slots - 1));
    record_block_release(&block);
    EXPECT_EQ(block.base, nullptr);
}

// A long line arrives 255 bytes a read: the room ahead takes most reads
// without asking the system. A smaller size keeps the room; trimming gives
// it back (to the page, on Windows) and keeps the bytes.
TEST(RecordBlock, TrimGivesBackTheRoomAheadAndKeepsTheBytes)
{
    RecordBlock block = RECORD_BLOCK_EMPTY;
    ASSERT_TRUE(record_block_resize(&block, SLOT));
    // The first room is exact: a file of one short line takes one slot.
#ifdef _WIN32
    EXPECT_EQ(block.available, 4096u);
#else
    EXPECT_EQ(block.available, SLOT);
#endif
    std::size_t growths = 0;
    std::size_t end = 0;
    for (std::size_t size = 8192; size <= (1 << 20); size += 255) {
        const std::size_t available = block.available;
        ASSERT_TRUE(record_block_resize(&block, size));
        block.base[size - 1] = 'x';
        growths += block.available != available;
        end = size;
    }
    EXPECT_LE(growths, GROWTHS_MOST);
    ASSERT_TRUE(record_block_resize(&block, end - 255));
    EXPECT_EQ(block.size, end - 255);
    EXPECT_GT(block.available, end - 255) << "a smaller size keeps the room";
    record_block_trim(&block);
    EXPECT_EQ(block.base[end - 256], 'x');
#ifdef _WIN32
    EXPECT_EQ(block.available, (end - 255 + 4095) / 4096 * 4096);
#else
    EXPECT_EQ(block.available, end - 255);
#endif
    // Trimmed, it still grows.
    ASSERT_TRUE(record_block_resize(&block, end + SLOT));
    EXPECT_EQ(block.base[end - 256], 'x');
    block.base[end + SLOT - 1] = 'y';
    record_block_release(&block);
}

// More than the address space holds fails, and leaves the block as it was;
// the room ahead that cannot be had is left out.
TEST(RecordBlock, ATooLargeRequestFailsAndKeepsTheBlock)
{
    RecordBlock block = RECORD_BLOCK_EMPTY;
    ASSERT_TRUE(record_block_resize(&block, 3 * SLOT));
    std::memset(block.base, 'k', 3 * SLOT);
    const char* base = block.base;
    EXPECT_FALSE(record_block_resize(&block, SIZE_MAX / 2));
    EXPECT_FALSE(record_block_resize(&block, SIZE_MAX));
    EXPECT_EQ(block.base, base);
    EXPECT_EQ(block.size, 3 * SLOT);
    EXPECT_EQ(block.base[3 * SLOT - 1], 'k');
    ASSERT_TRUE(record_block_resize(&block, 8192));
    EXPECT_EQ(block.size, 8192u);
    EXPECT_EQ(block.base[0], 'k');
    EXPECT_EQ(block.base[3 * SLOT - 1], 'k');
    record_block_release(&block);
}

#ifdef _WIN32
constexpr std::size_t MIB = 1 << 20;
constexpr std::size_t GAP = 64 << 10;
constexpr int TAKEN_MOST = 256;

// The address space as a test lays it out: every free region of 4 MiB or
// more taken, but for holes where the test wants a block to go.
struct AddressSpace {
    char* taken[TAKEN_MOST];
    int count;
};

bool address_space_take(AddressSpace* space, char* at, std::size_t bytes)
{
    void* base = VirtualAlloc(at, bytes, MEM_RESERVE, PAGE_NOACCESS);
    if (base == nullptr || space->count == TAKEN_MOST)
        return false;
    space->taken[space->count++] = static_cast<char*>(base);
    return true;
}

// largest_free: the size of the largest reservation that can be had, in
// whole MiB, found by trying (Wine's map shows free space as taken).
std::size_t largest_free()
{
    std::size_t low = 0;
    std::size_t high = 4096;
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        void* probe = VirtualAlloc(nullptr, middle * MIB, MEM_RESERVE, PAGE_NOACCESS);
        if (probe != nullptr) {
            VirtualFree(probe, 0, MEM_RELEASE);
            low = middle;
        } else {
            high = middle;
        }
    }
    return low * MIB;
}

void address_space_restore(AddressSpace* space)
{
    while (space->count > 0)
        VirtualFree(space->taken[--space->count], 0, MEM_RELEASE);
}

// address_space_fragment: `holes` free holes of `hole` bytes, with a taken
// gap of 64 KiB after each, and nothing else free of 4 MiB or more; the
// last taken is the rest of the region the holes were cut from.
bool address_space_fragment(AddressSpace* space, int holes, std::size_t hole)
{
    space->count = 0;
    std::size_t region = largest_free();
    const std::size_t span = holes * (hole + GAP);
    if (region <= span)
        return false;
    char* start = static_cast<char*>(VirtualAlloc(nullptr, region, MEM_RESERVE, PAGE_NOACCESS));
    if (start == nullptr)
        return false;
    for (std::size_t free = largest_free(); free >= 4 * MIB; free = largest_free()) {
        if (!address_space_take(space, nullptr, free))
            return false;
    }
    VirtualFree(start, 0, MEM_RELEASE);
    for (int i = 0; i < holes; ++i) {
        if (!address_space_take(space, start + i * (hole + GAP) + hole, GAP))
            return false;
    }
    return address_space_take(space, start + span, region - span);
}

// Growth where the address space is cut up: a block grows in place where
// the space after it is free, and otherwise moves to a place larger by a
// fixed share, never to one only just large enough, which would move it
// again on every 64 KiB. Blocks grow in turns, slot by slot, as two files
// would. Where a first reservation goes depends on the system (Wine puts
// it at the top of a hole), so the rows bound the moves rather than name
// the places.
TEST(RecordBlock, GrowsWithFewMovesWhereTheAddressSpaceIsCutUp)
{
    struct Layout {
        const char* name;
        int holes;
        std::size_t hole;
        // The end of the first hole is held until the blocks have their
        // first reservation, so that the space after it is free. Wine
        // finds room for a reservation only where a unit (64 KiB) more is
        // free: what is left is a unit larger than the reservation.
        std::size_t held;
        int blocks;
        std::size_t grown;
        std::size_t moves_most;
    };
    const Layout layouts[] = {
        // 16 MiB, extended to 32 and to 64 MiB in place.
        {"free space after the block", 1, 64 * MIB + GAP, 48 * MIB, 1, 64 * MIB, 0},
        // 16, 32 and 40 MiB: at most one move for each.
        {"one block in holes of 40 MiB", 3, 40 * MIB, 0, 1, 39 * MIB, 2},
        // The blocks start side by side and take turns in the holes.
        {"two blocks in holes of 40 MiB", 3, 40 * MIB, 0, 2, 39 * MIB, 2},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        AddressSpace space;
        ASSERT_TRUE(address_space_fragment(&space, layout.holes, layout.hole));
        char* const holes = space.taken[space.count - 1] - layout.holes * (layout.hole + GAP);
        void* held = nullptr;
        if (layout.held != 0) {
            held = VirtualAlloc(holes + layout.hole - layout.held, layout.held, MEM_RESERVE, PAGE_NOACCESS);
            ASSERT_NE(held, nullptr);
        }
        RecordBlock blocks[2] = {RECORD_BLOCK_EMPTY, RECORD_BLOCK_EMPTY};
        const std::size_t slots = layout.grown / SLOT;
        for (std::size_t i = 0; i < slots; ++i) {
            for (int b = 0; b < layout.blocks; ++b) {
                RecordBlock* block = &blocks[b];
                ASSERT_TRUE(record_block_resize(block, (i + 1) * SLOT)) << "block " << b << " slot " << i;
                ASSERT_LE(block->moves, layout.moves_most) << "block " << b << " slot " << i;
                std::memset(block->base + i * SLOT, slot_byte(i + b), SLOT);
            }
            if (held != nullptr) {
                VirtualFree(held, 0, MEM_RELEASE);
                held = nullptr;
            }
        }
        for (int b = 0; b < layout.blocks; ++b) {
            EXPECT_FALSE(blocks[b].on_heap);
            for (std::size_t i = 0; i < slots; ++i) {
                ASSERT_EQ(blocks[b].base[i * SLOT], slot_byte(i + b)) << "block " << b << " slot " << i;
                ASSERT_EQ(blocks[b].base[i * SLOT + SLOT - 1], slot_byte(i + b)) << "block " << b << " slot " << i;
            }
            record_block_release(&blocks[b]);
        }
        address_space_restore(&space);
        // Every reservation of the blocks went back: the layout can be had again.
        ASSERT_TRUE(address_space_fragment(&space, layout.holes, layout.hole));
        address_space_restore(&space);
    }
}

// commit_limit_leave: commit pages of the `probe` reservation until the
// system refuses, then give back `left` bytes of them, so that that much
// and less than a page more can still be committed. False when the probe
// is committed whole: no limit holds.
bool commit_limit_leave(char* probe, std::size_t probe_size, std::size_t* committed, std::size_t left)
{
    for (const std::size_t step : {MIB, std::size_t{4096}}) {
        while (*committed + step <= probe_size &&
               VirtualAlloc(probe + *committed, step, MEM_COMMIT, PAGE_READWRITE) != nullptr)
            *committed += step;
    }
    if (*committed == probe_size)
        return false;
    VirtualFree(probe + *committed - left, left, MEM_DECOMMIT);
    *committed -= left;
    return true;
}

// Where the system grants address space but not the memory to commit in
// it (run under a limit: `prlimit --data`), pages ahead that cannot be
// committed are left out, and a resize that fails, also after the block
// found a new place, leaves the block where it was, with its bytes.
TEST(RecordBlock, UnderACommitLimitTheRoomAheadIsLeftOutAndAFailureKeepsTheBlock)
{
    constexpr std::size_t probe_size = 512 * MIB;
    constexpr std::size_t full = 16 * MIB;
    // A block that fills its first reservation, with the pages after it
    // taken, so that it must move to grow.
    RecordBlock block = RECORD_BLOCK_EMPTY;
    ASSERT_TRUE(record_block_resize(&block, full));
    ASSERT_EQ(block.reserved, full);
    std::memset(block.base, 'k', full);
    void* next = VirtualAlloc(block.base + full, GAP, MEM_RESERVE, PAGE_NOACCESS);
    ASSERT_NE(next, nullptr);
    RecordBlock small = RECORD_BLOCK_EMPTY;
    ASSERT_TRUE(record_block_resize(&small, SLOT));
    std::memset(small.base, 's', SLOT);
    char* probe = static_cast<char*>(VirtualAlloc(nullptr, probe_size, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(probe, nullptr);
    std::size_t committed = 0;
    if (!commit_limit_leave(probe, probe_size, &committed, 256 << 10)) {
        VirtualFree(probe, 0, MEM_RELEASE);
        VirtualFree(next, 0, MEM_RELEASE);
        record_block_release(&small);
        record_block_release(&block);
        GTEST_SKIP() << "no limit on committed memory; the build runs this under prlimit --data";
    }

    // Within its reservation: a MiB ahead cannot be had, a page can.
    ASSERT_TRUE(record_block_resize(&small, 8192));
    EXPECT_EQ(small.size, 8192u);
    EXPECT_EQ(small.available, 8192u);
    EXPECT_EQ(small.base[SLOT - 1], 's');
    small.base[8191] = 's';
    record_block_release(&small);

    // The block's 16 MiB can be committed once more, in a new place, but
    // not 36 MiB: the resize fails and the block stays where it was.
    VirtualFree(probe, committed, MEM_DECOMMIT);
    committed = 0;
    ASSERT_TRUE(commit_limit_leave(probe, probe_size, &committed, full + MIB / 2));
    const char* base = block.base;
    EXPECT_FALSE(record_block_resize(&block, full + 20 * MIB));
    EXPECT_EQ(block.base, base);
    EXPECT_EQ(block.size, full);
    EXPECT_EQ(block.moves, 0u);
    EXPECT_EQ(block.base[0], 'k');
    EXPECT_EQ(block.base[full - 1], 'k');

    // A slot more: the 2 MiB ahead are left out, the slot is had in a new
    // place.
    ASSERT_TRUE(record_block_resize(&block, full + SLOT));
    EXPECT_EQ(block.size, full + SLOT);
    EXPECT_EQ(block.available, full + 4096);
    EXPECT_EQ(block.moves, 1u);
    EXPECT_EQ(block.base[0], 'k');
    EXPECT_EQ(block.base[full - 1], 'k');
    block.base[full + SLOT - 1] = 'k';

    VirtualFree(probe, 0, MEM_RELEASE);
    VirtualFree(next, 0, MEM_RELEASE);
    record_block_release(&block);
}
#endif

}  // namespace

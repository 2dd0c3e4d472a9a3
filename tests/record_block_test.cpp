#include "record_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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

// The growth of a file of short lines: one slot at a time, every slot kept.
TEST(RecordBlock, GrowsSlotBySlotKeepingEverySlot)
{
    constexpr std::size_t slots = GROWN_SIZE / SLOT;
    RecordBlock block = RECORD_BLOCK_EMPTY;
    for (std::size_t i = 0; i < slots; ++i) {
        ASSERT_TRUE(record_block_resize(&block, (i + 1) * SLOT, 0));
        ASSERT_EQ(block.size, (i + 1) * SLOT);
        std::memset(block.base + i * SLOT, slot_byte(i), SLOT);
    }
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
    EXPECT_EQ(block.available, GROWN_SIZE);
    record_block_release(&block);
    EXPECT_EQ(block.base, nullptr);
}

// A long line arrives 255 bytes a read. Asked for room to spare, the block
// takes each read without asking the system again, and gives the spare
// back when the next record grows it exactly.
TEST(RecordBlock, SpareRoomTakesALongLineWithoutReallocating)
{
    RecordBlock block = RECORD_BLOCK_EMPTY;
    ASSERT_TRUE(record_block_resize(&block, SLOT, 0));
    const std::size_t spare = 1 << 20;
    // Beyond the first page, so that the block must grow.
    const std::size_t start = 8192;
    ASSERT_TRUE(record_block_resize(&block, start, spare));
    const std::size_t available = block.available;
    const char* base = block.base;
    EXPECT_GE(available, start + spare);
    std::size_t end = 0;
    for (std::size_t size = start; size <= start + spare; size += 255) {
        ASSERT_TRUE(record_block_resize(&block, size, spare));
        block.base[size - 1] = 'x';
        EXPECT_EQ(block.available, available);
        EXPECT_EQ(block.base, base);
        end = size;
    }
    ASSERT_TRUE(record_block_resize(&block, end, 0));
    EXPECT_EQ(block.base[end - 1], 'x');
#ifdef _WIN32
    EXPECT_EQ(block.available, (end + 4095) / 4096 * 4096);
#else
    EXPECT_EQ(block.available, end);
#endif
    record_block_release(&block);
}

// More than the address space holds fails, and leaves the block as it was.
// A spare that cannot be had leaves the request as if none was asked.
TEST(RecordBlock, ATooLargeRequestFailsAndKeepsTheBlock)
{
    RecordBlock block = RECORD_BLOCK_EMPTY;
    ASSERT_TRUE(record_block_resize(&block, 3 * SLOT, 0));
    std::memset(block.base, 'k', 3 * SLOT);
    const char* base = block.base;
    EXPECT_FALSE(record_block_resize(&block, SIZE_MAX / 2, 0));
    EXPECT_FALSE(record_block_resize(&block, SIZE_MAX / 2, SIZE_MAX / 2));
    EXPECT_EQ(block.base, base);
    EXPECT_EQ(block.size, 3 * SLOT);
    EXPECT_EQ(block.base[3 * SLOT - 1], 'k');
    // A spare that cannot be had is only left out.
    ASSERT_TRUE(record_block_resize(&block, 8192, SIZE_MAX - 8192));
    EXPECT_EQ(block.size, 8192u);
    EXPECT_EQ(block.base[0], 'k');
    EXPECT_EQ(block.base[3 * SLOT - 1], 'k');
    record_block_release(&block);
}

}  // namespace

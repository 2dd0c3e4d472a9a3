#include "record_buffer.h"

#include <cstring>

#include "byte_step.h"
#include "text_sort.h"

namespace {

std::size_t slots_for_text(std::size_t length)
{
    return (length + 1 + RECORD_SLOT_SIZE - 1) / RECORD_SLOT_SIZE;
}

// block_resize: make the block exactly `slots` slots; within the room
// already had, without a call.
bool block_resize(RecordBuffer* records, std::size_t slots)
{
    if (slots > SIZE_MAX / RECORD_SLOT_SIZE)
        return false;
    const std::size_t size = slots * RECORD_SLOT_SIZE;
    if (size <= records->block.available) {
        records->block.size = size;
        return true;
    }
    return record_block_resize(&records->block, size);
}

// KEEP_MASKS + 8 - n: a step whose first n bytes are all ones and whose
// others are zeros, in memory order on any machine.
constexpr unsigned char KEEP_MASKS[2 * sizeof(uint64_t)] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

bool record_buffer_start(RecordBuffer* records)
{
    return block_resize(records, 1);
}

bool record_open(RecordBuffer* records)
{
    if (records->count == INT32_MAX)
        return false;
    // A record's first slot is zeroed whole here, with a write of a fixed
    // size that needs no call; record_append zeroes slots past the first.
    const std::size_t start = records->used_slots;
    if ((start + 1) * RECORD_SLOT_SIZE > records->block.size && !block_resize(records, start + 1))
        return false;
    std::memset(records->block.base + start * RECORD_SLOT_SIZE, '\0', RECORD_SLOT_SIZE);
    records->open_start = start;
    records->open_length = 0;
    records->used_slots = start + 1;
    ++records->count;
    return true;
}

bool record_append(RecordBuffer* records, const char* bytes, std::size_t length)
{
    const std::size_t start = records->open_start;
    const std::size_t held = records->open_length;
    if (length > SIZE_MAX - TEXT_SORT_STEP - held)
        return false;
    const std::size_t end_slot = start + slots_for_text(held + length);
    if (end_slot < start)
        return false;
    if (end_slot * RECORD_SLOT_SIZE > records->block.size && !block_resize(records, end_slot))
        return false;
    char* text = records->block.base + start * RECORD_SLOT_SIZE;
    if (length > 0)
        std::memcpy(text + held, bytes, length);
    // The slots the record had hold zeros after its bytes; in slots it
    // takes now, the bytes fill all but the last, which is zeroed after
    // them.
    const std::size_t end = held + length;
    if (end_slot > records->used_slots)
        std::memset(text + end, '\0', (end_slot - start) * RECORD_SLOT_SIZE - end);
    records->used_slots = end_slot;
    records->open_length = end;
    return true;
}

bool record_add_short(RecordBuffer* records, const char* bytes, std::size_t length)
{
    const std::size_t start = records->used_slots;
    if (records->count == INT32_MAX || !block_resize(records, start + 1))
        return false;
    // Each step of the slot holds the line's bytes that fall in it, and
    // zeros after them: no call, and the slot written once.
    char* slot = records->block.base + start * RECORD_SLOT_SIZE;
    for (std::size_t at = 0; at < RECORD_SLOT_SIZE; at += sizeof(uint64_t)) {
        const std::size_t kept = length <= at ? 0 : length - at < sizeof(uint64_t) ? length - at : sizeof(uint64_t);
        const uint64_t step = byte_step_load(bytes + at) & byte_step_load(reinterpret_cast<const char*>(KEEP_MASKS) +
                                                                         sizeof(uint64_t) - kept);
        std::memcpy(slot + at, &step, sizeof step);
    }
    records->open_start = start;
    records->open_length = length;
    records->used_slots = start + 1;
    ++records->count;
    return true;
}

bool record_buffer_add(RecordBuffer* records, const char* bytes, std::size_t length)
{
    return (records->block.base != nullptr || record_buffer_start(records)) && record_open(records) &&
           record_append(records, bytes, length);
}

void record_buffer_trim(RecordBuffer* records)
{
    record_block_trim(&records->block);
}

void record_buffer_release(RecordBuffer* records)
{
    record_block_release(&records->block);
    *records = RECORD_BUFFER_EMPTY;
}

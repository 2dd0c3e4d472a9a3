#include "record_buffer.h"

#include <cstring>

#include "text_sort.h"

namespace {

std::size_t slots_for_text(std::size_t length)
{
    return (length + 1 + RECORD_SLOT_SIZE - 1) / RECORD_SLOT_SIZE;
}

// block_resize: make the block exactly `slots` slots.
bool block_resize(RecordBuffer* records, std::size_t slots)
{
    return slots <= SIZE_MAX / RECORD_SLOT_SIZE && record_block_resize(&records->block, slots * RECORD_SLOT_SIZE);
}

// record_last_slot: the last slot of the record at `text`. Every slot of
// a record but its last is all text, and no text byte is a zero; its last
// slot ends in one.
const char* record_last_slot(const char* text)
{
    while (text[RECORD_SLOT_SIZE - 1] != '\0')
        text += RECORD_SLOT_SIZE;
    return text;
}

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

const char* record_next(const char* text)
{
    return record_last_slot(text) + RECORD_SLOT_SIZE;
}

std::size_t record_length(const char* text)
{
    const char* last = record_last_slot(text);
    return static_cast<std::size_t>(last - text) + text_padded_length(last);
}

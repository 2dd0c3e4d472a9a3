// The record buffer: the kept lines of a keywords file, one after another in
// 64-byte slots of one block, in file order. A record longer than 63 bytes
// spans as many consecutive slots as it needs. After its NUL a record holds
// zeros to the end of its last slot: the sort reads whole steps of
// TEXT_SORT_STEP bytes, and a slot's last byte is zero only in a record's
// last slot. The block is exactly as large as the slots in use, as the
// buffer's user sees it; it may move while records are added, so no
// pointer into it is taken before the last one is in.
#ifndef SORTKEYS_RECORD_BUFFER_H
#define SORTKEYS_RECORD_BUFFER_H

#include <cstddef>
#include <cstdint>

#include "record_block.h"
#include "text_sort.h"

constexpr std::size_t RECORD_SLOT_SIZE = 64;

struct RecordBuffer {
    RecordBlock block;
    std::size_t used_slots;
    int32_t count;
    std::size_t open_start;   // the first slot of the record being added
    std::size_t open_length;  // the bytes it holds so far
};

constexpr RecordBuffer RECORD_BUFFER_EMPTY = {RECORD_BLOCK_EMPTY, 0, 0, 0, 0};

// record_buffer_start: give the buffer its first slot, before any record.
bool record_buffer_start(RecordBuffer* records);

// record_open: begin the next record, empty; false when no memory can be
// had for its slot or the count is at its limit.
bool record_open(RecordBuffer* records);

// record_append: add `length` bytes to the record last opened; false when
// no memory can be had, the record then unchanged.
bool record_append(RecordBuffer* records, const char* bytes, std::size_t length);

// record_add_short: a whole record of `length` bytes, less than a slot's,
// as one step: RECORD_SLOT_SIZE bytes at `bytes` are read, whatever the
// length. False when no memory can be had for its slot or the count is at
// its limit.
bool record_add_short(RecordBuffer* records, const char* bytes, std::size_t length);

// record_buffer_add: a whole record of `length` bytes, as tests make them.
bool record_buffer_add(RecordBuffer* records, const char* bytes, std::size_t length);

// record_buffer_trim: give back the room the block took ahead of need.
void record_buffer_trim(RecordBuffer* records);

void record_buffer_release(RecordBuffer* records);

// record_first: the text of record 0 (meaningful when there is one).
inline const char* record_first(const RecordBuffer* records)
{
    return records->block.base;
}

// record_last_slot: the last slot of the record at `text`. Every slot of
// a record but its last is all text, and no text byte is a zero; its last
// slot ends in one.
inline const char* record_last_slot(const char* text)
{
    while (text[RECORD_SLOT_SIZE - 1] != '\0')
        text += RECORD_SLOT_SIZE;
    return text;
}

// record_next: the text of the record after the one at `text`.
inline const char* record_next(const char* text)
{
    return record_last_slot(text) + RECORD_SLOT_SIZE;
}

// record_length: the length of the record at `text`, found a slot at a
// time up to its last slot.
inline std::size_t record_length(const char* text)
{
    const char* last = record_last_slot(text);
    return static_cast<std::size_t>(last - text) + text_padded_length(last);
}

#endif

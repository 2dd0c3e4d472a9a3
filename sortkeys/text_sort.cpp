#include "text_sort.h"

#include "byte_step.h"

#include <cstring>
#include <utility>

namespace {

// Below this many items a group is sorted by insertion: a pass over 256
// buckets would cost more than the items themselves.
constexpr std::size_t INSERTION_SORT_MOST = 32;
constexpr std::size_t BUCKETS = 256;

// key_holds_end: whether the text ends within this key. The zeros after
// its NUL reach the key's lowest byte then.
bool key_holds_end(uint64_t key)
{
    return (key & 0xFF) == 0;
}

// item_less: whether a's text sorts before b's, given that the two agree on
// their first `depth` bytes and that their keys hold the bytes after those.
bool item_less(const TextSortItem& a, const TextSortItem& b, std::size_t depth)
{
    if (a.key != b.key)
        return a.key < b.key;
    if (key_holds_end(a.key))
        return false;
    // strcmp compares the bytes as unsigned char.
    return std::strcmp(a.text + depth + TEXT_SORT_STEP, b.text + depth + TEXT_SORT_STEP) < 0;
}

// insertion_sort: stable; an item moves only past greater ones.
void insertion_sort(TextSortItem* items, std::size_t count, std::size_t depth)
{
    for (std::size_t i = 1; i < count; ++i) {
        const TextSortItem item = items[i];
        std::size_t j = i;
        for (; j > 0 && item_less(item, items[j - 1], depth); --j)
            items[j] = items[j - 1];
        items[j] = item;
    }
}

void items_copy(TextSortItem* to, const TextSortItem* from, std::size_t count)
{
    if (count > 0)
        std::memcpy(to, from, count * sizeof *from);
}

// highest_byte_shift: the shift that brings the highest non-zero byte of
// `bits` (not zero) to the lowest.
int highest_byte_shift(uint64_t bits)
{
    int shift = 56;
    while ((bits >> shift) == 0)
        shift -= 8;
    return shift;
}

// group_sort: sort the `count` items at `data`, whose texts agree on their
// first `depth` bytes and whose keys hold the TEXT_SORT_STEP bytes after
// those. The result ends at `other` when `into_other`, else at `data`;
// `other` has room for as many items and may be overwritten.
//
// The group is split on the first byte where its keys differ, into 256
// buckets, stably, from one buffer into the other. Every bucket but the
// largest is sorted by a call of its own, the largest by the loop, so that
// the calls nest no deeper than the logarithm of the count, however long
// the texts that tie.
void group_sort(TextSortItem* data, TextSortItem* other, std::size_t count, std::size_t depth, bool into_other)
{
    for (;;) {
        if (count <= INSERTION_SORT_MOST) {
            insertion_sort(data, count, depth);
            if (into_other)
                items_copy(other, data, count);
            return;
        }
        const uint64_t first = data[0].key;
        uint64_t differ = 0;
        for (std::size_t i = 1; i < count; ++i)
            differ |= data[i].key ^ first;
        if (differ == 0) {
            if (key_holds_end(first)) {
                // All of them the same text: their order stands.
                if (into_other)
                    items_copy(other, data, count);
                return;
            }
            // Tied on all the bytes the keys hold: on to the next ones,
            // which only this group's texts need.
            depth += TEXT_SORT_STEP;
            for (std::size_t i = 0; i < count; ++i)
                data[i].key = text_sort_key(data[i].text + depth);
            continue;
        }
        const int shift = highest_byte_shift(differ);
        std::size_t starts[BUCKETS + 1] = {};
        for (std::size_t i = 0; i < count; ++i)
            ++starts[((data[i].key >> shift) & 0xFF) + 1];
        for (std::size_t b = 1; b <= BUCKETS; ++b)
            starts[b] += starts[b - 1];
        std::size_t next[BUCKETS];
        std::memcpy(next, starts, sizeof next);
        for (std::size_t i = 0; i < count; ++i)
            other[next[(data[i].key >> shift) & 0xFF]++] = data[i];
        // The items now lie at `other`: where the result must end is the
        // other way round for the buckets.
        into_other = !into_other;
        std::swap(data, other);
        std::size_t largest = 0;
        for (std::size_t b = 1; b < BUCKETS; ++b)
            if (starts[b + 1] - starts[b] > starts[largest + 1] - starts[largest])
                largest = b;
        for (std::size_t b = 0; b < BUCKETS; ++b) {
            const std::size_t size = starts[b + 1] - starts[b];
            if (b == largest || size == 0)
                continue;
            // A zero byte in a key is its text's end, so bucket 0 holds
            // equal texts: they stay in the order they came in.
            if (b == 0) {
                if (into_other)
                    items_copy(other + starts[b], data + starts[b], size);
                continue;
            }
            group_sort(data + starts[b], other + starts[b], size, depth, into_other);
        }
        data += starts[largest];
        other += starts[largest];
        count = starts[largest + 1] - starts[largest];
    }
}

}  // namespace

uint64_t text_sort_key(const char* text)
{
    unsigned char bytes[TEXT_SORT_STEP];
    std::memcpy(bytes, text, sizeof bytes);
    uint64_t key = 0;
    for (const unsigned char byte : bytes)
        key = key << 8 | byte;
    return key;
}

std::size_t text_padded_length(const char* text)
{
    std::size_t at = 0;
    while (!byte_step_holds_zero(byte_step_load(text + at)))
        at += TEXT_SORT_STEP;
    while (text[at] != '\0')
        ++at;
    return at;
}

void text_sort(TextSortItem* items, TextSortItem* scratch, std::size_t count)
{
    group_sort(items, scratch, count, 0, false);
}

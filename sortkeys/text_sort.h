// Sorting keyword texts by unsigned byte value: a most-significant-digit
// radix sort over items that carry the next eight bytes of their text, so
// that a pass reads the items in order and a text is read again only where
// eight bytes of it tie with another's. A group whose keys tie moves past
// all the bytes its texts share at once; one whose passes part a text or
// two at a time is merged instead.
#ifndef SORTKEYS_TEXT_SORT_H
#define SORTKEYS_TEXT_SORT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "byte_step.h"

// The texts must be padded: after its NUL, each holds zeros up to a multiple
// of TEXT_SORT_STEP bytes from its start, so that the sort reads any step of
// it whole.
constexpr std::size_t TEXT_SORT_STEP = 8;

// Where pointers take 4 bytes, 32-bit Windows would align the key to 8
// and the item to 16; packed to 4, it takes 12, and the items of the
// largest file take that much less of the address space that bounds it.
#pragma pack(push, 4)
struct TextSortItem {
    uint64_t key;      // the text's next TEXT_SORT_STEP bytes, the first one highest
    const char* text;  // not owned
};
#pragma pack(pop)

// text_sort_key: the first TEXT_SORT_STEP bytes of a padded text, as an
// item's key. Inline, as the loops that make a key a text are.
inline uint64_t text_sort_key(const char* text)
{
    unsigned char bytes[TEXT_SORT_STEP];
    std::memcpy(bytes, text, sizeof bytes);
    uint64_t key = 0;
    for (const unsigned char byte : bytes)
        key = key << 8 | byte;
    return key;
}

// text_padded_length: the length of a padded text, found a scan word at
// a time.
inline std::size_t text_padded_length(const char* text)
{
    static_assert(TEXT_SORT_STEP % sizeof(ScanWord) == 0, "a padded text ends in whole scan words");
    for (std::size_t at = 0;; at += sizeof(ScanWord)) {
        const ScanWord zeros = byte_step_zeros(scan_word_load(text + at));
        if (zeros != 0)
            return at + byte_step_first(zeros);
    }
}

// text_sort_order: negative, zero or positive as a's text sorts before,
// with or after b's; each key must be text_sort_key of its text.
int text_sort_order(const TextSortItem& a, const TextSortItem& b);

// text_sort: put the items in ascending order of their texts: byte by byte,
// unsigned, a text that ends first being the smaller. Stable: items with
// equal texts keep the order they came in. Each item's key must be
// text_sort_key(text); `scratch` has room for `count` items. The keys are
// overwritten.
void text_sort(TextSortItem* items, TextSortItem* scratch, std::size_t count);

#endif

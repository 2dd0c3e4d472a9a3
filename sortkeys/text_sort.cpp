#include "text_sort.h"

#include "byte_step.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Below this many items a group is sorted by insertion: a pass over 256
// buckets would cost more than the items themselves.
constexpr std::size_t INSERTION_SORT_MOST = 32;
constexpr std::size_t BUCKETS = 256;
// A bucket pass that splits off fewer than 1 in SPLIT_FEW_PART of its
// group's items is a poor one. After more of them in a row than a merge
// of the group has levels, and POOR_PASSES_SPARE more, the rest of the
// group is merged instead, at a cost in proportion to the bytes that tell
// its texts apart, not to a pass over the group per byte. The spare ones
// let a group pass a shared prefix that a few other texts leave one byte
// after another (h, ht, htt... before "http://"), which merging would cost
// far more than the passes.
constexpr std::size_t SPLIT_FEW_PART = 16;
constexpr std::size_t POOR_PASSES_SPARE = 8;

// key_holds_end: whether the text ends within this key. The zeros after
// its NUL reach the key's lowest byte then.
bool key_holds_end(uint64_t key)
{
    return (key & 0xFF) == 0;
}

// texts_agreeing: on how many leading bytes two padded texts agree, their
// NUL counted (so one more than the length of equal texts), given that they
// agree on the first `known` of them; at most `most`. *order is negative,
// zero or positive as a sorts before, with or after b, when the count is
// below `most`. The steps read are whole ones, from the one that holds
// byte known - 1, which lies within both texts.
std::size_t texts_agreeing(const char* a, const char* b, std::size_t known, std::size_t most, int* order)
{
    std::size_t at = known == 0 ? 0 : (known - 1) - (known - 1) % TEXT_SORT_STEP;
    *order = 0;
    for (; at < most; at += TEXT_SORT_STEP) {
        const uint64_t step = byte_step_load(a + at);
        if (step != byte_step_load(b + at) || byte_step_holds_zero(step))
            break;
    }
    if (at >= most)
        return most;
    for (; a[at] == b[at]; ++at)
        if (a[at] == '\0')
            return at + 1 < most ? at + 1 : most;
    *order = static_cast<unsigned char>(a[at]) < static_cast<unsigned char>(b[at]) ? -1 : 1;
    return at < most ? at : most;
}

// item_less: whether a's text sorts before b's, given that the two agree on
// their first `depth` bytes and that their keys hold the bytes after those.
bool item_less(const TextSortItem& a, const TextSortItem& b, std::size_t depth)
{
    if (a.key != b.key)
        return a.key < b.key;
    if (key_holds_end(a.key))
        return false;
    int order = 0;
    texts_agreeing(a.text, b.text, depth + TEXT_SORT_STEP, SIZE_MAX, &order);
    return order < 0;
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

// runs_merge: merge the sorted runs at a and b into `to`, stably, a's items
// first among equal texts. Each item's key holds on how many bytes its text
// agrees with the item before it in its run (texts_agreeing's count); so do
// the merged items'. All texts agree on their first `depth` bytes. Two
// heads that agree with the last item out on different counts are ordered
// by those alone; only heads that agree on as many read their texts, and
// from there on (Ng and Kakehi's merge).
void runs_merge(const TextSortItem* a, std::size_t a_count, const TextSortItem* b, std::size_t b_count,
                TextSortItem* to, std::size_t depth)
{
    std::size_t a_agree = depth;
    std::size_t b_agree = depth;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a_count && j < b_count) {
        bool a_first = a_agree > b_agree;
        if (a_agree == b_agree) {
            int order = 0;
            const std::size_t agree = texts_agreeing(a[i].text, b[j].text, a_agree, SIZE_MAX, &order);
            a_first = order <= 0;
            if (a_first)
                b_agree = agree;
            else
                a_agree = agree;
        }
        if (a_first) {
            *to = TextSortItem{a_agree, a[i].text};
            ++i;
            a_agree = i < a_count ? static_cast<std::size_t>(a[i].key) : 0;
        } else {
            *to = TextSortItem{b_agree, b[j].text};
            ++j;
            b_agree = j < b_count ? static_cast<std::size_t>(b[j].key) : 0;
        }
        ++to;
    }
    // The head left agrees with the last item out as counted; the items
    // after it keep their counts.
    if (i < a_count) {
        *to = TextSortItem{a_agree, a[i].text};
        items_copy(to + 1, a + i + 1, a_count - i - 1);
    } else if (j < b_count) {
        *to = TextSortItem{b_agree, b[j].text};
        items_copy(to + 1, b + j + 1, b_count - j - 1);
    }
}

// merge_sort: sort the `count` items at `data`, whose texts agree on their
// first `depth` bytes, by merging runs of doubling width from one buffer
// into the other; the result ends where group_sort says. The keys are
// overwritten.
void merge_sort(TextSortItem* data, TextSortItem* other, std::size_t count, std::size_t depth, bool into_other)
{
    for (std::size_t width = 1; width < count; width *= 2) {
        for (std::size_t start = 0; start < count; start += 2 * width) {
            const std::size_t middle = count - start > width ? start + width : count;
            const std::size_t end = count - middle > width ? middle + width : count;
            runs_merge(data + start, middle - start, data + middle, end - middle, other + start, depth);
        }
        std::swap(data, other);
        into_other = !into_other;
    }
    if (into_other)
        items_copy(other, data, count);
}

// merge_levels: how many times merge_sort doubles its runs for `count`
// items.
std::size_t merge_levels(std::size_t count)
{
    std::size_t levels = 0;
    for (std::size_t width = 1; width < count; width *= 2)
        ++levels;
    return levels;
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
// A group whose keys all tie moves past all the bytes its texts share at
// once, found by comparing each text with the first. Otherwise it is split
// on the first byte where its keys differ, into 256 buckets, stably, from
// one buffer into the other. Every bucket but the largest is sorted by a
// call of its own, the largest by the loop, so that the calls nest no
// deeper than the logarithm of the count, however long the texts that tie.
void group_sort(TextSortItem* data, TextSortItem* other, std::size_t count, std::size_t depth, bool into_other)
{
    std::size_t poor_passes = 0;
    for (;;) {
        if (count <= 1) {
            if (into_other)
                items_copy(other, data, count);
            return;
        }
        // The keys agree above the highest byte where the least and the
        // greatest differ, and that byte orders them: its values in the
        // group run from the least key's to the greatest's.
        uint64_t least = data[0].key;
        uint64_t greatest = least;
        for (std::size_t i = 1; i < count; ++i) {
            least = data[i].key < least ? data[i].key : least;
            greatest = data[i].key > greatest ? data[i].key : greatest;
        }
        if (least == greatest) {
            std::size_t agree = SIZE_MAX;
            if (!key_holds_end(least)) {
                int order = 0;
                for (std::size_t i = 1; i < count; ++i)
                    agree = texts_agreeing(data[0].text, data[i].text, depth + TEXT_SORT_STEP, agree, &order);
            }
            if (agree == SIZE_MAX || data[0].text[agree - 1] == '\0') {
                // All of them the same text: their order stands.
                if (into_other)
                    items_copy(other, data, count);
                return;
            }
            // On to the step that holds the first byte where they differ;
            // only this group's texts need it.
            depth = agree - agree % TEXT_SORT_STEP;
            for (std::size_t i = 0; i < count; ++i)
                data[i].key = text_sort_key(data[i].text + depth);
            continue;
        }
        if (count <= INSERTION_SORT_MOST) {
            insertion_sort(data, count, depth);
            if (into_other)
                items_copy(other, data, count);
            return;
        }
        if (poor_passes > POOR_PASSES_SPARE + merge_levels(count)) {
            merge_sort(data, other, count, depth, into_other);
            return;
        }
        // Bucket b's items go to starts[b] on; only the buckets from
        // `low` to `high` can hold any, and a pass costs those, not 256.
        const int shift = highest_byte_shift(least ^ greatest);
        const std::size_t low = (least >> shift) & 0xFF;
        const std::size_t high = (greatest >> shift) & 0xFF;
        std::size_t starts[BUCKETS + 1];
        std::fill(starts + low, starts + high + 2, 0);
        for (std::size_t i = 0; i < count; ++i)
            ++starts[((data[i].key >> shift) & 0xFF) + 1];
        for (std::size_t b = low + 1; b <= high + 1; ++b)
            starts[b] += starts[b - 1];
        std::size_t next[BUCKETS];
        std::copy(starts + low, starts + high + 1, next + low);
        for (std::size_t i = 0; i < count; ++i)
            other[next[(data[i].key >> shift) & 0xFF]++] = data[i];
        // The items now lie at `other`: where the result must end is the
        // other way round for the buckets.
        into_other = !into_other;
        std::swap(data, other);
        std::size_t largest = low;
        for (std::size_t b = low + 1; b <= high; ++b)
            if (starts[b + 1] - starts[b] > starts[largest + 1] - starts[largest])
                largest = b;
        for (std::size_t b = low; b <= high; ++b) {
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
        const std::size_t split_off = count - (starts[largest + 1] - starts[largest]);
        poor_passes = split_off * SPLIT_FEW_PART < count ? poor_passes + 1 : 0;
        data += starts[largest];
        other += starts[largest];
        count -= split_off;
    }
}

}  // namespace

int text_sort_order(const TextSortItem& a, const TextSortItem& b)
{
    if (a.key != b.key)
        return a.key < b.key ? -1 : 1;
    if (key_holds_end(a.key))
        return 0;
    int order = 0;
    texts_agreeing(a.text, b.text, TEXT_SORT_STEP, SIZE_MAX, &order);
    return order;
}

void text_sort(TextSortItem* items, TextSortItem* scratch, std::size_t count)
{
    group_sort(items, scratch, count, 0, false);
}

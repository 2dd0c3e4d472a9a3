#include "keyword_tree_sorted.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "alloc_site.h"
#include "memory_hint.h"

namespace {

// Each record's item and scratch item, and later its node and its pointer,
// take this many bytes of the block.
constexpr std::size_t SORT_BYTES = 2 * sizeof(TextSortItem);
constexpr std::size_t TREE_BYTES = sizeof(KeywordNode) + sizeof(const char*);
constexpr std::size_t BLOCK_BYTES_PER_RECORD = SORT_BYTES > TREE_BYTES ? SORT_BYTES : TREE_BYTES;
// The nodes are written over the sorted items from the last on; node i
// then covers no item before item i.
static_assert(sizeof(TextSortItem) <= sizeof(KeywordNode), "a node must be at least as large as an item");
static_assert(sizeof(KeywordNode) % alignof(const char*) == 0, "the pointers follow the nodes");

}  // namespace

bool keyword_tree_build(const RecordBuffer* records, KeywordTreeBlock* tree)
{
    *tree = KEYWORD_TREE_BLOCK_EMPTY;
    const std::size_t count = static_cast<std::size_t>(records->count);
    if (count == 0)
        return true;
    // Every record takes a slot, larger than its share of the block: the
    // size does not overflow.
    const std::size_t bytes = count * BLOCK_BYTES_PER_RECORD;
    void* block = alloc_site_refused(ALLOC_SITE_TREE_BLOCK) ? nullptr : std::malloc(bytes);
    if (block == nullptr)
        return false;
    memory_hint_bulk(block, bytes);
    TextSortItem* items = static_cast<TextSortItem*>(block);
    const char* text = record_first(records);
    for (std::size_t i = count; i-- > 0; text = record_next(text))
        items[i] = TextSortItem{text_sort_key(text), text};
    keyword_tree_sort_items(items, items + count, count);
    // Each item is read as bytes, which may be any object's, before its
    // node is written over it: no write of the node can move ahead of the
    // read. Node i covers no item before item i.
    KeywordNode* nodes = static_cast<KeywordNode*>(block);
    for (std::size_t i = count; i-- > 0;) {
        TextSortItem item;
        std::memcpy(&item, &items[i], sizeof item);
        nodes[i] = KeywordNode{nullptr, nullptr, item.text};
    }
    tree->nodes = nodes;
    tree->sorted = reinterpret_cast<const char**>(nodes + count);
    tree->root = keyword_tree_link_sorted(nodes, count);
    return true;
}

void keyword_tree_block_release(KeywordTreeBlock* tree)
{
    std::free(tree->nodes);
    *tree = KEYWORD_TREE_BLOCK_EMPTY;
}

void keyword_tree_sort_items(TextSortItem* items, TextSortItem* scratch, std::size_t count)
{
    // Files kept in order, either way, are common, and one pass over them
    // tells. Read from its end, one that never rose comes in never falling,
    // the later of equal records first: the walk's order already. One that
    // never fell comes in never rising, and is in the walk's order turned
    // around, once each run of equal texts is turned back.
    bool never_falling = true;
    bool never_rising = true;
    for (std::size_t i = 1; i < count && (never_falling || never_rising); ++i) {
        const int order = text_sort_order(items[i - 1], items[i]);
        never_falling = never_falling && order <= 0;
        never_rising = never_rising && order >= 0;
    }
    if (never_falling)
        return;
    if (never_rising) {
        std::reverse(items, items + count);
        for (std::size_t start = 0; start < count;) {
            std::size_t end = start + 1;
            while (end < count && text_sort_order(items[end - 1], items[end]) == 0)
                ++end;
            std::reverse(items + start, items + end);
            start = end;
        }
        return;
    }
    // The sort keeps the order of equal texts, here the later record first.
    text_sort(items, scratch, count);
}

// Inserted in file order, each record goes below every earlier one on its
// path, and left of an equal one: the tree is ordered by text with later
// equals first, and every node is earlier in the file than the nodes below
// it. Those two orders fix the tree, and one pass over the sorted nodes
// builds it: the right spine of the tree built so far (the root, its right
// child, and so on) holds every node that may still get a right child. A new
// node, greater than all of them, takes off the bottom of the spine every
// node that came later in the file than itself, to be its left subtree, and
// hangs below the rest as the new bottom of the spine.
//
// The spine needs no stack of its own: while a node is on it, its right
// link points up, at the node above it; a node gets its real right child
// (the node that was below it) when it leaves the spine, and the nodes left
// on it at the end get theirs as the spine is climbed once more.
KeywordNode* keyword_tree_link_sorted(KeywordNode* nodes, std::size_t count)
{
    KeywordNode* bottom = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        KeywordNode* node = &nodes[i];
        KeywordNode* below = nullptr;
        while (bottom != nullptr && bottom->text > node->text) {
            KeywordNode* above = bottom->right;
            bottom->right = below;
            below = bottom;
            bottom = above;
        }
        node->left = below;
        node->right = bottom;
        bottom = node;
    }
    KeywordNode* below = nullptr;
    while (bottom != nullptr) {
        KeywordNode* above = bottom->right;
        bottom->right = below;
        below = bottom;
        bottom = above;
    }
    return below;
}

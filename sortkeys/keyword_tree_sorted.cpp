#include "keyword_tree_sorted.h"

#include <cstdlib>
#include <utility>

#include "alloc_site.h"
#include "memory_hint.h"

namespace {

// block_allocate: `count` elements of `size` bytes for `site`; no size
// overflows, as every record takes a slot, larger than its item and its node.
void* block_allocate(AllocSite site, std::size_t count, std::size_t size)
{
    if (alloc_site_refused(site))
        return nullptr;
    void* block = std::malloc(count * size);
    memory_hint_bulk(block, count * size);
    return block;
}

}  // namespace

bool keyword_tree_build(const RecordBuffer* records, KeywordTreeBlock* tree)
{
    *tree = KEYWORD_TREE_BLOCK_EMPTY;
    const std::size_t count = static_cast<std::size_t>(records->count);
    if (count == 0)
        return true;
    TextSortItem* items = static_cast<TextSortItem*>(block_allocate(ALLOC_SITE_ITEMS, count, sizeof(TextSortItem)));
    TextSortItem* scratch =
        items == nullptr ? nullptr
                         : static_cast<TextSortItem*>(block_allocate(ALLOC_SITE_SCRATCH, count, sizeof(TextSortItem)));
    if (scratch == nullptr) {
        std::free(items);
        return false;
    }
    const char* text = record_first(records);
    for (std::size_t i = 0; i < count; ++i, text = record_next(text))
        items[i] = TextSortItem{text_sort_key(text), text};
    keyword_tree_sort_items(items, scratch, count);
    // The sort's room goes back before the nodes take theirs.
    std::free(scratch);
    KeywordNode* nodes = static_cast<KeywordNode*>(block_allocate(ALLOC_SITE_NODES, count, sizeof(KeywordNode)));
    if (nodes == nullptr) {
        std::free(items);
        return false;
    }
    for (std::size_t i = 0; i < count; ++i)
        nodes[i].text = items[i].text;
    std::free(items);
    tree->nodes = nodes;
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
    // The sort keeps the order of equal texts: from the last record first,
    // it puts the later of two equal ones first.
    for (std::size_t i = 0; i < count / 2; ++i)
        std::swap(items[i], items[count - 1 - i]);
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

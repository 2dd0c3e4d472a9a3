#include "keyword_tree_sorted.h"

#include <utility>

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

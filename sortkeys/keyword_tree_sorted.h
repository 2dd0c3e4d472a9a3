// A keyword tree made at once from its records in sorted order: the very
// tree that keyword_tree_insert builds from the same records in file order.
// keyword_tree_build does it all; within it the records are sorted with
// keyword_tree_sort_items, then nodes for them, in that order, are linked
// with keyword_tree_link_sorted.
#ifndef SORTKEYS_KEYWORD_TREE_SORTED_H
#define SORTKEYS_KEYWORD_TREE_SORTED_H

#include <cstddef>

#include "keyword_tree.h"
#include "record_buffer.h"
#include "text_sort.h"

// KeywordTreeBlock: a keyword tree whose nodes lie in one block, in the
// order of the tree's in-order walk, and after them room for the list of
// its texts. The sort's items and scratch room lay in the same block
// before them, so that its memory is had and touched once.
struct KeywordTreeBlock {
    KeywordNode* root;    // null for no records
    KeywordNode* nodes;   // the block; freeing it releases the tree
    const char** sorted;  // room for one pointer a node, for keyword_tree_collect
};

constexpr KeywordTreeBlock KEYWORD_TREE_BLOCK_EMPTY = {nullptr, nullptr, nullptr};

// keyword_tree_build: the tree of the records, node for node the one that
// inserting them one by one in file order builds; false, with no tree,
// when memory cannot be had. Inserted, they would take time that grows
// with the square of the file when it is in order; sorted first, they are
// linked in one pass. Its working memory is given back before it returns.
bool keyword_tree_build(const RecordBuffer* records, KeywordTreeBlock* tree);

void keyword_tree_block_release(KeywordTreeBlock* tree);

// keyword_tree_sort_items: put the items in the order of the tree's
// in-order walk: ascending by text and, among equal texts, the later record
// first (ties go left). On entry the items come from the file's end:
// items[i] is record count - 1 - i's, its text, padded as text_sort needs,
// and text_sort_key of it. `scratch` has room for `count` items.
void keyword_tree_sort_items(TextSortItem* items, TextSortItem* scratch, std::size_t count);

// keyword_tree_link_sorted: link the `count` nodes at `nodes`, which come in
// the order keyword_tree_sort_items gives, into the tree and return its root
// (null when there are none). Their texts must lie in one block in file
// order, so that a text's address tells where its record came in the file.
// The links they had are overwritten; the texts are not touched.
KeywordNode* keyword_tree_link_sorted(KeywordNode* nodes, std::size_t count);

#endif

// A keyword tree made at once from its records in sorted order: the very
// tree that keyword_tree_insert builds from the same records in file order.
// The records are sorted with keyword_tree_sort_items, then nodes for them,
// in that order, are linked with keyword_tree_link_sorted.
#ifndef SORTKEYS_KEYWORD_TREE_SORTED_H
#define SORTKEYS_KEYWORD_TREE_SORTED_H

#include <cstddef>

#include "keyword_tree.h"
#include "text_sort.h"

// keyword_tree_sort_items: put the items in the order of the tree's
// in-order walk: ascending by text and, among equal texts, the later record
// first (ties go left). On entry items[i] is record i's, in file order:
// its text, padded as text_sort needs, and text_sort_key of it. `scratch`
// has room for `count` items.
void keyword_tree_sort_items(TextSortItem* items, TextSortItem* scratch, std::size_t count);

// keyword_tree_link_sorted: link the `count` nodes at `nodes`, which come in
// the order keyword_tree_sort_items gives, into the tree and return its root
// (null when there are none). Their texts must lie in one block in file
// order, so that a text's address tells where its record came in the file.
// The links they had are overwritten; the texts are not touched.
KeywordNode* keyword_tree_link_sorted(KeywordNode* nodes, std::size_t count);

#endif

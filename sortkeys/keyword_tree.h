// Keyword tree: a plain, unbalanced binary search tree over keyword texts.
// Nodes point at texts they do not own; ties go left.
#ifndef SORTKEYS_KEYWORD_TREE_H
#define SORTKEYS_KEYWORD_TREE_H

#include <cstdint>

struct KeywordNode {
    KeywordNode* left;   // texts that compare less than or equal to text
    KeywordNode* right;  // texts that compare greater than text
    const char* text;    // not owned
};

// keyword_node_create: a new leaf for text; null when out of memory.
KeywordNode* keyword_node_create(const char* text);

// keyword_tree_insert: insert node below root; returns the root to keep.
KeywordNode* keyword_tree_insert(KeywordNode* root, KeywordNode* node);

// keyword_tree_collect: write the texts in ascending order to array[index...];
// returns the index just after the last one written.
int32_t keyword_tree_collect(KeywordNode* root, const char** array, int32_t index);

// keyword_tree_release: free every node; the texts are not touched.
void keyword_tree_release(KeywordNode* root);

#endif

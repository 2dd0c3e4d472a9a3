// Keyword finger: insertion into a keyword tree that starts where the last
// one ended. The tree it builds is exactly the one keyword_tree_insert
// builds from the same texts in the same order; only the search is shorter
// when the texts come in order (sorted, reversed, equal, or appended to).
#ifndef SORTKEYS_KEYWORD_FINGER_H
#define SORTKEYS_KEYWORD_FINGER_H

#include "keyword_tree.h"

// Start with every field null (KeywordFinger finger = {}); release the tree
// with keyword_tree_release(finger.root).
struct KeywordFinger {
    KeywordNode* root;
    KeywordNode* last;      // the node inserted last, a leaf until the next insertion
    const char* lower;      // a text t with lower < t <= upper goes below last;
    const char* upper;      // null is an open end
    KeywordNode* greatest;  // a text greater than this one goes to its right
};

// keyword_finger_insert: insert node (null changes nothing) into the tree.
void keyword_finger_insert(KeywordFinger* finger, KeywordNode* node);

#endif

// Keyword finger: insertion into a keyword tree that starts where the last
// one ended. The tree it builds is exactly the one keyword_tree_insert
// builds from the same texts in the same order; only the search is shorter
// when the texts come in order (sorted, reversed, equal, or appended to).
#ifndef SORTKEYS_KEYWORD_FINGER_H
#define SORTKEYS_KEYWORD_FINGER_H

#include "keyword_tree.h"

#include <cstddef>

// Start with every field null (KeywordFinger finger = {}); when done, free
// the spine with keyword_finger_release and the tree with
// keyword_tree_release(finger.root).
struct KeywordFinger {
    KeywordNode* root;
    KeywordNode* last;      // the node inserted last, a leaf until the next insertion
    const char* lower;      // a text t with lower < t <= upper goes below last;
    const char* upper;      // null is an open end
    KeywordNode* greatest;  // a text greater than this one goes to its right
    // The right spine (root, root->right, ...), strictly increasing; null
    // when none is kept, or none could be: then the walk starts at the root.
    KeywordNode** spine;
    std::size_t spine_count;
    std::size_t spine_capacity;
    bool spine_lost;  // the spine could not grow once: it is kept no more
};

// keyword_finger_insert: insert node (null changes nothing) into the tree.
void keyword_finger_insert(KeywordFinger* finger, KeywordNode* node);

// keyword_finger_release: free the spine; the tree is not touched.
void keyword_finger_release(KeywordFinger* finger);

#endif

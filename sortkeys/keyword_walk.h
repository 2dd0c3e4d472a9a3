// The comparison and the walk down the tree, shared by the tree and its
// finger so that both place a text by the very same rule. Internal to
// sortkeys/: the tree's own header stays the four functions.
#ifndef SORTKEYS_KEYWORD_WALK_H
#define SORTKEYS_KEYWORD_WALK_H

#include "keyword_tree.h"

#include <cstring>

// text_greater: byte-wise, unsigned. The first two bytes settle nearly every
// step inline; only texts that share them cost a call, which keeps a walk
// down a long chain, and the deep levels of a large tree, cheap.
inline bool text_greater(const char* a, const char* b)
{
    for (int i = 0; i < 2; ++i) {
        const unsigned char byte_a = static_cast<unsigned char>(a[i]);
        const unsigned char byte_b = static_cast<unsigned char>(b[i]);
        if (byte_a != byte_b)
            return byte_a > byte_b;
        if (byte_a == '\0')
            return false;
    }
    return std::strcmp(a + 2, b + 2) > 0;
}

// The place of a leaf: the texts of the nearest ancestors it went right of
// (lower) and left of (upper); null where it never turned that way. A text t
// with lower < t <= upper walks the same path down to that leaf.
struct KeywordBounds {
    const char* lower;
    const char* upper;
};

// keyword_tree_attach: walk from start (not null) and hang node below it as
// a leaf; returns the bounds of its place. bounds are those of start's own
// place, as the walk from the root found them on its way to start (both
// null when start is the root).
KeywordBounds keyword_tree_attach(KeywordNode* start, KeywordNode* node, KeywordBounds bounds);

#endif

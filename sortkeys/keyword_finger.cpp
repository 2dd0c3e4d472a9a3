#include "keyword_finger.h"
#include "keyword_walk.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::size_t SPINE_FIRST_CAPACITY = 8;

// spine_forget: stop keeping the spine. A spine that misses a node would
// send texts to wrong places, so after a failed growth none is kept at all.
void spine_forget(KeywordFinger* finger)
{
    keyword_finger_release(finger);
    finger->spine_lost = true;
}

// spine_append: node has become the greatest, the spine's new last node.
// The array doubles, so that a sorted file pays once a node on average.
void spine_append(KeywordFinger* finger, KeywordNode* node)
{
    if (finger->spine_lost)
        return;
    if (finger->spine_count == finger->spine_capacity) {
        const std::size_t capacity =
            finger->spine_capacity == 0 ? SPINE_FIRST_CAPACITY : finger->spine_capacity * 2;
        if (capacity > SIZE_MAX / sizeof(KeywordNode*)) {
            spine_forget(finger);
            return;
        }
        void* grown = std::realloc(finger->spine, capacity * sizeof(KeywordNode*));
        if (grown == nullptr) {
            spine_forget(finger);
            return;
        }
        finger->spine = static_cast<KeywordNode**>(grown);
        finger->spine_capacity = capacity;
    }
    finger->spine[finger->spine_count++] = node;
}

// spine_attach: the walk from the root goes right at every spine node below
// the text and left at the first that is not (ties go left), which is where
// it leaves the spine: a search finds that node, and the walk goes on from
// there with the node before it as its lower bound and it as the upper.
// The text is not beyond the greatest node, the spine's last, so such a
// node exists. The search
// gallops from the root (nodes 0, 1, 3, 7, ...) before it halves: in a
// random tree most texts leave the spine at its first nodes, where a walk
// would be as short.
KeywordBounds spine_attach(const KeywordFinger* finger, KeywordNode* node)
{
    std::size_t low = 0;
    std::size_t high = finger->spine_count - 1;
    for (std::size_t probe = 0; probe < high; probe = probe * 2 + 1) {
        if (!text_greater(node->text, finger->spine[probe]->text)) {
            high = probe;
            break;
        }
        low = probe + 1;
    }
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (text_greater(node->text, finger->spine[middle]->text))
            low = middle + 1;
        else
            high = middle;
    }
    // The search has compared the text with that node already: the walk
    // goes on from its left child.
    KeywordNode* leaving = finger->spine[low];
    const KeywordBounds below = {low == 0 ? nullptr : finger->spine[low - 1]->text, leaving->text};
    if (leaving->left == nullptr) {
        leaving->left = node;
        return below;
    }
    return keyword_tree_attach(leaving->left, node, below);
}

}  // namespace

// A text falls at the last node's place when every ancestor on its path
// would send it the same way as the last node: greater than the nearest one
// it went right of, and not greater (ties go left) than the nearest one it
// went left of. The last node lies within those bounds itself, so one
// comparison with it settles one of them: a text greater than it is above
// the lower bound, any other is not above the upper one. The greatest node
// has only right turns above it, so a text greater than it goes right all
// the way down; an equal one goes left somewhere above, so it is not beyond
// it.
void keyword_finger_insert(KeywordFinger* finger, KeywordNode* node)
{
    if (node == nullptr)
        return;
    KeywordBounds bounds = {nullptr, nullptr};
    if (finger->root == nullptr) {
        finger->root = node;
    } else {
        KeywordNode* last = finger->last;
        const bool right_of_last = text_greater(node->text, last->text);
        const bool at_last = right_of_last
                                 ? finger->upper == nullptr || !text_greater(node->text, finger->upper)
                                 : finger->lower == nullptr || text_greater(node->text, finger->lower);
        if (at_last) {
            bounds.lower = right_of_last ? last->text : finger->lower;
            bounds.upper = right_of_last ? finger->upper : last->text;
            (right_of_last ? last->right : last->left) = node;
        } else if (text_greater(node->text, finger->greatest->text)) {
            finger->greatest->right = node;
            bounds.lower = finger->greatest->text;
        } else if (finger->spine != nullptr) {
            bounds = spine_attach(finger, node);
        } else {
            bounds = keyword_tree_attach(finger->root, node, bounds);
        }
    }
    finger->last = node;
    finger->lower = bounds.lower;
    finger->upper = bounds.upper;
    // Only right turns above it: the new node is the greatest, and the
    // spine's new end.
    if (bounds.upper == nullptr) {
        finger->greatest = node;
        spine_append(finger, node);
    }
}

void keyword_finger_release(KeywordFinger* finger)
{
    std::free(finger->spine);
    finger->spine = nullptr;
    finger->spine_count = 0;
    finger->spine_capacity = 0;
}

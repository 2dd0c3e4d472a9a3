#include "keyword_finger.h"
#include "keyword_walk.h"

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
        } else {
            bounds = keyword_tree_attach(finger->root, node, bounds);
        }
    }
    finger->last = node;
    finger->lower = bounds.lower;
    finger->upper = bounds.upper;
    // Only right turns above it: the new node is the greatest.
    if (bounds.upper == nullptr)
        finger->greatest = node;
}

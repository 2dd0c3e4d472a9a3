#include "keyword_tree.h"
#include "keyword_walk.h"
#include "prefetch.h"

#include <cstdlib>

// The tree of a sorted file is a chain as long as the file, so every walk
// below is a loop: recursion that deep would overflow the stack.

KeywordNode* keyword_node_create(const char* text)
{
    KeywordNode* node = static_cast<KeywordNode*>(std::malloc(sizeof(KeywordNode)));
    if (node == nullptr)
        return nullptr;
    node->left = nullptr;
    node->right = nullptr;
    node->text = text;
    return node;
}

KeywordNode* keyword_tree_insert(KeywordNode* root, KeywordNode* node)
{
    if (node == nullptr)
        return root;
    if (root == nullptr)
        return node;
    keyword_tree_attach(root, node, KeywordBounds{nullptr, nullptr});
    return root;
}

KeywordBounds keyword_tree_attach(KeywordNode* start, KeywordNode* node, KeywordBounds bounds)
{
    KeywordNode* current = start;
    for (;;) {
        // In a large random tree each step down waits for memory twice, for
        // the node and then for its text. Where a node has two children,
        // asking for their texts and their children while this text is
        // compared lets the next steps find them at hand. A chain (sorted or
        // equal input) skips this: the hardware streams it already, and its
        // steps are too short to pay for the extra loads. (Written out here:
        // GCC drops a helper that only prefetches as if it did nothing.)
        KeywordNode* left = current->left;
        KeywordNode* right = current->right;
        if (left != nullptr && right != nullptr) {
            PREFETCH_HINT(left->text);
            PREFETCH_HINT(left->left);
            PREFETCH_HINT(left->right);
            PREFETCH_HINT(right->text);
            PREFETCH_HINT(right->left);
            PREFETCH_HINT(right->right);
        }
        KeywordNode** side;
        if (text_greater(node->text, current->text)) {
            side = &current->right;
            bounds.lower = current->text;
        } else {
            side = &current->left;
            bounds.upper = current->text;
        }
        if (*side == nullptr) {
            *side = node;
            return bounds;
        }
        current = *side;
    }
}

// In-order walk without a stack: each node's in-order predecessor is
// threaded back to it on the way down and unthreaded on the way up, so the
// tree is unchanged when the walk ends.
int32_t keyword_tree_collect(KeywordNode* root, const char** array, int32_t index)
{
    KeywordNode* current = root;
    while (current != nullptr) {
        if (current->left == nullptr) {
            array[index++] = current->text;
            current = current->right;
            continue;
        }
        KeywordNode* predecessor = current->left;
        while (predecessor->right != nullptr && predecessor->right != current)
            predecessor = predecessor->right;
        if (predecessor->right == nullptr) {
            predecessor->right = current;
            current = current->left;
        } else {
            predecessor->right = nullptr;
            array[index++] = current->text;
            current = current->right;
        }
    }
    return index;
}

// Rotating each left child up until the top node has none turns the tree
// into a right chain that is freed node by node, without a stack.
void keyword_tree_release(KeywordNode* root)
{
    KeywordNode* current = root;
    while (current != nullptr) {
        KeywordNode* left = current->left;
        if (left != nullptr) {
            current->left = left->right;
            left->right = current;
            current = left;
        } else {
            KeywordNode* right = current->right;
            std::free(current);
            current = right;
        }
    }
}

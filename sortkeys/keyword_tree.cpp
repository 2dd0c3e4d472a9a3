#include "keyword_tree.h"

#include <cstdlib>
#include <cstring>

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
    KeywordNode* current = root;
    for (;;) {
        // strcmp compares the bytes as unsigned char; ties go left.
        KeywordNode** side = std::strcmp(node->text, current->text) > 0 ? &current->right : &current->left;
        if (*side == nullptr) {
            *side = node;
            return root;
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

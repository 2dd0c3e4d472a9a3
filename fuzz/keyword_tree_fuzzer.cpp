// Inserts the texts of an arbitrary input into a keyword tree and checks the
// tree against a model of the same insertions: the root each insert returns,
// the shape (ties go left), what the in-order walk collects from a given
// start index, that the walk leaves the tree as it was, and the release.
// The same texts, laid out as a run lays out its records, are then built
// into a tree by the run's own construction, which must come out the same
// node for node.
//
// Input: two bytes of start index, then the texts, separated by NULs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "keyword_tree.h"
#include "keyword_tree_sorted.h"
#include "record_buffer.h"

namespace {

constexpr std::size_t MAX_START_INDEX = 1023;
constexpr std::size_t NONE = SIZE_MAX;

[[noreturn]] void fail(const char* what, std::size_t at)
{
    std::fprintf(stderr, "keyword_tree_fuzzer: %s (at %zu)\n", what, at);
    std::abort();
}

// text_greater: byte-wise, unsigned, written apart from the tree's own.
bool text_greater(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const unsigned char byte_a = static_cast<unsigned char>(*a);
        const unsigned char byte_b = static_cast<unsigned char>(*b);
        if (byte_a != byte_b)
            return byte_a > byte_b;
        if (byte_a == 0)
            return false;
    }
}

// The model: node i's children as indices into the insertion order.
struct Model {
    std::vector<std::size_t> left;
    std::vector<std::size_t> right;
};

void model_insert(Model* model, const std::vector<const char*>& texts, std::size_t added)
{
    model->left.push_back(NONE);
    model->right.push_back(NONE);
    if (added == 0)
        return;
    std::size_t current = 0;
    for (;;) {
        std::vector<std::size_t>& side = text_greater(texts[added], texts[current]) ? model->right : model->left;
        if (side[current] == NONE) {
            side[current] = added;
            return;
        }
        current = side[current];
    }
}

void check_shape(const Model& model, const std::vector<KeywordNode*>& nodes, const std::vector<const char*>& texts)
{
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i]->text != texts[i])
            fail("a node's text changed", i);
        if (nodes[i]->left != (model.left[i] == NONE ? nullptr : nodes[model.left[i]]))
            fail("a left child differs from the model", i);
        if (nodes[i]->right != (model.right[i] == NONE ? nullptr : nodes[model.right[i]]))
            fail("a right child differs from the model", i);
    }
}

void check_collect(KeywordNode* root, const std::vector<const char*>& texts, std::size_t start)
{
    // Ascending; among equal texts the later insertion comes first.
    std::vector<std::size_t> order(texts.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = order.size() - 1 - i;
    std::stable_sort(order.begin(), order.end(),
                     [&texts](std::size_t a, std::size_t b) { return text_greater(texts[b], texts[a]); });

    static const char guard[] = "guard";
    std::vector<const char*> array(start + texts.size() + 1, guard);
    const int32_t end = keyword_tree_collect(root, array.data(), static_cast<int32_t>(start));
    if (end != static_cast<int32_t>(start + texts.size()))
        fail("collect returned the wrong index", static_cast<std::size_t>(end));
    for (std::size_t i = 0; i < start; ++i)
        if (array[i] != guard)
            fail("collect wrote before the start index", i);
    for (std::size_t i = 0; i < order.size(); ++i)
        if (array[start + i] != texts[order[i]])
            fail("collect gave a text out of order", i);
    if (array[start + texts.size()] != guard)
        fail("collect wrote past the end", start + texts.size());
}

// check_sorted_build: the tree as the run builds it, from the texts laid
// out as the run lays out its records, must match the model.
void check_sorted_build(const Model& model, const std::vector<const char*>& texts)
{
    RecordBuffer records = RECORD_BUFFER_EMPTY;
    for (const char* text : texts)
        if (!record_buffer_add(&records, text, std::strlen(text)))
            fail("out of memory", records.count);
    // Trimmed as the run trims it: a read past the last record is caught.
    record_buffer_trim(&records);
    std::vector<const char*> laid_out;
    const char* text = record_first(&records);
    for (std::size_t i = 0; i < texts.size(); ++i, text = record_next(text))
        laid_out.push_back(text);
    KeywordTreeBlock tree;
    if (!keyword_tree_build(&records, &tree))
        fail("out of memory", texts.size());
    // node_of[i]: the node of record i, found by its text's place.
    std::vector<KeywordNode*> node_of(texts.size(), nullptr);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto at = std::lower_bound(laid_out.begin(), laid_out.end(), tree.nodes[i].text);
        if (at == laid_out.end() || *at != tree.nodes[i].text || node_of[at - laid_out.begin()] != nullptr)
            fail("the sort lost or doubled a record", i);
        node_of[at - laid_out.begin()] = &tree.nodes[i];
    }
    if (tree.root != (texts.empty() ? nullptr : node_of[0]))
        fail("the sorted build has another root", 0);
    check_shape(model, node_of, laid_out);
    check_collect(tree.root, laid_out, 0);
    keyword_tree_block_release(&tree);
    record_buffer_release(&records);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t start = (data[0] | static_cast<std::size_t>(data[1]) << 8) % (MAX_START_INDEX + 1);
    // The texts live in a block of their own, exactly as large as they need,
    // so that a read past a text's NUL would be caught.
    const std::size_t text_bytes = size - 2;
    char* block = static_cast<char*>(std::malloc(text_bytes + 1));
    if (block == nullptr)
        return 0;
    std::copy(data + 2, data + size, block);
    block[text_bytes] = '\0';
    std::vector<const char*> texts;
    for (std::size_t i = 0; i < text_bytes + 1; ++i)
        if (i == 0 || block[i - 1] == '\0')
            texts.push_back(block + i);
    if (text_bytes == 0)
        texts.clear();

    if (keyword_tree_insert(nullptr, nullptr) != nullptr)
        fail("a null node made a root", 0);
    Model model;
    std::vector<KeywordNode*> nodes;
    KeywordNode* root = nullptr;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        KeywordNode* node = keyword_node_create(texts[i]);
        if (node == nullptr)
            fail("out of memory", i);
        if (node->left != nullptr || node->right != nullptr || node->text != texts[i])
            fail("a new node is not a leaf for its text", i);
        KeywordNode* returned = keyword_tree_insert(root, node);
        if (returned != (root == nullptr ? node : root))
            fail("insert returned the wrong root", i);
        root = returned;
        nodes.push_back(node);
        model_insert(&model, texts, i);
    }
    if (keyword_tree_insert(root, nullptr) != root)
        fail("inserting a null node changed the root", 0);
    check_shape(model, nodes, texts);
    check_collect(root, texts, start);
    // The walk threads and unthreads the tree; it must leave it as it was.
    check_shape(model, nodes, texts);
    check_collect(root, texts, 0);
    keyword_tree_release(root);

    check_sorted_build(model, texts);
    std::free(block);
    return 0;
}

#include "keyword_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Builds a tree of the given texts, inserted in order, checking the root
// each insertion returns. The texts must outlive the tree.
KeywordNode* tree_of(const std::vector<std::string>& texts)
{
    KeywordNode* root = nullptr;
    for (const std::string& text : texts) {
        KeywordNode* node = keyword_node_create(text.c_str());
        EXPECT_NE(node, nullptr);
        KeywordNode* expected_root = root == nullptr ? node : root;
        root = keyword_tree_insert(root, node);
        EXPECT_EQ(root, expected_root);
    }
    return root;
}

std::vector<std::string> collected(KeywordNode* root, size_t count)
{
    std::vector<const char*> array(count + 2, nullptr);
    const int32_t end = keyword_tree_collect(root, array.data(), 1);
    EXPECT_EQ(end, static_cast<int32_t>(count + 1));
    EXPECT_EQ(array[0], nullptr);
    EXPECT_EQ(array[count + 1], nullptr);
    std::vector<std::string> texts;
    for (size_t i = 1; i <= count; ++i)
        texts.emplace_back(array[i] != nullptr ? array[i] : "<null>");
    return texts;
}

TEST(KeywordNode, CreateMakesALeafThatPointsAtItsText)
{
    const char* text = "alpha\n";
    KeywordNode* node = keyword_node_create(text);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->left, nullptr);
    EXPECT_EQ(node->right, nullptr);
    EXPECT_EQ(node->text, text);
    keyword_tree_release(node);
}

TEST(KeywordTree, InsertIntoEmptyTreeReturnsTheNodeThenKeepsThatRoot)
{
    KeywordNode* first = keyword_node_create("m");
    KeywordNode* second = keyword_node_create("a");
    KeywordNode* third = keyword_node_create("z");
    EXPECT_EQ(keyword_tree_insert(nullptr, first), first);
    EXPECT_EQ(keyword_tree_insert(first, second), first);
    EXPECT_EQ(keyword_tree_insert(first, third), first);
    EXPECT_EQ(first->left, second);
    EXPECT_EQ(first->right, third);
    keyword_tree_release(first);
}

TEST(KeywordTree, InsertOfNullNodeChangesNothing)
{
    EXPECT_EQ(keyword_tree_insert(nullptr, nullptr), nullptr);
    KeywordNode* root = keyword_node_create("m");
    EXPECT_EQ(keyword_tree_insert(root, nullptr), root);
    EXPECT_EQ(root->left, nullptr);
    EXPECT_EQ(root->right, nullptr);
    keyword_tree_release(root);
}

TEST(KeywordTree, EqualTextGoesLeft)
{
    KeywordNode* root = keyword_node_create("same");
    KeywordNode* twin = keyword_node_create("same");
    keyword_tree_insert(root, twin);
    EXPECT_EQ(root->left, twin);
    EXPECT_EQ(root->right, nullptr);
    keyword_tree_release(root);
}

TEST(KeywordTree, EmptyTreeCollectsNothingAndReleasesQuietly)
{
    const char* array[1] = {"untouched"};
    EXPECT_EQ(keyword_tree_collect(nullptr, array, 7), 7);
    EXPECT_STREQ(array[0], "untouched");
    keyword_tree_release(nullptr);
}

struct OrderCase {
    const char* name;
    std::vector<std::string> inserted;
};

class KeywordTreeOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(KeywordTreeOrder, CollectsEveryTextInAscendingByteOrder)
{
    const std::vector<std::string>& inserted = GetParam().inserted;
    KeywordNode* root = tree_of(inserted);
    std::vector<std::string> expected = inserted;
    std::sort(expected.begin(), expected.end());  // std::string compares bytes unsigned
    EXPECT_EQ(collected(root, inserted.size()), expected);
    // The walk must leave the tree as it was: a second one agrees.
    EXPECT_EQ(collected(root, inserted.size()), expected);
    keyword_tree_release(root);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, KeywordTreeOrder,
    testing::Values(
        OrderCase{"Ascending", {"a", "b", "c", "d", "e", "f"}},
        OrderCase{"Descending", {"f", "e", "d", "c", "b", "a"}},
        OrderCase{"AllEqual", {"k\n", "k\n", "k\n", "k\n"}},
        OrderCase{"Shuffled", {"m", "c", "x", "a", "e", "q", "z", "b", "m", "d"}},
        OrderCase{"CapitalsBeforeSmallLetters", {"apple\n", "Zebra\n"}},
        OrderCase{"HighBytesAfterSevenBit", {"a\xc8\n", "az\n", "\xef\xbb\xbf#bom\n", "~\n"}},
        OrderCase{"LineFeedBeforeBlankAndMissingLineFeedFirst", {"abc d\n", "abc\n", "abc"}},
        OrderCase{"LineEndsAndHighBytesTogether", {"abc d\n", "abc\n", "abc", "a\xc8", "az"}},
        OrderCase{"ByteOrderMarkBeforeF0ToFF", {"\xf0x\n", "\xef\xbb\xbf#bom\n", "\xffx\n", "\xee\xbf\xbf\n", "zeta\n"}},
        OrderCase{"EmptyTextsFirst", {"b", "", "a", ""}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// A sorted file of a million lines makes a chain a million nodes deep: the
// walks must neither recurse nor allocate their way down it.
class KeywordTreeChain : public testing::TestWithParam<bool> {};

TEST_P(KeywordTreeChain, MillionNodeChainCollectsAndReleases)
{
    const bool ascending = GetParam();
    constexpr int32_t count = 1000000;
    static const char* const texts[2] = {"a", "b"};
    KeywordNode* root = nullptr;
    KeywordNode* tail = nullptr;
    // Built by hand: inserting a million in order would take quadratic time.
    for (int32_t i = 0; i < count; ++i) {
        KeywordNode* node = keyword_node_create(texts[ascending ? i * 2 / count : 1 - i * 2 / count]);
        ASSERT_NE(node, nullptr);
        if (root == nullptr)
            root = node;
        else if (ascending)
            tail->right = node;
        else
            tail->left = node;
        tail = node;
    }
    std::vector<const char*> array(count, nullptr);
    ASSERT_EQ(keyword_tree_collect(root, array.data(), 0), count);
    EXPECT_TRUE(std::is_sorted(array.begin(), array.end(),
                               [](const char* a, const char* b) { return std::string(a) < std::string(b); }));
    EXPECT_EQ(std::count(array.begin(), array.end(), texts[0]), count / 2);
    EXPECT_EQ(std::count(array.begin(), array.end(), texts[1]), count / 2);
    keyword_tree_release(root);
}

INSTANTIATE_TEST_SUITE_P(Chains, KeywordTreeChain, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "RightChain" : "LeftChain");
                         });

}  // namespace

#include "keyword_finger.h"
#include "keyword_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <random>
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

// The finger must build the very tree plain insertion builds, for every
// order, and must find a text's place without the root exactly when the
// text falls below the node inserted last or beyond the greatest one.
// Each row is a list of numbers, made into texts of one shape, so that
// equal numbers are equal texts; the texts share their first bytes, as
// sorted keywords do.
std::vector<std::string> texts_of(const std::vector<int>& numbers)
{
    std::vector<std::string> texts;
    for (int number : numbers) {
        char text[16];
        std::snprintf(text, sizeof text, "key%03d\n", number);
        texts.emplace_back(text);
    }
    return texts;
}

std::vector<int> run_of(int first, int count, int step, int repeat)
{
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i)
        numbers.insert(numbers.end(), static_cast<size_t>(repeat), first + i * step);
    return numbers;
}

// A sorted run with numbers dropped in at random places: some between two
// of the run, some equal to one of it.
std::vector<int> run_with_insertions()
{
    std::vector<int> numbers = run_of(0, 30, 4, 1);
    std::mt19937 rng(7);
    for (int i = 0; i < 12; ++i) {
        const int any = static_cast<int>(rng() % 120);
        const int number = i % 2 == 0 ? any : any / 4 * 4;  // every other one a duplicate
        numbers.insert(numbers.begin() + static_cast<std::ptrdiff_t>(rng() % (numbers.size() + 1)), number);
    }
    return numbers;
}

// A sorted run, then additions as a user types them: some beyond the
// greatest, one equal to it, some among the run.
std::vector<int> run_with_additions()
{
    std::vector<int> numbers = run_of(0, 30, 3, 1);
    const int added[] = {100, 100, 120, 5, 87, 87, 140, 0, 141, 5, 141};
    numbers.insert(numbers.end(), std::begin(added), std::end(added));
    return numbers;
}

// Sorted blocks dropped into gaps of a sorted run, each followed by one
// of its own numbers again: the finger moves inside the tree, turning at
// its last node both ways.
std::vector<int> blocks_in_gaps()
{
    std::vector<int> numbers = run_of(0, 10, 10, 1);
    const int blocks[] = {41, 42, 43, 44, 45, 42, 68, 67, 66, 69, 67, 21, 22, 21};
    numbers.insert(numbers.end(), std::begin(blocks), std::end(blocks));
    return numbers;
}

// A sorted run, then numbers appended in random order: among the run,
// equal to one of it, beyond it.
std::vector<int> run_with_shuffled_additions()
{
    std::vector<int> numbers = run_of(0, 40, 3, 1);
    std::mt19937 rng(11);
    for (int i = 0; i < 30; ++i)
        numbers.push_back(static_cast<int>(rng() % 130));
    return numbers;
}

// Two sorted runs, the second one's numbers each between two of the first.
std::vector<int> interleaved_runs()
{
    std::vector<int> numbers = run_of(0, 30, 2, 1);
    const std::vector<int> second = run_of(1, 30, 2, 1);
    numbers.insert(numbers.end(), second.begin(), second.end());
    return numbers;
}

// A sorted run, then numbers among it appended in descending order.
std::vector<int> run_with_descending_additions()
{
    std::vector<int> numbers = run_of(0, 30, 3, 1);
    const std::vector<int> added = run_of(88, 30, -3, 1);
    numbers.insert(numbers.end(), added.begin(), added.end());
    return numbers;
}

// A sorted run, then texts of the run appended again (each must go left of
// its twin, not of the next greater one; 0 is the root's), and texts whose
// places hang on the bound below them: 19 after 22 goes left of 20, not
// below 22.
std::vector<int> spine_texts_appended()
{
    std::vector<int> numbers = run_of(0, 20, 4, 1);
    const int added[] = {40, 22, 19, 0, 3, 76, 40, 41, 36, 39};
    numbers.insert(numbers.end(), std::begin(added), std::end(added));
    return numbers;
}

std::vector<int> random_numbers()
{
    std::vector<int> numbers;
    std::mt19937 rng(20261224);
    for (int i = 0; i < 80; ++i)
        numbers.push_back(static_cast<int>(rng() % 30));
    return numbers;
}

struct FingerCase {
    const char* name;
    std::vector<int> numbers;
};

// index_of: the position of node in nodes, or -1 for null (or a stranger).
int index_of(const std::vector<KeywordNode*>& nodes, const KeywordNode* node)
{
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i] == node)
            return static_cast<int>(i);
    return -1;
}

// Node by node: the same text pointer, the same children, null alike.
void expect_same_shape(const std::vector<KeywordNode*>& plain, const std::vector<KeywordNode*>& finger,
                       size_t inserted)
{
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(finger[i]->text, plain[i]->text) << "node " << i << " after " << inserted;
        EXPECT_EQ(index_of(finger, finger[i]->left), index_of(plain, plain[i]->left))
            << "left of node " << i << " after inserting node " << inserted;
        EXPECT_EQ(index_of(finger, finger[i]->right), index_of(plain, plain[i]->right))
            << "right of node " << i << " after inserting node " << inserted;
    }
}

class KeywordFingerOrder : public testing::TestWithParam<FingerCase> {};

TEST_P(KeywordFingerOrder, BuildsThePlainTreeAndSkipsTheWalkAtItsPlaces)
{
    const std::vector<std::string> texts = texts_of(GetParam().numbers);
    std::vector<KeywordNode*> plain;
    std::vector<KeywordNode*> fingered;
    KeywordNode* plain_root = nullptr;
    KeywordFinger finger = {};
    // A walk from the root would hang a node on the decoy put in the root's
    // stead (with the root's text, so that it steers as the root would): a
    // node placed from the last one, beyond the greatest or from the spine
    // leaves it alone, and the finger places every node after the first
    // one so. The spine starts at the root too, and only a text that is not
    // greater than the root needs it there.
    KeywordNode decoy = {nullptr, nullptr, nullptr};
    for (size_t i = 0; i < texts.size(); ++i) {
        plain.push_back(keyword_node_create(texts[i].c_str()));
        plain_root = keyword_tree_insert(plain_root, plain.back());

        fingered.push_back(keyword_node_create(texts[i].c_str()));
        KeywordNode* root = finger.root;
        const bool past_root = root != nullptr && texts[i] > root->text;
        if (root != nullptr) {
            decoy.text = root->text;
            finger.root = &decoy;
            if (past_root && finger.spine != nullptr)
                finger.spine[0] = &decoy;
        }
        keyword_finger_insert(&finger, fingered.back());
        if (root != nullptr) {
            EXPECT_EQ(decoy.left, nullptr) << "walked from the root for node " << i;
            EXPECT_EQ(decoy.right, nullptr) << "walked from the root for node " << i;
            EXPECT_EQ(finger.root, &decoy) << "node " << i;
            decoy.left = nullptr;
            decoy.right = nullptr;
            finger.root = root;
            ASSERT_NE(finger.spine, nullptr) << "node " << i;
            finger.spine[0] = root;
        }
        ASSERT_EQ(finger.root, fingered[0]) << "after node " << i;
        expect_same_shape(plain, fingered, i);
        if (testing::Test::HasFailure())
            break;
    }
    std::vector<std::string> expected = texts;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(collected(finger.root, fingered.size()), expected);
    keyword_tree_release(plain_root);
    keyword_finger_release(&finger);
    keyword_tree_release(finger.root);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, KeywordFingerOrder,
    testing::Values(FingerCase{"Ascending", run_of(0, 40, 1, 1)},
                    FingerCase{"Descending", run_of(39, 40, -1, 1)},
                    FingerCase{"AllEqual", run_of(5, 1, 0, 30)},
                    FingerCase{"AscendingWithDuplicates", run_of(0, 15, 2, 3)},
                    FingerCase{"DescendingWithDuplicates", run_of(45, 15, -3, 3)},
                    FingerCase{"SortedWithInsertionsAtRandomPlaces", run_with_insertions()},
                    FingerCase{"SortedWithAdditionsAtTheEnd", run_with_additions()},
                    FingerCase{"SortedBlocksInGaps", blocks_in_gaps()},
                    FingerCase{"SortedWithShuffledAdditionsAtTheEnd", run_with_shuffled_additions()},
                    FingerCase{"TwoSortedRunsInterleaved", interleaved_runs()},
                    FingerCase{"SortedWithDescendingAdditionsAtTheEnd", run_with_descending_additions()},
                    FingerCase{"SpineTextsAppendedAgain", spine_texts_appended()},
                    FingerCase{"Random", random_numbers()}),
    [](const testing::TestParamInfo<FingerCase>& info) { return std::string(info.param.name); });

TEST(KeywordFinger, NullNodeChangesNothingAndFirstNodeIsTheRoot)
{
    KeywordFinger finger = {};
    keyword_finger_insert(&finger, nullptr);
    EXPECT_EQ(finger.root, nullptr);
    KeywordNode* first = keyword_node_create("m");
    keyword_finger_insert(&finger, first);
    EXPECT_EQ(finger.root, first);
    keyword_finger_insert(&finger, nullptr);
    EXPECT_EQ(finger.root, first);
    EXPECT_EQ(first->left, nullptr);
    EXPECT_EQ(first->right, nullptr);
    keyword_finger_release(&finger);
    keyword_tree_release(finger.root);
}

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

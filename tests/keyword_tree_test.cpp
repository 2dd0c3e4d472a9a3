#include "keyword_tree.h"
#include "keyword_tree_sorted.h"
#include "record_buffer.h"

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

// The tree made from the sorted records must be node for node the tree
// that inserting them one by one in file order builds. Each row is an order
// of numbers, made into texts of one shape, so that equal numbers are equal
// texts and the numbers' order is the texts' order; rows cross every order
// with every shape. The orders are rich in equal texts and long enough to
// be split by the radix sort (which sorts groups of up to 32 by insertion).

std::vector<int> repeated(std::vector<int> numbers, int times)
{
    std::vector<int> all;
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), numbers.begin(), numbers.end());
    return all;
}

std::vector<int> run_of(int first, int count, int step, int repeat)
{
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i)
        numbers.insert(numbers.end(), static_cast<size_t>(repeat), first + i * step);
    return numbers;
}

std::vector<int> joined(std::vector<int> first, const std::vector<int>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<int> random_numbers(int count, int distinct, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i)
        numbers.push_back(static_cast<int>(rng() % static_cast<unsigned>(distinct)));
    return numbers;
}

// Low and high halves taking turns: 0, 1000, 1, 1001, ...
std::vector<int> alternating(int count)
{
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i)
        numbers.push_back(i % 2 == 0 ? i / 2 : 1000 + i / 2);
    return numbers;
}

// Rising to the middle, then falling: 0, 2, 4, ..., 5, 3, 1.
std::vector<int> organ_pipe(int count)
{
    std::vector<int> numbers = run_of(0, count / 2, 2, 1);
    return joined(numbers, run_of(count - 1 - count % 2, count / 2, -2, 1));
}

std::vector<int> reversed(std::vector<int> numbers)
{
    std::reverse(numbers.begin(), numbers.end());
    return numbers;
}

struct TreeOrder {
    const char* name;
    std::vector<int> numbers;
};

const TreeOrder TREE_ORDERS[] = {
    {"Random", random_numbers(300, 1000, 1)},
    {"Ascending", run_of(0, 200, 1, 1)},
    {"Descending", run_of(199, 200, -1, 1)},
    {"AllEqual", run_of(7, 1, 0, 120)},
    {"AscendingWithDuplicates", run_of(0, 70, 3, 3)},
    {"DescendingWithDuplicates", run_of(300, 70, -3, 3)},
    // In order but for the last record, either way.
    {"AscendingButTheLast", joined(run_of(1, 199, 1, 1), {0})},
    {"DescendingButTheLast", joined(run_of(199, 199, -1, 1), {200})},
    {"FewDistinctAtRandom", random_numbers(300, 5, 2)},
    {"TwoRunsAlternating", alternating(200)},
    {"TwoReversedRunsJoined", joined(run_of(199, 100, -2, 1), run_of(198, 100, -2, 1))},
    {"TwoEqualReversedRunsJoined", repeated(run_of(99, 100, -1, 1), 2)},
    {"OrganPipe", organ_pipe(200)},
    {"ReverseOrganPipe", reversed(organ_pipe(200))},
    {"Sawtooth", repeated(run_of(0, 40, 1, 1), 5)},
    {"ReverseWithAdditions", joined(run_of(299, 150, -2, 1), random_numbers(40, 300, 3))},
    {"SortedWithAdditions", joined(run_of(0, 150, 2, 1), random_numbers(40, 300, 4))},
};

// A shape turns a number into a text; equal numbers give equal texts, and
// the numbers' order is the texts' order.
struct TextShape {
    const char* name;
    std::string (*text)(int number);
};

std::string decimal(int number, int width)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*d", width, number);
    return digits;
}

const TextShape TEXT_SHAPES[] = {
    // Shorter than a key: the texts end in their first eight bytes.
    {"Short", [](int n) { return decimal(n, 4) + "\n"; }},
    // Equal in their first 8 bytes, and in their first 24: read again.
    {"SharedPrefix8", [](int n) { return "keyword_" + decimal(n, 4) + "\n"; }},
    {"SharedPrefix24", [](int n) { return std::string(24, 'p') + decimal(n, 5) + "\n"; }},
    // Bytes 128 to 255, which sort after every 7-bit byte.
    {"HighBytes",
     [](int n) { return std::string{static_cast<char>(0x80 + n / 128 % 128), static_cast<char>(0x80 + n % 128), '\n'}; }},
    // Prefixes of each other: "a", "aa", "aaa"... of up to 1,100 bytes.
    {"Prefixes", [](int n) { return std::string(static_cast<size_t>(n + 1), 'a'); }},
};

struct TreeCase {
    const TreeOrder* order;
    const TextShape* shape;
};

std::vector<TreeCase> tree_cases()
{
    std::vector<TreeCase> cases;
    for (const TreeOrder& order : TREE_ORDERS)
        for (const TextShape& shape : TEXT_SHAPES)
            cases.push_back({&order, &shape});
    return cases;
}

// The texts laid out as the run lays out its records, and each record's text.
std::vector<const char*> records_make(RecordBuffer* records, const std::vector<std::string>& texts)
{
    for (const std::string& text : texts)
        EXPECT_TRUE(record_buffer_add(records, text.data(), text.size()));
    std::vector<const char*> laid_out;
    const char* text = record_first(records);
    for (size_t i = 0; i < texts.size(); ++i, text = record_next(text))
        laid_out.push_back(text);
    return laid_out;
}

class KeywordTreeSorted : public testing::TestWithParam<TreeCase> {};

TEST_P(KeywordTreeSorted, IsThePlainTreeNodeForNode)
{
    std::vector<std::string> shaped;
    for (int number : GetParam().order->numbers)
        shaped.push_back(GetParam().shape->text(number));
    RecordBuffer records = RECORD_BUFFER_EMPTY;
    const std::vector<const char*> texts = records_make(&records, shaped);
    const size_t count = texts.size();

    // Plain insertion, in file order; the nodes by record.
    std::vector<KeywordNode*> plain;
    KeywordNode* plain_root = nullptr;
    for (const char* text : texts) {
        plain.push_back(keyword_node_create(text));
        plain_root = keyword_tree_insert(plain_root, plain.back());
    }

    // As the run builds it.
    KeywordTreeBlock tree;
    ASSERT_TRUE(keyword_tree_build(&records, &tree));

    // The record of each node, by its text's address.
    auto record_of = [&texts](const KeywordNode* node) -> int {
        if (node == nullptr)
            return -1;
        const auto found = std::find(texts.begin(), texts.end(), node->text);
        return found == texts.end() ? -2 : static_cast<int>(found - texts.begin());
    };
    std::vector<const KeywordNode*> sorted_of(count, nullptr);
    for (size_t i = 0; i < count; ++i) {
        const int record = record_of(&tree.nodes[i]);
        ASSERT_GE(record, 0) << "a node's text is no record's";
        ASSERT_EQ(sorted_of[static_cast<size_t>(record)], nullptr) << "record " << record << " twice";
        sorted_of[static_cast<size_t>(record)] = &tree.nodes[i];
    }
    ASSERT_EQ(record_of(tree.root), 0) << "the first record is the root";
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(record_of(sorted_of[i]->left), record_of(plain[i]->left)) << "left of record " << i;
        EXPECT_EQ(record_of(sorted_of[i]->right), record_of(plain[i]->right)) << "right of record " << i;
        if (testing::Test::HasFailure())
            break;
    }
    std::vector<std::string> expected = shaped;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(collected(tree.root, count), expected);
    keyword_tree_release(plain_root);
    keyword_tree_block_release(&tree);
    record_buffer_release(&records);
}

INSTANTIATE_TEST_SUITE_P(Orders, KeywordTreeSorted, testing::ValuesIn(tree_cases()),
                         [](const testing::TestParamInfo<TreeCase>& info) {
                             return std::string(info.param.order->name) + "_" + info.param.shape->name;
                         });

TEST(KeywordTreeSorted, NoRecordsMakeNoTree)
{
    RecordBuffer records = RECORD_BUFFER_EMPTY;
    KeywordTreeBlock tree;
    ASSERT_TRUE(keyword_tree_build(&records, &tree));
    EXPECT_EQ(tree.root, nullptr);
    keyword_tree_block_release(&tree);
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

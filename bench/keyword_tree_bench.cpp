// keyword_tree_bench: the keyword tree's own cost, apart from reading and
// printing. Texts lie in the run's record buffer, as a run stores them. The run's own construction (keyword_tree_build: the records
// sorted, then linked) is timed beside plain insertion, and its radix sort beside a comparison sort
// of the same items.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "keyword_tree.h"
#include "keyword_tree_sorted.h"
#include "record_buffer.h"
#include "text_sort.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr std::uint32_t SEED = 20261222;

// prefix: random, every text behind the same 30 bytes, as URLs are.
// staircase: i times "b", then "a": each bucket pass parts one text.
// groups: groups of 64 behind a prefix of their own, a staircase each.
// long_equal: equal texts of 4,000 bytes.
// long_prefix: random, every text behind the same 4,000 bytes.
enum class Order { random, sorted, equal, prefix, staircase, groups, long_equal, long_prefix };
constexpr std::size_t PREFIX_BYTES = 30;
constexpr std::size_t GROUP_SIZE = 64;
constexpr std::size_t LONG_BYTES = 4000;

// texts_make: `count` keyword-like texts, each of 3 to 20 bytes and a line
// feed, but for the long contents; shuffled, but for sorted and equal.
std::vector<std::string> texts_make(std::size_t count, Order order)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789";
    std::mt19937 rng(SEED);
    auto random_word = [&rng](std::size_t length) {
        std::string word(length, ' ');
        for (std::size_t j = 0; j < length; ++j)
            word[j] = alphabet[rng() % (j == 0 ? 53 : sizeof alphabet - 1)];
        return word;
    };
    std::vector<std::string> texts;
    std::string shared;
    for (std::size_t i = 0; i < count; ++i) {
        if (order == Order::staircase) {
            texts.push_back(std::string(i, 'b') + "a\n");
        } else if (order == Order::groups) {
            if (i % GROUP_SIZE == 0)
                shared = random_word(10);
            texts.push_back(shared + std::string(i % GROUP_SIZE, 'b') + "a\n");
        } else if (order == Order::long_equal) {
            texts.push_back(std::string(LONG_BYTES - 1, 'e') + "\n");
        } else {
            const std::size_t prefix = order == Order::prefix ? PREFIX_BYTES : order == Order::long_prefix ? LONG_BYTES : 0;
            texts.push_back(std::string(prefix, 'h') + random_word(3 + rng() % 18) + "\n");
            if (order == Order::equal)
                texts.back() = texts.front();
        }
    }
    if (order == Order::sorted)
        std::sort(texts.begin(), texts.end());
    else if (order == Order::staircase || order == Order::groups)
        std::shuffle(texts.begin(), texts.end(), rng);
    return texts;
}

// records_make: the texts as the run's records.
void records_make(RecordBuffer* records, const std::vector<std::string>& texts)
{
    for (const std::string& text : texts)
        if (!record_buffer_add(records, text.data(), text.size()))
            std::abort();
}

// Records: the texts as a run stores them, and each record's text.
struct Records {
    RecordBuffer buffer;
    std::vector<const char*> texts;
};

void records_lay_out(Records* records, const std::vector<std::string>& texts)
{
    records->buffer = RECORD_BUFFER_EMPTY;
    records_make(&records->buffer, texts);
    records->texts.clear();
    const char* text = record_first(&records->buffer);
    for (int32_t i = 0; i < records->buffer.count; ++i, text = record_next(text))
        records->texts.push_back(text);
}

// heap_trim: give freed nodes' memory back in one piece, so that the next
// build gets fresh consecutive nodes as a run does, not the freed ones in the
// scattered order of the walk that freed them.
void heap_trim()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void tree_release(KeywordNode* root)
{
    keyword_tree_release(root);
    heap_trim();
}

// tree_build: one node per record, inserted in file order, as a run does.
KeywordNode* tree_build(const Records& records)
{
    KeywordNode* root = nullptr;
    for (const char* text : records.texts)
        root = keyword_tree_insert(root, keyword_node_create(text));
    return root;
}

// node_record: the record of a node, by its text's place; -1 for none.
std::ptrdiff_t node_record(const KeywordNode* node, const Records& records)
{
    if (node == nullptr)
        return -1;
    return std::lower_bound(records.texts.begin(), records.texts.end(), node->text) - records.texts.begin();
}

// build_check: the run's construction must give the tree of plain
// insertion, node for node, or its timing times something else. Every
// text comes twice, so that the rule for equal texts shows.
void build_check(Order order)
{
    std::vector<std::string> texts = texts_make(1000, order);
    texts.insert(texts.end(), texts.begin(), texts.end());
    Records records;
    records_lay_out(&records, texts);
    std::vector<KeywordNode*> plain;
    KeywordNode* plain_root = nullptr;
    for (const char* text : records.texts) {
        plain.push_back(keyword_node_create(text));
        plain_root = keyword_tree_insert(plain_root, plain.back());
    }
    KeywordTreeBlock tree;
    if (!keyword_tree_build(&records.buffer, &tree))
        std::abort();
    for (std::size_t i = 0; i < records.texts.size(); ++i) {
        const KeywordNode* node = &tree.nodes[i];
        const KeywordNode* twin = plain[static_cast<std::size_t>(node_record(node, records))];
        if (node_record(node->left, records) != node_record(twin->left, records) ||
            node_record(node->right, records) != node_record(twin->right, records)) {
            std::fprintf(stderr, "keyword_tree_bench: the built tree is not the plain one\n");
            std::abort();
        }
    }
    keyword_tree_block_release(&tree);
    tree_release(plain_root);
    record_buffer_release(&records.buffer);
}

// The run's construction, its memory had and given back each time.
void sorted_build_bench(benchmark::State& state, Order order)
{
    build_check(order);
    Records records;
    records_lay_out(&records, texts_make(static_cast<std::size_t>(state.range(0)), order));
    for (auto _ : state) {
        KeywordTreeBlock tree;
        benchmark::DoNotOptimize(keyword_tree_build(&records.buffer, &tree));
        benchmark::ClobberMemory();
        keyword_tree_block_release(&tree);
    }
    record_buffer_release(&records.buffer);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SortedBuildRandom(benchmark::State& state) { sorted_build_bench(state, Order::random); }
void BM_SortedBuildSorted(benchmark::State& state) { sorted_build_bench(state, Order::sorted); }
void BM_SortedBuildEqual(benchmark::State& state) { sorted_build_bench(state, Order::equal); }
void BM_SortedBuildPrefix(benchmark::State& state) { sorted_build_bench(state, Order::prefix); }
void BM_SortedBuildStaircase(benchmark::State& state) { sorted_build_bench(state, Order::staircase); }
void BM_SortedBuildGroups(benchmark::State& state) { sorted_build_bench(state, Order::groups); }
void BM_SortedBuildLongEqual(benchmark::State& state) { sorted_build_bench(state, Order::long_equal); }
void BM_SortedBuildLongPrefix(benchmark::State& state) { sorted_build_bench(state, Order::long_prefix); }

// The radix sort alone, and in its place a comparison sort of the same
// items (stable, so with the same result): what choosing the radix sort is
// worth.
void sort_bench(benchmark::State& state, Order order, bool radix)
{
    Records records;
    records_lay_out(&records, texts_make(static_cast<std::size_t>(state.range(0)), order));
    const std::size_t count = records.texts.size();
    std::vector<TextSortItem> items(count);
    std::vector<TextSortItem> scratch(count);
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i)
            items[i] = TextSortItem{text_sort_key(records.texts[i]), records.texts[i]};
        if (radix)
            text_sort(items.data(), scratch.data(), count);
        else
            std::stable_sort(items.begin(), items.end(), [](const TextSortItem& a, const TextSortItem& b) {
                return std::strcmp(a.text, b.text) < 0;
            });
        benchmark::DoNotOptimize(items.data());
        benchmark::ClobberMemory();
    }
    record_buffer_release(&records.buffer);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RadixSortRandom(benchmark::State& state) { sort_bench(state, Order::random, true); }
void BM_RadixSortPrefix(benchmark::State& state) { sort_bench(state, Order::prefix, true); }
void BM_ComparisonSortRandom(benchmark::State& state) { sort_bench(state, Order::random, false); }
void BM_ComparisonSortPrefix(benchmark::State& state) { sort_bench(state, Order::prefix, false); }
void BM_RadixSortStaircase(benchmark::State& state) { sort_bench(state, Order::staircase, true); }
void BM_RadixSortGroups(benchmark::State& state) { sort_bench(state, Order::groups, true); }
void BM_RadixSortLongEqual(benchmark::State& state) { sort_bench(state, Order::long_equal, true); }
void BM_RadixSortLongPrefix(benchmark::State& state) { sort_bench(state, Order::long_prefix, true); }
void BM_ComparisonSortStaircase(benchmark::State& state) { sort_bench(state, Order::staircase, false); }
void BM_ComparisonSortGroups(benchmark::State& state) { sort_bench(state, Order::groups, false); }

// Node creation and insertion of every text; the release is not timed.
void insert_bench(benchmark::State& state, Order order, KeywordNode* (*build)(const Records&))
{
    Records records;
    records_lay_out(&records, texts_make(static_cast<std::size_t>(state.range(0)), order));
    for (auto _ : state) {
        KeywordNode* root = build(records);
        benchmark::DoNotOptimize(root);
        state.PauseTiming();
        tree_release(root);
        state.ResumeTiming();
    }
    record_buffer_release(&records.buffer);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_InsertRandom(benchmark::State& state) { insert_bench(state, Order::random, tree_build); }
void BM_InsertSorted(benchmark::State& state) { insert_bench(state, Order::sorted, tree_build); }
void BM_InsertEqual(benchmark::State& state) { insert_bench(state, Order::equal, tree_build); }

// The in-order walk into the array, over the tree as the run builds it,
// its nodes in one block; the walk leaves the tree as it found it.
void BM_CollectRandom(benchmark::State& state)
{
    RecordBuffer records = RECORD_BUFFER_EMPTY;
    records_make(&records, texts_make(static_cast<std::size_t>(state.range(0)), Order::random));
    KeywordTreeBlock tree;
    if (!keyword_tree_build(&records, &tree))
        std::abort();
    std::vector<const char*> sorted(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const int32_t collected = keyword_tree_collect(tree.root, sorted.data(), 0);
        benchmark::DoNotOptimize(collected);
        benchmark::ClobberMemory();
    }
    keyword_tree_block_release(&tree);
    record_buffer_release(&records);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Releasing a tree: random (bushy), sorted (a chain of right children, freed
// in turn) or equal (a chain of left children, each rotated up first).
void release_bench(benchmark::State& state, Order order)
{
    Records records;
    records_lay_out(&records, texts_make(static_cast<std::size_t>(state.range(0)), order));
    for (auto _ : state) {
        state.PauseTiming();
        KeywordNode* root = tree_build(records);
        state.ResumeTiming();
        keyword_tree_release(root);
        state.PauseTiming();
        heap_trim();
        state.ResumeTiming();
    }
    record_buffer_release(&records.buffer);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReleaseRandom(benchmark::State& state) { release_bench(state, Order::random); }
void BM_ReleaseSorted(benchmark::State& state) { release_bench(state, Order::sorted); }
void BM_ReleaseEqual(benchmark::State& state) { release_bench(state, Order::equal); }

}  // namespace

BENCHMARK(BM_InsertRandom)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertSorted)->RangeMultiplier(2)->Range(1000, 16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertEqual)->RangeMultiplier(2)->Range(1000, 16000)->Unit(benchmark::kMicrosecond);
// Sorted and linked, the same tree costs about the same in every order.
BENCHMARK(BM_SortedBuildRandom)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortedBuildSorted)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortedBuildEqual)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortedBuildPrefix)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
// The contents a radix sort alone is weak on; a staircase of n texts holds
// n * n / 2 bytes, the long ones 4,000 bytes a text.
BENCHMARK(BM_SortedBuildStaircase)->RangeMultiplier(10)->Range(1000, 10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortedBuildGroups)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortedBuildLongEqual)->RangeMultiplier(10)->Range(1000, 10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortedBuildLongPrefix)->RangeMultiplier(10)->Range(1000, 10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RadixSortRandom)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RadixSortPrefix)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComparisonSortRandom)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComparisonSortPrefix)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RadixSortStaircase)->RangeMultiplier(10)->Range(1000, 10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RadixSortGroups)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RadixSortLongEqual)->RangeMultiplier(10)->Range(1000, 10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RadixSortLongPrefix)->RangeMultiplier(10)->Range(1000, 10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComparisonSortStaircase)->RangeMultiplier(10)->Range(1000, 10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComparisonSortGroups)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollectRandom)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReleaseRandom)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
// A chain takes a quadratic time to build, hence a few rounds only.
BENCHMARK(BM_ReleaseSorted)->Arg(16000)->Iterations(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReleaseEqual)->Arg(16000)->Iterations(5)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

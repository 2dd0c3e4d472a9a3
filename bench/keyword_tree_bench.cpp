// keyword_tree_bench: the keyword tree's own cost, apart from reading and
// printing. Texts lie in 64-byte slots of one block, as a run stores them,
// zero-padded. The run's own construction (keyword_tree_build: the records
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
enum class Order { random, sorted, equal, prefix };
constexpr std::size_t PREFIX_BYTES = 30;

// Keyword-like texts of 3 to 20 bytes and a line feed, one per slot.
std::vector<char> texts_make(std::size_t count, Order order)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789";
    std::mt19937 rng(SEED);
    std::vector<char> slots(count * RECORD_SLOT_SIZE, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        char* text = &slots[i * RECORD_SLOT_SIZE];
        if (order == Order::equal && i > 0) {
            std::memcpy(text, &slots[0], RECORD_SLOT_SIZE);
            continue;
        }
        const std::size_t prefix = order == Order::prefix ? PREFIX_BYTES : 0;
        std::memset(text, 'h', prefix);
        const std::size_t length = prefix + 3 + rng() % 18;
        for (std::size_t j = prefix; j < length; ++j)
            text[j] = alphabet[rng() % (j == prefix ? 53 : sizeof alphabet - 1)];
        text[length] = '\n';
    }
    if (order == Order::sorted) {
        const std::size_t ordered = count;
        std::vector<std::string> sorted;
        for (std::size_t i = 0; i < ordered; ++i)
            sorted.emplace_back(&slots[i * RECORD_SLOT_SIZE]);
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t i = 0; i < ordered; ++i)
            std::memcpy(&slots[i * RECORD_SLOT_SIZE], sorted[i].c_str(), sorted[i].size() + 1);
    }
    return slots;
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

// tree_build: one node per slot, inserted in slot order, as a run does.
KeywordNode* tree_build(const std::vector<char>& slots)
{
    KeywordNode* root = nullptr;
    for (std::size_t i = 0; i < slots.size() / RECORD_SLOT_SIZE; ++i)
        root = keyword_tree_insert(root, keyword_node_create(&slots[i * RECORD_SLOT_SIZE]));
    return root;
}

// records_make: the texts as the run's records.
void records_make(RecordBuffer* records, const std::vector<char>& slots)
{
    for (std::size_t i = 0; i < slots.size() / RECORD_SLOT_SIZE; ++i) {
        const char* text = &slots[i * RECORD_SLOT_SIZE];
        if (!record_buffer_add(records, text, std::strlen(text)))
            std::abort();
    }
}

// node_record: the record of a node, by its text's place; -1 for none.
std::ptrdiff_t node_record(const KeywordNode* node, const RecordBuffer* records)
{
    return node == nullptr ? -1 : (node->text - record_first(records)) / static_cast<std::ptrdiff_t>(RECORD_SLOT_SIZE);
}

// build_check: the run's construction must give the tree of plain
// insertion, node for node, or its timing times something else. Every
// text comes twice, so that the rule for equal texts shows.
void build_check(Order order)
{
    std::vector<char> slots = texts_make(1000, order);
    slots.insert(slots.end(), slots.begin(), slots.end());
    RecordBuffer records = RECORD_BUFFER_EMPTY;
    records_make(&records, slots);
    std::vector<KeywordNode*> plain;
    KeywordNode* plain_root = nullptr;
    const char* text = record_first(&records);
    for (int32_t i = 0; i < records.count; ++i, text = record_next(text)) {
        plain.push_back(keyword_node_create(text));
        plain_root = keyword_tree_insert(plain_root, plain.back());
    }
    KeywordTreeBlock tree;
    if (!keyword_tree_build(&records, &tree))
        std::abort();
    for (int32_t i = 0; i < records.count; ++i) {
        const KeywordNode* node = &tree.nodes[i];
        const KeywordNode* twin = plain[static_cast<std::size_t>(node_record(node, &records))];
        if (node_record(node->left, &records) != node_record(twin->left, &records) ||
            node_record(node->right, &records) != node_record(twin->right, &records)) {
            std::fprintf(stderr, "keyword_tree_bench: the built tree is not the plain one\n");
            std::abort();
        }
    }
    keyword_tree_block_release(&tree);
    tree_release(plain_root);
    record_buffer_release(&records);
}

// The run's construction, its memory had and given back each time.
void sorted_build_bench(benchmark::State& state, Order order)
{
    build_check(order);
    const std::vector<char> slots = texts_make(static_cast<std::size_t>(state.range(0)), order);
    RecordBuffer records = RECORD_BUFFER_EMPTY;
    records_make(&records, slots);
    for (auto _ : state) {
        KeywordTreeBlock tree;
        benchmark::DoNotOptimize(keyword_tree_build(&records, &tree));
        benchmark::ClobberMemory();
        keyword_tree_block_release(&tree);
    }
    record_buffer_release(&records);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SortedBuildRandom(benchmark::State& state) { sorted_build_bench(state, Order::random); }
void BM_SortedBuildSorted(benchmark::State& state) { sorted_build_bench(state, Order::sorted); }
void BM_SortedBuildEqual(benchmark::State& state) { sorted_build_bench(state, Order::equal); }
void BM_SortedBuildPrefix(benchmark::State& state) { sorted_build_bench(state, Order::prefix); }

// The radix sort alone, and in its place a comparison sort of the same
// items (stable, so with the same result): what choosing the radix sort is
// worth.
void sort_bench(benchmark::State& state, Order order, bool radix)
{
    const std::vector<char> slots = texts_make(static_cast<std::size_t>(state.range(0)), order);
    const std::size_t count = slots.size() / RECORD_SLOT_SIZE;
    std::vector<TextSortItem> items(count);
    std::vector<TextSortItem> scratch(count);
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i)
            items[i] = TextSortItem{text_sort_key(&slots[i * RECORD_SLOT_SIZE]), &slots[i * RECORD_SLOT_SIZE]};
        if (radix)
            text_sort(items.data(), scratch.data(), count);
        else
            std::stable_sort(items.begin(), items.end(), [](const TextSortItem& a, const TextSortItem& b) {
                return std::strcmp(a.text, b.text) < 0;
            });
        benchmark::DoNotOptimize(items.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RadixSortRandom(benchmark::State& state) { sort_bench(state, Order::random, true); }
void BM_RadixSortPrefix(benchmark::State& state) { sort_bench(state, Order::prefix, true); }
void BM_ComparisonSortRandom(benchmark::State& state) { sort_bench(state, Order::random, false); }
void BM_ComparisonSortPrefix(benchmark::State& state) { sort_bench(state, Order::prefix, false); }

// Node creation and insertion of every text; the release is not timed.
void insert_bench(benchmark::State& state, Order order, KeywordNode* (*build)(const std::vector<char>&))
{
    const std::vector<char> slots = texts_make(static_cast<std::size_t>(state.range(0)), order);
    for (auto _ : state) {
        KeywordNode* root = build(slots);
        benchmark::DoNotOptimize(root);
        state.PauseTiming();
        tree_release(root);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_InsertRandom(benchmark::State& state) { insert_bench(state, Order::random, tree_build); }
void BM_InsertSorted(benchmark::State& state) { insert_bench(state, Order::sorted, tree_build); }
void BM_InsertEqual(benchmark::State& state) { insert_bench(state, Order::equal, tree_build); }

// The in-order walk into the array, over the tree as the run builds it,
// its nodes in one block; the walk leaves the tree as it found it.
void BM_CollectRandom(benchmark::State& state)
{
    const std::vector<char> slots = texts_make(static_cast<std::size_t>(state.range(0)), Order::random);
    RecordBuffer records = RECORD_BUFFER_EMPTY;
    records_make(&records, slots);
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
    const std::vector<char> slots = texts_make(static_cast<std::size_t>(state.range(0)), order);
    for (auto _ : state) {
        state.PauseTiming();
        KeywordNode* root = tree_build(slots);
        state.ResumeTiming();
        keyword_tree_release(root);
        state.PauseTiming();
        heap_trim();
        state.ResumeTiming();
    }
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
BENCHMARK(BM_RadixSortRandom)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RadixSortPrefix)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComparisonSortRandom)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComparisonSortPrefix)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollectRandom)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReleaseRandom)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
// A chain takes a quadratic time to build, hence a few rounds only.
BENCHMARK(BM_ReleaseSorted)->Arg(16000)->Iterations(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReleaseEqual)->Arg(16000)->Iterations(5)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// keyword_tree_bench: the keyword tree's own cost, apart from reading and
// printing. Texts lie in 64-byte slots of one block, as a run stores them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "keyword_finger.h"
#include "keyword_tree.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr std::size_t SLOT_SIZE = 64;
constexpr std::uint32_t SEED = 20261222;

// appended: sorted, then 1% more in random order at the end, as when a
// user adds a few keywords to a sorted file.
enum class Order { random, sorted, equal, appended };

// Keyword-like texts of 3 to 20 bytes and a line feed, one per slot.
std::vector<char> texts_make(std::size_t count, Order order)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789";
    std::mt19937 rng(SEED);
    std::vector<char> slots(count * SLOT_SIZE, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        char* text = &slots[i * SLOT_SIZE];
        if (order == Order::equal && i > 0) {
            std::memcpy(text, &slots[0], SLOT_SIZE);
            continue;
        }
        const std::size_t length = 3 + rng() % 18;
        for (std::size_t j = 0; j < length; ++j)
            text[j] = alphabet[rng() % (j == 0 ? 53 : sizeof alphabet - 1)];
        text[length] = '\n';
    }
    if (order == Order::sorted || order == Order::appended) {
        const std::size_t ordered = order == Order::sorted ? count : count - count / 100;
        std::vector<std::string> sorted;
        for (std::size_t i = 0; i < ordered; ++i)
            sorted.emplace_back(&slots[i * SLOT_SIZE]);
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t i = 0; i < ordered; ++i)
            std::memcpy(&slots[i * SLOT_SIZE], sorted[i].c_str(), sorted[i].size() + 1);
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
    for (std::size_t i = 0; i < slots.size() / SLOT_SIZE; ++i)
        root = keyword_tree_insert(root, keyword_node_create(&slots[i * SLOT_SIZE]));
    return root;
}

// finger_build: the same tree through the finger, as the run builds it.
KeywordNode* finger_build(const std::vector<char>& slots)
{
    KeywordFinger finger = {};
    for (std::size_t i = 0; i < slots.size() / SLOT_SIZE; ++i)
        keyword_finger_insert(&finger, keyword_node_create(&slots[i * SLOT_SIZE]));
    keyword_finger_release(&finger);
    return finger.root;
}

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
void BM_FingerInsertRandom(benchmark::State& state) { insert_bench(state, Order::random, finger_build); }
void BM_FingerInsertSorted(benchmark::State& state) { insert_bench(state, Order::sorted, finger_build); }
void BM_FingerInsertEqual(benchmark::State& state) { insert_bench(state, Order::equal, finger_build); }
void BM_FingerInsertAppended(benchmark::State& state) { insert_bench(state, Order::appended, finger_build); }

// The in-order walk into the array; it leaves the tree as it found it.
void BM_CollectRandom(benchmark::State& state)
{
    const std::vector<char> slots = texts_make(static_cast<std::size_t>(state.range(0)), Order::random);
    KeywordNode* root = tree_build(slots);
    std::vector<const char*> sorted(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const int32_t collected = keyword_tree_collect(root, sorted.data(), 0);
        benchmark::DoNotOptimize(collected);
        benchmark::ClobberMemory();
    }
    tree_release(root);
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
// Through the finger an ordered file builds in linear time, at any size.
BENCHMARK(BM_FingerInsertRandom)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FingerInsertSorted)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FingerInsertEqual)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
// The appended keywords are placed from the spine, not walked to from the root.
BENCHMARK(BM_FingerInsertAppended)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollectRandom)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReleaseRandom)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
// A chain takes a quadratic time to build, hence a few rounds only.
BENCHMARK(BM_ReleaseSorted)->Arg(16000)->Iterations(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReleaseEqual)->Arg(16000)->Iterations(5)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

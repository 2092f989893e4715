// The three-key tables that the voxel passes touch once per cell or vertex:
// find-or-add, head insertion and the scan of every node, over 1M entries
// keyed by the cells of a 100 x 100 x 100 block, in a table of the vertex
// grid's kind and size (1234579 buckets, blocks of 1024). Items per second
// are table operations.

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "voxel/settings/tables.h"

using voxel::ChangedCellTable;

namespace {

constexpr int kSide = 100;

const std::vector<UniKey3>& Keys() {
    static const std::vector<UniKey3> keys = [] {
        std::vector<UniKey3> k;
        k.reserve(kSide * kSide * kSide);
        for (int z = 0; z < kSide; ++z)
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) k.emplace_back(uint32_t(x - 50), uint32_t(y - 50), uint32_t(z));
        return k;
    }();
    return keys;
}

// Every key entered by `enter` into an emptied table (its blocks reused).
template <class Enter>
void Refill(benchmark::State& state, Enter enter) {
    ChangedCellTable t(voxel::kVertexGridBuckets);
    const auto& keys = Keys();
    for (auto _ : state) {
        state.PauseTiming();
        t.Clear();
        state.ResumeTiming();
        uint32_t i = 0;
        for (const UniKey3& k : keys) enter(t, k, i++);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

// Get(key, 0, true): every key added.
void BM_GetInsert3_Fill(benchmark::State& state) {
    Refill(state, [](ChangedCellTable& t, const UniKey3& k, uint32_t) { *t.Get(k, 0, true) += 1; });
}
BENCHMARK(BM_GetInsert3_Fill)->Unit(benchmark::kMillisecond);

// Get(key, 0, true) on the filled table, every key found, in the order given.
void Found(benchmark::State& state, const std::vector<UniKey3>& order) {
    ChangedCellTable t(voxel::kVertexGridBuckets);
    for (const UniKey3& k : Keys()) t.Get(k, 0, true);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const UniKey3& k : order) sum += *t.Get(k, 0, true);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(order.size()));
}

void BM_GetInsert3_Found(benchmark::State& state) { Found(state, Keys()); }
BENCHMARK(BM_GetInsert3_Found)->Unit(benchmark::kMillisecond);

// The same lookups in random order: every lookup misses the caches.
void BM_GetInsert3_FoundRandomOrder(benchmark::State& state) {
    std::vector<UniKey3> keys = Keys();
    std::shuffle(keys.begin(), keys.end(), std::mt19937(12345));
    Found(state, keys);
}
BENCHMARK(BM_GetInsert3_FoundRandomOrder)->Unit(benchmark::kMillisecond);

void BM_PushFront3(benchmark::State& state) {
    Refill(state, [](ChangedCellTable& t, const UniKey3& k, uint32_t i) { t.PushFront(k, i); });
}
BENCHMARK(BM_PushFront3)->Unit(benchmark::kMillisecond);

// Scan-all NextValue over every node in pool order.
void BM_NextValue3(benchmark::State& state) {
    ChangedCellTable t(voxel::kVertexGridBuckets);
    const auto& keys = Keys();
    uint32_t i = 0;
    for (const UniKey3& k : keys) t.PushFront(k, i++);
    for (auto _ : state) {
        uint64_t sum = 0;
        ChangedCellTable::Iterator it;
        t.Begin(it);
        for (const uint32_t* v = t.NextValue(it); v; v = t.NextValue(it)) sum += *v;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}
BENCHMARK(BM_NextValue3)->Unit(benchmark::kMillisecond);

}  // namespace

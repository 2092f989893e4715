#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "ClassEngine/unihash.h"

namespace {

using Table = UniHash<UniKey2, int, 512>;
constexpr int kSide = 1000;  // 1M nodes: keys {x, y} of a 1000 x 1000 grid

Table& Filled() {
    static Table* table = [] {
        auto* t = new Table(1212347);
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x) t->Add({x, y}, int(x + y));
        return t;
    }();
    return *table;
}

void Lookups(benchmark::State& state, const std::vector<UniKey2>& keys) {
    Table& t = Filled();
    for (auto _ : state) {
        int64_t sum = 0;
        for (const UniKey2& k : keys) sum += *t.Get(k);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

std::vector<UniKey2> GridKeys() {
    std::vector<UniKey2> keys;
    keys.reserve(kSide * kSide);
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) keys.push_back({x, y});
    return keys;
}

}  // namespace

// Two-word Get over every node in grid order, as the per-cell and per-texel
// passes walk their tables.
static void BM_UniHashGet2_GridOrder(benchmark::State& state) { Lookups(state, GridKeys()); }
BENCHMARK(BM_UniHashGet2_GridOrder)->Unit(benchmark::kMillisecond);

// The same lookups in random order: every lookup misses the caches.
static void BM_UniHashGet2_RandomOrder(benchmark::State& state) {
    std::vector<UniKey2> keys = GridKeys();
    std::shuffle(keys.begin(), keys.end(), std::mt19937(12345));
    Lookups(state, keys);
}
BENCHMARK(BM_UniHashGet2_RandomOrder)->Unit(benchmark::kMillisecond);

#include <malloc.h>

#include <benchmark/benchmark.h>

#include "ClassEngine/dynarray.h"

namespace {

void AddTenMillion(benchmark::State& state) {
    for (auto _ : state) {
        DynArray<int> a;
        for (int i = 0; i < 10'000'000; ++i) a.Add(i);
        benchmark::DoNotOptimize(a.Values);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 10'000'000LL);
}

}  // namespace

// 10M appends to a fresh integer array, every growth included. Large blocks come
// straight from the kernel here, so this also pays a page fault for every fresh
// 4 KiB page the growing array touches.
static void BM_DynArrayAdd10M(benchmark::State& state) { AddTenMillion(state); }
BENCHMARK(BM_DynArrayAdd10M)->Unit(benchmark::kMillisecond);

// The same with the C heap told to keep freed blocks, as in a long-running
// program that refills its arrays: the cost of the array itself.
static void BM_DynArrayAdd10M_WarmHeap(benchmark::State& state) {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);
    AddTenMillion(state);
}
BENCHMARK(BM_DynArrayAdd10M_WarmHeap)->Unit(benchmark::kMillisecond);

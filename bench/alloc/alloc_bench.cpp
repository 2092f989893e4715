// 32-byte allocate-and-free pairs through the counted allocator against the
// C library's malloc and free, on one and eight threads.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/services/memory.h"

namespace {

void BM_MallocFree32(benchmark::State& state) {
    for (auto _ : state) {
        void* p = std::malloc(32);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

void BM_TrackedAllocFree32(benchmark::State& state) {
    for (auto _ : state) {
        void* p = TrackedAlloc(32);
        benchmark::DoNotOptimize(p);
        TrackedFree(p);
    }
}

}  // namespace

BENCHMARK(BM_MallocFree32)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_TrackedAllocFree32)->Threads(1)->Threads(8)->UseRealTime();

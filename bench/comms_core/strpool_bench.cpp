#include <benchmark/benchmark.h>

#include "comms/core/str.h"
#include "comms/core/strpool.h"

namespace {

// One block taken from the string pool and returned, per iteration.
void BM_StrPoolAllocFree(benchmark::State& state) {
    const int size = int(state.range(0));
    comms::StrPoolFree(comms::StrPoolAlloc(size), size);  // the pools exist before timing
    for (auto _ : state) {
        void* block = comms::StrPoolAlloc(size);
        benchmark::DoNotOptimize(block);
        comms::StrPoolFree(block, size);
    }
}
BENCHMARK(BM_StrPoolAllocFree)->Arg(8)->Arg(32)->Arg(128);

// A 40-character string built and destroyed: one pooled block per iteration.
void BM_CStrPooledCopy(benchmark::State& state) {
    const comms::cStr source("a file name of forty characters, or so.");
    for (auto _ : state) {
        comms::cStr copy(source);
        benchmark::DoNotOptimize(copy.text);
    }
}
BENCHMARK(BM_CStrPooledCopy);

}  // namespace

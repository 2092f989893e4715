// Big scene files through the byte streams: main-thread cost of an asynchronous
// 1 GiB save, and the read throughput of a 1 GiB file that the system has cached.

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"

namespace {

constexpr int kChunk = 8 << 20;           // one buffer
constexpr long long kTotal = 1LL << 30;   // 1 GiB

std::string BigPath(const char* name) { return "/tmp/quil_bench_" + std::to_string(::getpid()) + "_" + name; }

std::vector<uint8_t>& Chunk() {
    static std::vector<uint8_t> chunk = [] {
        std::vector<uint8_t> c(kChunk);
        for (size_t i = 0; i < c.size(); ++i) c[i] = static_cast<uint8_t>(i * 31 + (i >> 13));
        return c;
    }();
    return chunk;
}

// Main-thread time of writing 1 GiB in buffer-sized writes to an asynchronous
// stream; the writer thread's disk time is reported apart (wait_ms).
void BM_AsyncWrite1GiB(benchmark::State& state) {
    std::string path = BigPath("write.bin");
    const uint8_t* data = Chunk().data();
    const long long buffers = kTotal / kChunk;
    double mainTotal = 0, waitTotal = 0, worst = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        {
            FILE_WriteBinStream w(path.c_str(), true);
            for (long long i = 0; i < buffers; ++i) w.Write(data, kChunk);
            w.Close();
        }
        auto t1 = std::chrono::steady_clock::now();
        WaitForAsyncWrites();
        auto t2 = std::chrono::steady_clock::now();
        double main = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(main);
        mainTotal += main;
        waitTotal += std::chrono::duration<double>(t2 - t1).count();
        worst = std::max(worst, main);
        std::remove(path.c_str());
    }
    double runs = static_cast<double>(state.iterations());
    state.counters["main_ms_per_8MiB"] = mainTotal * 1000.0 / (runs * static_cast<double>(buffers));
    state.counters["worst_run_ms_per_8MiB"] = worst * 1000.0 / static_cast<double>(buffers);
    state.counters["wait_ms"] = waitTotal * 1000.0 / runs;
    state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_AsyncWrite1GiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading a cached 1 GiB file through the buffered reader in 64 KiB requests.
void BM_Read1GiBFromCache(benchmark::State& state) {
    std::string path = BigPath("read.bin");
    {
        FILE_WriteBinStream w(path.c_str(), false);
        for (long long i = 0; i < kTotal / kChunk; ++i) w.Write(Chunk().data(), kChunk);
    }
    const int request = static_cast<int>(state.range(0));
    std::vector<uint8_t> out(static_cast<size_t>(request));
    auto readAll = [&] {
        FILE_ReadBinStream r(path.c_str());
        long long got = 0;
        int n;
        while ((n = r.Read(out.data(), request)) > 0) got += n;
        return got;
    };
    readAll();  // into the cache
    for (auto _ : state) {
        long long got = readAll();
        if (got != kTotal) state.SkipWithError("short read");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kTotal);
    std::remove(path.c_str());
}
BENCHMARK(BM_Read1GiBFromCache)->Arg(64 << 10)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

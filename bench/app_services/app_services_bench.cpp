/*
 * Times base64 encoding between two memory streams, and the layout hash of a reflected object that
 * holds many child objects. Inputs are built before the timed loops, so only the encoding or the
 * hash is measured.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "ClassEngine/binstream.h"
#include "app/services/base64.h"

namespace {

void BM_EncodeBase64(benchmark::State& state) {
    std::vector<uint8_t> bytes(size_t(state.range(0)));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 131 + 7);
    MemoryBinStream src;
    src.Write(bytes.data(), int(bytes.size()));
    MemoryBinStream dst;
    // Reserving ahead keeps buffer growth out of the timing. For 1 MiB of input this is 1,398,101
    // + 7,767 + 16 = 1,405,884 bytes.
    dst.Reserve(int(bytes.size() * 4 / 3 + bytes.size() / 135 + 16));
    for (auto _ : state) {
        // Both streams are reused: without the rewinds the next iteration would find the source
        // already read and write after the earlier output.
        src.SetReadPos(0);
        dst.SetWritePos(0);
        app::EncodeBase64(dst, src);
        benchmark::DoNotOptimize(dst.Data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EncodeBase64)->Arg(1 << 20)->Arg(16 << 20);

}  // namespace

#include "ClassEngine/baseclass.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "app/services/dialog_utils.h"

namespace {

class BenchLeaf : public BaseClass {
    QUIL_REFLECTED(BenchLeaf)
    int value = 0;
    float weight = 0;
};

class BenchRecord : public BaseClass {
    QUIL_REFLECTED(BenchRecord)
    int n = 0;
    ClassArray<BenchLeaf> items;
};

}  // namespace

QUIL_MEMBERS(BenchLeaf)
QUIL_MEMBER(_int, value);
QUIL_MEMBER(_float, weight);
QUIL_MEMBERS_END

QUIL_MEMBERS(BenchRecord)
QUIL_MEMBER(_int, n);
QUIL_OBJECT_MEMBER(items);
QUIL_MEMBERS_END

namespace {

void BM_GetClassLayoutHash(benchmark::State& state) {
    BenchRecord record;
    for (int i = 0; i < state.range(0); ++i) record.items.Add(new BenchLeaf());
    for (auto _ : state) benchmark::DoNotOptimize(app::GetClassLayoutHash(&record, &record));
}
BENCHMARK(BM_GetClassLayoutHash)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

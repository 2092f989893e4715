#include <benchmark/benchmark.h>

#include <vector>

#include "ClassEngine/binstream.h"
#include "app/base64.h"

namespace {

void BM_EncodeBase64(benchmark::State& state) {
    std::vector<uint8_t> bytes(size_t(state.range(0)));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 131 + 7);
    MemoryBinStream src;
    src.Write(bytes.data(), int(bytes.size()));
    MemoryBinStream dst;
    dst.Reserve(int(bytes.size() * 4 / 3 + bytes.size() / 135 + 16));
    for (auto _ : state) {
        src.SetReadPos(0);
        dst.SetWritePos(0);
        app::EncodeBase64(dst, src);
        benchmark::DoNotOptimize(dst.Data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EncodeBase64)->Arg(1 << 20)->Arg(16 << 20);

}  // namespace

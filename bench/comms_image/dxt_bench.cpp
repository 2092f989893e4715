// S3TC decoding of a 4096 x 4096 picture (with its full chain for the whole
// image pass), side by side with libsquish decoding the same blocks where the
// library is installed.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/side_by_side.h"
#include "comms/core/dxt.h"
#include "comms/core/image.h"

#ifdef QUIL_HAVE_SQUISH
#include <squish.h>
#endif
#ifdef QUIL_HAVE_OPENMP
#include <omp.h>
#endif

using comms::cImage;

namespace {

constexpr int kSide = 4096;

// Level 0 of a painted-looking picture compressed by our encoder (Dxt1 from
// its Rgb8 copy).
const cImage& Compressed(int format) {
    static cImage images[2];
    cImage& img = images[format == cImage::Dxt5];
    if (!img.data) {
        img.Create(cImage::Rgba8, kSide, kSide, 1, 1);
        uint32_t s = 12345;
        const int64_t n = img.GetLevelsSize(0, 1);
        for (int64_t i = 0; i < n; ++i) {
            s = s * 1664525u + 1013904223u;
            img.data[i] = uint8_t(((i / 4) % kSide) / 16 + (i / (4 * kSide)) / 32 + (s >> 27));
        }
        if (format == cImage::Dxt1) img.ConvertTo(cImage::Rgb8);
        img.Compress();
    }
    return img;
}

// The decoded level's bytes, touched once so that no run pays page faults.
std::vector<uint8_t>& Target(size_t bytes) {
    static std::vector<uint8_t> out;
    if (out.size() < bytes) out.assign(bytes, 0);
    return out;
}

// Our decoder, block by block into a level buffer (Rgb8 for Dxt1, Rgba8 for Dxt5).
void DecodeLevel(const cImage& img, uint8_t* out) {
    const bool dxt1 = img.format == cImage::Dxt1;
    comms::DecodeDxtLevel(dxt1 ? comms::DxtKind::Dxt1 : comms::DxtKind::Dxt5, img.data, img.width, img.height, out);
}

void BM_Memcpy_DecodedLevel(benchmark::State& state) {
    const size_t bytes = size_t(kSide) * kSide * size_t(state.range(0));
    static std::vector<uint8_t> src(size_t(kSide) * kSide * 4, 7);
    std::vector<uint8_t>& dst = Target(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_Dxt1_Ours(benchmark::State& state) {
    const cImage& img = Compressed(cImage::Dxt1);
    uint8_t* out = Target(size_t(kSide) * kSide * 4).data();
    bench_support::SectionClock clock;
    for (auto _ : state) {
        clock.Start();
        DecodeLevel(img, out);
        benchmark::ClobberMemory();
        clock.Stop();
    }
    bench_support::RecordOurs(state, "dxt1", clock.Total(), double(state.iterations()));
}

void BM_Dxt5_Ours(benchmark::State& state) {
    const cImage& img = Compressed(cImage::Dxt5);
    uint8_t* out = Target(size_t(kSide) * kSide * 4).data();
    bench_support::SectionClock clock;
    for (auto _ : state) {
        clock.Start();
        DecodeLevel(img, out);
        benchmark::ClobberMemory();
        clock.Stop();
    }
    bench_support::RecordOurs(state, "dxt5", clock.Total(), double(state.iterations()));
}

#ifdef QUIL_HAVE_SQUISH
// libsquish always writes four bytes per texel, and spreads the image over
// OpenMP threads; `threads` 0 keeps its own count, 1 runs it on one core like
// our decoder.
void Squish(benchmark::State& state, int format, int threads) {
    const cImage& img = Compressed(format);
    uint8_t* out = Target(size_t(kSide) * kSide * 4).data();
    const int flags = format == cImage::Dxt1 ? squish::kDxt1 : squish::kDxt5;
#ifdef QUIL_HAVE_OPENMP
    const int saved = omp_get_max_threads();
    if (threads > 0) omp_set_num_threads(threads);
#else
    if (threads > 0) state.SkipWithError("no OpenMP to set libsquish's thread count");
#endif
    bench_support::SectionClock clock;
    for (auto _ : state) {
        clock.Start();
        squish::DecompressImage(out, kSide, kSide, img.data, flags);
        benchmark::ClobberMemory();
        clock.Stop();
    }
    // The ratio beside libsquish on one thread, like for like with our
    // one-thread decoder; its own thread count prints its time only.
    if (threads == 1)
        bench_support::ComparePeer(state, format == cImage::Dxt1 ? "dxt1" : "dxt5", clock.Total(),
                                   double(state.iterations()));
#ifdef QUIL_HAVE_OPENMP
    omp_set_num_threads(saved);
#endif
}

void BM_Dxt1_Squish(benchmark::State& state) { Squish(state, cImage::Dxt1, 0); }
void BM_Dxt1_Squish_OneThread(benchmark::State& state) { Squish(state, cImage::Dxt1, 1); }
void BM_Dxt5_Squish(benchmark::State& state) { Squish(state, cImage::Dxt5, 0); }
void BM_Dxt5_Squish_OneThread(benchmark::State& state) { Squish(state, cImage::Dxt5, 1); }
#endif

// The whole image pass: a fresh Rgba8 chain allocated and filled per call.
void BM_Dxt5_DecompressImage(benchmark::State& state) {
    cImage src(Compressed(cImage::Dxt5));
    for (auto _ : state) {
        state.PauseTiming();
        cImage img(src);
        state.ResumeTiming();
        img.Decompress();
        benchmark::DoNotOptimize(img.data);
    }
}

}  // namespace

// Wall-clock time throughout: libsquish's work runs on other threads too.
BENCHMARK(BM_Memcpy_DecodedLevel)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dxt1_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef QUIL_HAVE_SQUISH
BENCHMARK(BM_Dxt1_Squish)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dxt1_Squish_OneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(BM_Dxt5_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef QUIL_HAVE_SQUISH
BENCHMARK(BM_Dxt5_Squish)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dxt5_Squish_OneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(BM_Dxt5_DecompressImage)->Unit(benchmark::kMillisecond)->UseRealTime();

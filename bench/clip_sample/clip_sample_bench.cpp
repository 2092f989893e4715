// Material clip figures: 20M samples at level 1.3 of a 1024 x 1024 full clip
// with its levels (1 and 8 threads), loading a 2048 x 2048 full clip file and
// building its levels.
#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "paint/libraries/material_clip.h"

namespace {

using paint::ClipTexel;
using paint::MaterialClip;

void Fill(MaterialClip& clip, int side) {
    clip.CreateFull(side, side);
    for (int i = 0; i < side * side; ++i)
        clip.Texels[i] = ClipTexel{0x80000000u | uint32_t(i * 2654435761u >> 8), float(i % 97) / 97.0f, 0.5f, 0};
}

MaterialClip& SampledClip() {
    static MaterialClip* clip = [] {
        auto* c = new MaterialClip;
        Fill(*c, 1024);
        c->BuildLevels();
        return c;
    }();
    return *clip;
}

void Sample20MAtLevel13(benchmark::State& state) {
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    const MaterialClip& clip = SampledClip();
    constexpr int kCalls = 20000000;
    for (auto _ : state) {
        tbb::parallel_for(tbb::blocked_range<int>(0, kCalls, 4096), [&](const tbb::blocked_range<int>& r) {
            float sum = 0;
            for (int i = r.begin(); i != r.end(); ++i) {
                float c[4], ch[4];
                clip.Sample(float(i % 4093) * 0.000731f, float(i / 4093) * 0.00113f, c, ch, 1.3f);
                sum += c[3] + ch[0];
            }
            benchmark::DoNotOptimize(sum);
        });
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kCalls));
}
BENCHMARK(Sample20MAtLevel13)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string BigClipFile() {
    static std::string path = [] {
        const std::string p =
            (std::filesystem::temp_directory_path() / ("quil_bench_clip_" + std::to_string(::getpid()) + ".mclp"))
                .string();
        MaterialClip clip;
        Fill(clip, 2048);
        clip.Save(p.c_str());
        return p;
    }();
    return path;
}

void Load2048Clip(benchmark::State& state) {
    const std::string path = BigClipFile();
    for (auto _ : state) {
        MaterialClip clip;
        clip.Load(path.c_str());
        benchmark::DoNotOptimize(clip.Texels);
    }
}
BENCHMARK(Load2048Clip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BuildLevels2048(benchmark::State& state) {
    MaterialClip clip;
    Fill(clip, 2048);
    for (auto _ : state) {
        clip.BuildLevels();
        state.PauseTiming();
        for (MaterialClip* c : clip.Levels) delete c;
        clip.Levels.Free();
        state.ResumeTiming();
    }
    std::remove(BigClipFile().c_str());
}
BENCHMARK(BuildLevels2048)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#include <algorithm>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/services/char_decoding.h"
#include "app/services/font_pages.h"
#include "comms/core/parsefloat.h"
#include "comms/core/weldgrid.h"

using namespace app;
using comms::ParseFloat;
using comms::PointWeldGrid;

namespace {

// Numbers as OBJ vertex lines hold them: seven significant digits, all
// that single precision carries (this reader accumulates its digits in
// single precision, so longer texts may land a unit or two in the last place
// away from the nearest float; their spread is reported, not judged).
void BM_ParseFloat(benchmark::State& state) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-100.0f, 100.0f);
    std::vector<std::string> texts, longer;
    for (int i = 0; i < 4096; ++i) {
        char buf[32];
        const double v = double(dist(rng));
        std::snprintf(buf, sizeof(buf), "%.4f", v);
        texts.push_back(buf);
        std::snprintf(buf, sizeof(buf), "%.6f", v * 10.0);
        longer.push_back(buf);
    }
    auto ulpsApart = [](const std::string& t) {
        const float want = std::strtof(t.c_str(), nullptr), got = ParseFloat(t.c_str());
        int32_t a, b;
        std::memcpy(&a, &want, 4);
        std::memcpy(&b, &got, 4);
        return std::llabs(int64_t(a) - int64_t(b));  // one sign: the bit patterns are ordered
    };
    // Every value bit for bit as strtof reads it, before any is timed.
    int apart = 0;
    for (const std::string& t : texts) apart += ulpsApart(t) != 0;
    if (apart) {
        state.SkipWithError((std::to_string(apart) + " of 4096 values differ from strtof's").c_str());
        return;
    }
    int64_t widest = 0;
    for (const std::string& t : longer) widest = std::max(widest, int64_t(ulpsApart(t)));
    state.counters["ulps_at_10_digits"] = double(widest);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseFloat(texts[i++ & 4095].c_str()));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ParseFloat);

// An STL reader's pass: a height-field surface of 1000 x 1000 vertices
// 0.01 apart, 1,996,002 triangles = 5,988,006 corners in file order (each
// vertex repeated by about six triangles, with float noise below the
// tolerance), welded at 0.005 with 2,000,000 buckets.
void BM_WeldSixMillionCorners(benchmark::State& state) {
    const int side = 1000;
    std::mt19937 rng(3);
    auto corner = [&](int i, int j, std::vector<float>& out) {
        const float noise = float(rng() % 100) * 1e-6f;
        out.push_back(float(i) * 0.01f + noise);
        out.push_back(float(j) * 0.01f);
        out.push_back(0.1f * std::sin(float(i) * 0.05f) * std::cos(float(j) * 0.05f));
    };
    std::vector<float> corners;
    corners.reserve(size_t(side - 1) * (side - 1) * 18);
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            corner(i, j, corners), corner(i + 1, j, corners), corner(i + 1, j + 1, corners);
            corner(i, j, corners), corner(i + 1, j + 1, corners), corner(i, j + 1, corners);
        }
    for (auto _ : state) {
        PointWeldGrid grid;
        grid.Init(2000000, 0.005f);
        for (size_t c = 0; c < corners.size(); c += 3)
            benchmark::DoNotOptimize(grid.FindOrAdd(corners[c], corners[c + 1], corners[c + 2], 0));
        state.counters["points"] = grid.count;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(corners.size() / 3));
}
BENCHMARK(BM_WeldSixMillionCorners)->Unit(benchmark::kMillisecond)->Iterations(1);

// Measuring UTF-8 interface text with a loaded page of 96 glyphs.
void BM_MeasureTextWidth(benchmark::State& state) {
    UnloadUnicodeFontPages();
    GlyphTable = new uint16_t[65536];
    for (int i = 0; i < 65536; ++i) GlyphTable[i] = kNoGlyph;
    for (int c = 32; c < 128; ++c) {
        GlyphRecord g{};
        g.code = uint16_t(c);
        g.advance = uint8_t(c % 9 + 3);
        GlyphTable[c] = uint16_t(GlyphRecords.NValues);
        GlyphRecords.Add(g);
    }
    EncodingMode = kEncodingUtf8;
    std::string text;
    // Mostly ASCII with two- and three-byte characters mixed in.
    while (text.size() < 9000) text += "The quick brown fox jumps over the lazy dog. Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC 20. ";
    for (auto _ : state) benchmark::DoNotOptimize(MeasureTextWidth(text.c_str()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    UnloadUnicodeFontPages();
    EncodingMode = 0;
}
BENCHMARK(BM_MeasureTextWidth);

}  // namespace

namespace {
// The C library's reader over the same numbers, for scale.
void BM_Strtof(benchmark::State& state) {
    std::vector<std::string> texts;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1000.0f, 1000.0f);
    for (int i = 0; i < 4096; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof(buf), "%.6f", double(dist(rng)));
        texts.push_back(buf);
    }
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(std::strtof(texts[i++ & 4095].c_str(), nullptr));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Strtof);
}  // namespace

// The fill patterns per value on one thread: the fractal noise (four
// trilinear lookups; target at least 5 M values a second a thread), its band
// variant, the lattice spheres (27 candidates with jitter) and a wood pattern.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "paint/fill/fill_patterns.h"
#include "paint/fill/noise_tables.h"

namespace {

using comms::cVec3;

const std::vector<cVec3>& Points() {
    static const std::vector<cVec3> points = [] {
        std::vector<cVec3> p;
        for (int i = 0; i < 4096; ++i)
            p.push_back(cVec3(std::fmod(i * 0.61803f, 3.0f) - 1.0f, std::fmod(i * 0.41421f, 2.0f),
                              std::fmod(i * 0.73205f, 5.0f) - 2.5f));
        return p;
    }();
    return points;
}

template <class Pattern>
void PatternValues(benchmark::State& state) {
    paint::PrepareNoiseTables();
    const Pattern pattern;
    const paint::BasicDistortion& base = pattern;
    float sum = 0;
    for (auto _ : state) {
        for (const cVec3& p : Points()) sum += base.Value(p);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Points().size()));
}
BENCHMARK_TEMPLATE(PatternValues, paint::FractalNoise);
BENCHMARK_TEMPLATE(PatternValues, paint::FractalNoise4);
BENCHMARK_TEMPLATE(PatternValues, paint::RandSpheresShape);
BENCHMARK_TEMPLATE(PatternValues, paint::FractalWood3);

}  // namespace

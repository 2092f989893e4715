#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "comms/core/curve.h"
#include "comms/core/math.h"

namespace {

// Per-dab and per-texel work: a point through a 4x4 matrix, then a fast
// normalisation of the result. 10M of them per iteration.
void BM_Transform4FastNormalize10M(benchmark::State& state) {
    const int kCount = 10'000'000;
    const int kBlock = 4096;
    std::vector<comms::cVec4> in(kBlock);
    std::vector<comms::cVec3> out(kBlock);
    for (int i = 0; i < kBlock; ++i) in[i] = comms::cVec4(float(i % 17) - 8, float(i % 13) + 1, float(i % 7), 1);
    comms::cMat4 m = comms::cMat4::RotationEuler(10, 20, 30) * comms::cMat4::TranslationXYZ(1, 2, 3);
    for (auto _ : state) {
        for (int done = 0; done < kCount; done += kBlock) {
            for (int i = 0; i < kBlock; ++i) {
                comms::cVec4 r;
                m.Transform4(r, in[i]);
                comms::cVec3 v(r.x, r.y, r.z);
                v.FastNormalize();
                out[i] = v;
            }
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kCount));
}
BENCHMARK(BM_Transform4FastNormalize10M)->Unit(benchmark::kMillisecond);

// Nearest point on a curve of 1,000 segments (a helix), queries near the curve.
void BM_NearestOn1000Segments(benchmark::State& state) {
    std::vector<comms::CurvePoint> pts(1001);
    for (int i = 0; i <= 1000; ++i) {
        float a = i * 0.05f;
        pts[i].x = std::cos(a) * 10;
        pts[i].y = std::sin(a) * 10;
        pts[i].z = i * 0.02f;
        pts[i].param = i / 1000.0f;
    }
    comms::CurveSpline curve;
    curve.Build(pts.data(), int(pts.size()), false);
    std::vector<comms::cVec3> queries;
    for (int i = 0; i < 64; ++i) {
        float a = i * 0.77f;
        queries.emplace_back(std::cos(a) * 10.5f, std::sin(a) * 9.5f, i * 0.3f);
    }
    size_t q = 0;
    for (auto _ : state) {
        comms::CurvePos p = curve.Nearest(queries[q], 1e-6f);
        benchmark::DoNotOptimize(p);
        q = (q + 1) % queries.size();
    }
}
BENCHMARK(BM_NearestOn1000Segments)->Unit(benchmark::kMicrosecond);

}  // namespace

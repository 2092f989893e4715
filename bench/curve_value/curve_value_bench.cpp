// Reading a response curve per dab and per texel: 10M value lookups, and the
// building of the value table after an edit.

#include <benchmark/benchmark.h>

#include "ui/kit/curve.h"

namespace {

void MakeCurve(ui::One2DCurve& c) {
    c.AddPoint(0, 0, ui::kCurvePointFixedX);
    c.AddPoint(0.3f, 0.6f, 0);
    c.AddPoint(0.7f, 0.5f, 0);
    c.AddPoint(1, 1, ui::kCurvePointFixedX);
}

void BM_CurveValue10M(benchmark::State& state) {
    ui::One2DCurve c;
    MakeCurve(c);
    c.GetValue(0.5f);
    for (auto _ : state) {
        float sum = 0, x = 0;
        for (int i = 0; i < 10000000; ++i) {
            sum += c.GetValue(x);
            x += 1.0f / 10000000;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CurveValue10M)->Unit(benchmark::kMillisecond);

void BM_CurveTableBuild(benchmark::State& state) {
    ui::One2DCurve c;
    MakeCurve(c);
    for (auto _ : state) {
        c.DropTable();
        benchmark::DoNotOptimize(c.GetValue(0.5f));
    }
}
BENCHMARK(BM_CurveTableBuild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

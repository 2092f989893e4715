// Opening large models as a user opens them (the whole import without the
// question: read, build, placement, the automatic UV layout a model without
// texture coordinates needs, the texel store, cells and cell meshes):
// - OpenStl/2M: a binary STL of 2,002,000 triangles (a wavy torus of
//   1001 x 1000 quads, each quad two triangles, written once);
// - OpenObj/1M: an OBJ of 1,000,000 quads with texture coordinates (the
//   wavy 1000 x 1000 sheet).
// Each first opens the file once and checks the model it built (faces,
// welded vertices), then times the opens. bench/peers/large_open.py runs
// Blender's import of the same files beside it.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/quad_sheet_obj.h"
#include "bench/side_by_side.h"
#include "scene/model/paint_scene.h"

namespace {

constexpr int kRing = 1001, kTube = 1000;            // torus quads around and across
constexpr int kStlTriangles = 2 * kRing * kTube;     // 2,002,000
constexpr int kStlVertices = kRing * kTube;          // after welding
constexpr int kObjSide = 1000;

void Put(FILE* f, float v) { std::fwrite(&v, 4, 1, f); }

// The torus: major radius 1, minor 0.35, a ripple over the tube, Z up.
const std::string& StlPath() {
    static const std::string path = [] {
        const std::string p = "/tmp/quil_bench_large_open_2m.stl";
        FILE* f = std::fopen(p.c_str(), "wb");
        if (!f) return p;
        char header[80] = {};
        std::snprintf(header, sizeof header, "wavy torus for the large open benchmark");
        std::fwrite(header, 1, 80, f);
        const uint32_t count = kStlTriangles;
        std::fwrite(&count, 4, 1, f);
        auto point = [](int i, int j, float* out) {
            const double a = 2 * M_PI * (i % kRing) / kRing, b = 2 * M_PI * (j % kTube) / kTube;
            const double r = 0.35 + 0.02 * std::sin(7 * a) * std::cos(5 * b);
            out[0] = float((1 + r * std::cos(b)) * std::cos(a));
            out[1] = float((1 + r * std::cos(b)) * std::sin(a));
            out[2] = float(r * std::sin(b));
        };
        auto triangle = [&](const float* p, const float* q, const float* s) {
            const float u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
            const float v[3] = {s[0] - p[0], s[1] - p[1], s[2] - p[2]};
            float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (float& c : n) c = l > 0 ? c / l : 0;
            for (float c : n) Put(f, c);
            for (const float* x : {p, q, s})
                for (int k = 0; k < 3; ++k) Put(f, x[k]);
            const uint16_t attributes = 0;
            std::fwrite(&attributes, 2, 1, f);
        };
        for (int i = 0; i < kRing; ++i)
            for (int j = 0; j < kTube; ++j) {
                float a[3], b[3], c[3], d[3];
                point(i, j, a), point(i + 1, j, b), point(i + 1, j + 1, c), point(i, j + 1, d);
                triangle(a, b, c);
                triangle(a, c, d);
            }
        std::fclose(f);
        return p;
    }();
    return path;
}

const std::string& ObjPath() {
    static const std::string path =
        bench_support::WriteWavySheetObj("/tmp/quil_bench_large_open_1m.obj", kObjSide);
    return path;
}

std::unique_ptr<scene::PaintScene> Open(const std::string& path) {
    auto s = std::make_unique<scene::PaintScene>();
    s->ExchangeImportActive = s->ExchangeSkipImport = true;
    if (!s->ImportModel(nullptr, path.c_str())) return nullptr;
    return s;
}

// Opens `path` once untimed and checks the model, then times the opens.
void TimeOpen(benchmark::State& state, const std::string& path, int faces, int vertices, const char* name) {
    {
        auto s = Open(path);
        if (!s) {
            state.SkipWithError("the import failed");
            return;
        }
        if (s->Faces.Count() != faces || s->Vertices.Count() != vertices) {
            char text[160];
            std::snprintf(text, sizeof text, "the model has %d faces and %d vertices, not %d and %d",
                          s->Faces.Count(), s->Vertices.Count(), faces, vertices);
            state.SkipWithError(text);
            return;
        }
    }
    bench_support::SectionClock clock;
    for (auto _ : state) {
        clock.Start();
        auto s = Open(path);
        clock.Stop();
        state.PauseTiming();
        if (!s || s->Faces.Count() != faces) state.SkipWithError("a timed open built another model");
        s.reset();
        state.ResumeTiming();
    }
    state.counters["open_s"] = clock.Total() / double(state.iterations());
    bench_support::RecordOurs(state, name, clock.Total(), double(state.iterations()));
}

void BM_OpenStl(benchmark::State& state) { TimeOpen(state, StlPath(), kStlTriangles, kStlVertices, "stl"); }
BENCHMARK(BM_OpenStl)->Name("OpenStl/2M")->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenObj(benchmark::State& state) {
    TimeOpen(state, ObjPath(), kObjSide * kObjSide, (kObjSide + 1) * (kObjSide + 1), "obj");
}
BENCHMARK(BM_OpenObj)->Name("OpenObj/1M")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

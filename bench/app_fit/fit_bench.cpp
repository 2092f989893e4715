// One attraction pass of the exact fit: 1M volume vertices (every fourth
// sampled) against a 1M-point target cloud on a sphere, on 8 workers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "voxel/extensions/fit_attraction.h"

using comms::cVec3;

using namespace app;

namespace {

// The meshes hold raw pointers into positions, so positions must stay unchanged once the meshes
// are filled. The walk's place lives in the caller's cursor, which leaves the volume itself
// unchanged.
struct BenchVolume : FitVolumeCells {
    std::vector<std::vector<float>> positions;
    std::vector<FitCellMesh> meshes;
    bool NextCell(int& cursor, const FitCellMesh*& mesh) const override {
        if (cursor >= int(meshes.size())) return false;
        mesh = &meshes[cursor++];
        return true;
    }
};

// Morton order of a position's unit cell, so that points that lie close
// together also come close together in the input, as mesh data does.
uint64_t Spread(uint32_t v) {
    // Keeps the low 21 bits and moves them apart until two zero bits follow each one, so three
    // spread values interleave into 63 bits. For example binary 11 becomes 1001.
    uint64_t x = v & 0x1FFFFF;
    x = (x | x << 32) & 0x1F00000000FFFFull;
    x = (x | x << 16) & 0x1F0000FF0000FFull;
    x = (x | x << 8) & 0x100F00F00F00F00Full;
    x = (x | x << 4) & 0x10C30C30C30C30C3ull;
    x = (x | x << 2) & 0x1249249249249249ull;
    return x;
}
uint64_t Morton(const cVec3& p) {
    // The offset of 1048576 lifts negative cells into the 21 bits that Spread keeps: -0.5 floors
    // to -1 and becomes 1048575, just below cell 0. Coordinates from -1048576 up to 1048575 keep
    // their order.
    auto c = [](float f) { return uint32_t(int32_t(std::floor(f)) + (1 << 20)); };
    return Spread(c(p.x)) | Spread(c(p.y)) << 1 | Spread(c(p.z)) << 2;
}
void SortSpatially(std::vector<cVec3>& points) {
    std::sort(points.begin(), points.end(), [](const cVec3& a, const cVec3& b) { return Morton(a) < Morton(b); });
}

cVec3 OnSphere(std::mt19937& rng, float radius) {
    // Three independent normal draws favour no direction, so the normalised vector is spread
    // evenly over the sphere.
    std::normal_distribution<float> g;
    cVec3 d(g(rng), g(rng), g(rng));
    d.Normalize();
    return d * radius;
}

struct Scene {
    FitExt fit;
    BenchVolume volume;
    Scene() {
        std::mt19937 rng(11);
        const float radius = 100.0f;
        fit.cloud.cellSize = 0.5f;  // about 1.4 times the point spacing
        std::vector<cVec3> target;
        for (int i = 0; i < 1000000; ++i) target.push_back(OnSphere(rng, radius));
        SortSpatially(target);
        // The sphere is centred on the origin, so p / radius is the unit outward normal.
        for (const cVec3& p : target) fit.cloud.Add(FitPoint{p, p / radius, 1.0f, 0.15f});
        // Volume cells of 8 units, vertices just off the target sphere.
        std::map<std::tuple<int, int, int>, int> cellOf;
        std::uniform_real_distribution<float> off(-0.6f, 0.6f);
        std::vector<cVec3> surface;
        for (int i = 0; i < 1000000; ++i) surface.push_back(OnSphere(rng, radius + off(rng)));
        SortSpatially(surface);
        for (const cVec3& p : surface) {
            auto key = std::make_tuple(int(std::floor(p.x / 8)), int(std::floor(p.y / 8)), int(std::floor(p.z / 8)));
            // The first vertex in a cell claims the next index in positions; later ones get the
            // index already stored. The floor above keeps cells on both sides of zero apart: x =
            // -0.5 falls in cell -1, not 0.
            auto [it, fresh] = cellOf.emplace(key, int(volume.positions.size()));
            if (fresh) volume.positions.emplace_back();
            volume.positions[it->second].insert(volume.positions[it->second].end(), {p.x, p.y, p.z});
        }
        // Pointers are taken only now that the vertex lists have stopped growing, since an insert
        // could move their storage. The stride of 12 bytes is three packed floats.
        for (auto& v : volume.positions) {
            FitCellMesh m;
            m.vertexCount = int(v.size() / 3);
            m.vertices = reinterpret_cast<const uint8_t*>(v.data());
            m.vertexStride = 12;
            volume.meshes.push_back(m);
        }
    }
};

void BM_AttractionPass(benchmark::State& state) {
    // Built once, outside the timed loop, and shared by the runs for both worker counts.
    static Scene* scene = new Scene();
    WorkerCount = int(state.range(0));
    auto job = std::make_unique<AttSpace>();
    job->volume = &scene->volume;
    job->fit = &scene->fit;
    job->cellSize = scene->fit.cloud.cellSize;
    job->centre.Set(0, 0, 0);
    for (auto _ : state) {
        job->ZeroSums();
        job->RunParallel();
        cVec3 f, t;
        float r;
        job->TotalSums(f, t, r);
        benchmark::DoNotOptimize(f);
    }
    state.counters["cells"] = double(scene->volume.meshes.size());
}
// Wall time is what counts here, because the main thread's CPU time would leave out work done on
// other threads.
BENCHMARK(BM_AttractionPass)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

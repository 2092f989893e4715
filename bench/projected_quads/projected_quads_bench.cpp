// The projected quad export of one voxel layer whose surface has about a
// million triangles (a ball of radius 160 voxels): the whole per-layer work
// of "ExportProjectedQuads" (half-resolution copy, tracing, clean-up,
// projection), and the tracing alone on the full-resolution layer.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "comms/io/polymesh.h"
#include "retopo/tool/projected_quads.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/core/volume.h"

namespace {

constexpr float kRadius = 160.0f;

voxel::VolumeObject* BallLayer() {
    static voxel::VolumeObject* layer = [] {
        auto* v = new voxel::VolumeObject();
        voxel::VolumeList.Add(v);
        const int reach = int(kRadius / 8) + 2;
        for (int cz = -reach; cz < reach; ++cz)
            for (int cy = -reach; cy < reach; ++cy)
                for (int cx = -reach; cx < reach; ++cx) {
                    // Only the cells the surface passes through hold samples.
                    const float centre = std::sqrt(float((cx * 8 + 4) * (cx * 8 + 4) + (cy * 8 + 4) * (cy * 8 + 4) +
                                                         (cz * 8 + 4) * (cz * 8 + 4)));
                    if (std::fabs(centre - kRadius) > 12.0f) continue;
                    voxel::VoxelCell* c = v->GetCell(cx, cy, cz, true);
                    c->EnsureSamples(voxel::kAllocateSamples | voxel::kFillSamples, false);
                    for (int k = 0; k < 9; ++k)
                        for (int j = 0; j < 9; ++j)
                            for (int i = 0; i < 9; ++i) {
                                const float x = float(cx * 8 + i), y = float(cy * 8 + j), z = float(cz * 8 + k);
                                const float d = kRadius - std::sqrt(x * x + y * y + z * z);
                                c->samples[i + 9 * (j + 9 * k)] = uint16_t(std::clamp(d / 4 + 0.5f, 0.0f, 1.0f) * 65535);
                            }
                    c->CompactIfUniform(false, false);
                }
        v->SetTransform(comms::cMat4::Identity);
        return v;
    }();
    return layer;
}

int64_t Triangles(voxel::VolumeObject& v) {
    voxel::ExtractedMesh surface;
    voxel::ForEachVolumeCell(v, [&](voxel::VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        v.PolygoniseCellInto(x, y, z, cell, surface, comms::cMat4::Identity);
    });
    return surface.indices.count / 3;
}

void BM_ProjectedQuadsOfOneLayer(benchmark::State& state) {
    voxel::VolumeObject* v = BallLayer();
    state.counters["layer_triangles"] = double(Triangles(*v));
    int polygons = 0;
    for (auto _ : state) {
        comms::PolyMesh out;
        retopo::AppendProjectedQuadsOfVolume(*v, "Ball", out);
        polygons = out.polygons.count / 5;
    }
    state.counters["quads"] = polygons;
}
BENCHMARK(BM_ProjectedQuadsOfOneLayer)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TraceFullResolution(benchmark::State& state) {
    voxel::VolumeObject* v = BallLayer();
    int polygons = 0;
    for (auto _ : state) {
        comms::PolyMesh out;
        retopo::BuildProjectedQuadMesh(*v, out, "Ball", comms::cMat4::Identity.m);
        polygons = out.polygons.count / 5;
    }
    state.counters["faces_about"] = polygons;
}
BENCHMARK(BM_TraceFullResolution)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace


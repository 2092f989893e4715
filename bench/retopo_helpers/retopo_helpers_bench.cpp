// The automatic retopology's helpers: the dense-area bake of 500,000 faces
// against a marked ball's surface (1 and 8 workers), and 10,000,000 push and
// pop pairs through the distance bucket queue.

#include <benchmark/benchmark.h>

#include <cmath>

#include "app/services/threader.h"
#include "retopo/auto/cross_field_engine.h"
#include "retopo/auto/freeze_baker.h"
#include "retopo/auto/retopo_grids.h"
#include "tests/voxel/field_fixture.h"
#include "voxel/core/volume.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/tool/voxel_tool.h"

namespace {

constexpr int kFaces = 500000;
constexpr float kRadius = 40.0f;
const comms::cVec3 kCentre(48, 48, 48);

// A ball of radius 40 lattice units, polygonised and shown at the identity,
// its upper half marked.
voxel::VolumeObject& MarkedBall() {
    static voxel::VolumeObject* volume = [] {
        auto* v = new voxel::VolumeObject();
        voxel::testing::PolygoniseField(*v, 0, 11, voxel::testing::Ball(kCentre.x, kCentre.y, kCentre.z, kRadius));
        voxel::ForEachVolumeCell(*v, [](voxel::VoxelCell* cell, int32_t, int32_t, int32_t) {
            if (!cell->mesh) return;
            for (int i = 0; i < cell->mesh->vertices.Count(); ++i) {
                voxel::CellVertex& cv = cell->mesh->vertices[i];
                cv.freeze = cv.position[2] > kCentre.z ? 50000 : 0;
            }
        });
        voxel::VolumeInstance e;
        e.volume = v;
        e.transform.SetIdentity(), e.inverse.SetIdentity();
        voxel::VisibleInstances.Add(e);
        return v;
    }();
    return *volume;
}

// Faces spread over a sphere just outside the ball, facing outwards.
void SphereFaces(retopo::CrossFieldQuadrangulator& engine) {
    engine.faces.Free();
    const float golden = 2.39996323f;
    for (int i = 0; i < kFaces; ++i) {
        const float z = 1.0f - 2.0f * (float(i) + 0.5f) / float(kFaces);
        const float r = std::sqrt(1.0f - z * z), a = golden * float(i);
        retopo::CrossFieldFace f = retopo::ZeroFace();
        f.normal = comms::cVec3(r * std::cos(a), r * std::sin(a), z);
        f.centroid = kCentre + f.normal * (kRadius + 1.0f);
        engine.faces.Add(f);
    }
}

void BM_DenseAreaBake(benchmark::State& state) {
    voxel::VolumeObject& ball = MarkedBall();
    static retopo::CrossFieldQuadrangulator engine;
    SphereFaces(engine);
    comms::cMat4 identity;
    identity.SetIdentity();
    app::WorkerCount = int(state.range(0));
    for (auto _ : state) {
        retopo::BakeDenseAreaDensity(engine, ball, identity, 3.0f);
        benchmark::DoNotOptimize(engine.faces[0].density);
    }
    int dense = 0;
    for (int i = 0; i < engine.FaceCount(); ++i) dense += engine.faces[i].density > 1.0f;
    state.counters["faces"] = double(engine.FaceCount());
    state.counters["dense_faces"] = double(dense);
}
BENCHMARK(BM_DenseAreaBake)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

// Region growing's pattern: a pop, then a push a little further out.
void BM_BucketQueuePushPop(benchmark::State& state) {
    constexpr int kPairs = 10000000;
    for (auto _ : state) {
        retopo::DistanceBucketQueue q;
        for (int i = 0; i < 1000; ++i) q.Push(i, float(i) * 0.01f);
        int64_t sum = 0;
        for (int i = 0; i < kPairs; ++i) {
            const retopo::DistanceBucketQueue::Node* n = q.Pop();
            sum += n->payload;
            q.Push(n->payload, n->key + 0.013f * float(i & 7));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["pairs"] = double(kPairs);
}
BENCHMARK(BM_BucketQueuePushPop)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

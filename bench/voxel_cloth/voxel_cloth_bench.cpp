// One cloth step (a 100 x 100 vertex sheet with about 30,000 constraints,
// falling in an empty scene) on 1 and on 8 workers.

#include <benchmark/benchmark.h>

#include "comms/io/polymesh.h"
#include "voxel/brush/cloth.h"
#include "voxel/core/volume.h"

using namespace voxel;

namespace {

// A flat sheet in the x-z plane is built once as a quad mesh, with a constraint along each edge
// and one diagonal per quad: 9,900 + 9,900 + 9,801 = 29,601. The cloth record points to the local
// mesh, and the same record goes through every pass without a reset.
constexpr int kSide = 100;

void BM_ClothStep(benchmark::State& state) {
    comms::PolyMesh mesh;
    ClothRecord cloth;
    auto at = [](int x, int y) { return y * kSide + x; };
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) mesh.positions.Add(comms::cVec3(float(x), 50, float(y)));
    for (int y = 0; y + 1 < kSide; ++y)
        for (int x = 0; x + 1 < kSide; ++x) {
            mesh.AddHeader(4, 0, 0);
            for (int c : {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)}) mesh.AddCorner(c);
        }
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            if (x + 1 < kSide) cloth.constraints.Add({1.0f, at(x, y), at(x + 1, y)});
            if (y + 1 < kSide) cloth.constraints.Add({1.0f, at(x, y), at(x, y + 1)});
            // The lengths match the unit spacing and the quad's diagonal, so the sheet starts
            // unstretched.
            if (x + 1 < kSide && y + 1 < kSide) cloth.constraints.Add({1.4142f, at(x, y), at(x + 1, y + 1)});
        }
    cloth.mesh = &mesh;
    VolumeObject volume;
    ClothWorkerOverride = int(state.range(0));
    for (auto _ : state) volume.ClothStep(cloth);
    // The override is a global; zeroing it keeps this worker count out of later runs.
    ClothWorkerOverride = 0;
    state.counters["constraints"] = float(cloth.constraints.count);
    state.counters["runs"] = float(cloth.batchStarts.count - 1);
}
BENCHMARK(BM_ClothStep)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

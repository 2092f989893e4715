// Whole-volume rebuilds: doubling the resolution of a ball of about 100,000
// cells (its surface cells sampled, its inside uniform) on 8 threads, and
// filling a 256-unit cube of lattice from three sketched discs. Side by
// side, where OpenVDB is installed: the resampling of a level-set sphere of
// the same radius to half its voxel size on the same threads (the whole
// operation against the whole doubling: one item each).

#include <benchmark/benchmark.h>

#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#ifdef QUIL_HAVE_OPENVDB
#include <openvdb/openvdb.h>
#include <openvdb/tools/GridTransformer.h>
#include <openvdb/tools/Interpolation.h>
#include <openvdb/tools/LevelSetSphere.h>
#endif

#include "bench/side_by_side.h"
#include "paint/pens/reference_painters.h"
#include "paint/transform/still_image.h"
#include "voxel/core/volume.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/tool/tool_services.h"

using namespace voxel;

namespace {

// Cells whose centres lie within the radius: about 100,000 for 29 cells.
constexpr float kBallCells = 29.0f;
constexpr float kRadius = kBallCells * 8.0f;

std::unique_ptr<VolumeObject> MakeBall(int64_t& cells) {
    auto v = std::make_unique<VolumeObject>();
    const int reach = int(kBallCells) + 1;
    cells = 0;
    for (int cz = -reach; cz <= reach; ++cz)
        for (int cy = -reach; cy <= reach; ++cy)
            for (int cx = -reach; cx <= reach; ++cx) {
                const float centre = std::sqrt(float(cx * cx + cy * cy + cz * cz)) * 8.0f;
                if (centre > kRadius + 8.0f) continue;
                VoxelCell* c = v->GetCell(cx, cy, cz, true);
                ++cells;
                if (centre < kRadius - 20.0f) {
                    c->uniform = 65535;
                    c->flags = kCellInside;
                    continue;
                }
                c->EnsureSamples(kAllocateSamples | kFillSamples, false);
                for (int k = 0; k < 9; ++k)
                    for (int j = 0; j < 9; ++j)
                        for (int i = 0; i < 9; ++i) {
                            const float x = float(cx * 8 + i), y = float(cy * 8 + j), z = float(cz * 8 + k);
                            const float r = kRadius - std::sqrt(x * x + y * y + z * z);
                            c->samples[i + 9 * (j + 9 * k)] = uint16_t(std::clamp(r / 4 + 0.5f, 0.0f, 1.0f) * 65535);
                        }
                c->CompactIfUniform(true, false);
            }
    return v;
}

void DoubleBall(benchmark::State& state) {
    // The undo step goes to disk in the program; here only the doubling.
    VoxelUndoSuspended = true;
    tbb::task_arena arena(8);
    bench_support::SectionClock clock;
    int64_t cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<VolumeObject> v = MakeBall(cells);
        state.ResumeTiming();
        clock.Start();
        arena.execute([&] { DoubleResolution(v.get()); });
        clock.Stop();
        state.PauseTiming();
        state.counters["children"] = double(v->cells.NodesInUse());
        v.reset();
        state.ResumeTiming();
    }
    state.counters["cells"] = double(cells);
    bench_support::RecordOurs(state, "doubling", clock.Total(), double(state.iterations()));
}
BENCHMARK(DoubleBall)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef QUIL_HAVE_OPENVDB
void PeerVdbResampleToHalfVoxel(benchmark::State& state) {
    openvdb::initialize();
    tbb::task_arena arena(8);
    openvdb::FloatGrid::Ptr grid;
    arena.execute([&] {
        grid = openvdb::tools::createLevelSetSphere<openvdb::FloatGrid>(kRadius, openvdb::Vec3f(0, 0, 0), 1.0f);
    });
    bench_support::SectionClock clock;
    for (auto _ : state) {
        openvdb::FloatGrid::Ptr out = openvdb::FloatGrid::create(grid->background());
        out->setTransform(openvdb::math::Transform::createLinearTransform(0.5));
        clock.Start();
        arena.execute([&] { openvdb::tools::resampleToMatch<openvdb::tools::BoxSampler>(*grid, *out); });
        clock.Stop();
        state.counters["voxels"] = double(out->activeVoxelCount());
    }
    bench_support::ComparePeer(state, "doubling", clock.Total(), double(state.iterations()));
}
BENCHMARK(PeerVdbResampleToHalfVoxel)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// Three 256 x 256 discs on the X, Y and Z planes through the origin, one
// pixel one lattice unit: the cube of 32 x 32 x 32 cells they reach filled.
void SketchFill256(benchmark::State& state) {
    constexpr int kSize = 256;
    std::vector<uint32_t> disc(kSize * kSize, 0xFF000000u);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (std::hypot(x - 127.5f, y - 127.5f) < 120.0f) disc[size_t(y) * kSize + x] = 0xFFFFFFFFu;
    for (int i = 0; i < 3; ++i) {
        paint::SetReferencePainterPixels(i, kSize, kSize, std::vector<uint32_t>(disc));
        paint::StillImage& p = paint::SImg()[i];
        p.TextureID = 1 + i;
        p.Visible = true;
        p.Center.Set(0, 0, 0);
        p.VisibleSizeX = p.VisibleSizeY = float(kSize);
    }
    tbb::task_arena arena(8);
    int64_t cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto v = std::make_unique<VolumeObject>();
        state.ResumeTiming();
        arena.execute([&] { VolumeObject::BuildFromSketches(*v, 6, 0.0f); });
        state.PauseTiming();
        cells = v->cells.NodesInUse();
        v.reset();
        state.ResumeTiming();
    }
    state.counters["cells"] = double(cells);
}
BENCHMARK(SketchFill256)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The per-frame surface work of volumes on the stand-in device: the refresh
// of 2,000 changed cells (polygonising them and rebuilding their blocks) on 8
// threads, the CPU side of drawing 5,000 blocks, and an incremental frame
// after an edit of one cell (refresh and drawing).

#include <benchmark/benchmark.h>

#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench/render_bench_device.h"
#include "comms/core/cio.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/viewer.h"
#include "platform/d3d9/d3d9.h"
#include "voxel/core/cell_set.h"
#include "voxel/settings/render_params.h"
#include "voxel/render/shader_library.h"
#include "voxel/render/shader_params.h"
#include "voxel/render/surface_frame.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"

using namespace voxel;

namespace {

uint32_t g_now = 1000000;
uint32_t BenchClock() { return g_now; }

// Samples of the union of balls (centre x, y, z, radius in lattice units)
// written into a cell.
void FillCell(VolumeObject& v, int cx, int cy, int cz, const std::vector<std::array<float, 4>>& balls) {
    VoxelCell* c = v.GetCell(cx, cy, cz, true);
    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
    for (int k = 0; k < 9; ++k)
        for (int j = 0; j < 9; ++j)
            for (int i = 0; i < 9; ++i) {
                float best = 0;
                for (const auto& b : balls) {
                    const float dx = float(cx * 8 + i) - b[0], dy = float(cy * 8 + j) - b[1], dz = float(cz * 8 + k) - b[2];
                    best = std::max(best, std::clamp((b[3] - std::sqrt(dx * dx + dy * dy + dz * dz)) / 4 + 0.5f, 0.0f, 1.0f));
                }
                c->samples[i + 9 * (j + 9 * k)] = uint16_t(best * 65535);
            }
    c->CompactIfUniform(true, false);
}

bool Crossed(VolumeObject& v, int cx, int cy, int cz) {
    VoxelCell* c = v.FindCell(cx, cy, cz);
    return c && (c->flags & kCellOutside) && (c->flags & kCellInside);
}

// The stand-in renderer with the shipped shaders, a camera and one volume in
// the layer tree.
class Scene {
public:
    Scene() {
        saved_ = comms::cIO::GetProgramFolder().text;
        comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(QUIL_APP_DIR).text);
        if (!bench_.ok()) return;
        d3d9::Control().quiet = true;
        comms::cRender::SetRenderer(&bench_.renderer);
        comms::RegisterVertexFormats();
        const float viewport[4] = {0, 0, 640, 480};
        camera_.SetLookAt(comms::cVec3(0, 0, 1500), comms::cVec3(0, 0, 0), 50.0f, viewport, 1.0f, 10000.0f);
        comms::cRender::SetCurrentCamera(&camera_);
        comms::RenderSystem::SetupVPTM();
        SurfaceClock = BenchClock;
        CastShadows = false;
        IncrementalRender = true;
        SurfaceShaderFlags = 7;
        SetSurfaceShaderFlags(false, false);
        volume = new VolumeObject();
        VolumeList.Add(volume);
        auto* branch = new VoxTreeBranch();
        branch->volume = volume;
        branch->Level = 1;
        VoxLayerTree.ChildObjects.Add(branch);
        CurrentVolume = volume;
        volume->shaderParams.Load("mcubes");
    }
    ~Scene() {
        VoxLayerTree.ChildObjects.ResetMembers(&VoxLayerTree.ChildObjects);
        VolumeList.ResetMembers(&VolumeList);
        CurrentVolume = nullptr;
        IncrementalTarget = SurfaceTarget();
        DepthPassTarget = SurfaceTarget();
        comms::RenderSystem::ResetForNewRenderer();
        comms::cRender::SetCurrentCamera(nullptr);
        comms::cRender::SetRenderer(nullptr);
        comms::cIO::DefaultSource()->SetFolder(saved_.c_str());
    }
    bool ok() const { return bench_.ok(); }
    // A frame some seconds after the last: still, so incremental when it can be.
    void Frame() {
        g_now += 1000;
        volume->RefreshSurface(true);
        volume->DrawSurface();
        comms::RenderSystem::FlushAll();
    }

    VolumeObject* volume = nullptr;

private:
    render_bench::BenchDevice bench_;
    comms::cViewer camera_;
    std::string saved_;
};

// A ball of radius 120: its first 2,000 crossed cells.
std::vector<CellKey> BallOfCells(VolumeObject& v) {
    const std::vector<std::array<float, 4>> ball = {{0.3f, -0.2f, 0.1f, 120.0f}};
    std::vector<CellKey> crossed;
    const int reach = 120 / 8 + 2;
    for (int cz = -reach; cz <= reach; ++cz)
        for (int cy = -reach; cy <= reach; ++cy)
            for (int cx = -reach; cx <= reach; ++cx) {
                const float d = std::sqrt(float(cx * cx + cy * cy + cz * cz)) * 8.0f + 4.0f;
                if (std::fabs(d - 120.0f) > 20.0f) continue;
                FillCell(v, cx, cy, cz, ball);
                if (Crossed(v, cx, cy, cz) && crossed.size() < 2000) crossed.push_back({cx, cy, cz});
            }
    return crossed;
}

// The refresh of 2,000 changed cells on the given number of threads (one
// thread shows the work itself, free of the machine's other load).
void BM_Refresh2000ChangedCells(benchmark::State& state) {
    Scene scene;
    if (!scene.ok()) {
        state.SkipWithError("no device");
        return;
    }
    const std::vector<CellKey> cells = BallOfCells(*scene.volume);
    tbb::task_arena arena(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        for (const CellKey& k : cells) scene.volume->MarkCellChanged(k.x, k.y, k.z, false, false);
        state.ResumeTiming();
        arena.execute([&] { scene.volume->RefreshSurface(true); });
    }
    state.counters["cells"] = double(LastRefreshStats.polygonisedCells);
    state.counters["blocks"] = double(LastRefreshStats.rebuiltBlocks);
}
BENCHMARK(BM_Refresh2000ChangedCells)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Draw5000Blocks(benchmark::State& state) {
    Scene scene;
    if (!scene.ok()) {
        state.SkipWithError("no device");
        return;
    }
    // One small ball in the corner cell of each block of a 17 x 17 x 18 grid.
    for (int bz = 0; bz < 18; ++bz)
        for (int by = 0; by < 17; ++by)
            for (int bx = 0; bx < 17; ++bx) {
                const int cx = bx * 6 - 51, cy = by * 6 - 51, cz = bz * 6 - 54;
                FillCell(*scene.volume, cx, cy, cz, {{float(cx * 8 + 4), float(cy * 8 + 4), float(cz * 8 + 4), 3.0f}});
                scene.volume->MarkCellChanged(cx, cy, cz, false, false);
            }
    scene.volume->RefreshSurface(true);
    int blocks = 0;
    for (auto _ : state) {
        FullRedraw = 1;
        IncrementalFrame = 0;
        scene.volume->DrawSurface();
        comms::RenderSystem::FlushAll();
        blocks = scene.volume->blockMeshes.NodesInUse();
    }
    state.counters["blocks"] = double(blocks);
}
BENCHMARK(BM_Draw5000Blocks)->Unit(benchmark::kMillisecond);

void BM_IncrementalFrameOneEditedCell(benchmark::State& state) {
    Scene scene;
    if (!scene.ok()) {
        state.SkipWithError("no device");
        return;
    }
    const std::vector<CellKey> cells = BallOfCells(*scene.volume);
    for (const CellKey& k : cells) scene.volume->MarkCellChanged(k.x, k.y, k.z, false, false);
    for (int i = 0; i < 3; ++i) scene.Frame();  // settle into incremental frames
    size_t next = 0;
    int incremental = 0, frames = 0;
    for (auto _ : state) {
        const CellKey& k = cells[next++ % cells.size()];
        scene.volume->MarkCellChanged(k.x, k.y, k.z, false, false);
        scene.Frame();
        incremental += IncrementalFrame;
        ++frames;
    }
    state.counters["incremental"] = frames ? double(incremental) / frames : 0.0;
}
BENCHMARK(BM_IncrementalFrameOneEditedCell)->Unit(benchmark::kMicrosecond);

}  // namespace

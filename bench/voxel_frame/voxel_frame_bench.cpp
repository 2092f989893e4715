// The voxel tool's frame on stub brush operations: the whole ProcessInput of
// a held stroke, the dab table over 100 dabs, and the snapping of one dab
// onto 5,000 surface vertices within its radius.

#include <benchmark/benchmark.h>

#include <cmath>

#include "app/input/input_queries.h"
#include "app/frame/paint_room_state.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/tool/frame_input.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_dabs.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using comms::cVec3;

// Counts the calls instead of changing cells.
class CountingOps : public voxel::DabOperations {
public:
    // The point and the segment overrides both add to this one count, so it does not tell them
    // apart.
    long calls = 0;
    void ApplyPointDab(voxel::VolumeObject&, const cVec3&, float, float, int) override { ++calls; }
    void ApplySegment(voxel::VolumeObject&, const cVec3&, const cVec3&, float, const cVec3&, const cVec3&, float,
                      float, float, bool, int, int) override {
        ++calls;
    }
    // This class starts no job, so there is nothing to wait for.
    void WaitForJob(voxel::VolumeObject&) override {}
};

// ProcessInput takes no arguments: volume, mode, pen hit, button and stroke are handed over
// through globals, set before the loop. The segment and the dab phase are set again in each pass,
// so that no frame carries on from where the last one ended.
void BM_FrameStepOfAHeldStroke(benchmark::State& state) {
    auto* v = new voxel::VolumeObject();
    voxel::VolumeList.Add(v);
    auto* b = new voxel::VoxTreeBranch();
    b->volume = v;
    voxel::VoxLayerTree.ChildObjects.Add(b);
    voxel::CurrentVolume = v;
    voxel::CurrentVoxMode = 3;
    CountingOps ops;
    voxel::FrameDabOperations = &ops;
    scene::CurrentPaintScene->PenHit.Hit = 1;
    app::SetHeldLeftButton(true);
    voxel::VoxelSculptTool& tool = voxel::GetVoxelTool();
    // The registry is emptied first, so that this tool is the only one registered during the run.
    paint::ResetToolRegistryForTests();
    paint::RegisterTool(&tool, "VoxelSculptTool");
    tool.Active = 1;
    app::PaintRoom().strokeActive = true;
    paint::StrokeState& s = paint::Stroke;
    for (auto _ : state) {
        // A segment that the sampler splits into about 100 dabs.
        s.DabPhase = 0;
        s.PrevPoint.Set(0, 0, 0);
        s.CurPoint.Set(99, 0, 0);
        s.PrevRadius = s.Radius = s.MaxRadius = 3;
        tool.ProcessInput();
    }
    state.counters["dabs"] = voxel::FrameDabs.Count();
    app::SetHeldLeftButton(false);
    paint::ResetToolRegistryForTests();
    tool.Active = 0;
    // ops lives on this function's stack, so the global pointer to it must be cleared before the
    // return.
    voxel::FrameDabOperations = nullptr;
    voxel::CurrentVolume = nullptr;
    // A branch holds a plain pointer to its volume, so the tree is emptied before the volume list.
    voxel::VoxLayerTree.ChildObjects.ResetMembers(&voxel::VoxLayerTree.ChildObjects);
    voxel::VolumeList.ResetMembers(&voxel::VolumeList);
}
BENCHMARK(BM_FrameStepOfAHeldStroke)->Unit(benchmark::kMicrosecond);

// CountingOps changes no cells, so the loop measures the operation table's own cost, over 100 dabs
// one unit apart along x.
void BM_DabTableOverHundredDabs(benchmark::State& state) {
    voxel::VolumeObject v;
    voxel::StrokeDab dabs[100];
    for (int i = 0; i < 100; ++i) dabs[i] = {{float(i), 0, 0}, {0, 0, 1}, 3, 1};
    voxel::DabFrame f;
    f.dabs = dabs;
    f.dabCount = 100;
    f.strength = 0.5f;
    f.pointerMoved = true;
    CountingOps ops;
    // Operations 0, 3 and 7 each run once untimed; the loop below measures operation 3 alone.
    for (int op : {0, 3, 7}) {
        f.operation = op;
        voxel::RunDabOperation(f, v, ops);
    }
    for (auto _ : state) {
        f.operation = 3;
        voxel::RunDabOperation(f, v, ops);
    }
    benchmark::DoNotOptimize(ops.calls);
}
BENCHMARK(BM_DabTableOverHundredDabs)->Unit(benchmark::kMicrosecond);

void BM_SnapOneDabOnFiveThousandVertices(benchmark::State& state) {
    voxel::VolumeObject v;
    voxel::VoxelCell* cell = v.GetCell(0, 0, 0, true);
    cell->EnsureMesh();
    for (int i = 0; i < 5000; ++i) {
        // The square root spreads the vertices evenly over a disc of radius 3.5: vertex 1250, a
        // quarter of the way through, sits at 1.75, half the radius.
        const float a = float(i) * 0.37f, r = 3.5f * std::sqrt(float(i) / 5000.0f);
        voxel::CellVertex vx{{4 + r * std::cos(a), 4 + r * std::sin(a), 0}, {0, 0, 1}, voxel::kNoLatticeEdge, 0};
        cell->mesh->vertices.Add(vx);
    }
    voxel::StrokeDabList list;
    list.Add({{4, 4, 2}, {0, 1, 0}, 4, 1});
    for (auto _ : state) {
        // Snapping works on the list in place; without this reset the next pass would start from
        // the snapped dab.
        list[0] = {{4, 4, 2}, {0, 1, 0}, 4, 1};
        voxel::SnapStrokeDabs(v, list);
        benchmark::DoNotOptimize(list[0].position);
    }
}
BENCHMARK(BM_SnapOneDabOnFiveThousandVertices)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

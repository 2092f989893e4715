// The clay dab: one pass of a clay brush over the surface under the current
// dabs, for one symmetry copy. The cell set and the working mesh live only
// for the dab; what stays is what the write-back leaves in the cells.
#include <cmath>

#include "paint/pens/brush_dabs.h"
#include "paint/pens/general_pen.h"
#include "voxel/core/cell_set.h"
#include "voxel/core/screen_overlays.h"
#include "voxel/surface/clay_brushes.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/surface/smoothing.h"
#include "voxel/surface/vertex_brush.h"
#include "voxel/core/volume.h"

namespace voxel {

namespace {

// The refinement stops after this many steps (SplitStep refuses later ones).
constexpr int kLastRefinementStep = 6;

}  // namespace

float ClayTargetEdge(float penRadius, float volumeScale, float detailFactor, float detail) {
    const float scale = std::isfinite(volumeScale) && volumeScale > 0 ? volumeScale : 1.0f;
    return penRadius / scale / (detailFactor * detail + 1.0f);
}

float ClayGatherMargin() {
    float m = 0.5f;
    for (const paint::BrushDab& d : paint::DabList.Dabs)
        if (d.Radius >= m) m = d.Radius;
    return m > 1.0f ? 1.0f : m;
}

void InflateClay::SetVertexRule() { VertexBrushRule.useFalloff = useFalloff; }
void FlattenClay::SetVertexRule() { VertexBrushRule.pullfaces = pullfaces; }

void RunClayDab(ClayBrush& brush) {
    VolumeObject* volume = CurrentVolume;
    if (!volume) return;
    const ClayDabSteps steps = brush.DabSteps();
    const ClayCoreParams* core = brush.Core();
    const float detail = core ? core->Detail : 0.0f;
    const float smoothing = core ? core->Smoothing : 0.0f;
    const ClayNoiseParams* noise = brush.Noise();
    const ClayBlendParams* blend = brush.Blend();
    const bool realtime = blend && blend->ActionList == kActionRealtime;

    float penRadius = 0;
    paint::GetPenParam("GeneralPen::PenRadius", &penRadius);
    const float edge = ClayTargetEdge(penRadius, volume->scale, steps.detailFactor, detail);

    if (steps.freeScratch) FreeVoxelTempBuffers();
    CellTriSet set;
    SurfaceEditMesh mesh;
    set.GatherCells(*volume, ClayGatherMargin());
    mesh.BuildFromRegion(set, realtime);
    if (steps.flipAfterBuild) mesh.FlipPass(true);
    if (steps.earlySmooth) Smooth(mesh, 1.0f - smoothing, true, false);
    if (detail > 0)
        for (int step = 0; step <= kLastRefinementStep; ++step) {
            if (!mesh.SplitStep(step, edge, 0, true)) break;
            if (steps.relaxEachStep) Relax(mesh);
        }
    if (steps.extraRelax) Relax(mesh);
    if (steps.lateSmooth) Smooth(mesh, steps.lateBase - steps.lateSlope * smoothing, true, false);

    VertexBrushAction action;
    action.SetKind(steps.actionKind);
    if (noise) action.SetNoise(noise->noisefac, noise->noisesize, noise->hard, noise->deph, noise->BasisCode());
    brush.SetVertexRule();
    mesh.ApplyVertexBrush(action);

    if (realtime) {
        mesh.BuildFaceTree();
        mesh.RepairSelfIntersections(blend->CollisionAction == kCollisionMerge, false);
    }
    mesh.WriteBack(set);
    RunParallelTrianglePass(set);
    volume->changedMark = 1;
    mesh.Destroy();
    set.Free();
}

}  // namespace voxel

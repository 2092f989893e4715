// The clay dab: one pass of a clay brush over the surface under the current
// dabs, for one symmetry copy. The cell set and the working mesh live only
// for the dab; what stays is what the write-back leaves in the cells.
#include <cmath>

#include "paint/pens/brush_dabs.h"
#include "paint/pens/general_pen.h"
#include "voxel/core/cell_set.h"
#include "voxel/core/screen_overlays.h"
#include "scene/model/scene_utilities.h"
#include "voxel/surface/clay_brushes.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/surface/smoothing.h"
#include "voxel/surface/vertex_brush.h"
#include "voxel/core/volume.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/settings/smooth_extension.h"

namespace voxel {

namespace {

// The refinement stops after this many steps (SplitStep refuses later ones).
constexpr int kLastRefinementStep = 6;

}  // namespace

void ClayMeshPasses::Flip(bool allowCollapse) { mesh_.FlipPass(allowCollapse); }
void ClayMeshPasses::Equalize() { mesh_.EqualizeEdges(true); }
void ClayMeshPasses::Smooth(float strength, bool tangent, bool falloff) {
    // The qualifier is needed: inside the class a plain Smooth would find the member, which hides
    // the free function. Relax below needs it for the same reason.
    voxel::Smooth(mesh_, strength, tangent, falloff);
}
void ClayMeshPasses::SmoothByCentroids(bool tangent, bool falloff) { SmoothByFaceCentroids(mesh_, tangent, falloff); }
bool ClayMeshPasses::Split(int step, float edge) { return mesh_.SplitStep(step, edge, 0, true); }
void ClayMeshPasses::Relax() { voxel::Relax(mesh_); }

void RunClayPasses(const ClayDabSteps& steps, float detail, float smoothing, float edge, ClayPassSink& sink) {
    if (steps.flipAfterBuild) sink.Flip(true);
    if (steps.equalize) sink.Equalize();
    // The option works in reverse: a higher Smoothing gives a weaker pass, and at 1 the strength
    // is 0.
    if (steps.earlySmooth) sink.Smooth(1.0f - smoothing, true, false);
    if (steps.flipAfterEarlySmooth) sink.Flip(false);
    // A Detail of 0, as CreaseClay has, leaves out the refinement altogether; the passes after the
    // loop still run.
    if (detail > 0)
        for (int step = 0; step <= kLastRefinementStep; ++step) {
            // Leaving before the relaxation means a step that queued no split does not relax the
            // mesh again. At most seven steps run, 0 to 6.
            if (!sink.Split(step, edge)) break;
            if (steps.relaxEachStep) sink.Relax();
        }
    if (steps.extraRelax) sink.Relax();
    // For FlattenClay at its default Smoothing of 0.05 this is 0.99 - 0.2 * 0.05 = 0.98;
    // CreaseClay's slope of 0 fixes the strength at 1.
    if (steps.lateSmooth) sink.Smooth(steps.lateBase - steps.lateSlope * smoothing, true, false);
    if (steps.flipAfterLateSmooth) sink.Flip(false);
}

void RunSmoothingPasses(float smoothness, bool tangent, int method, ClayPassSink& sink) {
    sink.Flip(true);
    if (method == 0)
        sink.Smooth(smoothness, tangent, true);
    else if (method == 1)
        sink.SmoothByCentroids(tangent, true);
}

void SurfaceSmoothingDab(float smoothness, bool tangent, int method) {
    // Set and mesh are local to the callback, so each symmetry copy gathers afresh and starts from
    // the cells as the previous copy wrote them back.
    ApplyDabToCurrentVolume([=](const comms::cMat4&) {
        VolumeObject* volume = CurrentVolume;
        if (!volume) return;
        CellTriSet set;
        SurfaceEditMesh mesh;
        set.GatherStrokeCells(*volume);
        mesh.BuildFromRegionCore(set);
        ClayMeshPasses passes(mesh);
        RunSmoothingPasses(smoothness, tangent, method, passes);
        mesh.WriteBack(set);
        RunParallelTrianglePass(set);
        volume->changedMark = 1;
        mesh.Destroy();
        set.Free();
    });
}

float ClayTargetEdge(float penRadius, float volumeScale, float detailFactor, float detail) {
    const float scale = std::isfinite(volumeScale) && volumeScale > 0 ? volumeScale : 1.0f;
    // With radius 40, scale 1, factor 15 and detail 1.2 the edge is 40 / 19, about 2.1; factor 30
    // gives 40 / 37, about 1.1. A larger factor or detail means a finer mesh.
    return penRadius / scale / (detailFactor * detail + 1.0f);
}

float ClayGatherMargin() {
    // Starting at 0.5 sets the lower bound, which is also the result for an empty dab list. Radii
    // of 0.3 and 0.8 give 0.8, and a radius of 3 is cut to 1.
    float m = 0.5f;
    for (const paint::BrushDab& d : paint::DabList.Dabs)
        if (d.Radius >= m) m = d.Radius;
    return m > 1.0f ? 1.0f : m;
}

// VertexBrushRule is shared state that keeps its value after the dab, so the class-wide option is
// copied in anew before each move.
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
    // True only with a blend block, which is why the repair below can use blend without another
    // null check.
    const bool realtime = blend && blend->ActionList == kActionRealtime;

    float penRadius = 0;
    paint::GetPenParam("GeneralPen::PenRadius", &penRadius);
    const float edge = ClayTargetEdge(penRadius, volume->scale, steps.detailFactor, detail);

    if (steps.freeScratch) FreeVoxelTempBuffers();
    if (steps.smudgeSymmetry) scene::UpdateVolumeSymmetryPlane();
    CellTriSet set;
    SurfaceEditMesh mesh;
    set.GatherCells(*volume, ClayGatherMargin());
    mesh.BuildFromRegion(set, realtime);
    ClayMeshPasses passes(mesh);
    RunClayPasses(steps, detail, smoothing, edge, passes);

    VertexBrushAction action;
    action.SetKind(steps.actionKind);
    // Index 1 is passed as code 2, or as 1 when the brush asks for the raw index.
    if (noise) action.SetNoise(noise->noisefac, noise->noisesize, noise->hard, noise->deph,
                                   steps.rawNoiseBasis ? noise->noisebasis : noise->BasisCode());
    brush.SetVertexRule();
    mesh.ApplyVertexBrush(action);

    // The repair comes after the move, so that it works on the moved surface, and before the
    // write-back, so that its result reaches the cells.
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

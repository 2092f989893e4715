#include "voxel/render/frame_step.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <type_traits>

#include "app/startup/app_main.h"
#include "app/frame/overlay_drawing.h"
#include "app/frame/paint_room_state.h"
#include "comms/core/input.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "voxel/brush/cloth.h"
#include "voxel/tool/bake_sources.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/settings/render_params.h"
#include "voxel/render/shader_library.h"
#include "voxel/render/surface_frame.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/layers/vox_tree.h"
#include "scene/mesh/half_edge_mesh.h"
#include "voxel/core/volume.h"
#include "voxel/render/voxel_frame.h"
#include "voxel/tool/gizmo_commands.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

bool AutoFirstVolume = true;
bool RedrawOnStart = true;
bool ViewFramingRequested = false;
comms::cBounds VoxelFramingBox = comms::cBounds::Empty();
float LastSlowRefreshMs = 0;
bool VoxelRedrawRequested = false;

namespace {

// The volume the background rebuild was started on; read by the cell
// access of every thread, so it is kept apart from the job record.
std::atomic<const VolumeObject*> RebuildSource{nullptr};

constexpr int kKeyF4 = 0x73;
constexpr int kKeyControl = 0x11;

bool VoxelToolIsActive() { return paint::GetActiveTool() == &GetVoxelTool(); }

// The box of the octree nodes of level n - 3 (n at most 3: the top level).
comms::cBounds FramingBoxOf(VolumeObject& v) {
    comms::cBounds box = comms::cBounds::Empty();
    const int n = v.octree.levelCount;
    if (n <= 0 || v.octree.levels.Count() < n) return box;
    const int level = n <= 3 ? n - 1 : n - 3;
    VolumeBox all = VolumeBox::Empty();
    auto& nodes = v.octree.levels[level]->nodes;
    typename std::remove_reference_t<decltype(nodes)>::Iterator it;
    nodes.Begin(it);
    for (int i = nodes.NextIndex(it); i >= 0; i = nodes.NextIndex(it))
        if (auto* node = nodes.NodeAt(i); node && node->value.NonEmpty()) all.Grow(node->value);
    if (!all.NonEmpty()) return box;
    box.Extend(comms::cVec3(all.min[0], all.min[1], all.min[2]));
    box.Extend(comms::cVec3(all.max[0], all.max[1], all.max[2]));
    return box;
}

bool AnyVisibleBackup() {
    InstanceList visible;
    VoxLayerTree.CollectInstances(visible, true, true);
    for (const VolumeInstance& e : visible)
        if (e.volume && e.volume->HasBackedUpCells()) return true;
    return false;
}

// An edit is in progress: the tool's operation runs, or the background job.
bool EditInProgress() { return VoxelToolOperation || SurfaceJob.running.load() != 0 || PoseGizmoDragging(); }

}  // namespace

void SetVolumeRenderState() {
    // The two states belong to the renderer that made them: a renderer made
    // again (a new window, a switch of renderer) makes its own.
    struct States {
        int depth = -1, blend = -1;
    };
    static comms::cRender::RendererCached<States> cache;
    States& s = cache.Current();
    if (s.depth < 0) s.depth = comms::cRender::CreateDepthState(true, true, comms::CmpLessEqual);
    if (s.blend < 0) s.blend = comms::cRender::CreateBlendState(comms::BlendOne, comms::BlendZero, comms::BlendAdd, 0xF);
    comms::cRender::SetDepthState(s.depth);
    comms::cRender::SetBlendState(s.blend);
    comms::cRender::SetCullMode(comms::CullBack);
}

void RestoreFrameRenderState() {
    // What the rest of the frame (the interface above all) draws with:
    // blended, without culling, in the frame's depth state.
    const app::FrameState& f = app::Frame();
    if (!comms::cRender::GetRenderer()) return;
    if (f.blendMade) comms::cRender::SetBlendState(f.blendState);
    if (f.depthMade) comms::cRender::SetDepthState(f.depthState);
    comms::cRender::SetCullMode(comms::CullNone);
}

void VoxelFrameStep() {
    // The surface cache does its work when a resample captures and paints
    // back colours, not a few steps a frame; the pop-up menus of the room are
    // made where they open.
    static bool firstCall = true;
    if (firstCall) {
        firstCall = false;
        VoxelRedrawRequested = true;
    }
    if (VolumeList.Count() == 0 && VoxLayerTree.ChildObjects.Count() == 0 && AutoFirstVolume) {
        VoxelTransforms.first.SetIdentity();
        VoxelTransforms.second.SetIdentity();
        VoxelTransforms.third.SetIdentity();
        GetVoxelTool().AddNewVolume();
        if (CurrentVolume) CurrentVolume->BuildAllBlockMeshes();
        if (RedrawOnStart) VoxelRedrawRequested = true;
    }
    if (!CurrentVolume) return;
    RunClothStep();
    SetVolumeRenderState();
    if (ViewFramingRequested && CurrentVolume->octree.levelCount > 0) {
        ViewFramingRequested = false;
        const comms::cBounds box = FramingBoxOf(*CurrentVolume);
        if (box.min.x <= box.max.x && AutoFirstVolume) VoxelFramingBox = box;
    }
    const auto start = std::chrono::steady_clock::now();
    UpdateAllVoxelSurfaces();
    const float ms = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms > 5) LastSlowRefreshMs = ms;
    if (!comms::cInput::IsKeyDown(kKeyF4)) {
        SetSurfaceShaderFlags(CastShadows, false);
        CurrentVolume->DrawSurface();
    }
    // The cursor marker shows only where the tool shows its surface cursor
    // (not in the transform, instance, wrap, axial, curve, primitive, text
    // and cloth modes, nor while a handle holds the pointer).
    if (VoxelToolIsActive() && !comms::cInput::IsKeyDown(kKeyControl) && GetVoxelTool().ShowsSurfaceCursor())
        CurrentVolume->DrawPickMarker(1.5f * paint::BrushRadius);
    app::RestoreDefaultRenderState();
    RestoreFrameRenderState();
    const bool stroke = app::PaintRoom().strokeActive;
    if (!VoxelUndoSuspended && AnyVisibleBackup() && !EditInProgress() && !stroke)
        WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    if (!stroke) {
        VoxelGizmo.previousPosition = VoxelGizmo.position;
        VoxelGizmo.previousRotation = VoxelGizmo.rotation;
        VoxelGizmo.previousScale = VoxelGizmo.scale;
    }
}

void UpdateAllVoxelSurfaces() {
    VolumeObject* const current = CurrentVolume;
    for (int i = 0; i < VolumeList.Count(); ++i) {
        VolumeObject* v = VolumeList[i];
        if (!v) continue;
        // The background rebuild reads this volume's meshes: they are
        // re-polygonised once its result is in (or dropped).
        if (BackgroundRebuildRuns(v)) continue;
        CurrentVolume = v;
        v->RefreshSurface(false);
    }
    CurrentVolume = current;
}

void PrepareVoxelRender() {
    if (CurrentVolume) UpdateAllVoxelSurfaces();
}

void DrawVolumesWithShadows(const float* light, bool castShadows, bool retopoMesh) {
    // The caller's light (the render room's chosen one) lights the surfaces
    // and casts their shadows: the shadow map and the shading of the paint
    // model and of the volumes all look along it, so that no part lit by it
    // lies in the shadow of another light.
    const comms::cVec3 kept = ViewLightDirection;
    if (light && (light[0] != 0 || light[1] != 0 || light[2] != 0))
        ViewLightDirection = comms::cVec3(light[0], light[1], light[2]);
    SetVolumeRenderState();
    // The simplifier's level-of-detail preview stands in for the volumes.
    if (scene::DrawSimplifyPreview()) {
        app::RestoreDefaultRenderState();
        RestoreFrameRenderState();
        ViewLightDirection = kept;
        return;
    }
    SetSurfaceShaderFlags(castShadows && !RenderParamsInstance().WithoutShadow, false);
    RenderSceneSurfaces(true, retopoMesh);
    app::RestoreDefaultRenderState();
    RestoreFrameRenderState();
    ViewLightDirection = kept;
}

void VolumeObject::StartBackgroundRebuild() {
    if (SurfaceJob.running.load()) return;
    // The job takes the edit's movement from the mesh snapshots. An edit
    // whose step was committed already (and its snapshots with it) keeps it
    // in the stroke-start copy: that copy stands in, so the job bakes what
    // the rebuild on the main thread would have baked.
    ForEachVolumeCell(*this, [](VoxelCell* c, int32_t, int32_t, int32_t) {
        CellMesh* m = c->mesh;
        if (m && m->referenceVertices.Count() == 0 && m->vertices.Count() > 0 &&
            m->baseVertices.Count() == m->vertices.Count())
            m->baseVertices.CopyTo(m->referenceVertices);
    });
    surfaceEditPending = 0;
    SurfaceJob.mode = CurrentVoxMode == 55 ? 1 : 0;
    SurfaceJob.source = this;
    RebuildSource.store(this, std::memory_order_release);
    SurfaceJob.Start();
}

bool BackgroundRebuildRuns(const VolumeObject* volume) {
    return volume && SurfaceJob.running.load(std::memory_order_acquire) &&
           RebuildSource.load(std::memory_order_acquire) == volume && !SurfaceJob.done.load(std::memory_order_acquire);
}

void HoldBackgroundRebuild(const VolumeObject* volume) {
    if (!volume || !SurfaceJob.running.load(std::memory_order_acquire) ||
        RebuildSource.load(std::memory_order_acquire) != volume)
        return;
    // The job reads the cells of its source, and its result replaces them:
    // an edit that reached here without waiting for the job (and taking its
    // result) first calls it off. Its result is then dropped and the edit
    // stays pending, so the next rebuild bakes both.
    SurfaceJob.cancel.store(1);
    // A job without a thread of its own ran to its end inside Start.
    if (!SurfaceJob.worker) return;
    while (BackgroundRebuildRuns(volume)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace voxel

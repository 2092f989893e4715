// The voxel tool's frame around the volumes: DrawFrame and PrepareFrame, the
// model placement of modes 31 and 40 with its pivot requests, and the
// overlays drawn after the surfaces.
#include "voxel/render/tool_frame.h"

#include <cmath>
#include <cstdint>

#include "app/services/dialog_utils.h"
#include "app/input/input_queries.h"
#include "app/frame/overlay_drawing.h"
#include "app/frame/paint_room_state.h"
#include "comms/core/half.h"
#include "comms/io/polymesh.h"
#include "comms/render/batches.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "comms/widgets/widget_hooks.h"
#include "comms/widgets/viewer.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/draw/scene_draw.h"
#include "scene/draw/scene_render.h"
#include "ui/options/option_values.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/brush/cloth.h"
#include "voxel/data/cursor_point.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/render/frame_step.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/tool/frame_input.h"
#include "voxel/tool/tool_keys.h"
#include "voxel/primitives/handles.h"
#include "voxel/settings/extension.h"
#include "voxel/layers/model_preview.h"
#include "voxel/brush/placement_mesh.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/core/screen_overlays.h"
#include "voxel/render/shader_params.h"
#include "voxel/render/surface_frame.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace R = comms::cRender;
namespace RS = comms::RenderSystem;

ModelPlacementSettings ModelPlacing;
TwoPointGuide TransposeGuide;
comms::cMat4 VoxelSculptTool::placementMatrix = comms::cMat4::Identity;
int VoxelSculptTool::pivotRequest = 0;
comms::cVec3 VoxelSculptTool::pivot{0, 0, 0};

namespace {

constexpr int kLeftButtonKey = 1;

// The current volume has a surface edit to bake, and nothing holds the job
// back: no stroke or tool operation is under way, no job (or clean-up of
// the last one) runs, and the volume's samples are its shape (in surface
// mode the meshes are, and a cached volume keeps its own).
bool RebuildMayStart(const VolumeObject* v) {
    if (!v || !v->surfaceEditPending || v->surfaceMode || v->proxy || IsCachedVolume(v)) return false;
    if (app::PaintRoom().strokeActive || VoxelToolOperation || app::IsKeyPressed(kLeftButtonKey)) return false;
    return !SurfaceJob.running.load() && !SurfaceJob.cleanupOpen.load();
}

bool PlacesModel() { return (CurrentVoxMode == 31 || CurrentVoxMode == 40) && MergeObject.preview; }

// A random integer in [0, 32768] turned into a factor of about 1 plus or
// minus percent / 100.
float VariationFactor(float percent) {
    const int r = comms::RandomIntInRange(0, 32768);
    return float(r - 16384) * percent / 1639000.0f + 1.0f;
}

// Uniform in plus or minus range.
float Within(float range) { return (comms::RandomFloat() * 2.0f - 1.0f) * range; }

comms::cVec3 Through(const comms::cMat4& m, const comms::cVec3& p) {
    const comms::cVec4 q = m.TransformPoint(p);
    return comms::cVec3(q.x, q.y, q.z);
}

// The model's box in the placement mesh's terms.
VolumeBox ModelBox() {
    VolumeBox box;
    for (int a = 0; a < 3; ++a) box.min[a] = Placement.boxMin[a], box.max[a] = Placement.boxMax[a];
    return box;
}

// The current volume's placement, the identity without one.
void VolumeMatrices(comms::cMat4& toVolume, comms::cMat4& toWorld) {
    toVolume.SetIdentity();
    toWorld.SetIdentity();
    if (CurrentVolume) toVolume = CurrentVolume->worldToVolume, toWorld = CurrentVolume->volumeToWorld;
}

// The tool's per-frame state value: the mode's member mask, the layout of
// the tool's members, the mode, the active extension and the current volume.
int ToolStateSignature(VoxelSculptTool& tool, int memberMask) {
    uint64_t s = uint32_t(memberMask);
    s += uint32_t(app::GetClassLayoutHash(&tool, &tool));
    s += uint32_t(CurrentVoxMode);
    if (CurrentVoxExtension) s += uint64_t(reinterpret_cast<uintptr_t>(CurrentVoxExtension));
    if (CurrentVolume) s += uint64_t(reinterpret_cast<uintptr_t>(CurrentVolume));
    return int(uint32_t(s ^ (s >> 32)));
}

comms::cVec3 PointAt(const CurveSet& set, int point) {
    const float* p = set.points[point].position;
    return comms::cVec3(p[0], p[1], p[2]);
}

// The markers of the curve modes: while editing, the cone along the
// selected segment or the one under the cursor; otherwise the point under
// the cursor, or where on the curve the cursor would add one.
void DrawCurveMarkers(VoxelSculptTool& tool, int cull) {
    CurveSet& set = tool.ModeCurves();
    set.RebuildDirty();
    set.Draw(true);
    float cursor[2] = {0, 0};
    app::GetCursorPos2D(cursor);
    const int count = set.points.Count();
    auto valid = [&](int i) { return i >= 0 && i < count; };
    if (cmRotateMode || app::IsShiftPressed() != CurvInvertShiftAction) {
        R::SetCullMode(cull);
        int from = set.anchorPoint, to = set.currentPoint;
        bool found = valid(from) && valid(to);
        if (set.anchorPoint == -1 || set.currentPoint == -1) found = set.PickSegment(cursor[0], cursor[1], from, to);
        if (found && valid(from) && valid(to)) {
            RS::SetDepthTest(false);
            DrawMeshAlongSegment("ToolsPresets/Cone.obj", PointAt(set, from), PointAt(set, to),
                                 2 * set.PointRadius(from), 0xFF00FF00u);
        }
        return;
    }
    if (set.currentPoint != -1) return;
    const CurveSet::PickResult hit = set.PickNearest(cursor[0], cursor[1]);
    if (hit.hit && valid(hit.point)) {
        RS::SetDepthTest(false);
        const comms::cVec3 p = PointAt(set, hit.point);
        app::DrawDebugSphere(p.x, p.y, p.z, set.PointRadius(hit.point), 0x4000FF00u, false);
        return;
    }
    comms::cVec3 p;
    if (!set.ProjectCursor(p)) return;
    const bool close = set.IsClose(p);
    RS::SetDepthTest(false);
    app::DrawDebugSphere(p.x, p.y, p.z, paint::BrushRadius, close ? 0x6000FF00u : 0x3000FF00u, false);
    const int mirrors = paint::SymmetryFlags & 7;
    if (!close || !mirrors) return;
    comms::cVec3 normal = mirrors & 4 ? comms::cVec3(0, 0, 1) : mirrors & 2 ? comms::cVec3(0, 1, 0) : comms::cVec3(1, 0, 0);
    if (paint::BasicTool* active = paint::GetActiveTool()) {
        comms::cMat4 m = comms::cMat4::Identity;
        active->GetObjectTransform(&m);
        comms::cVec4 d;
        m.Transform4(d, comms::cVec4(normal, 0.0f));
        normal = comms::cVec3(d.x, d.y, d.z);
    }
    DrawPlaneMarker(PlaneMarker{p, normal, 1.3f * paint::BrushRadius, 0});
}

}  // namespace

comms::cMat4 PlaceModelAtPen(const float cursor[2], const comms::cVec3& penPoint) {
    const ModelPlacementSettings& s = ModelPlacing;
    const paint::BasicPenShape* pen = paint::CurrentPen;
    float b = s.baseDepth;
    const float depthVariation = pen ? pen->DepthVariation : 0.0f;
    // Drawn before the generator is seeded: it goes on from the last frame.
    if (depthVariation != 0 && std::isfinite(depthVariation)) b *= VariationFactor(depthVariation);
    if (s.fixed) return s.stored;
    const comms::cVec3& top = Placement.boxMax;
    const comms::cMat4 T = comms::cMat4::TranslationXYZ(s.offset.x * top.x, (2 * b + s.offset.y - 1) * top.y,
                                                        s.offset.z * top.z);
    comms::cVec3 side, axis, direction;
    paint::PenLocalFrame(side, axis, direction, false);
    comms::cMat4 F = comms::cMat4::Identity;
    F.At(0, 0) = side.x, F.At(0, 1) = side.y, F.At(0, 2) = side.z;
    F.At(1, 0) = direction.x, F.At(1, 1) = direction.y, F.At(1, 2) = direction.z;
    F.At(2, 0) = -axis.x, F.At(2, 1) = -axis.y, F.At(2, 2) = -axis.z;
    comms::RandomSeed(int32_t(cursor[1]) * 379 + int32_t(cursor[0]));
    float radius = paint::BrushRadius;
    if (pen && pen->RadiusVariation != 0) radius *= VariationFactor(pen->RadiusVariation);
    const float a1 = Within(s.penRotationRange + (pen ? pen->RotationAmplitude : 0.0f));
    const float a2 = Within(s.rangeA);
    const float a3 = Within(s.rangeB);
    const comms::cMat4 turn = comms::cMat4::RotationEuler(s.angleC + a3, s.angleB + a2, s.angleA + a1);
    const float reference = Placement.radius > 0 ? Placement.radius : 1.0f;
    const comms::cMat4 S = comms::cMat4::UniformScaling(radius / reference);
    const comms::cMat4 P = comms::cMat4::Translation(penPoint);
    return T * turn * F * S * P;
}

void ApplyPivotRequest() {
    int& request = VoxelSculptTool::pivotRequest;
    const comms::PolyMesh* model = MergeObject.mesh;
    if (!request || !model) return;
    const comms::cMat4& m = VoxelSculptTool::placementMatrix;
    comms::cVec3& pivot = VoxelSculptTool::pivot;
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    if (request == 1) {
        const comms::cVec3 q = Through(m, comms::cVec3(0, 0, 0));
        ModelPlacing.stored = ModelPlacing.stored * comms::cMat4::Translation(pivot - q);
    } else if (request == 2 || request == 10) {
        double W = 0;
        comms::cVec3 C(0, 0, 0);
        ForEachPolygon(*model, false, [&](const comms::RawPolyRecord&, const comms::RawPolyRecord* c, int n) {
            const comms::cVec3 v0 = Through(m, model->positions[c[0].a]);
            for (int k = 2; k < n; ++k) {
                const comms::cVec3 v1 = Through(m, model->positions[c[k - 1].a]);
                const comms::cVec3 v2 = Through(m, model->positions[c[k].a]);
                const float w = comms::cVec3::Cross(v1 - v0, v2 - v0).Length();
                W += w;
                C += (v0 + v1 + v2) * (w / 3.0f);
            }
        });
        if (W > 0) pivot = C / float(W);
    } else if (request == 3 || request == 11) {
        comms::cBounds box = comms::cBounds::Empty();
        for (int i = 0; i < model->positions.count; ++i) box.Extend(Through(m, model->positions[i]));
        if (box.min.x <= box.max.x) pivot = (box.min + box.max) * 0.5f;
    }
    request = 0;
}

void AddPlacementToRedrawRect(const comms::cMat4& placed, const comms::cMat4& previous) {
    comms::cMat4 copies[8];
    const int n = MoveDabInstances(copies);
    comms::cMat4 toVolume, toWorld;
    VolumeMatrices(toVolume, toWorld);
    const VolumeBox box = ModelBox();
    for (int i = 0; i < n; ++i)
        for (const comms::cMat4* placement : {&placed, &previous}) {
            const comms::cRect r = TransformedBoxScreenRect(box, *placement * toVolume * copies[i] * toWorld);
            RedrawRect.Union(comms::cRect(std::floor(r.x), std::floor(r.y), std::floor(r.width + 2),
                                          std::floor(r.height + 2)));
        }
    if (R::GetRenderer()) R::SetWorldMatrix(comms::cMat4::Identity);
}

void VoxelSculptTool::PrepareFrame() {
    if (PlacesModel()) {
        float cursor[2] = {0, 0};
        app::GetCursorPos2D(cursor);
        // Merged with the transform (the box handle places it and Enter
        // merges it there), the model is shown at the handle's matrix;
        // merged by the pen, it follows the pen.
        const comms::cMat4 placed = CurrentVoxMode == 31 && MergeMode == 1
                                        ? CHandler.CP.placement[3]
                                        : PlaceModelAtPen(cursor, VoxelCursor.point);
        ApplyPivotRequest();
        const comms::cMat4 previous = placementMatrix;
        placementMatrix = placed;
        AddPlacementToRedrawRect(placed, previous);
    }
    static bool lastRunAlong = RunBrushAlongCurve;
    if (CurrentVoxMode == 33 || CurrentVoxMode == 39) {
        CurveSet& set = ModeCurves();
        if (RunBrushAlongCurve != lastRunAlong) {
            lastRunAlong = RunBrushAlongCurve;
            set.MarkAllDirty();
        }
        set.RebuildDirty();
    } else if (Active && CurrentVoxMode >= 34 && CurrentVoxMode <= 37) {
        SpareCurves.RebuildDirty();
    }
}

void VoxelSculptTool::DrawFrame() {
    if (!DrawingEnabled) return;
    const int s = ToolStateSignature(*this, ModeMemberMask());
    if (s != stateSignature) {
        stateSignature = s;
        // Drawn beside another tool (voxels in the paint room), the panel
        // shown is that tool's.
        if (paint::GetActiveTool() == this) paint::RebuildToolPanel();
    }
    UpdateLayerPanel();
    PollSurfaceJob(CurrentVolume);
    // A surface edit of a volume whose samples are its shape is baked into
    // them on the job's thread once the stroke is over, before the frame
    // commits the stroke's undo step: the step waits for the job and takes
    // the stroke and its bake together, and so does an undo, a save or the
    // next stroke, which wait for the job first.
    if (RebuildMayStart(CurrentVolume)) CurrentVolume->StartBackgroundRebuild();
    PrepareFrame();
    VoxelFrameStep();
    if (CurrentVoxMode == 16) FollowTransposePick();
    if (CurrentVoxMode == 16 && TransposeGuide.stage == 1 && TRN_MODE != 3) {
        const comms::cVec3 second = Transpose.end;
        RS::QueueWorldLineColor(TransposeGuide.first, second, 0xFFFF0000u);
        RS::FlushAll();
        const comms::cVec3& first = TransposeGuide.first;
        app::DrawDebugMarker(first.x, first.y, first.z, 4.0f, 0xFFFFFFFFu);
        app::DrawDebugMarker(second.x, second.y, second.z, 6.0f, 0xFFFF0000u);
    }
    // The merge object's preview is drawn by DrawToolOverlays, inside the
    // volume step's colour pass.
}

void VoxelSculptTool::DrawToolOverlays() {
    const int cull = ui::opt::BackfaceCulling ? 1 : 0;
    // The placed model: a faint silhouette through the surface, then the
    // model itself, once per symmetry copy.
    if (PlacesModel() && Active) {
        R::SetCullMode(0);
        const comms::cMat4 kept = placementMatrix;
        if (comms::StaticMesh* preview = MergeObject.preview) {
            R::SetShader(preview->shader);
            scene::SetSceneShaderConstants(preview->shader, LightIntensity);
            const int colour = preview->shader != -1 ? R::GetShaderConstant(preview->shader, "Color") : -1;
            comms::cMat4 copies[8];
            const int n = MoveDabInstances(copies);
            comms::cMat4 toVolume, toWorld;
            VolumeMatrices(toVolume, toWorld);
            const float ghost[4] = {0, 0, 0, 0.2f}, solid[4] = {1, 1, 1, 1};
            // The solid pass draws the model a hundredth of its distance
            // nearer the eye, along the lines of sight, so that it covers the
            // pixels it covers from where it is: a copy waiting where it was
            // taken up, or where it was just merged, lies on matter of the
            // same shape, and the two surfaces, each a little off the other,
            // took the depth test in turns across it (a speckled piece).
            // (An orthographic view's lines of sight are parallel: there the
            // model moves along the view axis by a thousandth of the view's
            // depth, about what a hundredth of the distance is in a
            // perspective view.)
            comms::cMat4 nearer = comms::cMat4::ScalingAroundUniform(ViewCameraPosition(), 0.99f);
            if (comms::cViewer* camera = comms::widget_hooks::GetCurrentCamera(); camera && camera->params.orthographic) {
                comms::cVec3 back = camera->forward;
                if (back.Normalize() > 0) nearer = comms::cMat4::Translation(back * (-0.001f * camera->params.orthoDepth));
            }
            for (int pass = 0; pass < 2; ++pass) {
                if (colour != -1) R::SetConstantFloat4(colour, pass == 0 ? ghost : solid);
                RS::SetDepthTest(pass == 1);
                if (pass == 1) R::SetCullMode(0);
                for (int i = 0; i < n; ++i) {
                    const comms::cMat4 place = placementMatrix * toVolume * copies[i] * toWorld;
                    R::SetWorldMatrix(pass == 1 ? place * nearer : place);
                    preview->Draw();
                }
            }
            R::SetWorldMatrix(comms::cMat4::Identity);
        }
        placementMatrix = kept;
    }
    if (CurrentVoxMode == 33 || CurrentVoxMode == 39) DrawCurveMarkers(*this, cull);
    // The picked plane's base points (and its fitted surface when shown)
    // where the plane is placed.
    if (IsPickPlaneMode(CurrentVoxMode)) DrawPickedPoints();
    R::SetCullMode(cull);
    if (!IncrementalRenderCondition() || RedrawRect.width > 0) scene::DrawSceneOverlay();
}

}  // namespace voxel

// The stroke stretch of the frame step: the camera pivot, the pen pressure and
// the brush radius, feeding and finishing strokes, segment clicks, the
// symmetry plane under Tab, the tools' input and panels, the overlays, the
// per-frame callbacks, the grids and the pivot cross.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "app/frame/overlay_drawing.h"
#include "app/frame/paint_room_state.h"
#include "app/frame/stroke_state.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/free_viewer.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/frame_stroke.h"
#include "paint/tools/frame_tools.h"
#include "paint/pens/general_pen.h"
#include "paint/strokes/modificators.h"
#include "paint/pens/paint_receiver.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/tools/pressure_curves.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/app_frame.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/press_position.h"
#include "scene/draw/scene_render.h"
#include "scene/file/paint_undo.h"
#include "scene/file/undo_store.h"
#include "ui/options/text_draw.h"
#include "ui/commands/grid2d.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "voxel/extensions/csg_mesh.h"
#include "voxel/render/voxel_frame.h"
#include "voxel/settings/pick_params.h"

namespace app {

namespace {

// The camera's orbit centre moves to the pivot.
void SetOrbitCentre(const float p[3]) {
    if (auto* viewer = dynamic_cast<comms::cFreeViewer*>(comms::cRender::GetCurrentCamera()))
        viewer->SetPivot(comms::cVec3(p[0], p[1], p[2]));
}

constexpr int kKeyA = 'A';

const char* const kPenRadiusParam = "GeneralPen::PenRadius";
const char* const kPenDepthParam = "GeneralPen::DeepDegree";
const char* const kPenAngleParam = "GeneralPen::PenRotation";


int DefaultRandom() { return std::rand() & 0x7FFF; }
int (*g_random)() = DefaultRandom;

std::vector<FrameCallback>& Callbacks() {
    static std::vector<FrameCallback> list;
    return list;
}

bool CursorHit(float point[3]) { return scene::CursorHitPoint(point); }

float PenParam(const char* name, float fallback) {
    float v = fallback;
    return paint::GetPenParam(name, &v) ? v : fallback;
}

bool IsSegmentMode(int mode) { return mode == kStrokeModeSegment || mode == kStrokeModeSegmentChain; }

// Stroke modes in which the pen pressure shapes the dabs.
bool PressureMode(int mode) {
    return mode == 0 || mode == 1 || mode == 7 || mode == kStrokeModeInversePressure || mode == 20;
}

float Clamp01(float v) { return v < 0 ? 0.0f : (v > 1 ? 1.0f : v); }

bool AllFinite(const float p[3]) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// ---- pivot ----

void Pivot() {
    FrameState& f = Frame();
    PivotInput in;
    f.pivotType = ui::opt::PivotType;
    in.type = f.pivotType;
    in.left = f.buttons[0];
    in.right = f.buttons[1];
    in.uiCaptures = PaintRoom().uiCaptures;
    in.voxelMiss = voxel::VoxelPickMissed();
    in.aWithShift = IsKeyPressed(kKeyA) && IsShiftPressed();
    in.hasHit = CursorHit(in.hit);
    in.hasToolCentre = paint::ToolBoxCentre(in.toolCentre);
    if (UpdatePivot(in, f.pivot)) SetOrbitCentre(f.pivot);
    voxel::ClearVoxelPickMiss();
}

// ---- pressure and radius ----

// The pick requests taken by this frame's input snapshot; each one that runs
// ends the stroke.
void PickRequests() {
    PaintRoomState& s = PaintRoom();
    if (s.pickNow[kPickColor]) {
        s.strokeActive = false;
        paint::PickColor();
    }
    if (s.pickNow[kPickDepth]) {
        s.strokeActive = false;
        float depth = 0;
        if (paint::PickDepth(&depth) && depth > 0) paint::SetPenParam(kPenDepthParam, depth);
    }
    if (s.pickNow[kPickLayer]) {
        const char* tool = paint::GetActiveTool()->name.c_str();
        if (!(tool && std::strcmp(tool, paint::kVoxelToolName) == 0)) {
            s.strokeActive = false;
            paint::PickLayer();
        }
    }
}

void TakeReference(StrokeStepState& t, const float point[3], const comms::cMat4& m) {
    t.referenceTaken = true;
    for (int i = 0; i < 3; ++i) t.referencePoint[i] = point[i];
    t.referenceMatrix = m;
}

// Screen length of a step of 0.1 along the camera's first axis at a point;
// 0 when there is no projection.
float StepPixels(const float point[3]) {
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    if (!camera) return 0;
    comms::cVec3 a(point[0], point[1], point[2]);
    comms::cVec3 b(point[0] + camera->right.x * 0.1f, point[1] + camera->right.y * 0.1f,
                   point[2] + camera->right.z * 0.1f);
    paint::WorldToScreenClipped(a);
    paint::WorldToScreenClipped(b);
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A drag-radius stroke gives back the radius and angle it started with.
void RestoreDragRadiusWhenEnded() {
    StrokeStepState& t = StrokeStep();
    if (!t.dragRadiusStroke || PaintRoom().strokeActive) return;
    t.dragRadiusStroke = false;
    paint::SetPenParam(kPenRadiusParam, t.savedRadius);
    paint::SetPenParam(kPenAngleParam, t.savedAngle);
}

// A drag-radius stroke (mode 6): the radius and angle follow the drag from
// the stroke's anchor, and the dab lands once on the stroke start.
void DragRadiusDab() {
    StrokeStepState& t = StrokeStep();
    const float radius = PenParam(kPenRadiusParam, 0);
    if (!t.dragRadiusStroke) {
        t.dragRadiusStroke = true;
        t.savedRadius = radius;
        t.savedAngle = PenParam(kPenAngleParam, 0);
    }
    float start[3], anchor[2];
    if (paint::StrokeStart(start, anchor)) {
        float cursor[2];
        GetCursorPos2D(cursor);
        const float dx = cursor[0] - anchor[0], dy = cursor[1] - anchor[1];
        const float drag = std::sqrt(dx * dx + dy * dy);
        const float r = DragRadius(drag, StepPixels(start), radius);
        if (r != radius) paint::SetPenParam(kPenRadiusParam, r);
        if (drag > 0) paint::SetPenParam(kPenAngleParam, std::atan2(dy, dx));
        t.effectiveRadius = r;
    }
    paint::RecastStrokeStart();
    paint::ApplyFrameDab();
}

// The smoothing's held-back records went to the pen in this frame, after the
// button came up.
bool SmoothTailTaken = false;

// The smooth-stroke records; true when a released record became the
// hit of this frame.
bool SmoothStroke(int mode, bool hit, float point[3]) {
    StrokeStepState& t = StrokeStep();
    PaintRoomState& s = PaintRoom();
    if (!paint::SmoothStrokeOn() || IsSegmentMode(mode)) return false;
    // The records the smoothing still held back when the button came up are
    // the stroke's last stretch: the pen goes on to the last of them in the
    // frame after, which brings its stroke back for that frame, and only then
    // are they dropped. Dropped at the release, a stroke ended where the pen
    // trailed the pointer, short by the whole trailing distance (a Snake clay
    // drag shorter than it moved nothing at all).
    if (!s.strokeActive && t.smoothNext >= t.smoothRecords.size()) {
        t.smoothRecords.clear();
        t.smoothNext = 0;
    } else if (s.strokeActive && hit) {
        paint::SmoothStrokeRecord r;
        for (int i = 0; i < 3; ++i) r.hit[i] = point[i];
        paint::LastDabPoint(r.lastDab);
        r.radius = t.effectiveRadius;
        r.depth = PenParam(kPenDepthParam, 0);
        r.strokeActive = s.strokeActive;
        r.strokeActiveCopy = s.strokeActiveSnapshot;
        t.smoothRecords.push_back(r);
    }
    if (t.smoothNext >= t.smoothRecords.size()) return false;
    // Let go, what is left follows at once: the pen goes to the last point,
    // in the frame in which the button came up, which then takes it as the
    // stroke's last segment.
    if (!s.strokeActive) {
        t.smoothNext = t.smoothRecords.size() - 1;
        SmoothTailTaken = true;
    }
    const bool released =
        paint::SmoothStrokeReleases(t.smoothRecords.data(), int(t.smoothRecords.size()), int(t.smoothNext));
    if (!released) {
        // Held back: the pen stays where the smoothing let it go last (at the
        // stroke's first point before that) instead of jumping to the pointer.
        if (!s.strokeActive || !paint::GetActiveTool()->TracksCursorPoint()) return false;
        const paint::SmoothStrokeRecord& r = t.smoothRecords[t.smoothNext > 0 ? t.smoothNext - 1 : 0];
        for (int i = 0; i < 3; ++i) point[i] = r.hit[i];
        paint::SetCursorHit(point, false);
        return true;
    }
    const paint::SmoothStrokeRecord r = t.smoothRecords[t.smoothNext++];
    if (!paint::GetActiveTool()->TracksCursorPoint()) return false;
    for (int i = 0; i < 3; ++i) point[i] = r.hit[i];
    paint::SetCursorHit(point, paint::GetActiveTool()->SnapsCursorToSurface());
    s.strokeActive = r.strokeActive;
    s.strokeActiveSnapshot = r.strokeActiveCopy;
    return true;
}

// Clicks of the segment modes: the first places three dabs, every later one
// completes a segment.
void SegmentClicks(int mode) {
    StrokeStepState& t = StrokeStep();
    PaintRoomState& s = PaintRoom();
    const bool click = Frame().buttons[0] && !t.previousLeft;
    if (!IsSegmentMode(mode) || !click || s.uiCaptures) return;
    const int clicks = paint::SegmentClicks + 1;
    paint::SegmentClicks = clicks;
    if (clicks <= 1) {
        for (int i = 0; i < 3; ++i) paint::ApplyFrameDab();
        return;
    }
    paint::ApplyFrameDab();
    // The frame counts as the end of a stroke: the tool's input step paints
    // the segment the click closed.
    paint::SegmentClicks = 1;
    t.segmentCompleted = true;
}

// Tab moves the symmetry plane to the point under the cursor, in the active
// tool's space.
void SymmetryPlaneFollow(bool hit, const float point[3]) {
    PaintRoomState& s = PaintRoom();
    if (!s.symmetryPlaneFollows || s.uiCaptures || !hit) return;
    // The tool's space: the world matrix of the object it edits.
    comms::cMat4 placement = comms::cMat4::Identity, inverse = comms::cMat4::Identity;
    paint::GetActiveTool()->GetObjectTransform(&placement);
    if (!comms::cMat4::Invert(placement, inverse)) inverse = comms::cMat4::Identity;
    const comms::cVec4 local = inverse.TransformPoint(comms::cVec3(point[0], point[1], point[2]));
    const float p[3] = {local.x, local.y, local.z};
    const bool ctrl = IsCtrlPressed();
    for (int axis = 0; axis < 3; ++axis) {
        if (!(paint::SymmetryFlags & (1 << axis))) continue;
        paint::SymmetryCentre[axis] = ctrl && axis < 2 ? 0.0f : p[axis];
    }
}

void PublishPen() {
    const StrokeStepState& t = StrokeStep();
    paint::PenFrame pen;
    pen.penDown = Frame().penDown || t.releaseFrame;
    pen.pressureFactor = t.pressureFactor;
    pen.previousFactors[0] = t.previousFactors[0];
    pen.previousFactors[1] = t.previousFactors[1];
    pen.pressureRatio = t.pressureRatio;
    pen.effectiveRadius = t.effectiveRadius;
    paint::PublishPen(pen);
}

void PressureAndRadius() {
    FrameState& f = Frame();
    PaintRoomState& s = PaintRoom();
    StrokeStepState& t = StrokeStep();
    const uint32_t now = Ticks();
    float point[3] = {0, 0, 0};
    bool hit = CursorHit(point);
    // Points the stroke smoothing still holds back after the release are
    // the stroke's own, wherever the pointer has gone since.
    const bool pending = paint::StrokeHasPendingPoints() ||
                         (!s.strokeActive && paint::SmoothStrokeOn() && t.smoothNext < t.smoothRecords.size());
    t.segmentCompleted = false;
    t.releaseFrame = false;
    SmoothTailTaken = false;
    if (!hit && !pending) {
        // Off the model (a gap between parts, the background): the next dab
        // that meets it starts a path of its own, joined to none before.
        paint::BeginStrokePath();
        if (!f.tabletInput && !s.strokeActive) f.penDown = false;
        RestoreDragRadiusWhenEnded();
        PublishPen();
        return;
    }
    const int mode = paint::StrokeMode;

    // 1. Area operation modes end a running stroke.
    if (paint::AreaOperationMode != 0 && s.strokeActive) {
        paint::EndToolStroke();
        s.strokeActive = false;
    }
    // 2. Pick requests; 3. the hit for the stroke code.
    bool picking = false;
    for (int i = 0; i < kPickRequests; ++i) picking = picking || s.pickNow[i];
    PickRequests();
    if (!pending) paint::StoreStrokeHit();

    // 4. Radius lock; 5. effective radius and its jitter.
    const float radius = PenParam(kPenRadiusParam, 0);
    const float locked = LockPenRadius(radius, hit, point, ui::RadiusLockOn());
    if (locked != radius) paint::SetPenParam(kPenRadiusParam, locked);
    // Nothing scales the pen radius beyond this (the radius scale is 1).
    float effective = locked;
    paint::PenShapeRadius shape;
    const bool haveShape = paint::GetPenShapeRadius(&shape);
    if (haveShape && shape.radiusJitter > 0 && mode != kStrokeModeDragRadius) {
        float j = shape.radiusJitter;
        if (shape.jitterFollowsPressure) j *= t.previousRatio;
        effective *= RadiusJitterFactor(j, g_random());
    }

    // 7. Pressure factor, ratio and the pressure's share of the radius.
    float factor = 1, ratio = 1;
    const float sensitivity = ui::opt::PenSensivity;
    if (t.ranBefore && PressureMode(mode) && f.penDown) {
        factor = PressureFactor(f.pressure, sensitivity);
        if (paint::PressureChangesRadius()) {
            if (mode == kStrokeModeInversePressure) {
                effective *= (1 - factor) * (1 - factor);
                float length = 0;
                if (s.strokeActive && paint::StrokeLength(&length) && effective > length)
                    effective = length;
            } else {
                float curve = 0;
                if (paint::CustomRadiusCurve(factor, &curve)) {
                    effective *= Clamp01(curve);
                } else {
                    const float m = haveShape ? shape.minRadiusFraction : 0.0f;
                    effective *= m + (1 - m) * factor;
                }
            }
        }
    }
    if (f.penDown) ratio = PressureFactor(f.pressure, sensitivity);
    // 8. The first samples of a stroke are smoothed.
    if (factor < 1 && t.previousFactors[0] == 1) t.previousFactors[0] = t.previousFactors[1] = factor;
    t.pressureFactor = factor;
    t.pressureRatio = ratio;
    t.effectiveRadius = effective;

    // 9. Modificator and pattern transforms; 10. stroke preview, hidden
    // while the interface takes the input, except during a pen-parameter
    // tweak.
    paint::ChooseFrameModificator(s.shiftSmoothing);
    const bool previewBlocked = s.uiCaptures && !IsTweakingPenParams();
    if (!previewBlocked && !(mode == kStrokeModeDragRadius && s.strokeActive) && hit) {
        bool switches[4] = {false, false, false, false};
        paint::ToolStrokeSwitches(switches);
        paint::StrokePreview(point, effective, switches);
    }

    // 11. Pen-up timeout.
    if (f.tabletInput || s.strokeActive)
        t.lastPenActivity = now;
    else if (now - t.lastPenActivity > kPenUpTimeoutMs)
        f.penDown = false;

    // 12. Smooth stroke.
    if (SmoothStroke(mode, hit, point)) hit = true;

    // 13. Feed the stroke.
    RestoreDragRadiusWhenEnded();
    if (!IsSegmentMode(mode)) {
        // A new stroke starts where it is pressed, whatever frames came
        // between it and the last one (none at all in a quick press).
        const bool begins = s.strokeActiveSnapshot && !t.previousStrokeActive;
        if (begins) paint::BeginStrokePath();
        paint::FeedStroke();
        if (mode == kStrokeModeDragRadius && s.strokeActive) {
            DragRadiusDab();
        } else {
            // A frame takes all input since the last one: a slow one (a busy
            // machine, the first frame after the program rested) sees the
            // pointer where the later moves left it. The stroke begins at
            // the press and ends where the button came up all the same.
            const bool plain = !f.syntheticStroke && !paint::SmoothStrokeOn() && !picking &&
                               paint::AreaOperationMode == 0;
            const bool pressed = plain && begins;
            bool startedAtPress = false;
            if (pressed) {
                float pointer[2] = {0, 0};
                GetCursorPos2D(pointer);
                const float* press = scene::LastCursorPosition;
                const float dx = press[0] - pointer[0], dy = press[1] - pointer[1];
                if (dx * dx + dy * dy >= 1.0f) startedAtPress = paint::StartStrokeAtPress(press, FrameDabCount(true, false));
            }
            const bool released = plain && s.strokeActiveSnapshot && !s.strokeActive && !f.buttons[0];
            t.releaseFrame = released || SmoothTailTaken;
            const int dabs = StrokeFrameDabs(s.strokeActive || pressed, t.previousStrokeActive && !pressed,
                                             startedAtPress, released);
            float release[2] = {0, 0};
            bool endedAtRelease = false;
            if (released && scene::TakeReleasePosition(release)) {
                float pointer[2] = {0, 0};
                GetCursorPos2D(pointer);
                const float dx = release[0] - pointer[0], dy = release[1] - pointer[1];
                if (dx * dx + dy * dy >= 1.0f) endedAtRelease = paint::EndStrokeAtRelease(release, dabs);
            }
            if (!endedAtRelease)
                for (int i = 0; i < dabs; ++i) paint::ApplyFrameDab();
        }
    }

    PublishPen();
    t.previousFactors[1] = t.previousFactors[0];
    t.previousFactors[0] = factor;
    t.previousRatio = ratio;
    t.ranBefore = true;

    // 14. Segment clicks and the stroke geometry.
    if (!s.symmetryPlaneFollows) SegmentClicks(mode);
    paint::UpdateStrokeGeometry();
    if (!s.uiCaptures && paint::GetActiveTool()->UsesGenericStroke()) paint::RefreshPenNormal();

    // 15. The symmetry plane follows the cursor.
    SymmetryPlaneFollow(hit, point);
}

// ---- stroke end and labels ----

void StrokeEndAndLabels() {
    PaintRoomState& s = PaintRoom();
    if (scene::UndoRequested) {
        scene::UndoRequested = 0;
        // A volume merge or subtraction whose boolean failed asked for this
        // undo: the user hears why before the step is taken back.
        if (voxel::BooleanFailedMark) {
            voxel::BooleanFailedMark = false;
            voxel::ShowBooleanFailure();
        }
        scene::UndoStep();
    }
    ui::ShowConditions(paint::GetActiveTool()->UsesColourDependence() && ui::CurrentRoom() >= 1 && scene::AppScene.Faces.NValues > 0);
    if (!s.strokeActiveSnapshot) {
        paint::ClearTouchedCells();
        if (IsSegmentMode(paint::StrokeMode))
            scene::SnapshotSurfaceUndo();
        else
            paint::FinishPlainStroke();
    }
    const char* name = nullptr;
    uint32_t argb = 0;
    if (voxel::PendingNamedPoint(&name, &argb) && name) {
        const FrameState& f = Frame();
        ui::DrawText12(f.pointer[0], f.pointer[1] - 16.0f, name, argb);
        RestoreDefaultRenderState();
    }
}

// ---- tool input and panels ----

void PanelShapes() {
    StrokeStepState& t = StrokeStep();
    int shapes[3] = {0, 0, 0};
    paint::ToolPanelShapes(shapes);
    if (t.panelShapesTaken) {
        if (shapes[0] != t.panelShapes[0]) paint::RebuildPenPanel();
        if (shapes[1] != t.panelShapes[1]) paint::RefreshMenusAndPenPanel();
        if (shapes[2] != t.panelShapes[2]) paint::RebuildToolPanel();
    }
    t.panelShapesTaken = true;
    for (int i = 0; i < 3; ++i) t.panelShapes[i] = shapes[i];
}

void ToolInput() {
    PaintRoomState& s = PaintRoom();
    StrokeStepState& t = StrokeStep();
    if (Frame().syntheticStroke && !voxel::VoxelOperationFlag()) return;
    // A flat paint receiver takes the strokes instead of the active tool.
    if (paint::ActivePaintReceiver) {
        paint::ReceiverFrame(s.strokeActive, t.previousStrokeActive, paint::ShapeMode);
        return;
    }
    if (t.segmentCompleted) {
        s.strokeActive = true;
        paint::StaysActiveProcessInput();
        paint::GetActiveTool()->ProcessInput();
        s.strokeActive = false;
    } else {
        paint::StaysActiveProcessInput();
        PanelShapes();
        paint::GetActiveTool()->ProcessInput();
        paint::RunActiveToolOperations();
    }
}

void Flush() {
    comms::RenderSystem::FlushAll();
}

void PivotCross() {
    const float* p = Frame().pivot;
    const comms::cVec3 c(p[0], p[1], p[2]);
    DrawLine3D(c - comms::cVec3(2, 0, 0), c + comms::cVec3(2, 0, 0), 0xFF00FFFFu, 0xFFFF0000u);
    DrawLine3D(c - comms::cVec3(0, 2, 0), c + comms::cVec3(0, 2, 0), 0xFFFFFF00u, 0xFF0000FFu);
    DrawLine3D(c - comms::cVec3(0, 0, 2), c + comms::cVec3(0, 0, 2), 0xFFFF00FFu, 0xFF00FF00u);
    Flush();
}

void ToolInputAndPanels() {
    PaintRoomState& s = PaintRoom();
    ToolInput();
    voxel::VoxelBenchmarkStep();
    if (!paint::HasCurrentMaterialOrMask()) paint::ResetMaterialMaskMode();
    if (!s.strokeActive) {
        voxel::ClearVoxelStrokeState();
        // The dab sampler starts the next stroke afresh.
        paint::Stroke.DabPhase = 0;
        paint::Stroke.StartColor[3] = 0;
    }

    if (!voxel::ModalPreviewOpen() && !ui::TextureViewDrewOverlay()) paint::GetActiveTool()->DrawOverlay();
    RunFrameCallbacks();
    ui::ClearTextureViewOverlay();

    comms::RenderSystem::ResetShaderOverride();
    Flush();
    // The 3D grid and axes are drawn with the scene overlay before the tools'
    // overlays; tools have no grid hook of their own.
    ui::ShowGridNavy(false);
    if (s.uiCaptures) PivotCross();
    if (ui::Grid2D().shown && ui::opt::Grid2DSize != 0 && ui::opt::Grid2DSub >= 0) {
        ui::DrawGrid();
        ui::ShowGridNavy(true);
    }
    paint::ToolFrameHooks();
}

}  // namespace

float LockPenRadius(float radius, bool hit, const float point[3], bool locked) {
    StrokeStepState& t = StrokeStep();
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    if (hit && camera) {
        const comms::cMat4& m = camera->viewProjection;
        if (!t.referenceTaken) TakeReference(t, point, m);
        if (locked) {
            const float sOld = ScreenScale(t.referencePoint, t.referenceMatrix);
            const float sNew = ScreenScale(point, m);
            if (sOld > 0 && sNew > 0) {
                radius *= sOld / sNew;
                TakeReference(t, point, m);
            }
        } else {
            TakeReference(t, point, m);
        }
    }
    return radius < 0 ? 0.0f : radius;
}

int FrameDabCount(bool strokeActive, bool wasActive) {
    int dabs = 1;
    if (strokeActive && !wasActive) dabs += 2;
    if (!strokeActive) dabs += 1;
    return dabs;
}

int StrokeFrameDabs(bool strokeActive, bool wasActive, bool startedAtPress, bool released) {
    if (startedAtPress) return 1;
    if (released && !(strokeActive && !wasActive)) return 1;
    return FrameDabCount(strokeActive, wasActive);
}

bool UpdatePivot(const PivotInput& in, float pivot[3]) {
    bool have = false;
    float c[3] = {0, 0, 0};
    switch (in.type) {
    case 0: have = !in.left && !in.right && !in.voxelMiss && in.hasHit; break;
    case 1: have = true; break;
    case 2: have = in.left && !in.uiCaptures && !in.voxelMiss && in.hasHit; break;
    case 3: have = in.hasToolCentre; break;
    case 4: have = !in.voxelMiss && in.aWithShift && in.hasHit; break;
    default: break;
    }
    if (have) {
        const float* src = in.type == 3 ? in.toolCentre : (in.type == 1 ? c : in.hit);
        for (int i = 0; i < 3; ++i) c[i] = src[i];
    }
    bool moved = false;
    if (have && AllFinite(c)) {
        for (int i = 0; i < 3; ++i) pivot[i] = c[i];
        moved = true;
    }
    if (!AllFinite(pivot)) pivot[0] = pivot[1] = pivot[2] = 0.0f;
    return moved;
}

StrokeStepState& StrokeStep() {
    static StrokeStepState state;
    return state;
}

void ResetStrokeStepForTesting() {
    StrokeStep() = StrokeStepState();
    Callbacks().clear();
}

void SetStrokeStepRandomSource(int (*source)()) { g_random = source ? source : DefaultRandom; }

float ScreenScale(const float point[3], const comms::cMat4& m) {
    const bool orthographic = m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1;
    if (orthographic) {
        float sum = 0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) sum += m.At(r, c) * m.At(r, c);
        return std::sqrt(sum);
    }
    const float w = point[0] * m[3] + point[1] * m[7] + point[2] * m[11] + m[15];
    return w != 0 ? 1.0f / w : 0.0f;
}

float DragRadius(float dragPixels, float stepPixels, float currentRadius) {
    if (!(dragPixels > 0) || !(stepPixels > 0)) return currentRadius;
    const float radius = dragPixels * 0.1f / stepPixels + 0.001f;
    const float least = 0.02f / stepPixels;
    return radius < least ? least : radius;
}

void AppendFrameCallback(FrameCallback callback) {
    if (callback) Callbacks().push_back(callback);
}

void DropLastFrameCallback() {
    if (!Callbacks().empty()) Callbacks().pop_back();
}

void RunFrameCallbacks() {
    // A callback may open or close a preview dialog; walk by index.
    for (size_t i = 0; i < Callbacks().size(); ++i) Callbacks()[i]();
}

void RunStrokeStep() {
    StrokeStepState& t = StrokeStep();
    Pivot();
    PressureAndRadius();
    StrokeEndAndLabels();
    ToolInputAndPanels();
    t.previousStrokeActive = PaintRoom().strokeActive;
    t.previousLeft = Frame().buttons[0];
}

}  // namespace app

#include "paint/strokes/frame_stroke.h"
#include "paint/strokes/smooth_stroke_values.h"

#include <cmath>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "app/frame/paint_room_state.h"
#include "app/frame/stroke_state.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget_hooks.h"
#include "paint/strokes/dab_faces.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/selection_shapes.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/cell_bounds.h"
#include "scene/picks/cursor_pick.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/ray_tests.h"
#include "ui/options/option_values.h"
#include "voxel/data/cursor_point.h"

namespace paint {

int SegmentClicks = 0;

namespace {
bool g_smoothStroke = false;
float g_smoothStrokeAmount = 8;

// The stroke the frame dabs belong to: taken at its first dab on the model,
// dropped in the first frame without a stroke.
struct RunningStroke {
    bool running = false;
    comms::cVec3 start{0, 0, 0};   // first dab centre (display units)
    float anchor[2] = {0, 0};      // pointer at that dab (view pixels, y up)
    comms::cVec3 last{0, 0, 0};    // latest dab centre
    float length = 0;              // path length of the dab centres so far
};
RunningStroke g_stroke;

void FollowStroke() {
    if (!app::PaintRoom().strokeActive) {
        g_stroke.running = false;
        return;
    }
    if (!Stroke.Pick) return;  // a miss: the stroke goes on where it meets the model again
    const comms::cVec3 p = Stroke.CurPoint;
    if (!g_stroke.running) {
        g_stroke = RunningStroke();
        g_stroke.running = true;
        g_stroke.start = g_stroke.last = p;
        float cursor[2] = {0, 0};
        if (app::GetCursorPos2D(cursor)) g_stroke.anchor[0] = cursor[0], g_stroke.anchor[1] = cursor[1];
        StrokeAnchor[0] = g_stroke.anchor[0];
        StrokeAnchor[1] = g_stroke.anchor[1];
        return;
    }
    const float step = p.Distance(g_stroke.last);
    if (std::isfinite(step)) g_stroke.length += step;
    g_stroke.last = p;
}
}  // namespace

bool SmoothStrokeOn() { return g_smoothStroke; }
bool& SmoothStrokeFlag() { return g_smoothStroke; }
float& SmoothStrokeValue() { return g_smoothStrokeAmount; }
float SmoothStrokeAmount() { return g_smoothStrokeAmount; }
void SetSmoothStroke(bool on, float amount) {
    g_smoothStroke = on;
    g_smoothStrokeAmount = amount;
}

bool GetPenShapeRadius(PenShapeRadius* out) {
    if (!CurrentPen) return false;
    if (out) {
        out->minRadiusFraction = CurrentPen->ZeroPressureRadius;
        out->radiusJitter = CurrentPen->RadiusVariation;
        out->jitterFollowsPressure = CurrentPen->RadiusVariationDependsOnPressure;
    }
    return true;
}

void PublishPen(const PenFrame& pen) {
    PenDown = pen.penDown;
    PenPressure = pen.pressureFactor;
    Stroke.PrevPressure = pen.previousFactors[0];
    BrushRadius = pen.effectiveRadius;
}

void ApplyFrameDab() {
    StrokeSeed = app::Frame().strokeSeed;
    if (comms::cViewer* camera = comms::widget_hooks::GetCurrentCamera()) {
        Stroke.ViewDir = camera->forward;
        Stroke.ViewUp = camera->up;
    }
    ApplyPenDab(scene::AppScene, app::StrokeStep().effectiveRadius * DabRadiusFactor());
    FollowStroke();
}

float& DabRadiusFactor() {
    static float factor = 1.0f;
    return factor;
}

void SetStrokeCentre(float x, float y) {
    scene::PaintScene& sc = scene::AppScene;
    scene::SurfacePick& hit = sc.PenHit;
    hit.Cursor[0] = x;
    hit.Cursor[1] = y;
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // The ray through the window point: its ends on the near and far planes.
    const ScreenProjection pr = CurrentScreenProjection();
    comms::cVec3 nearPoint(x, pr.height - y, 0), farPoint(x, pr.height - y, 1);
    ScreenToWorld(nearPoint);
    ScreenToWorld(farPoint);
    const comms::cVec3 dir = farPoint - nearPoint;
    if (!(dir.LengthSq() > 0) || sc.Faces.NValues == 0) {
        hit.Hit = 0;
        return;
    }
    if (scene::CellBoundsStale) scene::RefreshInvalidCellBoxes(sc);
    constexpr int kNoFace = -1000;
    int face = kNoFace;
    const comms::cVec3 p = sc.RayCast(nearPoint, dir, &face);
    hit.Hit = face != kNoFace && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    if (!hit.Hit) return;
    hit.Point = p;
    hit.Face = face;
}

void SetReferenceDepthFromPick() {
    const scene::SurfacePick& hit = scene::AppScene.PenHit;
    if (!hit.Hit) return;
    // The far plane of the shape lies DepthLimit model units behind the
    // picked point, in the screen depth the shape masks compare with.
    comms::cVec3 p = hit.Point;
    WorldToScreen(p);
    FarPlaneDepth = p.z + DepthLimit * scene::AppScene.DisplayScale;
}

void ClearLineStrokeState() { SegmentClicks = 0; }

void SetStrokeSegmentBreak(bool on) { Stroke.SegmentBreak = on; }

void ResetPreviousDab(bool clearDistance) {
    StrokeState& s = Stroke;
    s.PrevPoint = s.History1 = s.History2 = s.RefPoint = s.CurPoint;
    s.PrevRadius = s.Radius;
    s.PrevPenNormal = s.PenNormal;
    s.PrevPressure = PenPressure;
    if (clearDistance) s.DabPhase = 0;
}

void BeginStrokePath() { Stroke.NewPath = true; }

bool StrokeLength(float* out) {
    if (!g_stroke.running) return false;
    if (out) *out = g_stroke.length;
    return true;
}

bool StrokeDistances(float* first, float* second) {
    const bool running = g_stroke.running;
    const float straight = running ? g_stroke.last.Distance(g_stroke.start) : 0.0f;
    if (first) *first = std::isfinite(straight) ? straight : 0.0f;
    if (second) *second = running ? g_stroke.length : 0.0f;
    return running;
}

namespace {

// The scene's pen pick made under a view point instead of the pointer.
void PickUnder(const float at[2], const float held[2]) {
    app::SetCursorOverride(true, at[0], at[1]);
    scene::SurfacePick record;
    scene::AppScene.PickAtCursor(record);
    app::SetCursorOverride(false, held[0], held[1]);
}

// The dabs placed from the surface under a view point other than the
// pointer's (the press or the release, when the frame's later input moved
// the pointer on); the pointer's own pick is restored afterwards. Nothing
// when the pointer is held by a replay, the point is not finite or the pick
// there is one of the texture view; a miss places its dabs only with
// `evenOnMiss` (which ends the stroke's path there). True when dabs were
// placed.
bool DabsAtViewPoint(const float at[2], int dabs, bool evenOnMiss) {
    scene::PaintScene& sc = scene::AppScene;
    float held[2] = {0, 0};
    if (app::GetCursorOverride(held) || !std::isfinite(at[0]) || !std::isfinite(at[1])) return false;
    const scene::SurfacePick current = sc.PenHit;
    // The voxel surface's pick keeps its cursor apart from the pen's: it is
    // the pointer's again afterwards, as the pen's pick is.
    const voxel::VoxelCursorState voxelCursor = voxel::VoxelCursor;
    PickUnder(at, held);
    const scene::SurfacePick& there = sc.PenHit;
    // A hit on the model names its face; one on a voxel surface names none.
    const bool onModel = there.Face >= 0 && there.Face < sc.Faces.NValues;
    const bool onVoxels = there.Face == -1 && !there.OnPlane && voxel::VoxelCursor.onSurface;
    const bool hit = there.Hit && !there.TextureHit && (onModel || onVoxels);
    const bool place = hit || (evenOnMiss && !there.Hit);
    if (place) {
        if (hit) StoreStrokeHit();
        for (int i = 0; i < dabs; ++i) ApplyFrameDab();
    }
    sc.PenHit = current;
    voxel::VoxelCursor = voxelCursor;
    if (place) StoreStrokeHit();
    return place;
}

}  // namespace

bool StartStrokeAtPress(const float press[2], int dabs) {
    if (!DabsAtViewPoint(press, dabs, false)) return false;
    if (g_stroke.running) {
        g_stroke.anchor[0] = StrokeAnchor[0] = press[0];
        g_stroke.anchor[1] = StrokeAnchor[1] = press[1];
    }
    return true;
}

bool EndStrokeAtRelease(const float release[2], int dabs) { return DabsAtViewPoint(release, dabs, true); }

bool PickAtViewPoint(const float at[2], scene::SurfacePick& out) {
    scene::PaintScene& sc = scene::AppScene;
    float held[2] = {0, 0};
    if (app::GetCursorOverride(held) || !std::isfinite(at[0]) || !std::isfinite(at[1])) return false;
    const scene::SurfacePick current = sc.PenHit;
    PickUnder(at, held);
    out = sc.PenHit;
    sc.PenHit = current;
    return true;
}

bool StrokeStart(float point[3], float anchor[2]) {
    if (!g_stroke.running) return false;
    point[0] = g_stroke.start.x, point[1] = g_stroke.start.y, point[2] = g_stroke.start.z;
    anchor[0] = g_stroke.anchor[0], anchor[1] = g_stroke.anchor[1];
    return true;
}

void RecastStrokeStart() {
    if (!g_stroke.running) return;
    const float p[3] = {g_stroke.start.x, g_stroke.start.y, g_stroke.start.z};
    SetCursorHit(p, true);
}

void ResetRunningStroke() { g_stroke = RunningStroke(); }

void SetCursorHit(const float point[3], bool recast) {
    scene::PaintScene& sc = scene::AppScene;
    scene::SurfacePick& hit = sc.PenHit;
    comms::cVec3 p(point[0], point[1], point[2]);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    if (recast) {
        // Along the view: the point lands on the surface the pen sees there.
        comms::cVec3 dir = Stroke.ViewDir;
        if (comms::cViewer* camera = comms::widget_hooks::GetCurrentCamera()) dir = camera->forward;
        if (dir.LengthSq() == 0) dir = -Stroke.PenNormal;
        if (dir.LengthSq() > 0 && sc.Faces.NValues > 0) {
            if (scene::CellBoundsStale) scene::RefreshInvalidCellBoxes(sc);
            int face = hit.Face;
            const comms::cVec3 q = sc.RayCast(p, dir, &face);
            if (std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) {
                p = q;
                hit.Face = face;
            }
        }
    }
    hit.Point = p;
    hit.Hit = 1;
}

bool SmoothStrokeReleases(const SmoothStrokeRecord* records, int count, int next) {
    if (!records || next < 0 || next >= count) return false;
    // The pen let go: what is left follows at once.
    if (!app::Frame().buttons[0]) return true;
    // Otherwise the drawn point trails the pointer: a record is released once
    // the newest hit lies farther from it than the trailing distance, a
    // quarter of the smoothing amount in dab radii (two radii at the
    // default 8).
    const SmoothStrokeRecord& r = records[next];
    const SmoothStrokeRecord& newest = records[count - 1];
    const float dx = newest.hit[0] - r.hit[0], dy = newest.hit[1] - r.hit[1], dz = newest.hit[2] - r.hit[2];
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float trailing = 0.25f * SmoothStrokeAmount() * r.radius;
    return !(distance <= trailing);
}

void ClearTouchedCells() {
    if (Stroke.Scene) scene::ClearDisplacedVertices(*Stroke.Scene);
}

bool SegmentStart(float out[3]) {
    if (StrokeMode != kStrokeLines && StrokeMode != kStrokeCurves) return false;
    if (SegmentClicks < 1 || !Stroke.Scene) return false;
    const float scale = Stroke.Scene->DisplayScale != 0 ? Stroke.Scene->DisplayScale : 1.0f;
    out[0] = Stroke.CurPoint.x / scale, out[1] = Stroke.CurPoint.y / scale, out[2] = Stroke.CurPoint.z / scale;
    return true;
}

void StoreStrokeHit() {
    const scene::PaintScene& sc = scene::AppScene;
    const scene::SurfacePick& hit = sc.PenHit;
    if (!hit.Hit || hit.Face < 0 || hit.Face >= sc.Faces.NValues) return;
    comms::cVec3 sum(0, 0, 0);
    DynArray<int> corners;
    sc.GetFaceCorners(hit.Face, corners);
    for (int i = 0; i < corners.NValues; ++i) {
        const int corner = corners[i];
        if (corner < 0 || corner >= sc.Corners.NValues) continue;
        const uint32_t n = sc.Corners[corner].NormalIndex;
        if (n < uint32_t(sc.Normals.NValues)) sum += sc.Normals[int(n)];
    }
    if (sum.Normalize() > 0 && std::isfinite(sum.x) && std::isfinite(sum.y) && std::isfinite(sum.z))
        Stroke.PenNormal = sum;
}

bool LastDabPoint(float out[3]) {
    if (!Stroke.Scene) return false;
    out[0] = Stroke.CurPoint.x, out[1] = Stroke.CurPoint.y, out[2] = Stroke.CurPoint.z;
    return true;
}

void UpdateStrokeGeometry() { SetupStrokeCurve(); }

// In the first frames without drawing the stroke engine closes the stroke:
// its changes become one undo step (none when nothing changed). Only then:
// an idle frame after an undo would otherwise record the restored faces as
// a new step and lose the redo.
void FinishPlainStroke() {
    const bool* drew = app::PaintRoom().strokeActiveHistory;
    if (drew[0] || drew[1]) EndStroke();
}

void FlushPendingStroke() {
    const app::PaintRoomState& room = app::PaintRoom();
    if (room.strokeActive || room.strokeActiveHistory[0] || room.strokeActiveHistory[1]) EndStroke();
}

void RefreshPenNormal() {
    const comms::cVec3 n = ApplyStrokeOperation();
    if (n.LengthSq() > 0 && std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) Stroke.PenNormal = n;
}

}  // namespace paint

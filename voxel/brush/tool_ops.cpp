/*
 * Runs point and segment operations on voxel volumes and manages the picked points that shape the
 * pick surface. The callbacks given to ApplyDabToCurrentVolume do not carry an operation's
 * arguments, so each wrapper first stores them in a global record such as PoseStroke or
 * TwoPointOp. Picked points live in PickSurface: RunPointOp adds them,
 * SelectPickedPointUnderCursor chooses one, and DrawPickedPoints moves it while the right button
 * is held and draws them all.
 */
#include "voxel/brush/tool_ops.h"

#include <algorithm>

#include "app/input/input_queries.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "ui/options/draw2d.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/core/cut_reference.h"
#include "voxel/data/cursor_point.h"
#include "voxel/tool/pick_surface.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

PoseStrokeParams PoseStroke;
TwoPointOpParams TwoPointOp;
PointOpParams PointOp;
// While this is 0, RunPointOp records its arguments but adds no points.
int PointSelectionMode = 0;
cVec3 VoxelPickPoint{0, 0, 0};
cVec3 VoxelPickNormal{0, 0, 1};
// Keeps the pick surface drawn even when no point is being dragged.
bool PickSurfaceShown = false;

namespace {
cVec3 DirectionThrough(const cMat4& m, const cVec3& d) {
    // Applies the matrix's upper 3 x 3 part to a row vector. The translation is left out because a
    // direction has no position; the length is not normalized again.
    return {d.x * m.m[0] + d.y * m.m[4] + d.z * m.m[8], d.x * m.m[1] + d.y * m.m[5] + d.z * m.m[9],
            d.x * m.m[2] + d.y * m.m[6] + d.z * m.m[10]};
}
}  // namespace

// ---------------------------------------------------------------------------
// Operation wrappers

cVec3 RunSurfaceRegionOp(VolumeObject* volume, cVec3& result, const cVec3& pointA, const cVec3& pointB,
                         const cVec3& direction, MergedSurfaceMesh* mesh, cMat4* frame, int shape, int mode) {
    // The stored points and direction are converted to volume space, and the result is handed back
    // as the pass left it, so a caller wanting world space converts it, as TransposeAlong does.
    if (!volume) return result;
    PoseStrokeParams& s = PoseStroke;
    s.pointP = pointA, s.pointQ = pointB, s.direction = direction;
    volume->WorldToVolume(s.pointP);
    volume->WorldToVolume(s.pointQ);
    volume->WorldDirToVolume(s.direction);
    s.direction.Normalize();
    s.mesh = mesh, s.frame = frame, s.shape = shape, s.mode = mode;
    // Reset so that the caller can tell afterwards whether a pass ran; TransposeAlong reads 0 as
    // having no result.
    s.passes = 0;
    s.volume = volume;
    ApplyDabToCurrentVolume(&PoseSelectionPass);
    result = s.result;
    return result;
}

cVec3 TransposeAlong(VolumeObject& volume, const cVec3& start, const cVec3& end, const cVec3& camera, int subMode,
                     int modifiers) {
    // The selection is full at the start point and fades towards the end,
    // across the view from the camera.
    cVec3 view = (start + end) * 0.5f - camera;
    // A camera exactly at the midpoint, or a NaN length, leaves no direction to normalize, so a
    // fixed one is used.
    if (!(view.Length() > 0)) view = cVec3(0, 0, 1);
    view.Normalize();
    cVec3 centre = start;
    // The end goes in as pointA and the start as pointB; swapping them would turn the selection
    // round.
    RunSurfaceRegionOp(&volume, centre, end, start, view, &volume.mergedMesh, nullptr, subMode,
                       std::clamp(modifiers, 0, 3));
    if (PoseStroke.passes == 0) return start;
    volume.VolumeToWorld(centre);
    return centre;
}

void TwoPointOpCopy(const cMat4& copy) {
    // Runs for the copy matrix it is handed and takes the rest from TwoPointOp, so RunTwoPointOp
    // must fill that first.
    VolumeObject* v = TwoPointOp.volume ? TwoPointOp.volume : CurrentVolume;
    if (!v) return;
    SegmentDabRecord dab;
    dab.p0 = WorldPointInCopy(copy, *v, TwoPointOp.pointA);
    dab.p1 = WorldPointInCopy(copy, *v, TwoPointOp.pointB);
    // The same radius at both ends, taken from size without conversion.
    dab.r0 = dab.r1 = TwoPointOp.size;
    dab.kind = kDabUnion;
    paint::SetupStrokeCurve();
    v->ApplySegmentDab(dab);
}

void RunTwoPointOp(VolumeObject* volume, const cVec3& pointA, const cVec3& pointB, float size, void* extra,
                   bool carveSide) {
    TwoPointOp = TwoPointOpParams{pointA, pointB, size, extra, carveSide, volume};
    ApplyDabToCurrentVolume(&TwoPointOpCopy);
}

void RunPointOp(VolumeObject* volume, const cVec3& point, const cVec3& direction) {
    if (!volume) return;
    PointOp = PointOpParams{point, direction, volume};
    if (PointSelectionMode == 0) return;
    cMat4 copies[8];
    const int n = MoveDabInstances(copies);
    for (int i = 0; i < n; ++i) {
        // World points: the fit takes them into the volume's space.
        cVec3 p = point;
        TransformPoint(copies[i], p);
        PickSurface.points.Add(p);
        // Each copy overwrites this, so the direction of the last copy is the one that stays.
        PickSurface.lastDirection = DirectionThrough(copies[i], direction);
    }
}

int DrawBrushCursorIfAllowed(int flag) {
    // Draws nothing itself: the answer is 1 only when the navigation key test passes and Shift is
    // held.
    if (!paint::IsNavigationKeyPressed()) return 0;
    (void)flag;
    return app::IsShiftPressed() ? 1 : 0;
}

bool EditCurrentVolumeShader() {
    if (CurrentVolume) OpenShaderParamsEditor(CurrentVolume->shaderParams);
    return false;
}

// ---------------------------------------------------------------------------
// The picked points

int PickedPointUnderCursor() {
    // The point nearest the pointer's ray, not the first one near the
    // pointer: of two points a few pixels apart the one under it wins.
    return CutReference::FindPickedPointUnderCursor();
}

bool SelectPickedPointUnderCursor() {
    // The points are shown, and dragged, only in the pick-plane modes: a
    // point the user cannot see is not under the cursor, and taking it
    // would keep the press from the curve modes.
    if (PickSurface.points.Count() == 0 || !IsPickPlaneMode(CurrentVoxMode)) return false;
    const int under = PickedPointUnderCursor();
    if (under < 0) return false;
    // Lasts only while the right button is held; the next DrawPickedPoints without it sets the
    // selection back to -1.
    PickSurface.selectedPoint = under;
    return true;
}

void DrawPickedPoints() {
    GetVoxelTool().PickPlParams.GetMemberMask();  // the handles and the point count
    DynArray<cVec3>& points = PickSurface.points;
    if (points.Count() == 0 && !PickSurfaceShown) return;
    const int under = PickedPointUnderCursor();
    int& selected = PickSurface.selectedPoint;
    const bool right = app::GetHeldRightButton();
    int highlighted = under;
    // The range test also catches an index left over after points were removed. A dragged point
    // follows VoxelPickPoint and stays highlighted even if another point is nearer to the pointer.
    if (selected >= 0 && selected < points.Count()) {
        if (right) {
            points[selected] = VoxelPickPoint;
            PickSurface.pointsMoved = true;
            highlighted = selected;
        } else {
            selected = -1;
        }
    } else {
        selected = -1;
    }
    namespace rs = comms::RenderSystem;
    // The surface is fitted after the drag has moved its point, so it is drawn at the new position
    // in the same frame.
    if ((right && selected >= 0) || PickSurfaceShown) {
        cMat4 identity;
        identity.SetIdentity();
        FitPickSurface(CurrentVolume ? CurrentVolume->worldToVolume : identity);
        // The first pass ignores depth, so the surface shows through the model; the second draws
        // over it only where it is not hidden.
        rs::SetDepthTest(false);
        DrawPickSurface(1.1f, 35, 0x3000ff00);
        rs::SetDepthTest(true);
        DrawPickSurface(1.1f, 35, 0x80ff0000);
    }
    static const uint32_t kColours[6] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xff00ffff, 0xffff00ff, 0xffffff00};
    for (int i = 0; i < points.Count(); ++i) {
        // A copy, because the conversion to screen space works in place and the stored point must
        // stay in world space.
        cVec3 s = points[i];
        paint::WorldToScreen(s);
        // Colours repeat after six points, so point 6 looks like point 0.
        rs::QueueScreenPointSquare(s.x, s.y, 6, i == highlighted ? 0xffffffff : kColours[i % 6]);
    }
}

}  // namespace voxel

/*
 * Runs one frame of curve point editing for modes 33 and 39. RunCurveFrame takes the mode's curve
 * set, matches the selected curve to the tool settings, then runs the point gizmo and the relative
 * sliders, and ends with a drag step while a button is down or the release step while none is.
 * CurveFrame holds what must survive between frames: the last slider, gizmo, pointer and symmetry
 * values, from which each step works out what has changed. The gizmo has to run before the
 * sliders, because it writes its stored scale into the point and the sliders then refresh that
 * stored scale.
 */
#include "voxel/tool/curve_frame.h"

#include <cmath>
#include <string>

#include "app/startup/app_main.h"
#include "app/services/dialog_utils.h"
#include "app/input/input_queries.h"
#include "paint/strokes/stroke_state.h"
#include "paint/curves/curve_tools.h"
#include "scene/model/paint_scene.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/brush/tool_input.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cVec3;

CurveFrameState CurveFrame;

namespace {

cVec3 PointPosition(const CurveSet& set, int p) {
    const float* q = set.points[p].position;
    return {q[0], q[1], q[2]};
}
// A point's radius is three values, one per axis, which the gizmo edits as a scale.
cVec3 PointScale(const CurveSet& set, int p) {
    const float* q = set.points[p].radius;
    return {q[0], q[1], q[2]};
}
// An index of -1, which stands for no selection, fails here as well as one past the end.
bool ValidPoint(const CurveSet& set, int p) { return p >= 0 && p < set.points.Count(); }
bool Finite(const cVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// With "StickCurveToGround" a point goes where a ray from it along the
// current dab normal meets the scene (in either direction); where the ray
// meets nothing the point stays.
cVec3 OnGround(const cVec3& p) {
    // A miss is recognised by non-finite hit coordinates; the face index is passed but not read.
    // The direction is checked first, so a zero or NaN normal casts no ray.
    const cVec3 n = paint::Stroke.DabNormal;
    if (!StickCurveToGround || !Finite(p) || !Finite(n) || n.LengthSq() <= 0) return p;
    int face = -1;
    const cVec3 hit = scene::AppScene.RayCast(p, n, &face);
    return Finite(hit) ? hit : p;
}

}  // namespace

float CurveDragThreshold(bool extrude) { return extrude ? 8.0f : 3.0f; }

// Compares squares, and reaching the threshold exactly counts. With threshold 3, a move of (2, 2)
// gives 8 against 9 and does not start; (3, 0) gives 9 and does.
bool CurveDragStarted(const float press[2], const float now[2], bool extrude) {
    const float dx = now[0] - press[0], dy = now[1] - press[1];
    const float t = CurveDragThreshold(extrude);
    return dx * dx + dy * dy >= t * t;
}

// Data flows both ways. In the frame the selection changes, the settings are loaded from the
// curve; after that the curve follows the settings. Loading first matters: picking a curve of
// profile 5 while ProfileType is 1 sets ProfileType to 5, so the comparison below finds no
// difference. Without it the selection itself would overwrite the curve with profile 1.
void SyncSelectedCurveProfile(CurveSet& set, int mode, bool isMainSet, CurveSet* mainSet) {
    if (set.currentCurve < 0 || set.currentCurve >= set.CurveCount()) {
        set.currentCurve = -1;
        set.currentPoint = -1;
    }
    SplineCurve* curve = set.Current();
    // Deselecting stores -1 here, so picking the same curve again reloads its settings.
    if (set.currentCurve != CurveFrame.rememberedCurve) {
        CurveFrame.rememberedCurve = set.currentCurve;
        if (curve) {
            ProfileType = curve->profileType;
            ProfileParam = curve->profileParam;
            CurveFilledInside = curve->filledInside != 0;
        }
    }
    if (curve) {
        // Mode 39 forces 0 on the curve only; ProfileType keeps its value and still becomes the
        // set's default below.
        const int type = mode == 39 ? 0 : ProfileType;
        if (curve->profileType != type) {
            curve->profileType = type;
            curve->dirty = 1;
        }
        if (curve->profileParam != ProfileParam) {
            curve->profileParam = ProfileParam;
            curve->dirty = 1;
        }
        if (isMainSet && (curve->filledInside != 0) != CurveFilledInside) {
            curve->filledInside = CurveFilledInside ? 1 : 0;
            if (mainSet) mainSet->MarkAllDirty();
        }
    }
    set.defaultProfileType = ProfileType;
}

// Each frame applies only the change since the previous one. Dragging the scale from 1 to 1.2 and
// on to 1.5 applies 1.2 and then 1.5 / 1.2 = 1.25, which together make 1.5. Rotation works the
// same way with differences in place of ratios.
void ApplyRelativeCurveSliders(CurveSet& set, bool leftDown) {
    CurveFrameState& g = CurveFrame;
    SplineCurve* curve = set.Current();
    // A cleared selection also gives -1, so the sliders then make the same calls as under
    // ApplyToWholeCurve.
    const int point = ApplyToWholeCurve ? -1 : set.currentPoint;
    if (curve) {
        if (SplOverallScale != g.previousOverallScale) {
            // A previous value of 0 cannot be divided by: that step is left out.
            if (g.previousOverallScale != 0 && std::isfinite(SplOverallScale)) {
                const float f = SplOverallScale / g.previousOverallScale;
                if (std::isfinite(f)) {
                    set.ScaleKnots(set.currentCurve, point, f, false);
                    curve->dirty = 1;
                }
            }
            // Stored even when the scaling was skipped, so the next change is measured from a
            // usable value: 0 to 0.5 does nothing, then 0.5 to 1 doubles.
            g.previousOverallScale = SplOverallScale;
            // The gizmo writes its scale into the point on the next frame; a stale value there
            // would undo the slider.
            if (ValidPoint(set, set.currentPoint)) g.gizmoScale = g.previousScale = PointScale(set, set.currentPoint);
        }
        if (SplOverallRotation != g.previousOverallRotation) {
            const float d = SplOverallRotation - g.previousOverallRotation;
            if (std::isfinite(d)) set.SetKnotAngles(set.currentCurve, point, d, false);
            g.previousOverallRotation = SplOverallRotation;
        }
    }
    // Slider and previous value are reset together, so the snap back is not seen as a change and
    // does not undo the edit.
    if (!leftDown) {
        SplOverallScale = 1;
        SplOverallRotation = 0;
        g.previousOverallScale = 1;
        g.previousOverallRotation = 0;
    }
}

// Builds the frame by removing the tangent's share from the up vector. Tangent (1, 0, 0) with up
// (1, 1, 0) gives up (0, 1, 0) and side (0, 0, 1); a twist of 90 degrees then turns up into (0, 0,
// 1) and side into (0, -1, 0).
comms::cMat4 CurvePointFrame(const CurveSet& set) {
    comms::cMat4 m = comms::cMat4::Identity;
    const CurveKnot* knot = set.FindCurrentKnot();
    if (!knot) return m;
    cVec3 up{knot->up[0], knot->up[1], knot->up[2]};
    cVec3 tangent{knot->tangent[0], knot->tangent[1], knot->tangent[2]};
    // Normalize also changes the tangent in place, and the projection below needs it at unit
    // length.
    if (!Finite(up) || !Finite(tangent) || tangent.Normalize() <= 0) return m;
    // An up vector that is missing or runs along the tangent is replaced by
    // the world axis least aligned with the tangent, so the frame stays
    // square.
    up = up - tangent * up.Dot(tangent);
    if (up.Normalize() <= 1e-6f) {
        // Y is used unless the tangent's y is 0.9 or more in size. X is then at most about 0.44
        // along the tangent, so enough remains after the projection to normalize.
        const cVec3 axis = std::fabs(tangent.y) < 0.9f ? cVec3{0, 1, 0} : cVec3{1, 0, 0};
        up = axis - tangent * axis.Dot(tangent);
        up.Normalize();
    }
    const cVec3 side = cVec3::Cross(tangent, up);
    const float a = knot->angles[1] * 3.14159265f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    if (!std::isfinite(c) || !std::isfinite(s)) return m;
    // The twist turns the up vector and the cross product about the tangent.
    const cVec3 turnedUp = up * c + side * s;
    const cVec3 turnedSide = side * c - up * s;
    const cVec3 rows[3] = {tangent, turnedUp, turnedSide};
    for (int r = 0; r < 3; ++r) m[4 * r] = rows[r].x, m[4 * r + 1] = rows[r].y, m[4 * r + 2] = rows[r].z;
    return m;
}

// The first frame on a point only loads the gizmo from it; later frames write the gizmo back. A
// pointer drag switches the gizmo off so that it reloads afterwards instead of pulling the point
// back to where it was.
void RunCurvePointGizmo(CurveSet& set, bool dragging) {
    CurveFrameState& g = CurveFrame;
    const int p = set.currentPoint;
    if (!set.Current() || !ValidPoint(set, p) || dragging) {
        g.gizmoOn = false;
        return;
    }
    // Also taken when the selection moves to another point, which would otherwise jump to the old
    // point's position.
    if (!g.gizmoOn || g.gizmoPoint != p) {
        g.gizmoPosition = PointPosition(set, p);
        g.gizmoMatrix = CurvePointFrame(set);
        // For the whole curve the scale is relative and starts at 1; for a single point it is the
        // radius itself.
        g.gizmoScale = g.previousScale = ApplyToWholeCurve ? cVec3{1, 1, 1} : PointScale(set, p);
        // The angles are not reset, so the previous ones start equal to them and the first turn is
        // none.
        g.previousAngles = g.gizmoAngles;
    } else if (ApplyToWholeCurve) {
        // T(-point) S(scale / previous) R(previous)^-1 R(angles) T(gizmo) on
        // every point of the selected curve. Each point is moved by any
        // amount: the matrix transform of a curve leaves out moves of 0.1 or
        // less, and since the previous values are taken every frame a slow
        // gizmo drag would otherwise never move the curve at all.
        const cVec3 origin = PointPosition(set, p);
        const cVec3 ratio{g.previousScale.x != 0 ? g.gizmoScale.x / g.previousScale.x : 1.0f,
                          g.previousScale.y != 0 ? g.gizmoScale.y / g.previousScale.y : 1.0f,
                          g.previousScale.z != 0 ? g.gizmoScale.z / g.previousScale.z : 1.0f};
        comms::cMat3 back = comms::cMat3::RotationEuler(g.previousAngles.x, g.previousAngles.y, g.previousAngles.z);
        // The transpose of a rotation is its inverse, so the product below holds only the turn
        // added since the last frame.
        back.Transpose();
        const comms::cMat3 turn =
            back * comms::cMat3::RotationEuler(g.gizmoAngles.x, g.gizmoAngles.y, g.gizmoAngles.z);
        if (Finite(ratio) && Finite(g.gizmoPosition)) {
            // Knots can share a point; the list keeps such a point from being transformed twice.
            DynArray<int> moved;
            const SplineCurve* curve = set.Current();
            for (int k = 0; k < curve->Knots.Count(); ++k) {
                const int q = curve->Knots[k].Point();
                if (!ValidPoint(set, q) || moved.IndexOf(q) >= 0) continue;
                moved.Add(q);
                // The offset is taken from a copy of the selected point's old position, as that
                // point moves in this loop too. Its own offset is 0, so it lands on the gizmo.
                // With origin (1, 0, 0), ratio 2, no turn and the gizmo at (1, 5, 0), a point at
                // (3, 0, 0) goes to (5, 5, 0).
                cVec3 d = PointPosition(set, q) - origin;
                d = {d.x * ratio.x, d.y * ratio.y, d.z * ratio.z};
                cVec3 r;
                turn.Transform(r, d);
                const cVec3 np = r + g.gizmoPosition;
                const float pos[3] = {np.x, np.y, np.z};
                set.MovePoint(q, pos, true);
            }
        }
        g.previousScale = g.gizmoScale;
        g.previousAngles = g.gizmoAngles;
    } else {
        // Only the point is put on the ground; the gizmo keeps its own position.
        const cVec3 to = OnGround(g.gizmoPosition);
        const float pos[3] = {to.x, to.y, to.z};
        if (Finite(to)) set.MovePoint(p, pos, true);
        float* s = set.points[p].radius;
        if (Finite(g.gizmoScale) && (s[0] != g.gizmoScale.x || s[1] != g.gizmoScale.y || s[2] != g.gizmoScale.z)) {
            s[0] = g.gizmoScale.x, s[1] = g.gizmoScale.y, s[2] = g.gizmoScale.z;
            set.Current()->dirty = 1;
        }
    }
    g.gizmoPoint = p;
    g.gizmoOn = true;
}

void RunCurveDrag(CurveSet& set, const float mouse[2], bool left, bool middle, bool right) {
    CurveFrameState& g = CurveFrame;
    const int p = set.currentPoint;
    if (!(left || middle || right) || set.editState == 0 || !ValidPoint(set, p) || set.radiusDragActive) return;
    if (!CurveDragStarted(set.dragStart, mouse, cmExtrudeMode)) return;
    // The first step past the threshold starts from the press, so the twist includes the pixels
    // spent reaching it.
    if (!g.dragMoving) {
        g.dragMoving = true;
        g.lastDragMouse[0] = set.dragStart[0], g.lastDragMouse[1] = set.dragStart[1];
    }
    const float before[2] = {g.lastDragMouse[0], g.lastDragMouse[1]};
    g.lastDragMouse[0] = mouse[0], g.lastDragMouse[1] = mouse[1];
    const cVec3 origin{set.dragOrigin[0], set.dragOrigin[1], set.dragOrigin[2]};
    // Measured from the press position every time, so steps do not accumulate error.
    const cVec3 target = OnGround(origin + AxisConstrainedDrag(origin, set.dragStart, mouse));
    if (!Finite(target)) return;
    const float pos[3] = {target.x, target.y, target.z};
    // With Ctrl the point snaps onto the curve point under the pointer.
    auto snapped = [&](float out[3]) {
        for (int i = 0; i < 3; ++i) out[i] = pos[i];
        if (!app::IsCtrlPressed()) return;
        const CurveSet::PickResult hit = set.PickNearest(mouse[0], mouse[1]);
        // The dragged point is excluded, since it is usually the nearest one to the pointer
        // itself.
        if (hit.hit && ValidPoint(set, hit.point) && hit.point != set.currentPoint)
            for (int i = 0; i < 3; ++i) out[i] = set.points[hit.point].position[i];
    };
    // A picked segment: its nearer end is the dragged handle, its farther
    // end (the anchor) the opposite one.
    const bool handle = ValidPoint(set, set.anchorPoint) && set.anchorPoint != p;
    if (!cmExtrudeMode || handle || middle || right) {
        if (handle) {
            // The setting swaps the meaning of Shift: with it on, the alternate action applies
            // while Shift is up.
            const bool shiftOther = app::IsShiftPressed() != CurvInvertShiftAction;
            DepLink link;
            link.Items.Add(p);
            if (shiftOther || cmRotateMode) set.GatherLinked(link, set.anchorPoint, p);
            ClearVisitedPoints();
            // The switches move, turn, scale and twist by button and setting.
            bool move = false, turn = false, scale = false, twist = false;
            if (right)
                scale = true;
            else if (middle)
                move = true;
            else if (cmRotateMode && !shiftOther)
                turn = true;
            else if (cmRotateMode)
                twist = true;
            else
                move = cmMoveMode, turn = cmExtrudeMode, scale = cmScaleMode;
            // Starts from where the point stands now, as earlier frames have already moved it;
            // only the remaining step is applied.
            cVec3 from = PointPosition(set, p), to = target;
            if (twist) {
                // The twist reads the opposite handle's own drag on its plane.
                const cVec3 anchor = PointPosition(set, set.anchorPoint);
                from = anchor + AxisConstrainedDrag(anchor, set.dragStart, before);
                to = anchor + AxisConstrainedDrag(anchor, set.dragStart, mouse);
                if (!Finite(from) || !Finite(to)) return;
            }
            set.TransformLinked(link, from, to, move, turn, scale, twist);
            return;
        }
        if (cmMoveMode || middle) {
            float at[3];
            snapped(at);
            set.MovePoint(p, at, true);
        }
        return;
    }
    // Extrusion happens once per drag: state 2 sends the following frames to the plain move at the
    // end, which carries the new end point.
    if (set.editState == 1 || set.editState == 3) {
        set.editState = 2;
        const float* from = set.points[p].radius;
        const float pen = paint::PenRadius;
        // Copied into a local array before AddPoint, which may move the storage that from points
        // into.
        const float scale[3] = {CurvExtrudeUniformly ? from[0] : pen, CurvExtrudeUniformly ? from[1] : pen,
                                CurvExtrudeUniformly ? from[2] : pen};
        const int curve = set.NewCurve();
        SplineCurve* c = set.Current();
        if (!c) return;
        // The new curve begins on the existing point, which both curves then share.
        c->Knots.Add(CurveKnot::Make(p, nullptr, set.sharpDefault & 1));
        const int q = set.AddPoint(pos, scale);
        c->Knots.Add(CurveKnot::Make(q, nullptr, set.sharpDefault & 1));
        c->dirty = 1;
        set.currentCurve = curve;
        set.currentPoint = q;
        return;
    }
    float at[3];
    snapped(at);
    set.MovePoint(p, at, true);
}

// Runs on every frame without a button; with no drag state set it only clears the moving flag.
void FinishCurveDrag(CurveSet& set, const float mouse[2]) {
    CurveFrame.dragMoving = false;
    if (set.editState == 0) return;
    if (set.editState == 3 || set.appendedByPress) set.currentPoint = -1;
    set.appendedByPress = 0;
    set.editState = 0;
    // The handle is let go too: a kept handle would pin the segment marker
    // to the released segment instead of the one under the pointer.
    set.anchorPoint = -1;
    if (ValidPoint(set, set.currentPoint)) {
        CurveFrame.gizmoPosition = PointPosition(set, set.currentPoint);
        const float dx = mouse[0] - set.dragStart[0], dy = mouse[1] - set.dragStart[1];
        // 9 is 3 pixels squared.
        if (dx * dx + dy * dy >= 9.0f) set.currentPoint = -1;
    }
}

void CheckCurveSymmetryOff(CurveSet& set) {
    CurveFrameState& g = CurveFrame;
    const int now = paint::SymmetryFlags;
    // The first call only records the flags, so symmetry that is already off raises no question.
    if (!g.symmetryStarted) {
        g.symmetryStarted = true;
        g.previousSymmetry = now;
    }
    const int before = g.previousSymmetry;
    if (before != 0 && now == 0 && set.CurveCount() > 0 && app::AskYesNo("SYMM_DISABLED", " ")) {
        // The old flags are back in force for the undo step and Mirror, and the step is written
        // before the set changes.
        paint::SymmetryFlags = before;
        WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
        set.Mirror();
        paint::SymmetryFlags = 0;
    }
    // Stored whatever the answer, so one switch-off asks once.
    g.previousSymmetry = paint::SymmetryFlags;
}

// The request flag doubles as the reply: it is raised before the call, and finding it lowered
// afterwards means the mesh was written. It is then cleared so that no request outlives the frame.
bool TextToolFrame(float thickness) {
    paint::TextDepth = thickness;
    paint::TextMeshRequested = true;
    paint::GetTextTool().ProcessInput();
    const bool rewritten = !paint::TextMeshRequested;
    paint::TextMeshRequested = false;
    return rewritten;
}

void RunCurveFrame() {
    VoxelSculptTool& tool = GetVoxelTool();
    const int mode = CurrentVoxMode;
    if (mode != 33 && mode != 39) {
        // Makes the gizmo reload from the point when a curve mode is entered again.
        CurveFrame.gizmoOn = false;
        return;
    }
    CurveSet& set = tool.ModeCurves();
    if (mode == 33) CheckCurveSymmetryOff(set);
    if (mode == 39) {
        // The text curves keep the flags too: switching symmetry off while
        // editing text asks nothing later in the curve mode.
        CurveFrame.symmetryStarted = true;
        CurveFrame.previousSymmetry = paint::SymmetryFlags;
        if ((set.flipProfile != 0) != FlipSpline) {
            set.flipProfile = FlipSpline ? 1 : 0;
            set.MarkAllDirty();
        }
        // A new text mesh file is attached again to the selected curve.
        if (TextToolFrame(TextThickness)) CurveFrame.keepTextMesh = false;
        SplineCurve* curve = set.Current();
        // A curve with no mesh path gets the file even while the flag says to keep the mesh.
        if (curve && !(CurveFrame.keepTextMesh && *curve->profileMeshPath.c_str() != 0)) {
            const char* folder = app::GetUserDataFolder();
            std::string path = folder ? folder : "";
            if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
            set.SetProfileMesh((path + "Temp/text.obj").c_str());
        }
    }
    CurveFrame.keepTextMesh = true;
    SyncSelectedCurveProfile(set, mode, &set == &tool.Curves, &tool.Curves);
    const bool left = app::IsKeyPressed(1), right = app::IsKeyPressed(2), middle = app::IsKeyPressed(4);
    // A held button without a drag state, as when the gizmo itself is being pulled, leaves the
    // gizmo running.
    const bool dragging = set.editState != 0 && (left || right || middle);
    RunCurvePointGizmo(set, dragging);
    ApplyRelativeCurveSliders(set, left);
    float mouse[2] = {0, 0};
    app::GetCursorPos2D(mouse);
    if (left || right || middle)
        RunCurveDrag(set, mouse, left, middle, right);
    else
        FinishCurveDrag(set, mouse);
}

}  // namespace voxel

/*
 * Puts move, rotate and scale handles around a target point and turns left-button drags on them
 * into new values written through the target pointers. In each tool UpdateHandles derives the
 * world-space centre, axes and sizes from the targets and the current camera, and it has to
 * succeed before a handle can be picked. OnKeyDown then chooses the handle, stores the state at
 * the grab and takes the capture; OnMouseMove works out the result from that stored state and the
 * present pointer ray, so rounding does not pile up from one move to the next. OnKeyUp clears
 * activeHandle, the field that tells picking, dragging and drawing which handle is in use.
 */
#include "comms/widgets/transform_tools.h"

#include <cstdio>

#include "comms/core/input.h"
#include "comms/widgets/free_viewer.h"
#include "comms/widgets/manipulators.h"
#include "comms/widgets/values.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {

namespace {

const cColor kHighlight(1, 1, 0, 1);
// Indexed by axis number, so the order must stay x, y, z.
const cColor kAxisColours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
const cColor kGray(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1);
const cColor kWhite(1, 1, 1, 1);
const cColor kBlack(0, 0, 0, 1);
const cColor kDimGray(105 / 255.0f, 105 / 255.0f, 105 / 255.0f, 1);
const char* const kLabelFont = "Calibri 11";

// Divides by w when the matrix yields a homogeneous point: (2, 4, 6) with w 2 becomes (1, 2, 3). A
// w of 0 has no finite point, so the division is skipped.
cVec3 TransformPointW(const cMat4& m, const cVec3& p) {
    cVec4 r = m.TransformPoint(p);
    if (r.w != 1.0f && r.w != 0) return {r.x / r.w, r.y / r.w, r.z / r.w};
    return r.ToVec3();
}

// Uses just the 3x3 part, so translation has no effect. Scale in the matrix does carry over to the
// length; callers that need a unit direction normalise the result themselves.
cVec3 TransformDir(const cMat4& m, const cVec3& v) { return v * m.GetMat3(); }

// The ray under the pointer with a unit direction, so that the closest-point
// queries see the same scale whatever the camera's near distance.
cSeg PickRay(const cViewer& cam) {
    cSeg ray;
    cam.GetRay(ray, cInput::GetMousePos());
    cVec3 dir = ray.end - ray.start;
    // A ray without length cannot be normalised and stays as GetRay filled it.
    if (dir.Normalize() > 0) ray.SetRay(ray.start, dir);
    return ray;
}

void Label(const cVec3& at, const char* text) { widget_hooks::DrawText3D(kLabelFont, at, kHighlight, text); }

void NumberLabel(const cVec3& at, float value) {
    // The longest finite float needs a sign, 39 digits, a point and two decimals, 43 characters,
    // so 64 bytes hold it with the terminator.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    Label(at, text);
}

// The nearer point where the line start + t dir meets the sphere. The test
// runs from the line's point closest to the centre: a pick ray may start
// thousands of units away (the orthographic box), and measured from there the
// miss or hit would drown in rounding.
bool NearSphereHit(const cVec3& start, const cVec3& dir, const cVec3& centre, float radius, cVec3& hit) {
    const float dd = dir.LengthSq();
    if (!(dd > 0)) return false;
    // Projects the centre onto the line. With start (0, 0, -1000), dir (0, 0, 1) and the centre at
    // the origin, t is 1000 and closest is the origin; for radius 5 the near hit is then at t =
    // -5, the point (0, 0, -5). The near crossing lies at or behind closest, so tNear is not
    // expected to be positive.
    const cVec3 closest = start + dir * ((centre - start).Dot(dir) / dd);
    const cSphere sphere{centre.x, centre.y, centre.z, radius};
    float tFar, tNear;
    if (!sphere.RayIntersect(closest, dir, tFar, tNear)) return false;
    hit = closest + dir * tNear;
    return true;
}

// A left-button release ends the drag (`end` runs before the capture goes);
// true while the tool holds the capture.
template <class End>
bool EndLeftDrag(cWidget* tool, int key, End end) {
    // Without the capture the release belongs to someone else and is reported as not handled.
    // During a drag other keys are swallowed but do not end it.
    if (!IsWidgetCaptured(tool)) return false;
    if (key == keys::kLeftButton) {
        end();
        ReleaseWidgetCapture();
    }
    return true;
}

}  // namespace

// ---- move ----

CMoveTool::CMoveTool() {
    // With identity matrices the target's coordinates are taken as world coordinates until the
    // owner sets others. The two matrices must be kept inverse to each other, since handles are
    // placed with one and results written back with the other.
    objectMatrix.SetIdentity();
    inverseObjectMatrix.SetIdentity();
}

void CMoveTool::SetTarget(cVec3* position) {
    targetPosition = position;
    // Angles and space mode are cleared along with the change of target, so an owner that wants
    // the handles along the target's own axes has to set targetAngles and mode 1 after this call.
    targetAngles = nullptr;
    currentSpace = requestedSpace = 0;
}

bool CMoveTool::UpdateHandles() {
    cViewer* cam = widget_hooks::GetCurrentCamera();
    if (!cam || !targetPosition) return false;
    const cVec3 c = TransformPointW(objectMatrix, *targetPosition);
    // L is the world length that covers arrowScreenSize pixels at the centre, so it grows as the
    // camera backs away in a perspective view.
    const float L = manipulator::ScreenConstantLength(*cam, c, arrowScreenSize);
    cMat3 rotation = cMat3::Identity;
    if (currentSpace == 1 && targetAngles)
        rotation = cMat3::RotationEuler(targetAngles->x, targetAngles->y, targetAngles->z);
    // The new axes are built aside and copied only after all three pass the length test, which
    // keeps the previous handles whole when one axis collapses, for instance under a matrix that
    // flattens it.
    cSeg next[3];
    for (int i = 0; i < 3; ++i) {
        cVec3 dir = TransformDir(objectMatrix, rotation.GetRow(i));
        next[i].Set(c, c + dir * L);
        if (next[i].length < 0.001f) return false;
    }
    centre = c;
    for (int i = 0; i < 3; ++i) axes[i] = next[i];
    centreRadius = centreRatio * L;
    // Visibility is frozen during a drag so that the held axis cannot vanish. Otherwise an axis
    // pointing almost along the line of sight is hidden, as dragging on it would be unstable: for
    // unit vectors the default threshold 0.98 is a cosine, about 11 degrees.
    if (activeHandle == 0) {
        const cVec3 view = manipulator::ViewDirection(*cam, centre);
        for (int i = 0; i < 3; ++i) axisVisible[i] = Abs(view.Dot(axes[i].dir)) <= hideThreshold;
    }
    return true;
}

bool CMoveTool::OnKeyDown(int key) {
    // A further key press during a drag is consumed here, before it could pick again and overwrite
    // the start state.
    if (IsWidgetCaptured(this)) return true;
    if (key != keys::kLeftButton || !UpdateHandles()) return false;
    cViewer* cam = widget_hooks::GetCurrentCamera();
    const cSeg ray = PickRay(*cam);

    float dist[3];
    cVec3 onAxis[3];
    int hidden = -1;
    for (int i = 0; i < 3; ++i) {
        if (!axisVisible[i]) {
            // A distance this large keeps a hidden axis from passing the pick test below.
            dist[i] = 1e30f;
            hidden = i;
            continue;
        }
        cVec3 onRay;
        // The axis is clamped at both ends, so only the stretch between centre and tip can be
        // picked, not its extension.
        ClosestPointsBetweenSegments(SegClampStart | SegClampEnd | SegClampStart2, axes[i], ray, onAxis[i], onRay);
        dist[i] = onAxis[i].Distance(onRay);
    }
    // With an axis hidden, the free move runs in the plane perpendicular to it, which holds the
    // other two axes when they are at right angles. With all axes shown the plane faces the
    // camera.
    dragPlane.Set(centre, hidden >= 0 ? axes[hidden].dir : cam->forward);
    cVec3 hit;
    // Stays huge if the ray misses the plane, so the free handle is refused and the unset hit is
    // not read.
    float d = 1e30f;
    const bool meets = dragPlane.RayIntersect(ray.start, ray.end - ray.start, nullptr, &hit);
    if (meets) d = PointToSegmentDistance(SegClampStart, ray, centre);

    // With a centreRadius of 2, the normal handle takes distances below 2, while the wide one
    // takes those between 2 and 4. Inside the wide ring's hole the press falls through to the axis
    // test.
    const bool free = wideCentre ? (centreRadius < d && d < 2 * centreRadius) : d < centreRadius;
    if (free) {
        dragStartPoint = hit;
        activeHandle = 4;
    } else {
        int best = -1;
        for (int i = 0; i < 3; ++i)
            if (best < 0 || dist[i] <= dist[best]) best = i;  // ties go to the later axis
        // The axes share centreRadius as their pick tolerance. A press farther away returns false
        // and takes no capture.
        if (!(dist[best] < centreRadius)) return false;
        dragStartPoint = onAxis[best];
        activeHandle = best + 1;
    }
    // The live axes follow the target as it moves, because OnRender calls UpdateHandles during the
    // drag. Moves are therefore measured along these fixed copies.
    for (int i = 0; i < 3; ++i) startAxes[i] = axes[i];
    startPosition = centre;
    CaptureWidget(this);
    return true;
}

bool CMoveTool::OnKeyUp(int key) {
    return EndLeftDrag(this, key, [this] {
        activeHandle = 0;
        // A space change requested during the drag takes effect only now, so the axes do not swing
        // under the pointer.
        currentSpace = requestedSpace;
    });
}

bool CMoveTool::OnMouseMove() {
    if (!IsWidgetCaptured(this)) return false;
    cViewer* cam = widget_hooks::GetCurrentCamera();
    // The move is still consumed while the capture is held, even if there is nothing to update.
    // The test for handle 0 also guards the index activeHandle - 1 below.
    if (!cam || !targetPosition || activeHandle == 0) return true;
    const cSeg ray = PickRay(*cam);
    cVec3 current = dragStartPoint;
    if (activeHandle == 4) {
        dragPlane.RayIntersect(ray.start, ray.end - ray.start, nullptr, &current);
    } else {
        cVec3 onRay;
        // Only the ray is clamped here. The axis counts as an endless line, so the target can be
        // dragged beyond the arrow's tip or back past the centre.
        ClosestPointsBetweenSegments(SegClampStart2, startAxes[activeHandle - 1], ray, current, onRay);
    }
    // Adding the difference from the grab point keeps the target from jumping to the pointer: a
    // centre at x = 10 grabbed at x = 12 and dragged to x = 15 ends at x = 13. The sum is in world
    // space and goes back through the inverse matrix.
    const cVec3 moved = startPosition + current - dragStartPoint;
    *targetPosition = TransformPointW(inverseObjectMatrix, moved);
    return true;
}

void CMoveTool::OnRender() {
    if (!UpdateHandles()) return;
    cViewer* cam = widget_hooks::GetCurrentCamera();
    const float L = axes[0].length;
    bool drawn[3];
    cVec3 shaftEnd[3];
    for (int i = 0; i < 3; ++i) {
        // A drag on one axis shows that axis alone; a free move keeps all visible ones.
        drawn[i] = axisVisible[i] && (activeHandle == 0 || activeHandle == 4 || activeHandle == i + 1);
        // The shaft stops short by the same 0.15 L that is passed to the cone as its size.
        shaftEnd[i] = axes[i].end - axes[i].dir * (0.15f * L);
    }
    if (activeHandle != 0) {
        // The grey copy marks where the drag began and uses the length from that moment, since L
        // can change as the target moves nearer or farther.
        const float Ls = startAxes[0].length;
        for (int i = 0; i < 3; ++i) {
            if (!drawn[i]) continue;
            const cVec3 end = startAxes[i].end - startAxes[i].dir * (0.15f * Ls);
            widget_hooks::DrawColoredLine3D(startPosition, end, kGray);
            widget_hooks::DrawMarkers3D(&end, 1, 0.1f * Ls, kGray);
        }
        widget_hooks::DrawMarkers3D(&startPosition, 1, 0.1f * Ls, kGray);
    }
    for (int i = 0; i < 3; ++i) {
        if (!drawn[i]) continue;
        const cColor& colour = activeHandle == i + 1 ? kHighlight : kAxisColours[i];
        widget_hooks::DrawColoredLine3D(centre, shaftEnd[i], colour);
        if (activeHandle != 4) widget_hooks::DrawCone3D(axes[i].end, axes[i].dir, 0.04f * L, 0.15f * L, colour, 12);
    }
    // The doubled radius matches the outer limit of the wide pick band in OnKeyDown.
    widget_hooks::DrawArc3D(centre, centreRadius * (wideCentre ? 2.0f : 1.0f), cam->forward,
                            activeHandle == 4 ? kHighlight : kWhite, 0, 360);
    if (activeHandle != 0) {
        const cVec3 moved = centre - startPosition;
        for (int i = 0; i < 3; ++i)
            if (drawn[i]) NumberLabel(axes[i].end + cam->up * (0.2f * L), moved[i]);
    }
}

// Claims the pointer only during a drag. Between drags the handles are found by the distance tests
// in OnKeyDown instead.
bool CMoveTool::HitTest(bool covered) { return !covered && IsWidgetCaptured(this); }

// ---- rotate ----

CRotateTool::CRotateTool() {
    objectMatrix.SetIdentity();
    inverseObjectMatrix.SetIdentity();
}

void CRotateTool::SetTarget(cAngles* angles, cVec3* position, int mode) {
    // Takes both pointers or neither. With either one null the tool has no target, UpdateHandles
    // fails, and so nothing is drawn or picked.
    if (angles && position) {
        targetAngles = angles;
        targetPosition = position;
    } else {
        targetAngles = nullptr;
        targetPosition = nullptr;
    }
    requestedSpace = currentSpace = mode;
}

void CRotateTool::SetSpace(int mode) {
    requestedSpace = mode;
    // During a drag the change waits for OnKeyUp, so the rings keep their space until the button
    // is released.
    if (activeHandle == 0) currentSpace = mode;
}

void CRotateTool::SetMatrix(const cMat4& matrix, const cMat4& inverse) {
    objectMatrix = matrix;
    inverseObjectMatrix = inverse;
}

bool CRotateTool::UpdateHandles() {
    cViewer* cam = widget_hooks::GetCurrentCamera();
    if (!cam || !targetAngles || !targetPosition) return false;
    centre = TransformPointW(objectMatrix, *targetPosition);
    if (currentSpace == 1) {
        const cMat3 m = cMat3::RotationEuler(targetAngles->x, targetAngles->y, targetAngles->z);
        // Mode 1 takes the target's own rotated axes; other modes take the rows of the object
        // matrix. Both are normalised because the ring tests read dot products as cosines.
        for (int i = 0; i < 3; ++i) axes[i] = TransformDir(objectMatrix, m.GetRow(i)).Normalized();
    } else {
        for (int i = 0; i < 3; ++i) axes[i] = objectMatrix.GetRow(i).ToVec3().Normalized();
    }
    viewAxis = cam->forward;
    // With the defaults the view ring has a radius of 85 pixels, the inner sphere 73.1 and the
    // tolerance 6.8.
    ringRadius = manipulator::ScreenConstantLength(*cam, centre, ringScreenSize);
    innerRadius = innerRatio * ringRadius;
    tolerance = toleranceRatio * ringRadius;
    return true;
}

bool CRotateTool::OnKeyDown(int key) {
    if (IsWidgetCaptured(this)) return true;
    if (key != keys::kLeftButton || !UpdateHandles()) return false;
    const cSeg ray = PickRay(*widget_hooks::GetCurrentCamera());
    const cVec3 rayDir = ray.end - ray.start;
    cPlane viewPlane;
    viewPlane.Set(centre, viewAxis);
    cVec3 h;
    // The outer ring is tested first, as a band of one tolerance to either side of ringRadius in
    // the plane facing the camera.
    if (viewPlane.RayIntersect(ray.start, rayDir, nullptr, &h) && Abs(h.Distance(centre) - ringRadius) <= tolerance) {
        startVector = (h - centre).Normalized();
        dragAxis = viewAxis;
        activeHandle = 5;
    } else {
        cVec3 p;
        if (!NearSphereHit(ray.start, rayDir, centre, innerRadius, p)) return false;
        const cVec3 v = (p - centre).Normalized();
        int best = 0;
        // Ring i is the circle on the sphere perpendicular to axis i, so the dot product is 0 on
        // the ring and grows away from it. The smallest magnitude is the nearest ring, with ties
        // going to the later axis.
        for (int i = 1; i < 3; ++i)
            if (Abs(v.Dot(axes[i])) <= Abs(v.Dot(axes[best]))) best = i;
        const float along = v.Dot(axes[best]);
        // Here the tolerance is the sine of the angle off the ring, about 4.6 degrees at 0.08. A v
        // of roughly (0.05, 0.7, 0.71) with unrotated axes picks the x ring, handle 2.
        if (Abs(along) < toleranceRatio) {
            // Dropping the part along the axis puts the start vector in the ring's plane, where
            // the turn is measured.
            startVector = (v - axes[best] * along).Normalized();
            dragAxis = axes[best];
            activeHandle = best + 2;
        } else if (!noFreeRotation) {
            startVector = v;
            activeHandle = 1;
        } else {
            return false;
        }
    }
    startAngles = *targetAngles;
    currentVector = startVector;
    dragAngle = 0;
    CaptureWidget(this);
    RaiseWidget(this);
    return true;
}

bool CRotateTool::OnKeyUp(int key) {
    return EndLeftDrag(this, key, [this] {
        activeHandle = 0;
        currentSpace = requestedSpace;
    });
}

bool CRotateTool::OnMouseMove() {
    if (!IsWidgetCaptured(this)) return false;
    if (activeHandle == 0 || !UpdateHandles()) return true;
    const cSeg ray = PickRay(*widget_hooks::GetCurrentCamera());
    const cVec3 rayDir = ray.end - ray.start;
    // Keeps the last direction if the ray misses the view plane.
    cVec3 v = currentVector;
    if (activeHandle == 5) {
        cPlane viewPlane;
        viewPlane.Set(centre, viewAxis);
        cVec3 h;
        if (viewPlane.RayIntersect(ray.start, rayDir, nullptr, &h)) v = (h - centre).Normalized();
    } else {
        cVec3 p;
        if (NearSphereHit(ray.start, rayDir, centre, innerRadius, p))
            v = (p - centre).Normalized();
        else
            v = (ray.ClosestPoint(SegClampStart, centre).point - centre).Normalized();
        if (activeHandle >= 2) v = (v - dragAxis * v.Dot(dragAxis)).Normalized();
    }
    // A direction that could not be normalised, such as one lying along the ring's axis before the
    // projection, falls back to the start vector and counts as no turn.
    currentVector = IsUnitLength(v, 0.001f) ? v : startVector;

    const float angle = AngleBetween(startVector, currentVector);
    cVec3 axis = cVec3::Cross(startVector, currentVector).Normalized();
    if (activeHandle >= 2) {
        // A ring turns about its own axis, signed by the turn; with the two
        // vectors in line (no turn, or half a turn) the negated axis serves.
        const float s = manipulator::Sign(dragAxis.Dot(axis));
        axis = s > 0 ? dragAxis : -dragAxis;
        dragAngle = s * angle;
    }
    // A zero rotation axis of the free rotation changes nothing.
    if (!IsUnitLength(axis, 0.001f)) return true;
    if (angle == 0) {
        // No turn: the target is back at its start angles (taken as they
        // were, not through a quaternion and back).
        *targetAngles = startAngles;
        return true;
    }
    // The axis was found in world space, while the target's angles lie within the object matrix,
    // so it is taken back through the inverse. Scale in that matrix makes the second normalising
    // necessary.
    axis = TransformDir(inverseObjectMatrix, axis).Normalized();
    if (!IsUnitLength(axis, 0.001f)) return true;
    // The turn is combined with the angles at the grab, not the present ones, because angle is the
    // whole turn since then.
    const cQuat q = cQuat::Multiply(QuatFromAngles(startAngles), cMat3::RotationAxisAngle(axis, angle).ToQuat());
    q.ToAngles(*targetAngles);
    return true;
}

void CRotateTool::OnRender() {
    if (!UpdateHandles()) return;
    cViewer* cam = widget_hooks::GetCurrentCamera();
    widget_hooks::SetDepthState(-1);
    const float r = ringRadius;
    if (activeHandle >= 2 && activeHandle <= 4) {
        float shown[3] = {0, 0, 0};
        // The turn appears in the slot of its own axis: 30 on the y ring reads [0.00 30.00 0.00].
        shown[activeHandle - 2] = dragAngle;
        char text[128];
        std::snprintf(text, sizeof text, "[%.2f %.2f %.2f]", shown[0], shown[1], shown[2]);
        Label(centre + cam->up * (1.2f * r), text);
    }
    if (activeHandle >= 2) {
        // The wedge is drawn at the radius of the ring being dragged. Free rotation has no single
        // ring and gets no wedge.
        const float g = activeHandle == 5 ? r : innerRadius;
        const cVec3 points[3] = {centre, centre + startVector * g, centre + currentVector * g};
        widget_hooks::DrawMarkers3D(points, 3, 0.08f * r, kGray);
        widget_hooks::SetBlendState(4, 5, 15);  // source alpha, inverse source alpha, add
        cColor fill = kGray;
        fill.a = 0.5f;
        widget_hooks::DrawArcFan3D(centre, g, startVector, currentVector, kGray, fill, 5);
    }
    widget_hooks::DrawArc3D(centre, innerRadius, cam->forward, kBlack, 0, 360);
    widget_hooks::DrawArc3D(centre, r, cam->forward, activeHandle == 5 ? kHighlight : kWhite, 0, 360);
    for (int i = 0; i < 3; ++i)
        widget_hooks::DrawFacingCircle3D(centre, innerRadius, axes[i],
                                         activeHandle == i + 2 ? kHighlight : kAxisColours[i], 48);
}

bool CRotateTool::HitTest(bool covered) { return !covered && IsWidgetCaptured(this); }

// ---- scale ----

CScaleTool::CScaleTool() { objectMatrix.SetIdentity(); }

void CScaleTool::SetTarget(cVec3* scale, cAngles* angles, cVec3* position) {
    // All three pointers are needed together; one null clears the target.
    if (scale && angles && position) {
        targetScale = scale;
        targetAngles = angles;
        targetPosition = position;
    } else {
        targetScale = nullptr;
        targetAngles = nullptr;
        targetPosition = nullptr;
    }
}

// No inverse is needed, unlike in the other tools, because the drag yields a plain ratio that
// multiplies the scale.
void CScaleTool::SetMatrix(const cMat4& matrix) { objectMatrix = matrix; }

bool CScaleTool::UpdateHandles() {
    cViewer* cam = widget_hooks::GetCurrentCamera();
    if (!cam || !targetScale || !targetAngles || !targetPosition) return false;
    centre = TransformPointW(objectMatrix, *targetPosition);
    length = manipulator::ScreenConstantLength(*cam, centre, handleScreenSize);
    const cMat3 m = cMat3::RotationEuler(targetAngles->x, targetAngles->y, targetAngles->z);
    for (int i = 0; i < 3; ++i) {
        cVec3 row = m.GetRow(i);
        // A negative scale mirrors its axis, so the handle moves to the mirrored side. Pulling it
        // outwards then still enlarges the magnitude, for example from -2 to -3.
        if ((*targetScale)[i] < 0) row = -row;
        axes[i] = TransformDir(objectMatrix, row).Normalized();
        handleEnds[i] = centre + axes[i] * length;
    }
    cameraRight = cam->right;
    pickRadius = pickRatio * length;
    pickRay = PickRay(*cam);
    const cVec3 view = manipulator::ViewDirection(*cam, centre);
    for (int i = 0; i < 3; ++i) handleVisible[i] = Abs(view.Dot(axes[i])) <= hideThreshold;
    // The uniform handle at the centre has no direction, so it is not hidden by the view.
    handleVisible[3] = true;
    return true;
}

// Valid for handles 1 to 4 only, as 0 would index before the arrays. The uniform handle has no
// axis of its own and is dragged along the camera's right direction, so moving right enlarges.
cSeg CScaleTool::DragLine(int handle) const {
    cSeg line;
    if (handle == 4) line.SetRay(centre, cameraRight);
    else line.SetRay(handleEnds[handle - 1], axes[handle - 1]);
    return line;
}

bool CScaleTool::OnKeyDown(int key) {
    if (IsWidgetCaptured(this)) return true;
    if (key != keys::kLeftButton || !UpdateHandles()) return false;
    int best = -1;
    float bestDistance = 1e30f;
    for (int i = 0; i < 4; ++i) {
        const cVec3& point = i < 3 ? handleEnds[i] : centre;
        const float d = handleVisible[i] ? PointToSegmentDistance(SegClampStart, pickRay, point) : 1e30f;
        if (best < 0 || d <= bestDistance) best = i, bestDistance = d;  // ties go to the later handle
    }
    // With a length of 10 and the default ratio, the ray must pass within 1.2 units of the handle.
    if (!(bestDistance < pickRadius)) return false;
    activeHandle = best + 1;
    cVec3 onRay;
    ClosestPointsBetweenSegments(SegClampStart2, DragLine(activeHandle), pickRay, dragStartPoint, onRay);
    startScale = *targetScale;
    factors[0] = factors[1] = factors[2] = 1;
    CaptureWidget(this);
    return true;
}

bool CScaleTool::OnKeyUp(int key) {
    return EndLeftDrag(this, key, [this] { activeHandle = 0; });
}

bool CScaleTool::OnMouseMove() {
    if (!IsWidgetCaptured(this)) return false;
    cViewer* cam = widget_hooks::GetCurrentCamera();
    if (!cam || !targetScale || activeHandle == 0) return true;
    factors[0] = factors[1] = factors[2] = 1;
    const cSeg line = DragLine(activeHandle);
    const cSeg ray = PickRay(*cam);
    cVec3 p, onRay;
    ClosestPointsBetweenSegments(SegClampStart2, line, ray, p, onRay);
    const cVec3 v = p - dragStartPoint;
    const float along = v.Dot(line.end - line.start);
    const float s = manipulator::Sign(along);
    // The distance moved along the line is measured in handle lengths: with length 10, 5 outwards
    // gives 1.5, 10 inwards gives 0, and farther inwards turns negative and mirrors the target. A
    // zero length would divide by zero and yields 1 instead.
    const float factor = length > 0 ? s * v.Length() / length + 1 : 1.0f;
    if (activeHandle == 4) {
        // Hidden axes keep factor 1 in a uniform drag.
        for (int i = 0; i < 3; ++i)
            if (handleVisible[i]) factors[i] = factor;
    } else {
        factors[activeHandle - 1] = factor;
    }
    // Multiplying the scale from the grab keeps moves from compounding: 2 with factor 1.5 is 3
    // however many moves led there. A component that began at 0 stays 0.
    for (int i = 0; i < 3; ++i) (*targetScale)[i] = startScale[i] * factors[i];
    return true;
}

void CScaleTool::OnRender() {
    if (!targetScale || !targetAngles || !targetPosition) return;
    // Handles are not rebuilt during a drag. The centre, axes and length must stay as they were at
    // the grab, since the factor is measured against them and a scale passing through zero would
    // flip its axis.
    if (activeHandle == 0 && !UpdateHandles()) return;
    cViewer* cam = widget_hooks::GetCurrentCamera();
    // Needed because the camera check inside UpdateHandles is skipped during a drag.
    if (!cam) return;
    const float L = length;
    const cQuat orientation = QuatFromAngles(*targetAngles);
    cVec3 ends[3];
    for (int i = 0; i < 3; ++i) {
        const bool drawn = handleVisible[i] && (activeHandle == 0 || activeHandle == 4 || activeHandle == i + 1);
        // The box travels with its factor, while the grey marker stays at the handle's starting
        // end.
        ends[i] = centre + axes[i] * (L * factors[i]);
        if (!drawn) continue;
        if (activeHandle != 0) {
            widget_hooks::DrawColoredLine3D(centre, handleEnds[i], kGray);
            widget_hooks::DrawMarkers3D(&handleEnds[i], 1, 0.096f * L, kGray);
        }
        widget_hooks::DrawColoredLine3D(centre, ends[i], kDimGray);
        widget_hooks::DrawBox3D(ends[i], 0.12f * L, activeHandle == i + 1 ? kHighlight : kAxisColours[i], orientation);
    }
    widget_hooks::DrawBox3D(centre, 0.12f * L, activeHandle == 4 ? kHighlight : kWhite, orientation);
    if (activeHandle != 0) {
        // Handle 4 wraps to index 0, which keeps the lookup of the shown factor within the array.
        const int axis = (activeHandle - 1) % 3;
        const cVec3 at = activeHandle == 4 ? centre + (cam->right + cam->up) * (0.2f * L)
                                           : ends[axis] + cam->up * (0.2f * L);
        NumberLabel(at, factors[axis]);
    }
}

bool CScaleTool::HitTest(bool covered) { return !covered && IsWidgetCaptured(this); }

}  // namespace comms

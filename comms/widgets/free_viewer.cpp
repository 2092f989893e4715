/*
 * Keeps a camera as an orbit (centre, distance and orientation, plus an optional offset in the
 * image plane) and derives the eye from it. The navigation operations change that state and then
 * call UpdateFromOrbit, which writes the view parameters; AdoptEye goes the other way and derives
 * the offset from an eye already set. Input runs through a small state machine: OnKeyDown picks a
 * drag mode and takes the capture, OnMouseMove turns pointer motion into an operation, and OnKeyUp
 * ends the mode and releases the capture. OnRender adds game pad flight while no drag is on and
 * draws the pivot mark.
 */
#include "comms/widgets/free_viewer.h"

#include <algorithm>

#include "comms/core/input.h"
#include "comms/core/timer.h"
#include "comms/widgets/values.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {

namespace {

cQuat QuatOf(const cMat3& m) { return m.ToQuat(); }

// Orientation rows R, U, -F of the six standard views.
struct StandardView {
    cVec3 f, r, u;
};
const StandardView kViews[6] = {
    {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  // 1
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},  // 2
    {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},   // 3
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},    // 4
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},    // 5
    {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},   // 6
};

}  // namespace

cFreeViewer::cFreeViewer(const cFreeViewerDesc& desc) : cViewer(cViewerDesc()) {
    homeCentre = desc.homeCentre;
    homeAngles = desc.homeAngles;
    homeDistance = desc.homeDistance;
    params.nearZ = desc.nearZ;
    params.farZ = desc.farZ;
    homeOrthoScale = desc.homeOrthoScale;
    // These must be set before Reset: they have no default values, and the first step of Reset
    // already computes an eye from them.
    centre = homeCentre;
    distance = homeDistance;
    orthoScale = homeOrthoScale;
    Reset();
    dragMode = kIdle;
    orthographic = false;
    orthoScale = homeOrthoScale;
    offsetMode = false;
    panOffset = cVec2(0, 0);
    UpdateFromOrbit();
}

void cFreeViewer::UpdateFromOrbit() {
    cMat3 m = params.orientation.ToMat3();
    cVec3 f = -m.GetRow(2), r = m.GetRow(0), u = m.GetRow(1);
    // In perspective the eye sits behind the pivot: centre (0,0,0), distance 20 and forward
    // (0,0,-1) give an eye at (0,0,20). In orthographic mode distance plays no part and the eye
    // starts at the centre.
    params.eye = orthographic ? centre : centre - f * distance;
    if (offsetMode) params.eye += r * panOffset.x + u * panOffset.y;
    params.orthographic = orthographic;
    params.orthoScale = orthoScale;
    UpdateCamera();
}

void cFreeViewer::Reset() {
    // orthoScale is not reset here, so a later SetOrtho(0) comes back with the scale last used.
    SetPerspective();
    centre = homeCentre;
    params.orientation = QuatFromAngles(homeAngles);
    distance = homeDistance;
    pivotShownByWheel = false;
    offsetMode = false;
    panOffset = cVec2(0, 0);
    UpdateFromOrbit();
}

void cFreeViewer::SetPerspective() {
    orthographic = false;
    UpdateFromOrbit();
}

void cFreeViewer::SetOrtho(int view) {
    orthographic = true;
    if (view != 0) {
        orthoScale = homeOrthoScale;
        SetStandardView(view);
    }
    UpdateFromOrbit();
}

void cFreeViewer::SetStandardView(int view) {
    if (view < 1 || view > 6) return;
    const StandardView& v = kViews[view - 1];
    // Without the offset the pivot lands in the middle of the new view. Centre, distance and
    // offsetMode stay as they are.
    panOffset = cVec2(0, 0);
    params.orientation = QuatOf(cMat3::FromAxes(v.f, v.r, v.u));
    UpdateFromOrbit();
}

void cFreeViewer::Orbit(const cVec2& delta) {
    // Multiplying from the left pitches about the camera's own x axis, and from the right yaws
    // about the world's y axis. Keeping the two apart is what holds a level horizon level. With
    // rotateSpeed 0.3, a drag of 100 pixels passes an angle of 30.
    params.orientation = cQuat::Multiply(QuatOf(cMat3::RotationX(delta.y * rotateSpeed)), params.orientation);
    params.orientation = cQuat::Multiply(params.orientation, QuatOf(cMat3::RotationY(-delta.x * rotateSpeed)));
    UpdateFromOrbit();
}

void cFreeViewer::Turn(const cVec2& delta) {
    // Both axes are copied before any rotation, so the yaw uses the up vector from before the
    // pitch. Unlike Orbit, the yaw follows the camera's up and not the world's, so the horizon may
    // tilt.
    const cVec3 r = right, u = up;
    params.orientation =
        cQuat::Multiply(params.orientation, QuatOf(cMat3::RotationAxisAngle(r, delta.y * rotateSpeed)));
    params.orientation =
        cQuat::Multiply(params.orientation, QuatOf(cMat3::RotationAxisAngle(u, -delta.x * rotateSpeed)));
    UpdateFromOrbit();
}

void cFreeViewer::Roll(const cVec2& delta) {
    // Rightward and upward motion add up, so 10 pixels right and 10 down cancel out.
    params.orientation =
        cQuat::Multiply(QuatOf(cMat3::RotationZ((delta.x + delta.y) * rollSpeed)), params.orientation);
    UpdateFromOrbit();
}

void cFreeViewer::RollAxis(const cVec2& delta) {
    params.orientation = cQuat::Multiply(
        params.orientation, QuatOf(cMat3::RotationAxisAngle(forward, (delta.x + delta.y) * rollSpeed)));
    UpdateFromOrbit();
}

void cFreeViewer::Dolly(const cVec2& delta) {
    // Moving right or down goes closer, left or up goes back. The orthographic step is
    // proportional to the scale: 100 pixels at 0.002 multiply it by 1.2.
    const float step = delta.x - delta.y;
    if (orthographic) {
        // A step that would take the scale to 0 or below is not taken: Pan
        // divides by the scale, and a negative one would flip the image.
        float scale = std::min(orthoScale + step * orthoZoomSpeed * orthoScale, orthoScaleLimit);
        if (scale > 0) orthoScale = scale;
    } else {
        distance -= step * dollySpeed;
        // Going past the pivot pushes it ahead instead of letting the distance turn negative: from
        // distance 1, a move of 2 puts the centre 1 further on with distance 0, so the eye still
        // advances by 2. With an offset the pivot stays fixed and the distance may become
        // negative.
        if (distance < 0 && !offsetMode) {
            centre += forward * -distance;
            distance = 0;
        }
    }
    UpdateFromOrbit();
}

void cFreeViewer::PanAlong(const cVec2& delta, const cVec3& a1, const cVec3& a2) {
    // orthoScale is pixels per unit, so the scene follows the pointer exactly. In perspective,
    // distance 20 gives 0.001 * 30 = 0.03 units per pixel; the added 10 keeps panning possible at
    // distance 0.
    cVec2 a = orthographic ? cVec2(delta.x / orthoScale, delta.y / orthoScale)
                           : delta * (panSpeed * (10 + Abs(distance)));
    // In offset mode the pivot must not move, so the eye slides in the image plane and the axes
    // passed in are not used.
    if (offsetMode) {
        panOffset.x -= a.x;
        panOffset.y -= a.y;
    } else {
        centre -= a1 * a.x + a2 * a.y;
    }
    UpdateFromOrbit();
}

void cFreeViewer::Pan(const cVec2& delta) { PanAlong(delta, right, up); }

void cFreeViewer::PanInPlane(const cVec2& delta, const cVec3& n) {
    // a1 is the camera's right vector laid into the plane, a2 the direction in the plane at right
    // angles to it. For normal (0,1,0) and right (1,0,0) they are (1,0,0) and (0,0,-1). The normal
    // must not be parallel to right, or a1 has no direction.
    cVec3 a1 = cVec3::Cross(cVec3::Cross(n, right), n).Normalized();
    cVec3 a2 = cVec3::Cross(n, a1).Normalized();
    PanAlong(delta, a1, a2);
}

void cFreeViewer::Wheel(float notches) {
    if (orthographic || offsetMode) return;
    pivotShownByWheel = true;
    float d = std::clamp(distance + wheelStep * notches, 0.0f, 1e30f);
    // Centre and distance change by the same amount, so the eye stays put and only the pivot
    // slides: one notch at distance 20 makes it 21.2. The centre goes first because it needs the
    // old distance.
    centre += forward * (d - distance);
    distance = d;
    UpdateFromOrbit();
}

void cFreeViewer::SetPivot(const cVec3& p) {
    const cVec3 f = forward, r = right, u = up;
    cVec3 eye0 = centre - f * distance;
    if (offsetMode) eye0 += r * panOffset.x + u * panOffset.y;
    centre = p;
    // q is the new pivot moved back along the view into the plane of the eye, so the rest, e, is
    // purely sideways and becomes the pan offset. With the eye at (0,0,20), forward (0,0,-1) and p
    // (3,0,5), q is (3,0,20), the offset is (-3,0) and the distance 15, which gives the same eye
    // again.
    cVec3 q = p - f * (p - eye0).Dot(f);
    cVec3 e = eye0 - q;
    panOffset = cVec2(e.Dot(r), e.Dot(u));
    float side = (p - q).Dot(f);
    float len = (p - q).Length();
    // The sign tells on which side the pivot lies; a pivot behind the eye gets a negative
    // distance.
    distance = side > 0 ? len : (side < 0 ? -len : 0.0f);
    offsetMode = true;
    UpdateFromOrbit();
}

void cFreeViewer::AdoptEye() {
    cMat3 m = params.orientation.ToMat3();
    const cVec3 f = -m.GetRow(2), r = m.GetRow(0), u = m.GetRow(1);
    // params.eye is the input here, so UpdateFromOrbit must not run between setting it and this
    // call.
    const cVec3 e = params.eye - (orthographic ? centre : centre - f * distance);
    panOffset = cVec2(e.Dot(r), e.Dot(u));
    // What rounding leaves of an eye that sat on the orbit is no offset.
    const float tiny = 1e-5f * std::max(1.0f, Abs(distance));
    if (Abs(panOffset.x) <= tiny && Abs(panOffset.y) <= tiny) panOffset = cVec2(0, 0);
    offsetMode = panOffset.x != 0 || panOffset.y != 0;
}

void cFreeViewer::SnapToAxes() {
    cMat3 m = params.orientation.ToMat3();
    for (int r = 0; r < 3; ++r) m.SetRow(r, SnapToMajorAxis(m.GetRow(r)));
    params.orientation = QuatOf(m);
    UpdateFromOrbit();
}

void cFreeViewer::ApplyTransform(const cMat4& m) {
    params.orientation = cQuat::Multiply(m.GetRotationQuat(), params.orientation);
    centre += cVec3(m.m[12], m.m[13], m.m[14]);
    UpdateFromOrbit();
}

void cFreeViewer::FitBox(const cBounds& box, const cMat4& m, const cBounds2& rect) {
    if (box.min.x > box.max.x || box.min.y > box.max.y) return;
    const float rw = rect.x1 - rect.x0, rh = rect.y1 - rect.y0;
    if (!(rw >= 1) || !(rh >= 1)) return;  // inverted, too small, or not a number

    // Reset clears the offset but also the orientation and the projection, so both are saved here
    // and put back below.
    const cQuat orientation = params.orientation;
    const bool ortho = orthographic;
    Reset();
    cVec3 corners[8];
    box.GetCorners(corners);
    for (cVec3& c : corners) {
        cVec4 p = m.TransformPoint(c);
        c = p.ToVec3();
        if (p.w != 1.0f && p.w != 0) c = c * (1.0f / p.w);
    }
    centre = cSphere::FromPoints(corners, 8).Centre();
    params.orientation = orientation;

    if (ortho) {
        orthographic = true;
        UpdateFromOrbit();
        // Starting at 1 avoids a division by zero for a flat box and limits the zoom on a tiny
        // one. A rectangle of 800 by 600 with extents 10 and 5 gives min(40, 60) = 40.
        float maxR = 1, maxU = 1;
        for (const cVec3& c : corners) {
            maxR = std::max(maxR, Abs((c - centre).Dot(right)));
            maxU = std::max(maxU, Abs((c - centre).Dot(up)));
        }
        orthoScale = std::min(rw / (2 * maxR), rh / (2 * maxU));
    } else {
        UpdateFromOrbit();
        cFrustum fr;
        GetFrustum(fr, 1000);
        fr.Shrink(cVec2(rw / ViewportWidth(), rh / ViewportHeight()));
        float best = -1e30f;
        // Each side plane is pushed outward until no corner lies outside it. Where it then crosses
        // the view axis, an eye would just see the box within that side; the largest of the four
        // distances satisfies them all. If no plane is hit, the home distance stays.
        for (int i = 2; i < 6; ++i) {  // bottom, top, left, right
            cFrustumPlane& pl = fr.planes[i];
            for (const cVec3& c : corners)
                if (pl.normal.Dot(c) + pl.d < 0) pl.d = -pl.normal.Dot(c);
            cPlane plane;
            plane.a = pl.normal.x, plane.b = pl.normal.y, plane.c = pl.normal.z, plane.d = pl.d;
            cVec3 hit;
            if (plane.RayIntersect(centre, forward, nullptr, &hit)) best = std::max(best, centre.Distance(hit));
        }
        if (best > -1e30f) distance = best;
    }
    UpdateFromOrbit();
}

bool cFreeViewer::OnKeyDown(int key) {
    // Once captured, the switches, the keypad views and the Alt test are all skipped, so a drag
    // goes on even if Alt is let go.
    if (!IsWidgetCaptured(this)) {
        if (!inputEnabled) return false;
        if (!buttonsEnabled && key >= keys::kLeftButton && key <= keys::kWheelDown) return false;
        switch (key) {
        case keys::kHome: Reset(); return true;
        case keys::kNumPad1: SetStandardView(5); return true;
        case keys::kNumPad2: SetStandardView(3); return true;
        // 4 and 6 are the left and the right view, as the keypad lies and as
        // the View menu names them (its Left [NUM4], Right [NUM6]).
        case keys::kNumPad4: SetStandardView(1); return true;
        case keys::kNumPad5:
            if (orthographic) SetPerspective();
            else SetOrtho(0);
            return true;
        case keys::kNumPad6: SetStandardView(4); return true;
        case keys::kNumPad7: SetStandardView(2); return true;
        case keys::kNumPad8: SetStandardView(6); return true;
        default: break;
        }
        if (!cInput::IsKeyDown(keys::kAlt) && key != keys::kMiddleButton) return false;
    }
    if (dragMode != kIdle && dragMode != kWaitAlt) return true;  // buttons during a drag combine in OnMouseMove
    int mode = -1;
    switch (key) {
    case keys::kLeftButton: mode = kOrbit; break;
    case keys::kRightButton: mode = kDolly; break;
    case keys::kMiddleButton: mode = kPan; break;
    case keys::kWheelUp:
    case keys::kWheelDown:
        Wheel(cInput::GetWheel());
        // The wheel has no release of its own, so it takes the capture in the waiting mode, which
        // ends when Alt goes up.
        mode = kWaitAlt;
        break;
    default: break;
    }
    if (dragMode == kIdle) {
        if (mode < 0) return false;
        dragMode = mode;
        CaptureWidget(this);
    } else if (mode >= 0) {
        dragMode = mode;
    }
    return true;
}

bool cFreeViewer::OnKeyUp(int key) {
    if (!IsWidgetCaptured(this)) return false;
    const bool ends = (dragMode == kPan && key == keys::kMiddleButton) ||
                      (dragMode == kOrbit && key == keys::kLeftButton) ||
                      (dragMode == kDolly && key == keys::kRightButton);
    // With Alt still down the capture is kept, so the next button starts a new drag at once.
    // Otherwise the mode becomes idle and the capture is released below.
    if (ends) dragMode = cInput::IsKeyDown(keys::kAlt) ? kWaitAlt : kIdle;
    else if (dragMode == kWaitAlt && key == keys::kAlt) dragMode = kIdle;
    if (dragMode == kIdle) ReleaseWidgetCapture();
    return true;
}

bool cFreeViewer::OnMouseMove() {
    if (!IsWidgetCaptured(this)) return false;
    const cVec2 delta = cInput::GetMouseDelta();
    switch (dragMode) {
    case kPan: Pan(delta); break;
    case kOrbit:
        // A second button changes the operation without changing dragMode: left and right together
        // pan, in whichever order they were pressed, and the middle button added to either rolls.
        if (cInput::IsKeyDown(keys::kRightButton)) Pan(delta);
        else if (cInput::IsKeyDown(keys::kMiddleButton)) Roll(delta);
        else Orbit(delta);
        break;
    case kDolly:
        if (cInput::IsKeyDown(keys::kLeftButton)) Pan(delta);
        else if (cInput::IsKeyDown(keys::kMiddleButton)) Roll(delta);
        else Dolly(delta);
        break;
    default: break;
    }
    return true;
}

bool cFreeViewer::HitTest(bool covered) { return !covered && dragMode != kIdle; }

bool cFreeViewer::GetCursor(int& cursor) {
    if (dragMode != kPan) return false;
    cursor = 6;
    return true;
}

void cFreeViewer::GamepadFlight() {
    const float dt = cTimer::GetFrameTime();
    const float speed = cInput::IsKeyDown(keys::kLeftTrigger) ? 200.0f : 50.0f;
    const float e = dt * speed;
    const cVec2 ms = cInput::GetMoveStick(), ls = cInput::GetLookStick();
    // The clamp keeps diagonal flight no faster than straight flight. A frame of 0.02 seconds at
    // speed 50 allows 1 unit.
    cVec3 move = ClampLength(forward * (e * ms.y) + right * (e * ms.x), e);
    const float yaw = -(dt * 100) * ls.x, pitch = (dt * 100) * ls.y;
    if (Abs(move.x) <= 0.001f && Abs(move.y) <= 0.001f && Abs(move.z) <= 0.001f && Abs(yaw) <= 0.001f &&
        Abs(pitch) <= 0.001f)
        return;
    // The pivot is pulled into the eye so that the rotations below turn the camera on the spot.
    // This comes after the early return, so resting sticks leave the orbit intact.
    centre -= forward * distance;
    distance = 0;
    centre += move;
    params.orientation = cQuat::Multiply(params.orientation, QuatFromAngles(cAngles(0, yaw, 0)));
    params.orientation = cQuat::Multiply(QuatFromAngles(cAngles(pitch, 0, 0)), params.orientation);
    UpdateFromOrbit();
}

void cFreeViewer::OnRender() {
    if (dragMode == kIdle && widget_hooks::IsGamepadFlightOn()) GamepadFlight();
    if (!showPivot) return;
    // The flag matters when Wheel is called directly with no drag on: the mark then stays until
    // Alt is up or a drag begins.
    if (dragMode != kIdle || !cInput::IsKeyDown(keys::kAlt)) pivotShownByWheel = false;
    if (dragMode == kIdle && !pivotShownByWheel) return;
    const cColor c(238 / 255.0f, 204 / 255.0f, 85 / 255.0f, 1);
    const cVec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const cVec3& a : axes) widget_hooks::DrawColoredLine3D(centre - a, centre + a, c);
}

}  // namespace comms

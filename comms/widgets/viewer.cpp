/*
 * Derives a camera's axes, matrices and frustum planes from one parameter block and answers ray
 * and visibility questions from them. UpdateCamera is the hub: the constructor, SetLookAt,
 * SetProjectionOffset and PopState call it after their changes, and code that writes params
 * directly must do so before using the results. It builds view, projection and viewport mapping
 * first and combines them afterwards, so its order matters. FitCameraToBox moves the eye along the
 * view direction and rebuilds everything.
 */
#include "comms/widgets/viewer.h"

#include <algorithm>
#include <cstring>

#include "comms/core/geometry.h"
#include "comms/widgets/values.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {

namespace {

const float kPi = 3.14159265f;

cFrustumPlane PlaneFromPoints(const cVec3& a, const cVec3& b, const cVec3& c) {
    cPlane p;
    p.FromPoints(a, b, c);
    return {p.Normal(), p.d};
}

cVec3 TransformPointW(const cMat4& m, const cVec3& p) {
    cVec4 r = m.TransformPoint(p);
    // A w of zero has no finite point behind it, so x, y and z are returned undivided instead of
    // as infinities.
    if (r.w != 0) return {r.x / r.w, r.y / r.w, r.z / r.w};
    return r.ToVec3();
}

}  // namespace

cQuat QuatFromAngles(const cAngles& a) { return cMat3::RotationEuler(a.x, a.y, a.z).ToQuat(); }

void cFrustum::UpdatePlanes() {
    // The order within a triple decides which way the normal faces; swapping two corners would
    // turn that plane around.
    static const int kTriples[6][3] = {{0, 1, 2}, {4, 7, 5}, {0, 4, 1}, {3, 2, 7}, {3, 7, 4}, {2, 5, 6}};
    for (int i = 0; i < 6; ++i)
        planes[i] = PlaneFromPoints(corners[kTriples[i][0]], corners[kTriples[i][1]], corners[kTriples[i][2]]);
}

// fraction is the part that is kept: 0.5 gives u = 0.25, so both ends of an edge move in by a
// quarter of it. The edge vectors are taken before a corner moves and also serve the opposite
// sides, which assumes parallelogram faces.
void cFrustum::Shrink(const cVec2& fraction) {
    float u = (1 - fraction.x) / 2, v = (1 - fraction.y) / 2;
    for (int base = 0; base < 8; base += 4) {
        cVec3* c = corners + base;
        cVec3 e1 = c[1] - c[0], e2 = c[3] - c[0];
        c[0] += e1 * u + e2 * v;
        c[1] += -e1 * u + e2 * v;
        c[2] += -e1 * u - e2 * v;
        c[3] += e1 * u - e2 * v;
    }
    UpdatePlanes();
}

cViewer::cViewer(const cViewerDesc& desc) {
    params = cViewParams();
    params.eye = desc.eye;
    params.orientation = QuatFromAngles(desc.angles);
    params.fov = desc.fov;
    params.nearZ = desc.nearZ;
    params.farZ = desc.farZ;
    params.viewport[0] = 0, params.viewport[1] = 0, params.viewport[2] = 640, params.viewport[3] = 480;
    params.infiniteFar = desc.infiniteFar;
    params.aspect = 0;
    params.clipPlaneEnabled = false;
    params.orthographic = false;
    params.orthoScale = 1;
    params.orthoDepth = desc.orthoDepth;
    UpdateCamera();
}

// A viewport narrower or lower than a pixel is taken as one pixel, so that
// no matrix divides by zero.
float cViewer::ViewportWidth() const { return std::max(params.viewport[2] - params.viewport[0], 1.0f); }
float cViewer::ViewportHeight() const { return std::max(params.viewport[3] - params.viewport[1], 1.0f); }

void cViewer::UpdateCamera() {
    const cViewParams& p = params;
    cMat3 axes = p.orientation.ToMat3();
    axes.GetAxes(&forward, &right, &up);

    view.SetIdentity();
    // The axes are orthonormal, so the inverse needs no solving: the view holds them in its
    // columns, the inverse in its rows with the eye as translation. forward is negated because
    // view space looks along -z.
    const cVec3 cols[3] = {right, up, -forward};
    for (int c = 0; c < 3; ++c) {
        view.m[c] = cols[c].x, view.m[4 + c] = cols[c].y, view.m[8 + c] = cols[c].z;
        view.m[12 + c] = -cols[c].Dot(p.eye);
    }
    inverseView.SetIdentity();
    for (int r = 0; r < 3; ++r) {
        inverseView.m[4 * r] = cols[r].x, inverseView.m[4 * r + 1] = cols[r].y, inverseView.m[4 * r + 2] = cols[r].z;
        inverseView.m[4 * r + 3] = 0;
    }
    inverseView.m[12] = p.eye.x, inverseView.m[13] = p.eye.y, inverseView.m[14] = p.eye.z, inverseView.m[15] = 1;

    float w = ViewportWidth(), h = ViewportHeight();
    aspectUsed = p.aspect != 0 ? p.aspect : w / h;

    // The three projections are written here element by element rather
    // than through cMat4::Ortho, PerspectiveInfinite and Perspective: those
    // round their elements a few units in the last place differently, and
    // the views the program redraws after an undo then come out a pixel off
    // from the ones drawn before it, so an undo would not give back the
    // picture the user had.
    float t = Tan(p.fov * kPi / 180.0f / 2);
    if (p.orthographic) {
        // The depth range reaches equally far in front of the eye and behind it, so the eye itself
        // lands at depth 0.5.
        float n = -p.orthoDepth, f = p.orthoDepth;
        projection.SetIdentity();
        projection.m[0] = 2 * p.orthoScale / w;
        projection.m[5] = 2 * p.orthoScale / h;
        projection.m[10] = 1 / (n - f);
        projection.m[14] = n / (n - f);
    } else if (p.infiniteFar) {
        projection.SetZero();
        projection.m[0] = 1 / (t * aspectUsed);
        projection.m[5] = 1 / t;
        // A point at nearZ gets depth (0.999 - 1.999) * nearZ / nearZ = -1, and with growing
        // distance the depth approaches 0.999, just inside the limit of 1.
        projection.m[10] = -0.999f;
        projection.m[11] = -1;
        projection.m[14] = -1.999f * p.nearZ;
    } else {
        projection.SetZero();
        projection.m[0] = 1 / (t * aspectUsed);
        projection.m[5] = 1 / t;
        projection.m[10] = (p.farZ + p.nearZ) / (p.nearZ - p.farZ);
        projection.m[11] = -1;
        projection.m[14] = 2 * p.nearZ * p.farZ / (p.nearZ - p.farZ);
    }

    // The shift is applied after the projection and scales with w, so it is the same at every
    // distance. With a width of 640, an offset of 2 adds 2 / 640, which the viewport's factor of
    // 320 turns into one pixel.
    if (projectionOffset[0] != 0 || projectionOffset[1] != 0)
        projection.MulAssign(cMat4::TranslationXYZ(projectionOffset[0] / w, projectionOffset[1] / h, 0));

    if (p.clipPlaneEnabled) {
        cMat4 vp, m;
        cMat4::Multiply(vp, view, projection);
        if (!cMat4::Invert(vp, m)) m.SetIdentity();
        // Under row vectors a plane is carried into clip space by the transposed inverse of the
        // matrix that moves the points.
        m = TransposeMat4(m);
        cVec3 n(p.clipPlane[0], p.clipPlane[1], p.clipPlane[2]);
        n.Normalize();
        cVec4 c = cVec4(n, p.clipPlane[3]) * m;
        float az = Abs(c.z);
        // A plane that has no z part in clip space is left unscaled: dividing
        // by zero would fill the projection with infinities and blank the view.
        if (az > 0) c *= 1.0f / az;
        if (widget_hooks::GetRendererKind() == 1) c.w -= 1;
        if (c.z < 0) c *= -1.0f;
        cMat4 clip = cMat4::Identity;
        // Column 2 produces the new z, so the plane takes over the depth while x, y and w, and
        // with them the picture's layout, stay put.
        clip.m[2] = c.x, clip.m[6] = c.y, clip.m[10] = c.z, clip.m[14] = c.w;
        projection.MulAssign(clip);
    }

    // Inverted after the offset and the clip plane have gone in, so that pixelToWorld and
    // pixelToView undo them too.
    cMat4::Invert(projection, inverseProjection);

    float x0 = p.viewport[0], y0 = p.viewport[1];
    viewportMatrix.SetIdentity();
    viewportMatrix.m[0] = w / 2, viewportMatrix.m[5] = h / 2;
    viewportMatrix.m[12] = x0 + w / 2, viewportMatrix.m[13] = y0 + h / 2;
    inverseViewportMatrix.SetIdentity();
    inverseViewportMatrix.m[0] = 2 / w, inverseViewportMatrix.m[5] = 2 / h;
    inverseViewportMatrix.m[12] = -2 * x0 / w - 1, inverseViewportMatrix.m[13] = -2 * y0 / h - 1;

    cMat4::Multiply(viewProjection, view, projection);
    cMat4::Multiply(inverseViewProjection, inverseProjection, inverseView);
    cMat4::Multiply(worldToPixel, viewProjection, viewportMatrix);
    cMat4::Multiply(pixelToWorld, inverseViewportMatrix, inverseViewProjection);
    cMat4::Multiply(viewToPixel, projection, viewportMatrix);
    cMat4::Multiply(pixelToView, inverseViewportMatrix, inverseProjection);

    cVec4 c0 = viewProjection.GetColumn(0), c1 = viewProjection.GetColumn(1);
    cVec4 c2 = viewProjection.GetColumn(2), c3 = viewProjection.GetColumn(3);
    // A point is inside while x, y and z lie between -w and w; x <= w, for example, is the plane
    // c3 - c0. The order is right, left, top, bottom, far, near, with normals pointing inward.
    // Scaling them to unit length below makes the plane equation a distance.
    const cVec4 planes[6] = {c3 - c0, c3 + c0, c3 - c1, c3 + c1, c3 - c2, c3 + c2};
    for (int i = 0; i < 6; ++i) {
        cVec4 pl = planes[i];
        float len = pl.ToVec3().Length();
        if (len != 0) pl *= 1.0f / len;
        frustumPlanes[i] = {pl.ToVec3(), pl.w};
    }
}

// Also returns the camera to a plain perspective view without a clip plane; projectionOffset and
// the saved states are kept.
void cViewer::SetLookAt(const cVec3& eye, const cVec3& target, float fov, const float viewport[4], float nearZ,
                        float farZ) {
    params.eye = eye;
    cVec3 f = (target - eye).Normalized();
    cVec3 r = cVec3::Cross(f, cVec3(0, 1, 0));
    // Within about 6 degrees of vertical the cross product with the y axis gets too short for a
    // steady right vector, so the x axis takes its place.
    if (r.Length() < 0.1f) r = cVec3::Cross(f, cVec3(1, 0, 0));
    r.Normalize();
    cVec3 u = cVec3::Cross(r, f).Normalized();
    params.orientation = cMat3::FromAxes(f, r, u).ToQuat();
    params.fov = fov;
    for (int i = 0; i < 4; ++i) params.viewport[i] = viewport[i];
    params.nearZ = nearZ;
    params.farZ = farZ;
    params.aspect = 0;
    params.infiniteFar = false;
    params.clipPlaneEnabled = false;
    params.orthographic = false;
    params.orthoScale = 1;
    params.orthoDepth = 20000;
    UpdateCamera();
}

void cViewer::SetProjectionOffset(float x, float y) {
    projectionOffset[0] = x, projectionOffset[1] = y;
    UpdateCamera();
}

void cViewer::PushState() { savedStates.Add(params); }

void cViewer::PopState() {
    // Without a saved state the camera stays as it is. projectionOffset is not part of the saved
    // block, so a pop leaves its current value in force.
    if (savedStates.count == 0) return;
    params = savedStates[savedStates.count - 1];
    savedStates.count -= 1;
    UpdateCamera();
}

void cViewer::GetFrustum(cFrustum& out, float farDistance) const {
    out = cFrustum();
    float n = params.nearZ;
    float h = n * Tan(params.fov * kPi / 180.0f / 2), w = aspectUsed * h;
    const float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
    // The far rectangle is the near one scaled by distance: nearZ 0.1 and farDistance 100 give k =
    // 1000.
    float k = n != 0 ? farDistance / n : 0.0f;
    for (int i = 0; i < 4; ++i) {
        cVec3 nearC(sx[i] * w, sy[i] * h, -n);
        cVec3 farC(sx[i] * w * k, sy[i] * h * k, -farDistance);
        out.corners[i] = TransformPointW(inverseView, nearC);
        out.corners[4 + i] = TransformPointW(inverseView, farC);
    }
    out.UpdatePlanes();
}

// Unprojects the pixel at depth 0. In perspective with nearZ 0.1 and farZ 2000 that origin is
// about 0.2 ahead of the eye, and the direction runs from the eye through it. In an orthographic
// view rays are parallel, so forward is used and the origin lies orthoDepth behind the eye. Both
// hold without a clip plane, which changes the depth.
void cViewer::GetRay(cSeg& out, const cVec2& screenPoint) const {
    cVec3 origin = TransformPointW(pixelToWorld, cVec3(screenPoint.x, screenPoint.y, 0));
    cVec3 dir = params.orthographic ? forward : origin - params.eye;
    out.SetRay(origin, dir);
}

bool cViewer::IsOutsideFrustum(const cVec3& point) const {
    for (const cFrustumPlane& pl : frustumPlanes)
        if (pl.normal.Dot(point) + pl.d < 0) return true;
    return false;
}

void FitCameraToBox(cViewer& camera, const cBounds& box, const float rect[4]) {
    // The comparisons are negated so that NaN is turned away along with an inside-out box.
    if (!(box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z)) return;
    if (!rect || !(rect[2] >= 1.0f) || !(rect[3] >= 1.0f)) return;
    // Brings forward and aspectUsed in line with params before they are read below.
    camera.UpdateCamera();
    const cVec3 centre = (box.min + box.max) * 0.5f;
    const cVec3 half = (box.max - box.min) * 0.5f;
    const float radius = std::max(Sqrt(half.x * half.x + half.y * half.y + half.z * half.z), 1e-6f);
    // The half angles the rectangle spans, vertically and across.
    const float t = Tan(camera.params.fov * kPi / 180.0f / 2);
    const float vertical = t * rect[3] / camera.ViewportHeight();
    const float across = t * camera.aspectUsed * rect[2] / camera.ViewportWidth();
    // The narrower direction decides, so the sphere around the box fits both ways. The lower limit
    // keeps the division below finite.
    const float tangent = std::max(std::min(vertical, across), 1e-4f);
    // This is radius / sin(half angle), the distance at which the view cone touches the sphere: a
    // tangent of 1 gives 1.414 times the radius.
    const float distance = radius * Sqrt(1.0f + 1.0f / (tangent * tangent));
    if (!(distance < 1e30f)) return;
    cVec3 forward = camera.forward;
    const float length = Sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z);
    forward = length > 0 ? forward * (1.0f / length) : cVec3(0, 0, -1);
    camera.params.eye = centre - forward * distance;
    // The near plane stays in front of the sphere with half a radius to spare, but at no less than
    // a hundredth of the distance, so it remains positive when the camera is close. farZ is only
    // ever raised.
    camera.params.nearZ = std::max(distance - radius * 1.5f, distance * 0.01f);
    camera.params.farZ = std::max(camera.params.farZ, distance + radius * 2.0f);
    camera.UpdateCamera();
}

}  // namespace comms

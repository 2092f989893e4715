/*
 * Turns a list of key cameras into one position curve and two axis curves that share a parameter
 * from 0 to 1, then places the current camera anywhere along them. Keys are collected first, the
 * build converts them into curves, and applying a parameter reads only the curves. The three key
 * lists run in parallel and must stay equal in length.
 */
#include "voxel/settings/camera_path.h"

#include <cmath>
#include <vector>

#include "comms/render/batches.h"
#include "comms/widgets/viewer.h"
#include "scene/picks/camera_shortcut.h"
#include "voxel/settings/render_params.h"

namespace voxel {

namespace {

using comms::cVec3;

// The key count times the step must stay a full turn: 64 times 5.625 is 360 degrees.
constexpr int kOrbitKeys = 64;
constexpr float kOrbitStep = 5.625f;

void PopLast(DynArray<cVec3>& list) {
    if (list.Count() > 0) list.RemoveRange(list.Count() - 1, 1);
}

}  // namespace

void CameraPath::AddShortcutKey(const scene::CameraShortcut& shortcut) {
    comms::cViewer* camera = comms::RenderSystem::GetCamera();
    if (!camera) return;
    // The saved view, not the viewport of the view it was saved in.
    comms::cViewParams& p = camera->params;
    const comms::cViewParams& s = shortcut.Camera;
    p.eye = s.eye;
    p.orientation = s.orientation;
    p.infiniteFar = s.infiniteFar;
    p.fov = s.fov;
    p.nearZ = s.nearZ;
    p.farZ = s.farZ;
    p.orthographic = s.orthographic;
    p.orthoScale = s.orthoScale;
    p.orthoDepth = s.orthoDepth;
    // The forward and up axes are read after this update, so that they belong to the view just
    // copied in.
    camera->UpdateCamera();
    keyPositions.Add(p.eye);
    keyFirstAxes.Add(camera->forward);
    keyThirdAxes.Add(camera->up);
}

bool CameraPath::Build(bool closed) {
    bool generated = false;
    // A single key is dropped too: the orbit starts from the current camera, not from that key.
    // The lists are emptied even when there is no camera.
    if (keyPositions.Count() <= 1) {
        comms::cViewer* camera = comms::RenderSystem::GetCamera();
        keyPositions.Free();
        keyFirstAxes.Free();
        keyThirdAxes.Free();
        if (!camera) return false;
        cVec3 p = camera->params.eye, a = camera->forward, b = camera->up;
        const float step = RenderParamsInstance().CCW ? -kOrbitStep : kOrbitStep;
        const comms::cMat3 m = comms::cMat3::RotationAxisAngle(cVec3(0, 1, 0), step);
        // The keys cover 0 to 354.375 degrees. The closing key added further down completes the
        // turn, which is why the path is forced closed.
        for (int i = 0; i < kOrbitKeys; ++i) {
            keyPositions.Add(p);
            keyFirstAxes.Add(a);
            keyThirdAxes.Add(b);
            p = p * m, a = a * m, b = b * m;
        }
        closed = true;
        generated = true;
    }
    thirdAxisCurve.Clear();
    firstAxisCurve.Clear();
    if (keyPositions.Count() != keyFirstAxes.Count() || keyPositions.Count() != keyThirdAxes.Count()) return false;
    if (closed) {
        // The first key is copied into a temporary, because adding may move the storage that a
        // reference would point into.
        keyPositions.Add(cVec3(keyPositions[0]));
        keyFirstAxes.Add(cVec3(keyFirstAxes[0]));
        keyThirdAxes.Add(cVec3(keyThirdAxes[0]));
    }
    const int n = keyPositions.Count();
    std::vector<float> s(size_t(n), 0.0f);
    // Running sum of the straight distances between keys. Distances of 2 and 6 give sums 0, 2 and
    // 8, and so parameters 0, 0.25 and 1.
    for (int i = 1; i < n; ++i) s[size_t(i)] = s[size_t(i - 1)] + (keyPositions[i] - keyPositions[i - 1]).Length();
    const float total = n > 0 ? s[size_t(n - 1)] : 0.0f;
    if (!(total > 0) || !std::isfinite(total)) {
        // The lists are left as they were given.
        if (generated) {
            keyPositions.Free();
            keyFirstAxes.Free();
            keyThirdAxes.Free();
        } else if (closed) {
            PopLast(keyPositions);
            PopLast(keyFirstAxes);
            PopLast(keyThirdAxes);
        }
        return false;
    }
    std::vector<comms::CurvePoint> points(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float u = i == 0 ? 0.0f : s[size_t(i)] / total;
        const cVec3& p = keyPositions[i];
        points[size_t(i)] = comms::CurvePoint{p.x, p.y, p.z, u, 0, 0};
        thirdAxisCurve.AddKey(u, keyThirdAxes[i], 0, 0, 0);
        firstAxisCurve.AddKey(u, keyFirstAxes[i], 0, 0, 0);
    }
    positionCurve.Build(points.data(), n, closed);
    // Orbit keys are not kept, so the next build without keys starts a new orbit from wherever the
    // camera is then.
    if (generated) {
        keyPositions.Free();
        keyFirstAxes.Free();
        keyThirdAxes.Free();
    }
    return true;
}

void CameraPath::Apply(float t) {
    comms::cViewer* camera = comms::RenderSystem::GetCamera();
    const comms::cList<comms::CubicBezier>& segments = positionCurve.segments;
    if (!camera || segments.count == 0) return;
    const comms::CurvePos at = positionCurve.Locate(t);
    const int i = at.segment < 0 ? 0 : (at.segment >= segments.count ? segments.count - 1 : at.segment);
    float start = 0, end = 0;
    positionCurve.SegmentRange(i, &start, &end);
    // Keys of equal parameter make a segment of no span: its start.
    float fraction = end > start ? (t - start) / (end - start) : 0.0f;
    // The negated test also catches a fraction that is not a number.
    if (!(fraction >= 0)) fraction = 0;
    if (fraction > 1) fraction = 1;
    const cVec3 x = segments[i].Eval(fraction);
    cVec3 b = thirdAxisCurve.Interpolate(t), a = firstAxisCurve.Interpolate(t);
    // Interpolation between unit axes shortens them, so both are brought back to unit length.
    a.FastNormalize();
    b.FastNormalize();
    const cVec3 c = cVec3::Cross(a, b);
    camera->params.eye = x;
    camera->UpdateCamera();
    comms::cMat3 m;
    // The rows are right, up and backward: the camera looks along its negative z axis, hence the
    // negated forward axis.
    m.SetRow(0, c);
    m.SetRow(1, b);
    m.SetRow(2, -a);
    camera->params.orientation = m.ToQuat();
    camera->UpdateCamera();
}

}  // namespace voxel

// Picking on the cutting tools' reference shape, which is the pick surface.
#include "voxel/core/cut_reference.h"

#include <cmath>

#include "app/input/input_queries.h"
#include "comms/core/geometry.h"
#include "comms/widgets/picking.h"
#include "paint/strokes/stroke_geometry.h"
#include "ui/options/draw2d.h"
#include "voxel/tool/pick_surface.h"

namespace voxel {

using comms::cVec3;

// The refit changes the shared PickSurface, so every later query answers in the new space until
// UpdateWorldFrame fits it back to world space.
void CutReference::SetVolumeFrame(const comms::cMat4& worldToVolume) { FitPickSurface(worldToVolume); }

float CutReference::Value(const cVec3& p) { return PickSurfaceHeightDistance(p); }

cVec3 CutReference::NormalAt(const cVec3& p) { return PickSurfaceNormal(p); }

// On failure point and normal are left as they were.
bool CutReference::PickAtScreen(float x, float y, cVec3& point, cVec3& normal) {
    const comms::cSeg ray = ui::GetPointerPickRay(x, y);
    if (ray.IsDegenerate()) return false;
    return PickAlongRay(ray.start, ray.dir, point, normal);
}

bool CutReference::PickAlongRay(const cVec3& o, const cVec3& d, cVec3& point, cVec3& normal) {
    const PickSurfaceRecord& s = PickSurface;
    // Three points determine a plane, so that case skips the march.
    if (s.curved && s.points.Count() != 3) {
        cVec3 at = o, q = o;
        // The first step scales with the origin's distance from zero: an origin 40 away starts
        // with 11.
        float step = o.Length() / 4 + 1;
        float c = Value(at), f = c;
        bool bracketed = false;
        for (int i = 0; i < 1000; ++i) {
            q = at + d * step;
            f = Value(q);
            if (!std::isfinite(f)) return false;
            if (f * c < 0) {
                // Each crossing turns the march back at half the step, so 11 goes to -5.5, 2.75,
                // -1.375 and stops at 0.6875. The break leaves `at` and q on opposite sides of the
                // surface.
                step = -step / 2;
                if (std::fabs(step) < 1) {
                    bracketed = true;
                    break;
                }
                at = q, c = f;
            } else if (std::fabs(f) > std::fabs(c)) {
                // Moving away: `at` stays, and the next try goes the other way a little farther,
                // as in 11, -12.1, 13.31.
                step = -1.1f * step;
            } else {
                at = q, c = f;
            }
        }
        if (!bracketed || f == c) return false;
        // Linear interpolation to the zero between the two ends: c = 1 and f = -3 give 0.75 at +
        // 0.25 q.
        point = (at * f - q * c) * (1.0f / (f - c));
        normal = NormalAt(point);
        return true;
    }
    comms::cPlane plane;
    const cVec3 planeNormal = s.curved ? s.normal : s.direction;
    plane.Set(s.curved ? s.centre : s.point, planeNormal);
    cVec3 hit;
    if (!plane.RayIntersect(o, d, nullptr, &hit)) return false;
    point = hit;
    normal = planeNormal;
    return true;
}

int CutReference::FindPickedPointUnderCursor() {
    float m[2];
    if (!app::GetCursorPos2D(m)) return -1;
    const comms::cSeg ray = ui::GetPointerPickRay(m[0], m[1]);
    if (ray.IsDegenerate()) return -1;
    return FindPickedPointNearRay(ray.start, ray.dir);
}

int CutReference::FindPickedPointNearRay(const cVec3& origin, const cVec3& direction) {
    int found = -1;
    float best = 8;
    const PickSurfaceRecord& s = PickSurface;
    for (int i = 0; i < s.points.Count(); ++i) {
        const cVec3 p = s.points[i];
        // The foot of the perpendicular from p onto the ray, which holds only for a unit
        // direction.
        cVec3 r = origin + direction * (p - origin).Dot(direction);
        cVec3 q = p;
        paint::WorldToScreenClipped(r);
        paint::WorldToScreenClipped(q);
        // A point behind the eye projects through the eye onto the screen;
        // it is not under the pointer, however close its image falls.
        if (q.z == -1000.0f) continue;
        const float dist = r.Distance(q);
        if (dist < best) best = dist, found = i;
    }
    return found;
}

void CutReference::UpdateWorldFrame() { SetVolumeFrame(comms::cMat4::Identity); }

}  // namespace voxel

// The voxel tool's outline record.
#include "voxel/settings/outline.h"

#include <cmath>

#include "app/input/input_queries.h"
#include "comms/widgets/picking.h"
#include "paint/strokes/stroke_geometry.h"
#include "ui/options/draw2d.h"
#include "voxel/tool/pick_surface.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

OutlineRecord Outline;

// The pointer is first brought into the space of the projected points. The limit is kept squared,
// so no root is needed: an offset of (3, 4) gives 25 and passes the starting 64, while (6, 6)
// gives 72 and fails. With "<=" a point exactly 8 pixels away counts, and of two equally near
// points the later one wins.
int OutlineRecord::PointUnderCursor() const {
    float pointer[2];
    if (!app::GetCursorPos2D(pointer)) return -1;
    const comms::cVec2 at = ui::PointerToScreen(pointer[0], pointer[1]);
    int best = -1;
    float bestSq = 8.0f * 8.0f;
    for (int i = 0; i < points.Count(); ++i) {
        comms::cVec3 p = points[i];
        paint::WorldToScreenClipped(p);
        if (p.z == -1000.0f) continue;
        const float dx = p.x - at.x, dy = p.y - at.y;
        const float d2 = dx * dx + dy * dy;
        if (d2 <= bestSq) {
            bestSq = d2;
            best = i;
        }
    }
    return best;
}

void OutlineRecord::Refresh() {
    comms::cMat4 identity;
    identity.SetIdentity();
    PrepareForMatrix(identity);
}

namespace {

// Whether p lies inside the convex polygon (on the plane with normal n);
// the edges count as inside.
bool InsidePolygon(const comms::cVec3* c, int n, const comms::cVec3& normal, const comms::cVec3& p) {
    // The first edge with a non-zero side fixes the expected sign, so either winding order of the
    // corners works.
    float sign = 0;
    for (int i = 0; i < n; ++i) {
        const comms::cVec3& a = c[i];
        const comms::cVec3& b = c[(i + 1) % n];
        const float side = comms::cVec3::Cross(b - a, p - a).Dot(normal);
        if (side == 0) continue;
        if (sign == 0) sign = side;
        else if ((side > 0) != (sign > 0)) return false;
    }
    return true;
}

}  // namespace

// The shape flag drops first and rises at the very end, so an early return leaves no shape to test
// against, even if normal or corners were already rewritten.
void OutlineRecord::PrepareForMatrix(const comms::cMat4& worldToVolume) {
    shape = 0;
    cornerCount = 0;
    if (!DrawOnPlane || points.Count() < 3) return;
    const comms::cVec3 a = points[0], b = points[1], c = points[2];
    comms::cVec3 n = comms::cVec3::Cross(b - a, c - a);
    const float scale = (b - a).Length() * (c - a).Length();
    const float len = n.Length();
    // The cross product's length is the product of both sides and the sine of their angle, so the
    // limit is independent of size: two sides of 10 need a length above 0.0001. The negated test
    // also rejects NaN and coinciding points.
    if (!(len > 1e-6f * scale) || !std::isfinite(len)) return;  // the points lie on one line
    normal = n * (1.0f / len);
    offset = normal.Dot(a);
    // Kind 0 reaches neither branch and stays unbounded. A quad with three points falls back to
    // the triangle.
    if (PickPlaneKind == 1 || (PickPlaneKind >= 2 && points.Count() < 4)) {
        corners[0] = a, corners[1] = b, corners[2] = c;
        cornerCount = 3;
    } else if (PickPlaneKind >= 2) {
        // The fourth point is taken onto the plane of the first three.
        const comms::cVec3 d = points[3];
        corners[0] = a, corners[1] = b, corners[2] = c;
        // Field reads the normal and offset set above. A fourth point 0.5 above the plane is
        // lowered by 0.5.
        corners[3] = d - normal * Field(d);
        cornerCount = 4;
    }
    // The plane in the prepared space: through three transformed points.
    comms::cVec3 la = a, lb = b, lc = c;
    // The points are transformed and the normal derived again, because a normal sent through a
    // matrix with uneven scaling would no longer be perpendicular to the plane.
    TransformPoint(worldToVolume, la);
    TransformPoint(worldToVolume, lb);
    TransformPoint(worldToVolume, lc);
    comms::cVec3 ln = comms::cVec3::Cross(lb - la, lc - la);
    const float llen = ln.Length();
    if (!(llen > 0) || !std::isfinite(llen)) return;
    localNormal = ln * (1.0f / llen);
    localOffset = localNormal.Dot(la);
    shape = 1;
}

bool OutlineRecord::IntersectRay(float x, float y, comms::cVec3& point, comms::cVec3& outNormal) {
    if (!shape) return false;
    const comms::cSeg ray = ui::GetPointerPickRay(x, y);
    if (ray.IsDegenerate()) return false;
    return IntersectRayFrom(ray.start, ray.dir, point, outNormal);
}

bool OutlineRecord::IntersectRayFrom(const comms::cVec3& origin, const comms::cVec3& direction,
                                     comms::cVec3& point, comms::cVec3& outNormal) const {
    if (!shape) return false;
    comms::cVec3 d = direction;
    if (!(d.Normalize() > 0)) return false;
    // Steps along the ray: the step turns back and halves where the field
    // changes sign, and grows by a tenth while it does not.
    float step = origin.Length() * 0.25f + 1.0f;
    if (!std::isfinite(step)) return false;
    float t = 0;
    float f = Field(origin);
    if (!std::isfinite(f)) return false;
    if (f == 0) {
        point = origin;
    } else {
        bool crossed = false;
        // Taken from the starting step, before the search changes it: an origin 36 units from the
        // world's centre starts with step 10 and tolerance 0.000011.
        const float precision = 1e-6f * (1.0f + std::fabs(step));
        int i = 0;
        for (; i < 1000; ++i) {
            t += step;
            const float g = Field(origin + d * t);
            // A ray that runs away from the plane ends here too, once its growing step overflows.
            if (!std::isfinite(g)) return false;
            if (g == 0) break;
            if ((g > 0) != (f > 0)) {
                crossed = true;
                step *= -0.5f;
            } else {
                step *= 1.1f;
            }
            f = g;
            if (crossed && std::fabs(step) < precision) break;
        }
        // An exact hit leaves the loop early without a crossing, so the counter tells it from a
        // search that ran out.
        if (!crossed && i == 1000) return false;
        point = origin + d * t;
    }
    // The search stops near the plane, not on it, so the point is dropped onto the plane before
    // the edge test.
    if (cornerCount && !InsidePolygon(corners, cornerCount, normal, point - normal * Field(point))) return false;
    outNormal = normal.Dot(d) > 0 ? normal * -1.0f : normal;
    return true;
}

}  // namespace voxel

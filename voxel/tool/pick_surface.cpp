/*
 * Fits a surface to the picked points and answers how far a point lies from it. FitPickSurface
 * writes a centre, a normal, two in-plane axes and up to four height coefficients into the shared
 * PickSurface record, next to a simpler form of one point and a direction. The queries read that
 * record and choose a form by its curved flag, so they expect points in the space the last fit
 * mapped into. The fill and pattern distances combine the surface with the depth level or the mask
 * shape, and the drawing samples the same distance on a grid.
 */
#include "voxel/tool/pick_surface.h"

#include <cmath>

#include "comms/render/batches.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget_hooks.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/tools/stroke_shapes.h"
#include "ui/options/draw2d.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/core/volume.h"
#include "paint/pens/selection_shapes.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

PickSurfaceRecord PickSurface;
int PickPlaneKind = 0;
bool PickSurfaceToolQuery = false;
bool PickSurfaceInUse = false;
bool DepthLevelLimit = false;
float DepthLevel = 0;
bool PickSurfaceInverse = false;

namespace {

constexpr float kFarDistance = 10000.0f;

// Leaves out the translation m[12] to m[14], since a direction must not shift. Scale in m still
// changes the length, so the fit normalizes each result.
cVec3 DirectionThrough(const cMat4& m, const cVec3& d) {
    return {d.x * m.m[0] + d.y * m.m[4] + d.z * m.m[8], d.x * m.m[1] + d.y * m.m[5] + d.z * m.m[9],
            d.x * m.m[2] + d.y * m.m[6] + d.z * m.m[10]};
}

// The camera's right, up and view axes; the world axes without a camera.
void CameraAxes(cVec3& right, cVec3& up, cVec3& view) {
    if (comms::cViewer* camera = comms::widget_hooks::GetCurrentCamera()) {
        right = camera->right, up = camera->up, view = camera->forward;
        return;
    }
    right.Set(1, 0, 0), up.Set(0, 1, 0), view.Set(0, 0, 1);
}

// The longest of the crosses (pi - centre) x (pj - centre) over the ordered
// pairs, or the sum of them all turned to the reference's side.
cVec3 NormalOfFewPoints(const cVec3* p, int t, const cVec3& centre, const cVec3& view) {
    // The first pass only finds a reference side, and the second adds the crosses up. Without at
    // least two points there are no pairs and the sum stays zero.
    cVec3 reference(0, 0, 0);
    float longest = -1;
    for (int i = 0; i < t; ++i)
        for (int j = 0; j < t; ++j) {
            if (i == j) continue;
            const cVec3 c = cVec3::Cross(p[i] - centre, p[j] - centre);
            if (c.LengthSq() > longest) longest = c.LengthSq(), reference = c;
        }
    reference.Normalize();
    if (reference.Dot(view) < 0) reference = -reference;
    cVec3 sum(0, 0, 0);
    for (int i = 0; i < t; ++i)
        for (int j = 0; j < t; ++j) {
            if (i == j) continue;
            const cVec3 c = cVec3::Cross(p[i] - centre, p[j] - centre);
            // Each pair comes up as (i, j) and (j, i) with opposite crosses, so without this turn
            // the sum would cancel to zero.
            sum += c.Dot(reference) < 0 ? -c : c;
        }
    return sum;
}

// k and l are the two points that i and j leave over, so the loops try each split into two pairs,
// whatever the picking order. For a unit square the splits into opposite sides give a zero cross
// and the diagonals give length 2, which wins. The sign is arbitrary; the caller turns it.
cVec3 NormalOfFourPoints(const cVec3* p) {
    cVec3 best(0, 0, 0);
    float longest = -1;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                for (int l = k + 1; l < 4; ++l) {
                    if (k == i || k == j || l == i || l == j) continue;
                    const cVec3 c = cVec3::Cross(p[j] - p[i], p[k] - p[l]);
                    if (c.LengthSq() > longest) longest = c.LengthSq(), best = c;
                }
    return best;
}

}  // namespace

// ---------------------------------------------------------------------------
// Queries

bool PickSurfaceBusy() { return PickSurface.selectedPoint != -1 || PickSurface.curveOption; }

cVec3 PickSurfaceOrigin() { return PickSurface.curved ? PickSurface.centre : PickSurface.point; }

cVec3 PickSurfaceAxis() { return PickSurface.curved ? PickSurface.normal : PickSurface.direction; }

// Measured along the normal, not as the shortest way to a bent surface. It is positive on the side
// the normal points away from: with zero coefficients, the point centre + 2 * normal gives -2.
// Fewer than three coefficients count as height 0.
float PickSurfaceHeightDistance(const cVec3& p) {
    const PickSurfaceRecord& s = PickSurface;
    const cVec3 d = p - s.centre;
    const int n = s.coefficients.Count();
    float h = 0;
    if (n >= 3) {
        const float x = d.Dot(s.firstAxis), y = d.Dot(s.secondAxis);
        h = s.coefficients[0] + s.coefficients[1] * x + s.coefficients[2] * y;
        if (n >= 4) h += s.coefficients[3] * x * y;
    }
    return h - s.normal.Dot(d);
}

float PickSurfaceSignedDistance(const cVec3& p) {
    const PickSurfaceRecord& s = PickSurface;
    if (s.curved) return PickSurfaceHeightDistance(p) * s.sign;
    // The flat form has the same orientation as the curved one: positive on the side the direction
    // points away from.
    return (s.point - p).Dot(s.direction) * s.sign;
}

// The cutting tools' reference surface is the pick surface.
float ReferenceSurfaceDistance(float x, float y, float z) { return PickSurfaceSignedDistance(cVec3(x, y, z)); }

bool ReferenceSurfaceChosen() { return PickSurface.points.Count() > 0; }

// ---------------------------------------------------------------------------
// The fit

void FitPickSurface(const cMat4& m) {
    PickSurfaceRecord& s = PickSurface;
    // Kind 0 keeps the flat form even with the curve option on. The flag only chooses what the
    // queries use; the frame and coefficients below are computed either way.
    s.curved = (PickSurfaceToolQuery || s.curveOption) && PickPlaneKind > 0;
    cVec3 right, up, view;
    CameraAxes(right, up, view);
    const int count = s.points.Count();
    s.point = count > 0 ? s.points[count - 1] : s.point;
    s.direction = PickSurfaceToolQuery ? s.lastDirection : right;
    TransformPoint(m, s.point);
    s.direction = DirectionThrough(m, s.direction);
    s.direction.Normalize();
    cVec3 e = DirectionThrough(m, view);
    e.Normalize();
    // Each fit resets the sign, so a flipped side has to be set again afterwards.
    s.sign = 1.0f;
    // Without points only the flat form is refreshed; centre, axes and coefficients keep the
    // values of the previous fit.
    if (count == 0) return;

    // The fit uses the first four points, while the flat form takes the last: with six points,
    // points 0 to 3 shape the surface and point 5 is s.point.
    const int t = count < 4 ? count : 4;
    cVec3 p[4];
    for (int i = 0; i < t; ++i) {
        p[i] = s.points[i];
        TransformPoint(m, p[i]);
    }
    // The mean of the points the fit uses.
    cVec3 centre(0, 0, 0);
    for (int i = 0; i < t; ++i) centre += p[i];
    centre *= 1.0f / float(t);

    cVec3 v;
    if (t == 3) v = cVec3::Cross(p[1] - p[0], p[2] - p[0]);
    else if (t == 4) v = NormalOfFourPoints(p);
    else v = NormalOfFewPoints(p, t, centre, e);
    // The crosses have no fixed sign, so the normal is turned to the camera's forward side, mapped
    // through m like the points.
    if (e.Dot(v) < 0) v = -v;
    v.Normalize();

    // The cross with the x axis gets short when the normal is nearly parallel to it, so below 0.2
    // the y axis takes over. A normal of (0, 0, 1) gives first (0, 1, 0) and second (1, 0, 0).
    cVec3 first = cVec3::Cross(v, cVec3(1, 0, 0));
    if (first.Length() < 0.2f) first = cVec3::Cross(v, cVec3(0, 1, 0));
    first.Normalize();
    cVec3 second = cVec3::Cross(first, v);
    second.Normalize();
    s.centre = centre, s.normal = v, s.firstAxis = first, s.secondAxis = second;

    // Column i of a is (1, xi, yi, xi yi); c a = h, so c = h a^-1.
    cMat4 a;
    // With fewer than four points the unused columns stay those of the identity and their heights
    // stay 0. For three points this forces the x * y coefficient to 0, leaving a plane.
    a.SetIdentity();
    float h[4] = {0, 0, 0, 0};
    for (int i = 0; i < t; ++i) {
        const cVec3 d = p[i] - centre;
        const float x = d.Dot(first), y = d.Dot(second);
        // Example: points at (1, 1) and (-1, -1) with height 0.5, and at (1, -1) and (-1, 1) with
        // height -0.5, solve to coefficients 0, 0, 0, 0.5.
        a.m[i] = 1, a.m[4 + i] = x, a.m[8 + i] = y, a.m[12 + i] = x * y;
        h[i] = d.Dot(v);
    }
    cMat4 inverse;
    s.coefficients.Free();
    if (cMat4::Invert(a, inverse)) {
        for (int j = 0; j < 4; ++j) {
            float c = 0;
            for (int k = 0; k < 4; ++k) c += h[k] * inverse.m[k * 4 + j];
            s.coefficients.Add(c);
        }
        return;
    }
    // Reached when the columns are dependent, for example when two points share the same x and y.
    // The zeros make the surface a plane through the centre.
    for (int i = 0; i < t; ++i) s.coefficients.Add(0.0f);
    s.normal = right, s.firstAxis = up, s.secondAxis = view;
}

// The surface height = h(x, y) has the normal (-dh/dx, -dh/dy, 1) in the fitted frame. A slope of
// 1 along firstAxis alone tilts the result 45 degrees against that axis. Neither sign nor curved
// plays a part.
cVec3 PickSurfaceNormal(const cVec3& p) {
    const PickSurfaceRecord& s = PickSurface;
    const cVec3 d = p - s.centre;
    const float x = d.Dot(s.firstAxis), y = d.Dot(s.secondAxis);
    const int n = s.coefficients.Count();
    float gx = 0, gy = 0;
    if (n >= 3) {
        gx = s.coefficients[1], gy = s.coefficients[2];
        // The derivative of c3 * x * y is c3 * y along x and c3 * x along y.
        if (n >= 4) gx += s.coefficients[3] * y, gy += s.coefficients[3] * x;
    }
    cVec3 r = s.normal - s.firstAxis * gx - s.secondAxis * gy;
    r.Normalize();
    return r;
}

void DrawPickSurface(float k, int n, uint32_t colour) {
    const PickSurfaceRecord& s = PickSurface;
    if (n <= 0) return;
    float r = 0;
    for (const cVec3& q : s.points) r = std::fmax(r, q.Distance(s.centre));
    const float half = r * k;
    auto grid = [&](float a, float b) {
        // a and b run from -0.5 to 0.5, so the factor 2 * half spans -half to half. A point in the
        // base plane has no normal part, so in the curved form with sign 1 its signed distance is
        // just the height to lift it by.
        cVec3 g = s.centre + (s.firstAxis * a + s.secondAxis * b) * (2 * half);
        return g + s.normal * PickSurfaceSignedDistance(g);
    };
    comms::RenderSystem::ResetShaderOverride();
    // Draws n + 1 lines each way, cut into n pieces so that they follow the bend: n = 10 makes 220
    // pieces.
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j < n; ++j) {
            const float a = float(i) / float(n) - 0.5f;
            const float b = float(j) / float(n) - 0.5f, b2 = float(j + 1) / float(n) - 0.5f;
            ui::DrawLine2DColors(grid(a, b), grid(a, b2), colour, colour);
            ui::DrawLine2DColors(grid(b, a), grid(b2, a), colour, colour);
        }
    comms::RenderSystem::FlushAll();
}

float PickSurfaceFillDistance(const cVec3& p) {
    float d = kFarDistance;
    if (PickSurfaceInUse) d = std::fmin(PickSurfaceSignedDistance(p), kFarDistance);
    if (DepthLevelLimit) {
        cVec3 q = p;
        paint::WorldToScreenClipped(q);
        d = std::fmin(d, DepthLevel - q.z);
    }
    return d;
}

float PickSurfacePatternDistance(const cVec3& p) {
    cVec3 q = p;
    paint::WorldToScreen(q);
    float e = paint::MaskShapeDistanceDepth(q.x, q.y, q.z, 0.01f);
    // The surface distance is quartered before the comparison, so 2 counts as 0.5 against the mask
    // shape. The inversion comes last and negates the combined result, not the parts.
    if (PickSurfaceInUse) e = std::fmin(e, PickSurfaceSignedDistance(p) / 4);
    return PickSurfaceInverse ? -e : e;
}

}  // namespace voxel

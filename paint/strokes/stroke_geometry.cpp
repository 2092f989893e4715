/*
 * Measures where a point lies against the current dab segment, builds the pen's axes, projects
 * points between world and window, and wraps texture coordinates into one tile. The stroke
 * reference is chosen from the global Stroke in a fixed order: brush path, spot, curve, then
 * straight segment. The curve case relies on coefficients that SetupStrokeCurve must already have
 * computed for the current end points. The projection functions each fetch
 * CurrentScreenProjection, so an override affects them all, and the texel wraps do nothing until
 * SetUVWrapOrigin has stored a tile size.
 */
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/projection_scope.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "comms/core/half.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget_hooks.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/paint_scene.h"
#include "ui/panels/panels.h"

namespace paint {

using comms::cVec3;

namespace {

// Starting value of the nearest-point search, and also what the stroke reference functions return
// as "infinitely far" when the search finds nothing. Squaring it again overflows to infinity.
constexpr float kFarDistanceSq = 3.4028235e38f;

// The UI's answer wins when it can give one. Otherwise the last dab's pick decides, and with no
// pick the pen counts as over the 3D view.
bool PenOverTextureView() {
    bool over = false;
    if (ui::PenOverTextureView(&over)) return over;
    return Stroke.Pick && Stroke.Pick->TextureHit;
}

// Index of the brush path point nearest to p and its squared distance; -1
// when no point is closer than the float maximum.
int NearestPathPoint(const cVec3& p, float& bestSq) {
    bestSq = kFarDistanceSq;
    int best = -1;
    for (size_t i = 0; i < BrushPath.size(); ++i) {
        const float d = p.DistanceSq(BrushPath[i].Position);
        // The strict comparison keeps the earliest of equally near points and rejects NaN
        // distances.
        if (d < bestSq) bestSq = d, best = int(i);
    }
    return best;
}

bool UsesBrushPath() { return Stroke.DirectPoints && !BrushPath.empty(); }

// d is relative to PrevPoint, not a world position. The curve is PrevPoint + A t + C t^2, so
// subtracting its displacement leaves the vector from the curve to the point.
cVec3 CurveOffset(const cVec3& d, float t) { return d - (Stroke.CurveA * t + Stroke.CurveC * (t * t)); }

// Borrowed, not copied: the object passed to SetScreenProjectionOverride must outlive its use
// here, until the override is replaced or set to null.
const ScreenProjection* g_override = nullptr;

// The up vector of a pen axis that the view's up does not give.
cVec3 FallbackUp(const cVec3& n) {
    // Picks a world axis by the dominant component of n, so the result is not parallel to a
    // non-zero n. Ties fall through to the last line: for (1, 1, 0) the result is (0, -1, 0), 45
    // degrees off the axis, which the caller then makes perpendicular.
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (az > ax && az > ay) return cVec3(1, 0, 0);
    if (ay > ax && ay > az) return cVec3(0, 0, -1);
    return cVec3(0, -1, 0);
}

}  // namespace

// ---------------------------------------------------------------- cubic

int SolveMonicCubic(double a, double b, double c, double roots[3]) {
    // Substituting t = x - a/3 removes the square term and leaves x^3 + p x + q = 0. The sign of
    // disc then tells one real root from three, and shift converts x back to t.
    const double third = 1.0 / 3.0;
    const double p = b - a * a * third;
    const double q = 2.0 * a * a * a / 27.0 - a * b * third + c;
    const double shift = -a * third;
    const double disc = q * q * 0.25 + p * p * p / 27.0;
    if (disc > 0) {
        const double s = std::sqrt(disc);
        roots[0] = std::cbrt(-q * 0.5 + s) + std::cbrt(-q * 0.5 - s) + shift;
        return 1;
    }
    if (p == 0) {  // triple root
        roots[0] = roots[1] = roots[2] = shift;
        return 3;
    }
    // Here disc <= 0 and p != 0, which forces p < 0, so the square root is real. Example: t^3 - t
    // = 0 has p = -1, q = 0, m = 1.1547 and phi = 30 degrees; the cosines 0.866, 0 and -0.866 give
    // the roots 1, 0 and -1 before sorting.
    const double m = 2.0 * std::sqrt(-p * third);
    double arg = 3.0 * q / (p * m);
    // Rounding can push the ratio slightly past 1 near a double root, where acos would return NaN.
    arg = std::clamp(arg, -1.0, 1.0);
    const double phi = std::acos(arg) * third;
    for (int k = 0; k < 3; ++k) roots[k] = m * std::cos(phi - 2.0 * 3.14159265358979323846 * k * third) + shift;
    std::sort(roots, roots + 3);
    return 3;
}

// ---------------------------------------------------------------- stroke reference

cVec3 GetStrokeOffset(const cVec3& p, float& t) {
    const StrokeState& s = Stroke;
    if (UsesBrushPath()) {
        float bestSq;
        const int i = NearestPathPoint(p, bestSq);
        const size_t n = BrushPath.size();
        if (i < 0) {
            t = 0.5f;
            return cVec3(kFarDistanceSq, 0, 0);
        }
        // The position is the index fraction, not arc length: index 2 of 5 points gives 0.5
        // whatever their spacing. A single point counts as the middle.
        t = n > 1 ? float(i) / float(n - 1) : 0.5f;
        return p - BrushPath[size_t(i)].Position;
    }
    if (s.SpotMode) return p - s.CurPoint;
    if (s.CurveMode) {
        const cVec3 d = p - s.PrevPoint;
        double roots[3];
        // The cubic is the derivative of the squared distance to the curve, 2|C|^2 t^3 + 3 A.C t^2
        // + (|A|^2 - 2 d.C) t - d.A = 0, divided by CurveDen = 2|C|^2. CurveMode is set only when
        // CurveDen is above zero, which makes the division valid.
        const int n = SolveMonicCubic(s.CurveLin, (s.CurveASq - 2.0 * d.Dot(s.CurveC)) / s.CurveDen,
                                      -double(d.Dot(s.CurveA)) / s.CurveDen, roots);
        float best = std::clamp(float(roots[0]), 0.0f, 1.0f);
        // With one root the distance falls before it and rises after it, so clamping it is enough.
        // With three, the outer two are minima and the middle one a maximum; the clamped
        // candidates must be compared, since either end or either minimum may be nearest.
        if (n == 3) {
            float bestSq = 1e8f;
            for (int k = 0; k < 3; ++k) {
                const float r = std::clamp(float(roots[k]), 0.0f, 1.0f);
                const float dsq = CurveOffset(d, r).LengthSq();
                if (dsq < bestSq) bestSq = dsq, best = r;
            }
        }
        const cVec3 offset = CurveOffset(d, best);
        // Converts the curve parameter to the fraction of the chord covered; this is exact when A
        // and the chord are parallel. With Smoothing 0.5, best 0.5 becomes (0.25 + 0.5) * 0.5 =
        // 0.375, while 0 and 1 stay put. It must follow the offset, which needs the raw parameter.
        t = ((1 - s.Smoothing) * best + s.Smoothing) * best;
        return offset;
    }
    return SegmentOffset(p, s.PrevPoint, s.CurPoint, t);
}

float GetStrokeDistance(const cVec3& p) {
    const StrokeState& s = Stroke;
    if (UsesBrushPath()) {
        float bestSq;
        return NearestPathPoint(p, bestSq) < 0 ? kFarDistanceSq : std::sqrt(bestSq);
    }
    if (s.SpotMode) return (p - s.CurPoint).Length();
    float t = 0;
    if (s.CurveMode) return GetStrokeOffset(p, t).Length();
    return PointSegmentDistance3D(p, s.PrevPoint, s.CurPoint, t);
}

cVec3 StrokePointOffset(const cVec3& p, float t) {
    const StrokeState& s = Stroke;
    // p is expected relative to PrevPoint, and a spot has no path to move along, so it comes back
    // unchanged. Unlike GetStrokeOffset, this ignores the brush path.
    if (s.SpotMode) return p;
    if (s.CurveMode) return CurveOffset(p, t);
    return p - (s.CurPoint - s.PrevPoint) * t;
}

cVec3 StrokeDirectionAt(float t) {
    const StrokeState& s = Stroke;
    // The derivative of the curve, A + 2 C t. Coinciding end points give a zero vector, for which
    // the last stored stroke direction serves as the substitute.
    cVec3 d = s.CurveMode ? s.CurveA + s.CurveC * (2 * t) : s.CurPoint - s.PrevPoint;
    d.NormalizeOr(s.Direction);
    return d;
}

// ---------------------------------------------------------------- segments

cVec3 SegmentOffsetFree(const cVec3& p, const cVec3& a, const cVec3& b, float& t) {
    const cVec3 d = p - a, s = b - a;
    const float lsq = s.LengthSq();
    // Written as a negated test so that a NaN length also takes the degenerate branch instead of
    // reaching the division.
    if (!(lsq > 0)) {
        t = 0.5f;
        return d;
    }
    const float u = d.Dot(s) / lsq;
    // t stays unclamped while the offset is measured to the nearer end. For a = 0, b = 10 and p =
    // 15 on one axis, t is 1.5 and the offset 5; SegmentOffset returns the same offset with t = 1.
    t = u;
    if (u < 0) return d;
    if (u > 1) return d - s;
    return d - s * u;
}

cVec3 SegmentOffset(const cVec3& p, const cVec3& a, const cVec3& b, float& t) {
    const cVec3 offset = SegmentOffsetFree(p, a, b, t);
    t = t < 0 ? 0.0f : (t > 1 ? 1.0f : t);
    return offset;
}

float PointSegmentDistance3D(const cVec3& p, const cVec3& a, const cVec3& b, float& t) {
    return SegmentOffset(p, a, b, t).Length();
}

float PointSegmentDistance2D(float px, float py, float ax, float ay, float bx, float by, float& t) {
    const float dx = px - ax, dy = py - ay, sx = bx - ax, sy = by - ay;
    const float lsq = sx * sx + sy * sy;
    if (!(lsq > 0)) {
        t = 0.5f;
        return std::sqrt(dx * dx + dy * dy);
    }
    const float u = (dx * sx + dy * sy) / lsq;
    if (u < 0) {
        t = 0;
        return std::sqrt(dx * dx + dy * dy);
    }
    t = std::min(u, 1.0f);
    if (u > 1) return std::sqrt((px - bx) * (px - bx) + (py - by) * (py - by));
    // Between the ends, u is the unclamped projection, so this is the perpendicular distance to
    // the line.
    const float ex = u * sx - dx, ey = u * sy - dy;
    return std::sqrt(ex * ex + ey * ey);
}

cVec3 ConeSegmentOffset(const cVec3& p, const cVec3& a, const cVec3& b, float ra, float rb, float& t) {
    const cVec3 d = p - a, s = b - a;
    // The segment is the axis of a cone with radius ra at a and rb at b. The result is the offset
    // from the chosen axis point; the radii steer that choice but are not subtracted.
    const float len = s.Length(), g = ra - rb;
    if (!(len > 0)) {
        t = 0.5f;
        return d;
    }
    if (std::fabs(g) < len) {
        // k is the tangent of the cone's half angle, whose sine is g / len. The foot slides toward
        // the thicker end by e * k so that the offset meets the slanted side squarely. With len
        // 10, g 6, w 5 and e 4, k is 0.75 and t = (5 - 3) / 10 = 0.2 instead of 0.5.
        const float k = g / std::sqrt(len * len - g * g);
        const cVec3 axis = s / len;
        const float w = d.Dot(axis);
        const float e = (d - axis * w).Length();
        t = std::clamp((w - e * k) / len, 0.0f, 1.0f);
        return d - s * t;
    }
    // One end's sphere contains the other, so there is no slanted side and the larger end alone
    // counts.
    if (rb <= ra) {
        t = 0;
        return d;
    }
    t = 1;
    return d - s;
}

// ---------------------------------------------------------------- pen frame

void PenLocalFrame(cVec3& x, cVec3& n, cVec3& y, bool useStroke) {
    const StrokeState& s = Stroke;
    const bool uvView = PenOverTextureView();
    const BasicPenShape* pen = CurrentPen;
    cVec3 up;
    if (uvView) {
        n = cVec3(0, 0, -1);
        up = cVec3(0, 1, 0);
    } else {
        n = s.PenNormal;
        if (!(n.LengthSq() > 0)) n = cVec3(1, 0, 0);
        n.Normalize();
        up = s.ViewUp - n * s.ViewUp.Dot(n);
        // For a unit ViewUp this length is the sine of its angle to n, so under about 6 degrees
        // the view's up is too unstable to use.
        if (up.Length() < 0.1f) up = FallbackUp(n);
    }
    if (useStroke && pen && pen->RotateAlongMotion) up = s.Direction.Normalized();
    up -= n * up.Dot(n);
    if (!(up.Normalize() > 1e-6f)) {
        // Motion along the pen axis (or none): the fixed up of the axis.
        up = FallbackUp(n);
        up -= n * up.Dot(n);
        up.Normalize();
    }
    cVec3 x0 = cVec3::Cross(n, up).Normalized();
    // An odd number of mirrored axes makes the product of the signs -1, which reverses the
    // in-plane side axis for that copy.
    x0 *= s.MirrorSigns.x * s.MirrorSigns.y * s.MirrorSigns.z;
    // The base is three quarters of a turn. With PenRotation 0 and no flip or jitter, the cosine
    // is about 0 and the sine -1, so y ends up as the original up in both views, and x as x0 in
    // the texture view and -x0 in the 3D view.
    float angle = 4.712389f - PenRotation;
    if (s.FlipFrame) {
        x0 = -x0;
        angle = -angle;
    }
    if (useStroke && pen && pen->RotationAmplitude > 0 && StrokeMode != kStrokePreview) {
        const int r = comms::RandomIntInRange(0, 32768);
        const float pressure = pen->RotationAmplitudeDependsOnPressure ? PenPressure : 1.0f;
        // The draw is centred on zero and scaled to half the amplitude either way: an amplitude of
        // 90 gives about -45 to 45 degrees, converted here to radians.
        angle += float(r - 16384) * pen->RotationAmplitude * pressure * 3.1415927f / 180.0f / 32768.0f;
    }
    if (uvView) up = -up;
    const float c = std::cos(angle), sn = std::sin(angle);
    x = up * c - x0 * sn;
    y = x0 * c + up * sn;
    if (!uvView) {
        x = -x;
        y = -y;
    }
    if (useStroke && pen) {
        // Each flip draws a random number only when its option is on, so switching an option
        // shifts the numbers later draws receive. Reordering the draws changes how a seeded stroke
        // looks.
        if (pen->RandomFlipX && comms::RandomIntInRange(0, 32768) < 16384) x = -x;
        if (pen->RandomFlipY && comms::RandomIntInRange(0, 32768) < 16384) y = -y;
    }
}

// ---------------------------------------------------------------- projection

ScreenProjection CurrentScreenProjection() {
    if (g_override) return *g_override;
    ScreenProjection out;
    if (comms::cViewer* camera = comms::widget_hooks::GetCurrentCamera()) {
        out.viewProjection = camera->viewProjection;
        out.width = camera->ViewportWidth();
        out.height = camera->ViewportHeight();
        out.orthoScale = camera->params.orthoScale;
        out.up = camera->up;
        out.right = camera->right;
        out.forward = camera->forward;
        out.orthographic = camera->params.orthographic;
    }
    return out;
}

void SetScreenProjectionOverride(const ScreenProjection* projection) { g_override = projection; }
const ScreenProjection* ScreenProjectionOverride() { return g_override; }

namespace {

// Window x and y of the divided clip coordinates.
void ToWindow(cVec3& p, float x, float y, const ScreenProjection& pr) {
    // Maps -1..1 to pixels with y pointing down: at width 800, x = 0.5 gives 600, and y = 1 gives
    // the top row, 0. p.z is left to the caller.
    p.x = (x + 1) * pr.width * 0.5f;
    p.y = (1 - y) * pr.height * 0.5f;
}

}  // namespace

void WorldToScreenPoint(cVec3& p) {
    const ScreenProjection pr = CurrentScreenProjection();
    const comms::cVec4 v = pr.viewProjection.TransformPoint(p);
    ToWindow(p, v.x / v.w, v.y / v.w, pr);
    // The divided depth is the form ScreenToWorld expects; the z of the other projections cannot
    // in general be passed back to it.
    p.z = v.z / v.w;
}

void WorldToScreen(cVec3& p) {
    const ScreenProjection pr = CurrentScreenProjection();
    const comms::cVec4 v = pr.viewProjection.TransformPoint(p);
    float depth = v.z;
    // An orthographic matrix yields w = 1, and there the depth is rescaled by the view's scale.
    if (v.w > 0.999f && v.w < 1.001f) depth *= 2 * pr.orthoScale;
    ToWindow(p, v.x / v.w, v.y / v.w, pr);
    p.z = depth;
}

void WorldToScreenClipped(cVec3& p) {
    const ScreenProjection pr = CurrentScreenProjection();
    const comms::cVec4 v = pr.viewProjection.TransformPoint(p);
    if (v.w == 0) {
        // On the camera plane: no division, and counted as behind.
        ToWindow(p, v.x, v.y, pr);
        p.z = -1000.0f;
        return;
    }
    ToWindow(p, v.x / v.w, v.y / v.w, pr);
    // A negative w mirrors x and y through the centre, so callers must check for the negative z
    // marker before trusting the position.
    p.z = v.w < 0 ? -1000.0f : v.z;
}

cVec3 WorldToScreenCopy(const cVec3& p) {
    cVec3 r = p;
    WorldToScreen(r);
    return r;
}

cVec3 WorldToScreenDepth(const cVec3& p) {
    const ScreenProjection pr = CurrentScreenProjection();
    const comms::cVec4 v = pr.viewProjection.TransformPoint(p);
    cVec3 r;
    ToWindow(r, v.x / v.w, v.y / v.w, pr);
    r.z = v.z;
    if (r.z > 0.999f && r.z < 1.0001f) r.z *= pr.orthoScale;
    return r;
}

void WorldToScreenRaw(cVec3& p) {
    const ScreenProjection pr = CurrentScreenProjection();
    const comms::cVec4 v = pr.viewProjection.TransformPoint(p);
    ToWindow(p, v.x / v.w, v.y / v.w, pr);
    p.z = v.z;
}

void ScreenToWorld(cVec3& p) {
    const ScreenProjection pr = CurrentScreenProjection();
    comms::cMat4 inverse;
    // A matrix that cannot be inverted, or a w of zero below, leaves p holding its window
    // coordinates.
    if (!comms::cMat4::Invert(pr.viewProjection, inverse)) return;
    const float x = 2 * p.x / pr.width - 1, y = 1 - 2 * p.y / pr.height;
    const comms::cVec4 v = inverse.TransformPoint(cVec3(x, y, p.z));
    if (v.w == 0) return;
    p = cVec3(v.x / v.w, v.y / v.w, v.z / v.w);
}

// ---------------------------------------------------------------- texture wrap

UVWrap UVWrapState;

bool TextureSetTexels(const scene::PaintScene& scene, int set, int* width, int* height) {
    *width = *height = 0;
    // The sizes stay zero on failure, and SetUVWrapOrigin relies on that because it ignores the
    // return value.
    if (set < 0 || set >= scene.UVSets.NValues || !scene.UVSets[set]) return false;
    *width = scene.UVSets[set]->TexSizeX;
    *height = scene.UVSets[set]->TexSizeY;
    // The set's record may still hold its default size while the render
    // target was made at the size the import chose.
    if (set < scene.RenderTargets.NValues && scene.RenderTargets[set] && scene.RenderTargets[set]->rtSizeX > 0 &&
        scene.RenderTargets[set]->rtSizeY > 0) {
        *width = scene.RenderTargets[set]->rtSizeX;
        *height = scene.RenderTargets[set]->rtSizeY;
    }
    return true;
}

void SetUVWrapOrigin(scene::PaintScene& scene, float u, float v, int kind) {
    if (scene.ActiveTextureSet < 0 || scene.ActiveTextureSet >= scene.UVSets.NValues) {
        // The index is repaired but UVWrapState keeps its previous tile; a new origin takes effect
        // on the next call.
        scene.ActiveTextureSet = 0;
        return;
    }
    int w = 0, h = 0;
    TextureSetTexels(scene, scene.ActiveTextureSet, &w, &h);
    if (kind == 1) {
        ui::ScreenToUV(u, v);
    } else if (kind == 2) {
        if (w > 0) u /= float(w);
        if (h > 0) v /= float(h);
    }
    UVWrap& s = UVWrapState;
    s.Origin[0] = u, s.Origin[1] = v;
    s.ISize[0] = w, s.ISize[1] = h;
    s.Size[0] = float(w), s.Size[1] = float(h);
    // First texel of a tile centred on the origin: u = 0.75 at width 1024 gives 256, so the tile
    // covers texels 256 to 1279.
    s.Offset[0] = int((u - 0.5f) * float(w));
    s.Offset[1] = int((v - 0.5f) * float(h));
}

void WrapTexelToTile(int& x, int& y) {
    const UVWrap& s = UVWrapState;
    if (s.ISize[0] <= 0 || s.ISize[1] <= 0) return;
    int rx = (x - s.Offset[0]) % s.ISize[0];
    int ry = (y - s.Offset[1]) % s.ISize[1];
    // The % operator keeps the sign of the dividend, so negatives need one more size added. With
    // offset 256 and size 1024, x = 100 gives -156, then 868, and ends as 1124.
    if (rx < 0) rx += s.ISize[0];
    if (ry < 0) ry += s.ISize[1];
    x = rx + s.Offset[0];
    y = ry + s.Offset[1];
}

void WrapUVToTile(float p[2]) {
    const UVWrap& s = UVWrapState;
    for (int a = 0; a < 2; ++a) {
        float q = p[a] - s.Origin[a];
        // Moves q into -0.5 up to but excluding 0.5 by whole tiles. With origin 0.9, p = 0.1 gives
        // q = -0.8, then 0.2, and ends as 1.1.
        q -= std::floor(q + 0.5f);
        p[a] = q + s.Origin[a];
    }
}

void WrapTexelCoordsToTile(float p[2]) {
    const UVWrap& s = UVWrapState;
    if (!(s.Size[0] > 0) || !(s.Size[1] > 0)) return;
    float q[2] = {p[0] / s.Size[0], p[1] / s.Size[1]};
    WrapUVToTile(q);
    p[0] = q[0] * s.Size[0];
    p[1] = q[1] * s.Size[1];
}

// ---------------------------------------------------------------- rectangles

bool ShapeRoundProfile = false;

float RectCoverage(const Rect& rect, float px, float py, float border) {
    const float d[4] = {std::min(px - rect.x, 1e8f), py - rect.y, rect.x + rect.width - px,
                        rect.y + rect.height - py};
    float m = d[0];
    for (float v : d) {
        if (v < 0) return 0;
        m = std::min(m, v);
    }
    // Coverage rises linearly from the nearest edge: 1 pixel inside a border of 4 gives 0.25.
    // Without a border, the edge itself already counts as full.
    return border > 0 ? std::min(m / border, 1.0f) : 1.0f;
}

float RectInsideDistance(const Rect& rect, float px, float py) {
    // Negative outside, where it is the signed distance to the most violated edge line rather than
    // the true distance to a corner.
    const float m = std::min(std::min(px - rect.x, py - rect.y),
                             std::min(rect.x + rect.width - px, rect.y + rect.height - py));
    if (m > 0 && ShapeRoundProfile) {
        const float r = std::min(std::fabs(rect.width), std::fabs(rect.height)) * 0.5f;
        // Bends the linear rise into a parabola that flattens at half the shorter side. For a 20 x
        // 20 rectangle r is 10, so a depth of 5 becomes 3.75 and the centre's 10 becomes 5.
        if (r > 0) return (r * r - (m - r) * (m - r)) / (2 * r);
    }
    return m;
}

bool BoxTouchesScreenRect(const comms::cRect& rect, const cVec3& boxMin, const cVec3& boxMax, float scale) {
    const cVec3 c = (boxMin + boxMax) * 0.5f, h = (boxMax - boxMin) * (0.5f * scale);
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the sign on each axis, which visits all eight corners.
        cVec3 p(c.x + (i & 1 ? h.x : -h.x), c.y + (i & 2 ? h.y : -h.y), c.z + (i & 4 ? h.z : -h.z));
        WorldToScreen(p);
        if (!(p.z > 0) || !std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        if (!any) {
            x0 = x1 = p.x, y0 = y1 = p.y, any = true;
        } else {
            x0 = std::fmin(x0, p.x), x1 = std::fmax(x1, p.x);
            y0 = std::fmin(y0, p.y), y1 = std::fmax(y1, p.y);
        }
    }
    // Compares the bounding rectangle of the projected corners, so a box whose outline passes just
    // beside the rectangle can still count. Touching edges count, and a box with no usable corner
    // does not.
    return any && x1 >= rect.x && x0 <= rect.x + rect.width && y1 >= rect.y && y0 <= rect.y + rect.height;
}

}  // namespace paint

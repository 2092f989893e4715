// Editing, coordinates, keys and drawing of the curve tools' curve: presses
// add, pick, insert and toggle points; the panel's commands reshape the curve;
// the navigation control turns, moves and scales it; Enter applies it once per
// symmetry pass; every frame the curve is dragged and drawn.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "ClassEngine/binstream.h"
#include "app/input/input_queries.h"
#include "app/frame/overlay_drawing.h"
#include "comms/io/io_hooks.h"
#include "comms/render/batches.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/curves/curve_tools.h"
#include "paint/tools/stroke_helpers.h"
#include "paint/tools/tool_registry.h"
#include "scene/file/paint_undo.h"
#include "scene/model/paint_scene.h"
#include "ui/commands/commands.h"
#include "ui/panels/panels.h"
#include "ui/options/draw2d.h"
#include "ui/options/option_values.h"
#include "ui/options/text_draw.h"
#include "voxel/brush/tool_input.h"

namespace paint {

using comms::cVec3;

namespace {

// Divides only when the length is above zero, so a zero vector comes back unchanged and the
// callers test the result's length where a zero would matter.
cVec3 Normalised(const cVec3& v) {
    const float l = v.Length();
    return l > 0 ? v * (1.0f / l) : v;
}

// The texture view keeps points in texels with this direction.
const cVec3 kTextureDirection(0, 0, -1);

// Both values are shared by all curve tools in the program rather than held per tool. The mode
// stays on from ToggleHardness until Escape; hoveredPoint is -1 for none and is refreshed by the
// drawing code, so a press or a key sees the hover of the last drawn frame.
bool toggleHardnessMode = false;
int hoveredPoint = -1;

// The current render target's size in texels, 0 without one.
void TargetSize(float* w, float* h) {
    scene::PaintScene& s = scene::AppScene;
    *w = *h = 0;
    // The active index may be negative, past the list or name an empty slot; in these cases the
    // size stays 0 and the two conversions below skip their scaling.
    const int set = s.ActiveTextureSet;
    if (set >= 0 && set < s.RenderTargets.NValues && s.RenderTargets[set]) {
        *w = float(s.RenderTargets[set]->rtSizeX);
        *h = float(s.RenderTargets[set]->rtSizeY);
    }
}

// A texel position to a point of the 2D texture view.
void TexelToView(float x, float y, float* vx, float* vy) {
    float w, h;
    TargetSize(&w, &h);
    // For example, texel 256 of a 1024 wide target is u = 0.25 before the view's own pan and zoom
    // are added. Without a target the texel value itself goes through as u or v.
    float u = w > 0 ? x / w : x, v = h > 0 ? y / h : y;
    ui::UVToScreen(u, v);
    *vx = u, *vy = v;
}

void ViewToTexel(float x, float y, float* tx, float* ty) {
    float w, h;
    TargetSize(&w, &h);
    // The inverse of TexelToView: the call turns x and y into u and v in place, and the next line
    // scales them back to texels.
    ui::ScreenToUV(x, y);
    *tx = w > 0 ? x * w : x, *ty = h > 0 ? y * h : y;
}

}  // namespace

// ---------------------------------------------------------------------------
// Curve coordinates

CurveProfileValue CurveTool::ProfileValueAt(float t) {
    // Throughout the code entries 0 to 2 are the direction, 3 the radius and 4 the depth at t.
    return Profile.Interpolate(t);
}

// With segment ends 0.25, 0.5 and 1, t = 0.6 tests segment 1 (0.5 is below), then segment 2 (1 is
// not), and gives segment 2 at (0.6 - 0.5) / 0.5 = 0.2. A t exactly on a joint belongs to the
// segment that ends there.
comms::CurvePos CurveTool::LocateParam(float t) const {
    const auto& segments = Spline.segments;
    if (segments.count == 0) return {0, 0};
    // The rebuild gives the segments rising end parameters: halve for the
    // first whose end is at or beyond t.
    int lo = 0, hi = segments.count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (segments[mid].param >= t) hi = mid;
        else lo = mid + 1;
    }
    return SegmentFraction(lo, t);
}

// For samples taken with rising t the cursor moves forward a few segments at most calls instead of
// searching again. The cursor belongs to the caller, one per run of samples. A NaN t, a cursor out
// of range or a t behind the cursor falls back to the full search, which also resets the cursor.
comms::CurvePos CurveTool::LocateParamRising(float t, int* cursor) const {
    const auto& segments = Spline.segments;
    if (segments.count == 0) return {0, 0};
    int k = *cursor;
    // The first segment whose end is at or beyond t, found from the cursor
    // while the segments before it end below t; otherwise by halving.
    if (t == t && k >= 0 && k <= segments.count && (k == 0 || segments[k - 1].param < t)) {
        while (k < segments.count && segments[k].param < t) ++k;
        *cursor = k;
        return SegmentFraction(k, t);
    }
    const comms::CurvePos at = LocateParam(t);
    *cursor = at.segment;
    return at;
}

// A segment index equal to the count means that t lies past the last end, and gives the end of the
// last segment. A segment without any span counts as already passed, fraction 1, which avoids a
// division by zero. The segment list must not be empty.
comms::CurvePos CurveTool::SegmentFraction(int segment, float t) const {
    const auto& segments = Spline.segments;
    if (segment >= segments.count) return {segments.count - 1, 1.0f};
    const float start = segment > 0 ? segments[segment - 1].param : 0.0f, span = segments[segment].param - start;
    const float u = span > 0 ? (t - start) / span : 1.0f;
    return {segment, std::clamp(u, 0.0f, 1.0f)};
}

// An empty spline gives the origin; the callers check the point or segment count where that would
// be a wrong place.
cVec3 CurveTool::CurvePointAt(float t) const {
    if (Spline.segments.count == 0) return cVec3(0, 0, 0);
    const comms::CurvePos at = LocateParam(t);
    return Spline.segments[at.segment].Eval(at.t);
}

// The tangent has length 1, except where the spline's own tangent is zero: then it stays zero, and
// so does every side vector crossed from it.
cVec3 CurveTool::CurveTangentAt(float t) const { return Normalised(Spline.TangentAt(LocateParam(t))); }

// Gives factors for width and depth at t, with lp as the share of the curve that the shape takes.
// A zero, negative or non-finite lp, like an unlisted profile, leaves both at 1. For profile 1
// with lp = 0.5 and t = 0.125, e is 0.5, s is 0.75, so the width factor is 0.75 and the depth
// factor 0.5625.
void CurveTool::ProfileAt(float t, float out[3]) const {
    const float lp = CurveProfileLength;
    float w = 1, d = 1;
    if (lp > 0 && std::isfinite(lp) && std::isfinite(t)) {
        const float c = std::min(t, 1 - t);
        const float e = std::min(2 * c / lp, 1.0f);
        // This ramp overshoots before it settles, which gives a head wider than the line: y = 0.3
        // gives 1.2, the peak is about 1.82 near y = 0.4545, and from y = 0.475 on it is 1. The
        // second ramp below rises straight to 1 without an overshoot.
        auto ramp = [](float y) { return y < 0.5f ? std::min(4 * y, std::max(40 * (0.5f - y), 1.0f)) : 1.0f; };
        auto second = [](float y) { return y < 0.5f ? std::min(2.1f * y, 1.0f) : 1.0f; };
        const float s = 1 - (1 - e) * (1 - e);
        float y = 0;
        switch (CurveProfile) {
        case 1: w = s, d = s * s; break;
        case 2: d = s * s; break;
        // Profiles 3 and 6 shape the end of the curve, 4 and 7 its start, and 5 and 8 go by the
        // nearer of the two ends.
        case 3: case 6: y = (1 - t) / lp; break;
        case 4: case 7: y = t / lp; break;
        case 5: case 8: y = 0.7f * e / lp; break;
        default: break;
        }
        if (CurveProfile >= 3 && CurveProfile <= 8) {
            w = ramp(y);
            // Profiles 3 to 5 deepen with the width; 6 to 8 keep the wide head but let the depth
            // rise only up to 1.
            d = CurveProfile <= 5 ? w : second(y);
        }
    }
    // The floor keeps a tapered end from reaching zero, as at t = 0 in profile 1, where the width
    // factor would be 0 and becomes 0.01.
    out[0] = std::max(w, 0.01f);
    out[1] = std::max(d, 0.01f);
    out[2] = 1;
}

// Tells whether p is close enough to the curve to insert a point there. The outputs are written
// only on success, and a null output is skipped. DrawInsertMarker and AddOrPickPoint share this
// test, so the marker shows where a press would insert.
bool CurveTool::NearestOnCurve(const cVec3& p, float* t, cVec3* direction, float* accept) {
    if (PointCount() < 2 || Spline.segments.count == 0) return false;
    const float at = Spline.ParamAt(Spline.Nearest(p, 0.0001f));
    // The two ends are refused, so a press beyond the last point extends the curve instead of
    // splitting it. Written as a negation, the test also refuses a NaN.
    if (!(at > 0 && at < 1)) return false;
    const CurveProfileValue v = ProfileValueAt(at);
    // On the surface half the radius is accepted, in the texture view all of it: with radius 10 a
    // point 7 away is on the curve in the texture view but not on the surface.
    const float distance = OnSurface ? v[3] / 2 : v[3];
    const cVec3 c = CurvePointAt(at);
    if (!((c - p).Length() < distance)) return false;
    if (t) *t = at;
    if (direction) *direction = cVec3(v[0], v[1], v[2]);
    if (accept) *accept = distance;
    return true;
}

// Turns a position into coordinates along, across and above the curve, measured in band widths
// apart from the part along it. The parameter p is changed too: on return it holds the offset from
// the nearest curve point, multiplied by SideSign. With fewer than two points p stays as it was
// and x and y serve as the coordinates.
CurveCoordinates CurveTool::LocateOnCurve(cVec3& p) {
    CurveCoordinates r;
    r.along = p.x, r.across = p.y, r.up = 1;
    if (PointCount() < 2 || Spline.segments.count == 0) return r;
    const comms::CurvePos pos = Spline.Nearest(p, 0.0001f);
    float start = 0, end = 0;
    Spline.SegmentRange(pos.segment, &start, &end);
    // The fraction within the segment is mapped back to the parameter of the whole curve: half way
    // through a segment from 0.2 to 0.6 is t = 0.4.
    float t = start + (end - start) * pos.t;
    t = std::clamp(t, 0.0f, 1.0f);
    float f[3];
    ProfileAt(t, f);
    const CurveProfileValue v = ProfileValueAt(t);
    r.width = v[3] * f[0] * WidthScale;
    r.depth = v[4] * f[1] * CurveDepthModulator;
    const cVec3 c = CurvePointAt(t);
    const cVec3 tangent = CurveTangentAt(t);
    const cVec3 n = Normalised(cVec3(v[0], v[1], v[2]));
    p = (p - c) * SideSign;
    // Stands in for a zero width in the divisions below; r.width itself still reports the zero.
    const float w = r.width != 0 ? r.width : 1e-20f;
    // Between the ends the distance follows the parameter. At an end it goes on along the end
    // tangent, so positions before the start and past the end still differ: past the end, an
    // offset of 4 along the tangent with width 2 and modulator 1 gives Length + 2.
    if (t > 0 && t < 1)
        r.along = t * Length;
    else
        r.along = tangent.Dot(p) / w * CurveRadiusModulator + (t >= 1 ? Length : 0);
    const cVec3 side = Normalised(cVec3::Cross(n, tangent));
    r.across = p.Dot(side) / w;
    r.forward = p.Dot(tangent) / w;
    r.up = p.Dot(n) / w;
    r.normal = n;
    r.t = t;
    return r;
}

// ---------------------------------------------------------------------------
// Editing

bool CurveTool::IsPickNearPoint() {
    // Uses 1.2 times the radius, a little more than the circle that a press must hit, so the
    // answer is already true just outside a point.
    const scene::SurfacePick& pick = scene::AppScene.PenHit;
    if (!pick.Hit) return false;
    for (int i = 0; i < PointCount(); ++i)
        if (i < Radii.Count() && (pick.Point - Positions[i]).Length() < 1.2f * Radii[i]) return true;
    return false;
}

bool CurveTool::PenNearCurvePoint() { return IsPickNearPoint(); }

// The five lists are parallel, and index i must mean the same point in each of them, so points are
// added and removed only through this method and RemovePoint here. Neither rebuilds the spline or
// records an undo step: the caller does both, once for a group of changes.
void CurveTool::InsertPoint(int at, const cVec3& p, const cVec3& d, float r, float depth) {
    Positions.Insert(at, p);
    Directions.Insert(at, d);
    Radii.Insert(at, r);
    Depths.Insert(at, depth);
    SharpFlags.Insert(at, 0);
}

void CurveTool::RemovePoint(int i) {
    // An index out of range is ignored, so no list can lose an entry that the others keep.
    if (i < 0 || i >= PointCount()) return;
    Positions.RemoveRange(i, 1);
    Directions.RemoveRange(i, 1);
    Radii.RemoveRange(i, 1);
    Depths.RemoveRange(i, 1);
    SharpFlags.RemoveRange(i, 1);
}

// One press is tried in a fixed order: grab a point under it, toggle a hardness flag, insert into
// the curve, append at the end. A radius of 0, as the right button passes, can still grab or
// insert, but it neither appends nor grabs the inserted point.
void CurveTool::AddOrPickPoint(const cVec3& direction, const cVec3& p, float r, float depth, bool textureView) {
    // Recorded before a mere grab too, because the plain drag that follows in DrawOverlay records
    // no step of its own.
    scene::PushCurveUndo();
    const int n = PointCount();
    int nearest = -1;
    float best = FLT_MAX;
    for (int i = 0; i < n; ++i) {
        const float distance = (p - Positions[i]).Length();
        // The first point whose circle holds the press is grabbed. In hardness mode this is
        // skipped, so that the loop runs through and finds the nearest point at whatever distance.
        if (!toggleHardnessMode && i < Radii.Count() && distance < Radii[i]) {
            grabbedPoint = i;
            return;
        }
        if (distance < best) best = distance, nearest = i;
    }
    if (toggleHardnessMode && n > 0) {
        // No rebuild is needed here, as DrawOverlay rebuilds the spline on every frame.
        if (nearest >= 0 && nearest < SharpFlags.Count()) SharpFlags[nearest] = SharpFlags[nearest] ? 0 : 1;
        return;
    }
    const bool on = !textureView;
    // Surface points are in scene units and texture points in texels, so one curve cannot hold
    // both: the first press in the other view starts a new curve.
    if (on != OnSurface) Clear();
    OnSurface = on;
    const cVec3 d = on ? direction : kTextureDirection;
    float t = 0;
    cVec3 at;
    // Near an existing point nothing is inserted, so a press there cannot set a second point
    // almost on top of the first.
    if (hoveredPoint == -1 && grabbedPoint == -1 && NearestOnCurve(p, &t, &at, nullptr)) {
        // Segment k - 1 runs from point k - 1 to point k, so a point inside it takes index k: a
        // press in the first segment becomes point 1. A t exactly on a joint lies in no segment,
        // and the press then adds nothing.
        for (int k = 1; k <= Spline.segments.count; ++k) {
            float start = 0, end = 0;
            Spline.SegmentRange(k - 1, &start, &end);
            if (k == 1) start = 0;
            if (!(t > start && t < end)) continue;
            if (k > PointCount()) break;  // the closing segment of a closed curve ends at the first point
            const CurveProfileValue v = ProfileValueAt(t);
            // The new point stands where the pen pressed, not on the curve, while its direction,
            // radius and depth are interpolated so that the band keeps its shape there.
            InsertPoint(k, p, at, v[3], v[4]);
            Rebuild();
            // The inserted point is held at once, so that the same press can go on to drag it.
            if (r > 0) grabbedPoint = k;
            return;
        }
        return;
    }
    // A press within 0.05 of the last point is dropped, so a repeated click does not give a
    // segment of almost no length.
    if ((PointCount() == 0 || (p - Positions[PointCount() - 1]).Length() > 0.05f) && r > 0) {
        InsertPoint(PointCount(), p, d, r, depth);
        Rebuild();
    }
}

bool CurveTool::OnLeftButtonDown() {
    const scene::SurfacePick& pick = scene::AppScene.PenHit;
    if (grabbedPoint == -1 && pick.Hit) {
        // The depth is stored as the pen's depth share times the radius: a share of 0.5 at radius
        // 4 gives 2.
        const float radius = ui::opt::GeneralPen.PenRadius;
        AddOrPickPoint(Stroke.PenNormal, pick.Point, radius, ui::opt::GeneralPen.DeepDegree * radius,
                       pick.TextureHit != 0);
    }
    return false;
}

// Passes no radius or depth, so that this button grabs points, inserts without holding, or toggles
// hardness. Holding it on a grabbed point resizes that point in DrawOverlay.
bool CurveTool::OnRightButtonDown() {
    const scene::SurfacePick& pick = scene::AppScene.PenHit;
    if (!app::IsUiCapturingInput() && grabbedPoint == -1 && pick.Hit)
        AddOrPickPoint(Stroke.PenNormal, pick.Point, 0, 0, pick.TextureHit != 0);
    return false;
}

// Letting go of either button ends the grab, whichever button began it.
bool CurveTool::OnLeftButtonUp() {
    grabbedPoint = -1;
    return false;
}

bool CurveTool::OnRightButtonUp() {
    grabbedPoint = -1;
    return false;
}

// Records no undo step; the Backspace key records it before calling.
void CurveTool::RemoveLastPoint() {
    if (PointCount() == 0) return;
    RemovePoint(PointCount() - 1);
    Rebuild();
}

// Finds the direction for a curve point by acting as if the pen touched the surface there: a hit
// is written to the shared pick, dabs gather the surface around it, and the stroke operation
// returns the direction. A face outside the paint model gives the texture view's direction, which
// is why SnapToSurface asks only for valid faces.
cVec3 CurveTool::SurfaceDirectionAt(const cVec3& position, int face, float radius, const cVec3& direction) {
    scene::PaintScene& s = scene::AppScene;
    if (face < 0 || face >= s.Faces.Count()) return kTextureDirection;
    // The pick and the pen normal belong to the live pen as well, so both are saved here and must
    // be put back before returning.
    const cVec3 savedNormal = Stroke.PenNormal;
    const scene::SurfacePick savedPick = s.PenHit;
    s.PenHit.Point = position;
    s.PenHit.Face = face;
    s.PenHit.Hit = 1;
    s.PenHit.TextureHit = 0;
    s.PenHit.Object = nullptr;
    ApplyPenDab(s, radius);
    ApplyPenDab(s, radius);
    Stroke.PenNormal = direction;
    cVec3 result = ApplyStrokeOperation();
    Stroke.PenNormal = savedNormal;
    s.PenHit = savedPick;
    // A zero or NaN result would leave the point without a usable direction, so the one passed in
    // is kept.
    if (!(result.Length() > 0)) result = direction;
    return result;
}

// Moves the points onto the surface along their directions and returns the largest move as a share
// of that point's radius: a move of 0.3 at radius 1.5 counts as 0.2. SubdivideOnSurface uses this
// to see when to stop. The spline is stale afterwards until Rebuild. In the texture view nothing
// moves and 0 is returned.
float CurveTool::SnapToSurface() {
    if (!OnSurface) return 0;
    float largest = 0;
    for (int i = 0; i < PointCount() && i < Directions.Count(); ++i) {
        const cVec3 old = Positions[i], d = Directions[i];
        int face = -1;
        // The ray runs through the point itself, and the cast takes the hit
        // nearest to it: cast from a point far behind, it would take the
        // surface nearest to that point, the far side of a closed model when
        // the direction is the surface's outward one.
        const cVec3 hit = scene::AppScene.RayCast(old, d, &face);
        if (face == -1 && hit.x == old.x && hit.y == old.y && hit.z == old.z)
            continue;  // nothing hit: the point and its direction stay
        const float r = i < Radii.Count() ? Radii[i] : 0;
        // A hit on something other than the paint model (a volume shown in
        // the room) keeps the point's direction: the texture view's (0, 0, -1)
        // would send the next snap of that point down the z axis.
        if (face >= 0) Directions[i] = SurfaceDirectionAt(old, face, r, d);
        // A point without a radius is still moved but does not count towards the result, which
        // avoids a division by zero.
        const float m = r > 0 ? (hit - old).Length() / r : 0;
        if (m > largest) largest = m;
        Positions[i] = hit;
    }
    return largest;
}

// Shifts the points and snaps them again, without undo or rebuild, like the other reshaping
// helpers below. A zero or NaN offset is ignored.
void CurveTool::MoveBy(const cVec3& v) {
    if (!(v.Length() > 0)) return;
    for (int i = 0; i < PointCount(); ++i) Positions[i] = Positions[i] + v;
    SnapToSurface();
}

void CurveTool::ScaleBy(float f) {
    if (f == 1) return;
    const cVec3 c = Centroid();
    // The same as c + (p - c) * f: with the centre at 0 and f = 2, a point at 3 goes to 6. The
    // radii do not change. The centre is taken before the loop, since moving points would shift
    // it.
    for (int i = 0; i < PointCount(); ++i) Positions[i] = Positions[i] + (Positions[i] - c) * (f - 1);
    SnapToSurface();
}

// Turns the curve about its centroid so that the arm to p points towards p + v. Only the direction
// of the drag counts, not its length along the arm, so the shape is never stretched. A p on the
// centroid gives no arm and nothing happens.
void CurveTool::RotateByDrag(const cVec3& p, const cVec3& v) {
    const cVec3 c = Centroid();
    if (!(v.Length() > 0) || !((p - c).Length() > 0)) return;
    const cVec3 axis = OnSurface ? Normalised(cVec3::Cross(p - c, v)) : cVec3(0, 0, 1);
    // The frame (axis, b, w) is carried onto (axis, a, u). With the centre at 0, the axis along z,
    // p = (1, 0, 0) and v = (-1, 1, 0), b is x, w is y, a is y and u is -x, so a point at (0, 2,
    // 0) goes to (-2, 0, 0), a quarter turn.
    const cVec3 b = Normalised(p - c), a = Normalised(p + v - c);
    const cVec3 u = Normalised(cVec3::Cross(axis, a)), w = Normalised(cVec3::Cross(axis, b));
    for (int i = 0; i < PointCount(); ++i) {
        const cVec3 q = Positions[i] - c;
        Positions[i] = c + axis * axis.Dot(q) + a * b.Dot(q) + u * w.Dot(q);
    }
    SnapToSurface();
}

void CurveTool::FlattenToLine() {
    const int n = PointCount();
    if (n > 2) {
        const cVec3 a = Positions[0], line = Positions[n - 1] - a;
        const float l2 = line.Dot(line);
        // Inner points drop square onto the line between the end points and keep their place along
        // it: on a line from (0, 0, 0) to (10, 0, 0), the point (3, 4, 0) has share 30 / 100 and
        // goes to (3, 0, 0). With both ends in one place there is no line, and the points stay.
        if (l2 > 0)
            for (int i = 1; i < n - 1; ++i) Positions[i] = a + line * ((Positions[i] - a).Dot(line) / l2);
    }
    SnapToSurface();
}

// Points slide along their own arm from the centroid, so their angles and order remain. Points
// that do not lie in one plane end on a sphere rather than a circle, and one on the centroid
// stays, having no arm.
void CurveTool::RoundToCircle(float radius) {
    if (PointCount() == 0 || !(radius > 0)) return;
    const cVec3 c = Centroid();
    for (int i = 0; i < PointCount(); ++i) {
        const cVec3 d = Positions[i] - c;
        const float l = d.Length();
        if (l > 0) Positions[i] = c + d * (radius / l);
    }
    SnapToSurface();
}

void CurveTool::SetLine() {
    scene::PushCurveUndo();
    FlattenToLine();
    Rebuild();
}

void CurveTool::SetCircle() {
    scene::PushCurveUndo();
    const int n = PointCount();
    if (n < 2) return;
    const cVec3 c = Centroid();
    float sum = 0;
    for (int i = 0; i < n; ++i) sum += (Positions[i] - c).Length();
    // The mean distance keeps the size roughly as it was: arms of 2, 3 and 4 become a circle of
    // radius 3.
    RoundToCircle(sum / float(n));
    Rebuild();
}

// Spreads the points at equal steps of the curve parameter. Everything is sampled from the old
// curve before any point is overwritten, and the hardness flags are cleared because the points no
// longer stand where they were set.
void CurveTool::Equdist() {
    scene::PushCurveUndo();
    const int n = PointCount();
    if (n < 2) return;
    std::vector<cVec3> p(static_cast<size_t>(n));
    std::vector<CurveProfileValue> v(static_cast<size_t>(n));
    // A closed curve has one more step, or its last point would land on the first: four points go
    // to 0, 1/3, 2/3 and 1 when open, and to 0, 0.25, 0.5 and 0.75 when closed.
    const float steps = float(n - 1 + (CurveClosed ? 1 : 0));
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / steps;
        p[size_t(i)] = CurvePointAt(t);
        v[size_t(i)] = ProfileValueAt(t);
    }
    for (int i = 0; i < n; ++i) {
        const CurveProfileValue& e = v[size_t(i)];
        Positions[i] = p[size_t(i)];
        Directions[i] = cVec3(e[0], e[1], e[2]);
        Radii[i] = e[3];
        Depths[i] = e[4];
        SharpFlags[i] = 0;
    }
    SnapToSurface();
    Rebuild();
}

// Puts one point into the middle of each segment and leaves the spline as it was, so the positions
// still come from the old curve and the caller must rebuild. A curve of one segment is left alone.
void CurveTool::InsertMidpoints() {
    const int segments = Spline.segments.count;
    if (segments <= 1) return;
    // Parameters first: the insertions do not rebuild the spline.
    std::vector<float> mids(static_cast<size_t>(segments));
    for (int k = 0; k < segments; ++k) {
        float start = 0, end = 0;
        Spline.SegmentRange(k, &start, &end);
        mids[size_t(k)] = (start + end) / 2;
    }
    for (int k = 0; k < segments; ++k) {
        const float t = mids[size_t(k)];
        const CurveProfileValue v = ProfileValueAt(t);
        // After k insertions the start of segment k stands at 2k, so its midpoint goes to 2k + 1:
        // A B C becomes A m0 B C, then A m0 B m1 C. The midpoint of a closing segment goes to the
        // end of the list.
        InsertPoint(std::min(2 * k + 1, PointCount()), CurvePointAt(t), cVec3(v[0], v[1], v[2]), v[3], v[4]);
    }
}

void CurveTool::Subdiv() {
    scene::PushCurveUndo();
    if (Spline.segments.count <= 1 || PointCount() < 2) return;
    InsertMidpoints();
    SnapToSurface();
    Rebuild();
}

// Adds points until the curve lies close to the surface: a round in which no point moved by 0.2 of
// its radius or more is the last. Five rounds are the limit, since the points nearly double each
// time: 3 become 5, 9, 17, 33 and 65 on an open curve. ApplySymmetric calls this on a curve it has
// already saved.
void CurveTool::SubdivideOnSurface() {
    if (!OnSurface || PointCount() < 2) return;
    for (int round = 0; round < 5; ++round) {
        InsertMidpoints();
        const float m = SnapToSurface();
        Rebuild();
        if (m < 0.2f) break;
    }
}

// Only switches the mode on; presses then toggle the nearest point until Escape.
void CurveTool::ToggleHardness() { toggleHardnessMode = true; }

// ---------------------------------------------------------------------------
// The navigation control

namespace {
// Null without an active tool or when that tool is not a curve, so the callers check it first.
CurveTool* ActiveCurve() { return dynamic_cast<CurveTool*>(GetActiveTool()); }
}  // namespace

// Works out where point 0 would go under the turn and hands that to RotateByDrag as a drag of
// point 0. If that point lies on the centroid or on the axis it does not move, and neither does
// the curve.
void CurveNavy::Rotate(float, float, float angle) {
    CurveTool* tool = ActiveCurve();
    if (!tool || tool->PointCount() == 0) return;
    const cVec3 p0 = tool->Positions[0], c = tool->Centroid();
    cVec3 axis(0, 0, 1);
    if (tool->OnSurface) {
        comms::cViewer* camera = comms::RenderSystem::GetCamera();
        axis = camera ? Normalised(camera->forward) : Normalised(Stroke.ViewDir);
    }
    if (!(axis.Length() > 0)) return;
    // An angle of 1 from the control turns by 32 degrees, here converted to radians.
    const float a = 32 * angle * float(M_PI) / 180;
    const cVec3 q = p0 - c;
    // Rodrigues' turn of q about the axis.
    const cVec3 turned = q * std::cos(a) + cVec3::Cross(axis, q) * std::sin(a) + axis * (axis.Dot(q) * (1 - std::cos(a)));
    const cVec3 r = c + turned;
    if (r.x != p0.x || r.y != p0.y || r.z != p0.z) tool->RotateByDrag(p0, r - p0);
}

void CurveNavy::Move(float dx, float dy) {
    CurveTool* tool = ActiveCurve();
    if (!tool) return;
    if (!tool->OnSurface) {
        float x0, y0, x1, y1;
        // Two view positions are converted and subtracted, so the view's pan cancels out and only
        // the zoom scales the movement.
        ViewToTexel(0, 0, &x0, &y0);
        ViewToTexel(-dx, -dy, &x1, &y1);
        tool->MoveBy(cVec3(x0 - x1, y0 - y1, 0));
        return;
    }
    comms::cViewer* camera = comms::RenderSystem::GetCamera();
    if (!camera) return;
    const cVec3 c = tool->Centroid();
    cVec3 a = c, b = c + camera->right;
    WorldToScreenClipped(a);
    WorldToScreenClipped(b);
    // The length on screen of one unit to the camera's right, measured at the centroid so that
    // perspective is allowed for. At 50 pixels a unit, a dx of 100 becomes a shift of 2 units.
    const float s = (b - a).Length();
    if (!(s > 0)) return;
    tool->MoveBy((camera->right * dx + camera->up * dy) * (-1.0f / s));
}

void CurveNavy::Scale(float, float, float factor, float) {
    if (CurveTool* tool = ActiveCurve()) tool->ScaleBy(factor);
}

// ---------------------------------------------------------------------------
// Keys

bool CurveTool::CurveKey(int key) {
    switch (key) {
    case 13: {
        // Enter with a modifier held is not taken here.
        if (!voxel::NoModifierKeysDown()) return false;
        scene::PaintScene& s = scene::AppScene;
        // A hidden layer gets a warning instead of paint, and the key still counts as used.
        if (CurrentLayerIsHidden(s)) {
            ui::WarnInvisibleLayer();
            return true;
        }
        ApplySymmetric();
        return true;
    }
    case 27:
        // In hardness mode the first Escape only leaves the mode; another one clears the curve,
        // which can be undone.
        if (toggleHardnessMode) {
            toggleHardnessMode = false;
        } else {
            scene::PushCurveUndo();
            Clear();
        }
        return true;
    case 8:
        scene::PushCurveUndo();
        RemoveLastPoint();
        return true;
    case 46: {
        // The held point goes before the one under the pen. Either index may be older than the
        // last change to the list, hence the range check.
        const int i = grabbedPoint != -1 ? grabbedPoint : hoveredPoint;
        if (i == -1 || i >= PointCount()) return false;
        scene::PushCurveUndo();
        RemovePoint(i);
        Rebuild();
        // The points after the removed one have moved down by one, so both indices would now name
        // another point.
        grabbedPoint = -1;
        hoveredPoint = -1;
        return true;
    }
    default: return false;
    }
}

namespace {
// The mirror signs of pass (i, j, k).
cVec3 PassSigns(int i, int j, int k) { return cVec3(i ? -1.0f : 1.0f, j ? -1.0f : 1.0f, k ? -1.0f : 1.0f); }
// Mirroring twice with the same signs returns the point, which DrawOverlay relies on: about a
// centre at 10, an x of 13 goes to 7 and back to 13.
cVec3 Mirror(const cVec3& p, const cVec3& signs) {
    const cVec3& c = SymmetryCentre;
    return cVec3(c.x + (p.x - c.x) * signs.x, c.y + (p.y - c.y) * signs.y, c.z + (p.z - c.z) * signs.z);
}
// Directions have no place, so they are mirrored by sign alone, without the centre.
cVec3 Times(const cVec3& d, const cVec3& signs) { return cVec3(d.x * signs.x, d.y * signs.y, d.z * signs.z); }
}  // namespace

// Each count is the last pass number on its axis, so loops run from 0 up to and including it: with
// x and z on there are 2 * 1 * 2 = 4 passes. The texture view has one pass whatever the flags say.
void CurveTool::SymmetryCounts(int* x, int* y, int* z) const {
    const bool on = OnSurface;
    *x = on && (SymmetryFlags & 1) ? 1 : 0;
    *y = on && (SymmetryFlags & 2) ? 1 : 0;
    *z = on && (SymmetryFlags & 4) ? 1 : 0;
}

// Paints the curve once per pass. The passes work on the tool's own points, so the curve is first
// written to memory and read back at the end, which also drops the points that the subdivision
// added.
void CurveTool::ApplySymmetric() {
    CurveFlip = 1.0f;
    MemoryBinStream copy;
    WriteCurves(copy);
    SubdivideOnSurface();
    float& deep = ui::opt::GeneralPen.DeepDegree;
    const float savedDeep = deep;
    // While the passes run the pen's depth share holds a sign alone, negative with the invert key.
    // The user's value must be put back after the last pass.
    deep = IsInvertActive() ? -1.0f : 1.0f;
    int X, Y, Z;
    SymmetryCounts(&X, &Y, &Z);
    for (int i = 0; i <= X; ++i)
        for (int j = 0; j <= Y; ++j)
            for (int k = 0; k <= Z; ++k) {
                if (!OnSurface) {
                    ApplyCurve();
                    continue;
                }
                const cVec3 signs = PassSigns(i, j, k);
                std::vector<cVec3> kept(static_cast<size_t>(PointCount()));
                for (int p = 0; p < PointCount(); ++p) {
                    const cVec3 d = Times(Directions[p], signs);
                    Directions[p] = d;
                    // A mirrored point is cast onto the surface and may end elsewhere than its
                    // exact mirror, so mirroring back would not recover it; the position is kept
                    // for the next pass instead.
                    kept[size_t(p)] = Positions[p];
                    const cVec3 m = Mirror(Positions[p], signs);
                    if (i || j || k) {
                        int face = -1;
                        // The model need not be symmetric, so the mirrored point is brought onto
                        // the surface that is really there, and takes its direction from that
                        // place.
                        Positions[p] = scene::AppScene.RayCast(m, d, &face);
                        if (face >= 0)
                            Directions[p] = SurfaceDirectionAt(Positions[p], face, p < Radii.Count() ? Radii[p] : 0, d);
                    } else {
                        Positions[p] = m;
                    }
                }
                Rebuild();
                // One or three mirrored axes turn left into right and give -1; two cancel out and
                // give 1. It is set before ApplyCurve and goes back to 1 after the last pass.
                CurveFlip = signs.x * signs.y * signs.z;
                ApplyCurve();
                for (int p = 0; p < PointCount() && p < int(kept.size()); ++p) {
                    Positions[p] = kept[size_t(p)];
                    Directions[p] = Times(Directions[p], signs);
                }
            }
    CurveFlip = 1.0f;
    copy.SetReadPos(0);
    ReadCurves(copy);
    // The spline still follows the last pass until it is rebuilt from the restored points.
    Rebuild();
    deep = savedDeep;
    // What the passes painted is one undo step of its own, as a stroke's is
    // when the pen lifts; left pending, it would join the next stroke's step.
    EndStroke();
}

// ---------------------------------------------------------------------------
// Per frame: dragging and drawing

void CurveTool::DrawOverlay() {
    if (StrokeMode == kStrokeLines || StrokeMode == kStrokeCurves) StrokeMode = 0;
    // Both carry over from frame to frame. radiusReference is the pen's distance from the held
    // point in the last frame of a right-button drag, 0 for none yet. leftWas starts at -1, so
    // that a button already down on the first frame is not taken for a new press.
    static float radiusReference = 0;
    static int leftWas = -1;
    if (toggleHardnessMode) {
        float pointer[2] = {0, 0}, at[2] = {0, 0};
        if (app::GetCursorPos2D(pointer)) {
            // 28 pixels below the pointer; the text drawer counts from the top.
            app::CursorPos2DToClient(pointer, at);
            comms::RenderSystem::ResetShaderOverride();
            int limit = 10000;
            ui::DrawTextEx(int(at[0]), int(at[1] + 28), comms::io_hooks::LocalizedText("TOGGLE_HADRNESS_HINT"), 12, 0xFFFFFFFFu,
                           &limit, 100000, 0, true);
            app::RestoreDefaultRenderState();
        }
    }
    const bool capturing = app::IsUiCapturingInput();
    const bool left = app::IsKeyPressed(1) && !capturing;
    const bool right = app::IsKeyPressed(2) && !capturing;
    if (leftWas == -1) leftWas = left ? 1 : 0;
    if (!right) radiusReference = 0;
    const scene::SurfacePick& pick = scene::AppScene.PenHit;
    // The held index may be left from a longer curve, so it is checked against the lists before
    // use.
    if (grabbedPoint != -1 && grabbedPoint < Radii.Count() && grabbedPoint < PointCount() && pick.Hit) {
        const cVec3 offset = pick.Point - Positions[grabbedPoint];
        const float l = offset.Length();
        const bool pressed = left && !leftWas;
        if (right) {
            if (radiusReference == 0)
                radiusReference = l;
            else {
                // The radius grows in step with the pen's distance from the point: from 2 to 3 it
                // is multiplied by 1.5. The first frame only records the distance, so the radius
                // does not jump when the drag starts.
                Radii[grabbedPoint] *= l / radiusReference;
                radiusReference = l;
            }
        } else {
            radiusReference = 0;
            if (l != 0) {
                // One reshaping per frame: with Shift and the invert key both
                // down the curve moves only, as a turn by the same offset
                // after the move would carry it twice as far as the pen.
                if (app::IsShiftPressed()) {
                    // Recorded on the frame of the press alone, so a drag over many frames is
                    // undone in one go.
                    if (pressed) scene::PushCurveUndo();
                    MoveBy(offset);
                } else if (IsInvertActive()) {
                    if (pressed) scene::PushCurveUndo();
                    // Offsets up to 0.1 are ignored, because the direction of so short a drag is
                    // unsteady and the curve would jitter.
                    if (l > 0.1f) RotateByDrag(Positions[grabbedPoint], offset);
                } else {
                    Positions[grabbedPoint] = pick.Point;
                    SnapToSurface();
                }
            }
        }
    }
    // Must follow the drag code, which compares this frame's button with the last one's.
    leftWas = left ? 1 : 0;
    int X, Y, Z;
    SymmetryCounts(&X, &Y, &Z);
    bool first = true;
    for (int i = 0; i <= X; ++i)
        for (int j = 0; j <= Y; ++j)
            for (int k = 0; k <= Z; ++k) {
                // Each pass mirrors the points in place, rebuilds and draws, then applies the same
                // mirror again to bring them back.
                const cVec3 signs = PassSigns(i, j, k);
                CurveFlip = signs.x * signs.y * signs.z;
                for (int p = 0; p < PointCount() && p < Directions.Count(); ++p) {
                    Positions[p] = Mirror(Positions[p], signs);
                    Directions[p] = Times(Directions[p], signs);
                }
                Rebuild();
                DrawCurve(!first);
                first = false;
                for (int p = 0; p < PointCount() && p < Directions.Count(); ++p) {
                    Positions[p] = Mirror(Positions[p], signs);
                    Directions[p] = Times(Directions[p], signs);
                }
                CurveFlip = 1.0f;
            }
    // The last pass may have left the spline on mirrored points; presses, keys and commands
    // between frames need it to match the real ones.
    Rebuild();
}

// ---------------------------------------------------------------------------
// Drawing

namespace {
// The top byte is the opacity: mirrored copies use the same colours at about half for outlines and
// a quarter for circles, so the real curve stands out.
constexpr uint32_t kOutline = 0xFFFFFF00u, kOutlineMirrored = 0x80FFFF00u;
constexpr uint32_t kControl = 0xFFFFFF00u, kControlMirrored = 0x40FFFF00u;
constexpr uint32_t kInsertMarker = 0xFF00FF00u;

// The line colour of the texture view: the pen colour while both colour
// switches are on, else white.
uint32_t TextureViewColour() {
    if (!ui::opt::EnableChannels[1] || !ui::opt::EnableChannels[0]) return 0xFFFFFFFFu;
    const float* c = ui::opt::GeneralPen.Color;
    // Adding 0.5 before the cut rounds to the nearest step, so 0.5 becomes 128. The clamp stops a
    // value outside 0 to 1 from spilling into the next byte.
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
    return 0xFF000000u | byte(c[2]) << 16 | byte(c[1]) << 8 | byte(c[0]);
}
}  // namespace

// Where circles overlap, the point with the highest index is taken, as the loop does not stop at
// the first match.
int CurveTool::UpdateHoveredPoint() {
    hoveredPoint = -1;
    const scene::SurfacePick& pick = scene::AppScene.PenHit;
    if (!pick.Hit) return -1;
    for (int j = 0; j < PointCount() && j < Radii.Count(); ++j)
        if ((pick.Point - Positions[j]).Length() < Radii[j]) hoveredPoint = j;
    return hoveredPoint;
}

void CurveTool::DrawInsertMarker() {
    const scene::SurfacePick& pick = scene::AppScene.PenHit;
    float t = 0, accept = 0;
    cVec3 d;
    // Shown only when a press here would insert a point rather than grab one, so hoveredPoint must
    // be refreshed before this is called.
    if (pick.Hit && hoveredPoint == -1 && grabbedPoint == -1 && NearestOnCurve(pick.Point, &t, &d, &accept))
        app::DrawCircle3D(pick.Point, d, accept, kInsertMarker);
}

// Counts the gaps between points: 3 points at 30 per gap give 60, and fewer than two points give
// 0, so the callers check for two points before they divide by this.
int CurveTool::BandSamples(int perSegment) const {
    return std::max(PointCount() - 1, 0) * perSegment;
}

void CurveTool::DrawCurve(bool mirroredPass) {
    if (!OnSurface) {
        DrawCurve2D();
        return;
    }
    const int n = PointCount();
    const uint32_t control = mirroredPass ? kControlMirrored : kControl;
    // A single point has no curve yet, so just its circle is shown.
    if (n < 2) {
        for (int i = 0; i < n && i < Radii.Count() && i < Directions.Count(); ++i)
            app::DrawCircle3D(Positions[i], Directions[i], Radii[i], control);
        comms::RenderSystem::FlushAll();
        return;
    }
    // The outline is drawn over the model, so parts behind or inside the surface stay visible.
    comms::RenderSystem::SetDepthTest(false);
    comms::RenderSystem::ResetShaderOverride();
    const uint32_t outline = mirroredPass ? kOutlineMirrored : kOutline;
    const int m = BandSamples(30);
    cVec3 prevC, prevA, prevB;
    for (int k = 0; k <= m; ++k) {
        const float t = float(k) / float(m);
        const cVec3 c = CurvePointAt(t);
        float f[3];
        ProfileAt(t, f);
        const CurveProfileValue v = ProfileValueAt(t);
        const cVec3 side = cVec3::Cross(CurveTangentAt(t), cVec3(v[0], v[1], v[2])) * f[0];
        const cVec3 e = side * (v[3] * CurveRadiusModulator);
        const bool end = k == 0 || k == m;
        // At both ends the edges meet on the centre line, which closes the outline.
        const cVec3 a = end ? c : c + e, b = end ? c : c - e;
        if (k > 0) {
            ui::DrawLine2DColors(prevC, c, outline, outline);
            ui::DrawLine2DColors(prevA, a, outline, outline);
            ui::DrawLine2DColors(prevB, b, outline, outline);
        }
        prevC = c, prevA = a, prevB = b;
    }
    UpdateHoveredPoint();
    for (int j = 0; j < n && j < Radii.Count() && j < Directions.Count(); ++j)
        app::DrawCircle3D(Positions[j], Directions[j], Radii[j], control);
    DrawInsertMarker();
    comms::RenderSystem::FlushAll();
}

void CurveTool::DrawControlCircles2D(uint32_t c) {
    float ox, oy;
    TexelToView(0, 0, &ox, &oy);
    for (int j = 0; j < PointCount() && j < Radii.Count(); ++j) {
        float x, y, rx, ry;
        TexelToView(Positions[j].x, Positions[j].y, &x, &y);
        TexelToView(Radii[j], 0, &rx, &ry);
        const uint32_t colour = j == hoveredPoint ? 0xFFFFFFFFu : (j == grabbedPoint ? 0xFFFFFF00u : c);
        // The view's scale is had by subtracting where texel 0 lands: if 0 lands at 100 and a
        // radius of 50 at 125, the circle is drawn with radius 25.
        ui::DrawCircle(x, y, rx - ox, 0, colour);
    }
    comms::RenderSystem::FlushAll();
}

void CurveTool::DrawCurve2D() {
    const uint32_t c = TextureViewColour();
    const int n = PointCount();
    if (n >= 2) {
        comms::RenderSystem::ResetShaderOverride();
        comms::RenderSystem::SetDepthTest(false);
        const int m = BandSamples(40);
        float pa[2] = {0, 0}, pb[2] = {0, 0};
        for (int k = 0; k <= m; ++k) {
            // Dividing by m - 1 makes the last two samples both t = 1. With two points m is 40:
            // sample 39 still has its full width, and sample 40 brings both edges to the centre,
            // which draws the closing line across the end.
            const float t = std::min(float(k) / float(m - 1), 1.0f);
            const cVec3 centre = CurvePointAt(t);
            float f[3];
            ProfileAt(t, f);
            const CurveProfileValue v = ProfileValueAt(t);
            const cVec3 side = cVec3::Cross(CurveTangentAt(t), kTextureDirection) * f[0];
            const cVec3 e = side * (v[3] * CurveRadiusModulator);
            float a[2], b[2];
            if (k == m) {
                TexelToView(centre.x, centre.y, &a[0], &a[1]);
                b[0] = a[0], b[1] = a[1];
            } else {
                TexelToView(centre.x + e.x, centre.y + e.y, &a[0], &a[1]);
                TexelToView(centre.x - e.x, centre.y - e.y, &b[0], &b[1]);
            }
            // The first lines start from the centre, which closes the outline at the start in the
            // same way.
            if (k == 0) TexelToView(centre.x, centre.y, &pa[0], &pa[1]), pb[0] = pa[0], pb[1] = pa[1];
            ui::DrawLineZ1(pa[0], pa[1], a[0], a[1], 0, c);
            ui::DrawLineZ1(pb[0], pb[1], b[0], b[1], 0, c);
            pa[0] = a[0], pa[1] = a[1], pb[0] = b[0], pb[1] = b[1];
        }
        comms::RenderSystem::FlushAll();
    }
    hoveredPoint = -1;
    const scene::SurfacePick& pick = scene::AppScene.PenHit;
    if (pick.Hit)
        for (int j = 0; j < n && j < Radii.Count(); ++j)
            if ((pick.Point - Positions[j]).Length() < Radii[j]) hoveredPoint = j;
    DrawControlCircles2D(c);
}

// ---------------------------------------------------------------------------
// The picture band

void PictureBandCounts(int points, int* samples, int* vertices) {
    // Each sample has two vertices, one per edge: 3 points give 60 samples and 120 vertices.
    // Beyond the limit a longer curve is sampled more coarsely, because the band's indices are
    // 16-bit and must reach every vertex.
    int s = std::max(points - 1, 0) * 30, v = std::max(points - 1, 0) * 60;
    if (v > kMaxPictureBandVertices) s = kMaxPictureBandVertices / 2, v = kMaxPictureBandVertices;
    *samples = s;
    *vertices = v;
}

namespace {
// The tint of the picture: the pen colour with both colour switches on,
// else white; red and blue exchanged for the renderer.
uint32_t PictureTint(uint32_t alpha) {
    uint32_t c = 0x00FFFFFFu;
    if (ui::opt::EnableChannels[1] && ui::opt::EnableChannels[0]) c = TextureViewColour() & 0x00FFFFFFu;
    // The outer bytes change places and the middle one stays: 0x112233 becomes 0x332211.
    c = (c & 0x0000FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu);
    return alpha << 24 | c;
}
}  // namespace

// Builds a strip along the curve that carries the picture, w by h pixels out of a W0 by H0
// texture. Samples are taken first, then the length is summed, then the vertices are set, as the
// height depends on the full length. Returns the number of samples; on 0 there is nothing to draw,
// and the lists must not be used.
int CurveTool::BuildPictureBand(float w, float h, float W0, float H0, uint32_t tint, bool flip, bool screen,
                                float acrossSign, std::vector<PictureBandVertex>& vertices,
                                std::vector<uint16_t>& indices) {
    int s = 0, V = 0;
    PictureBandCounts(PointCount(), &s, &V);
    if (s < 2 || Spline.segments.count == 0) {
        vertices.clear();
        indices.clear();
        return 0;
    }
    // Every vertex and index is written below: a list kept from the last
    // frame is only resized.
    vertices.resize(size_t(V));
    indices.resize(size_t(s - 1) * 6);
    for (int k = 0; k + 1 < s; ++k) {
        // Two triangles join sample k to the next one: for k = 1 they are 2, 3, 4 and 4, 3, 5,
        // where even vertices lie on one edge and odd ones on the other.
        const uint16_t a = uint16_t(2 * k);
        uint16_t* q = &indices[size_t(k) * 6];
        q[0] = a, q[1] = uint16_t(a + 1), q[2] = uint16_t(a + 2);
        q[3] = uint16_t(a + 2), q[4] = uint16_t(a + 1), q[5] = uint16_t(a + 3);
    }
    // The samples of the curve, in runs on the workers: each run's searches
    // go on from its own last sample. The profile's keys are made ready
    // here, before the runs read them.
    static std::vector<cVec3> centres, tangents;
    // These lists keep their memory between frames but are shared by all callers, so two calls
    // must not run at the same time.
    static std::vector<CurveProfileValue> values;
    static std::vector<float> along;
    along.resize(size_t(s));
    centres.resize(size_t(s));
    tangents.resize(size_t(s));
    values.resize(size_t(s));
    Profile.Interpolate(0);
    const float last = float(s - 1);
    auto runs = [&](auto&& body) {
        // A range of 1024 samples or fewer is not split, so short curves do not pay for the
        // workers. The call returns after all runs have ended, so the next stage can read what any
        // run wrote.
        tbb::parallel_for(tbb::blocked_range<int>(0, s, 1024), [&](const tbb::blocked_range<int>& r) {
            body(r.begin(), r.end());
        });
    };
    runs([&](int first, int end) {
        // A run may start in the middle of the curve, so its first segment is found by a full
        // search; later samples only move forward from it.
        int segment = LocateParam(float(first) / last).segment, key = 0;
        for (int k = first; k < end; ++k) {
            const float t = float(k) / last;
            const comms::CurvePos at = LocateParamRising(t, &segment);
            centres[size_t(k)] = Spline.segments[at.segment].Eval(at.t);
            tangents[size_t(k)] = Normalised(Spline.TangentAt(at));
            values[size_t(k)] = Profile.InterpolateRising(t, &key);
        }
    });
    // The length in radii as sampled, summed in order, then the band's
    // half width that keeps the picture's aspect.
    runs([&](int first, int end) {
        // Sample 0 has no predecessor. The first sample of a run reads a centre that another run
        // wrote, which is why the centres are finished in a stage of their own.
        for (int k = std::max(first, 1); k < end; ++k) {
            const float r = values[size_t(k)][3];
            along[size_t(k)] = r > 0 ? (centres[size_t(k)] - centres[size_t(k - 1)]).Length() / r : 0.0f;
        }
    });
    float L = 0;
    along[0] = 0;
    // Each total needs the one before it, so this part stays in order on one thread.
    for (int k = 1; k < s; ++k) {
        if (values[size_t(k)][3] > 0) L += along[size_t(k)];
        along[size_t(k)] = L;
    }
    if (!(L > 0)) return 0;
    // In units of the radius: a 200 by 100 picture on a curve 10 radii long is 100 * 10 / 200 = 5
    // radii high, so half is 2.5. The local radius is multiplied in below, so the picture narrows
    // and widens with the curve.
    const float half = (h * L / w) / 2;
    runs([&](int first, int end) {
        for (int k = first; k < end; ++k) {
            const float t = float(k) / last;
            const cVec3 c = centres[size_t(k)];
            const CurveProfileValue& v = values[size_t(k)];
            const float Lk = along[size_t(k)];
            float f[3];
            ProfileAt(t, f);
            const cVec3 n = screen ? kTextureDirection : cVec3(v[0], v[1], v[2]);
            const cVec3 side = cVec3::Cross(tangents[size_t(k)], n) * (f[0] * CurveFlip);
            const cVec3 e = side * (v[3] * CurveRadiusModulator * acrossSign * half);
            // Follows the distance covered rather than t, so the picture is not squeezed where
            // samples lie closer. It ends at w / W0: a picture 200 wide in a texture of 400 stops
            // at 0.5.
            const float u = (w * Lk / W0) / L;
            float v0 = 0, v1 = h / H0;
            if (screen) std::swap(v0, v1);
            if (flip) v0 = 1 - v0, v1 = 1 - v1;
            const cVec3 p0 = c - e, p1 = c + e;
            // Sample k writes just its own two entries, so the runs never touch the same one.
            vertices[size_t(2 * k)] = {p0.x, p0.y, p0.z, tint, u, v0, 0, 0};
            vertices[size_t(2 * k + 1)] = {p1.x, p1.y, p1.z, tint, u, v1, 0, 0};
        }
    });
    if (screen)
        for (PictureBandVertex& p : vertices) {
            TexelToView(p.x, p.y, &p.x, &p.y);
            p.z = 0;
        }
    return s;
}

namespace {

// The picture band's mesh of each form, made again on every draw.
std::unique_ptr<comms::BaseMesh> bandMesh[2];
// Form 0 is the band in the scene and form 1 the one in the texture view. Each shader is loaded on
// first use, and -1 means not yet.
int bandShader[2] = {-1, -1};

void DrawBand(int form, const std::vector<PictureBandVertex>& vertices, const std::vector<uint16_t>& indices,
              int texture, float falloff) {
    bandMesh[form] = std::make_unique<comms::BaseMesh>();
    comms::BaseMesh& mesh = *bandMesh[form];
    // The vertex structure is copied byte for byte, so its layout must match this format; the
    // stride check below catches a difference in size.
    mesh.Create(int(vertices.size()), int(indices.size()), comms::VF_PosColorTex2);
    if (mesh.stride != int(sizeof(PictureBandVertex))) return;  // no renderer
    std::memcpy(mesh.GetVertices(), vertices.data(), vertices.size() * sizeof(PictureBandVertex));
    std::memcpy(mesh.GetIndices16(), indices.data(), indices.size() * sizeof(uint16_t));
    mesh.SetNumVertices(int(vertices.size()));
    mesh.SetNumIndices(int(indices.size()));
    // Takes the number of triangles, not of indices.
    mesh.SetDrawParam(int(indices.size()) / 3);
    mesh.SetTexture(texture, 0);
    if (bandShader[form] == -1)
        bandShader[form] = comms::RenderSystem::LoadShader("draw_pic_over_curve", comms::VF_PosColorTex2,
                                                           form ? "#define SCREEN_SPACE" : "#define WORLD_SPACE");
    mesh.SetShader(bandShader[form]);
    comms::RenderSystem::SetShader(bandShader[form]);
    const int constant = comms::RenderSystem::GetShaderConstant(bandShader[form], "Falloff");
    // Squaring makes small settings act gently: 0.5 gives 2 and 1 gives 8. A shader without this
    // constant is left as it is.
    if (constant != -1) comms::cRender::SetConstantFloat(constant, falloff * falloff * 8);
    mesh.Draw();
}

}  // namespace

// Draws the picture band, then the centre line and the control circles over it. The texture view
// has its own method, which takes no flip or highlight.
void CurveTool::DrawPictureOverCurve(float falloff, int texture, float width, float height, bool flip, bool highlight) {
    if (!OnSurface) {
        DrawPictureOverCurve2D(falloff, texture, width, height);
        return;
    }
    const float W0 = float(comms::RenderSystem::GetTextureWidth(texture));
    const float H0 = float(comms::RenderSystem::GetTextureHeight(texture));
    const int n = PointCount();
    // Without a curve, or without a picture of at least one pixel each way, just the points are
    // shown; this also keeps the band's divisions by these sizes from meeting a zero.
    if (n < 2 || W0 < 1 || H0 < 1 || width < 1 || height < 1) {
        for (int i = 0; i < n && i < Radii.Count() && i < Directions.Count(); ++i)
            app::DrawCircle3D(Positions[i], Directions[i], Radii[i], 0xFFFFFF00u);
        comms::RenderSystem::FlushAll();
        return;
    }
    const uint32_t outline = highlight ? kOutlineMirrored : kOutline;
    const uint32_t control = highlight ? 0x400000FFu : 0xFF0000FFu;
    comms::RenderSystem::SetDepthTest(false);
    std::vector<PictureBandVertex> vertices;
    std::vector<uint16_t> indices;
    const int s = BuildPictureBand(width, height, W0, H0, PictureTint(highlight ? 0x60 : 0x90), flip, false,
                                   CurveAcrossSign(), vertices, indices);
    if (s > 0) DrawBand(0, vertices, indices, texture, falloff);
    comms::RenderSystem::SetDepthTest(false);
    // DrawBand leaves its own shader set, which must go before the plain lines are drawn.
    comms::RenderSystem::ResetShaderOverride();
    cVec3 prev = CurvePointAt(0);
    // With no band s is 0, so the centre line is left out too.
    for (int k = 1; k <= s; ++k) {
        const cVec3 c = CurvePointAt(float(k) / float(s));
        ui::DrawLine2DColors(prev, c, outline, outline);
        prev = c;
    }
    UpdateHoveredPoint();
    for (int j = 0; j < n && j < Radii.Count() && j < Directions.Count(); ++j) {
        const uint32_t c = j == hoveredPoint ? 0xA0FFFFFFu : (j == grabbedPoint ? 0xA0FFFF00u : control);
        app::DrawCircle3D(Positions[j], Directions[j], Radii[j], c);
    }
    DrawInsertMarker();
    comms::RenderSystem::FlushAll();
    // Later drawing expects the depth test, which was off for the band and the lines.
    comms::RenderSystem::SetDepthTest(true);
}

void CurveTool::DrawPictureOverCurve2D(float falloff, int texture, float width, float height) {
    const float W0 = float(comms::RenderSystem::GetTextureWidth(texture));
    const float H0 = float(comms::RenderSystem::GetTextureHeight(texture));
    const int n = PointCount();
    if (n >= 2 && W0 >= 1 && H0 >= 1 && width >= 1 && height >= 1) {
        std::vector<PictureBandVertex> vertices;
        std::vector<uint16_t> indices;
        // The across sign is reversed against the scene's band, and the picture's top and bottom
        // are exchanged through the screen argument.
        if (BuildPictureBand(width, height, W0, H0, PictureTint(0x90), false, true, -CurveAcrossSign(), vertices,
                             indices) > 0)
            DrawBand(1, vertices, indices, texture, falloff);
    }
    const uint32_t c = TextureViewColour();
    if (n >= 2) {
        comms::RenderSystem::ResetShaderOverride();
        comms::RenderSystem::SetDepthTest(false);
        const int m = BandSamples(40);
        float px, py;
        TexelToView(Positions[0].x, Positions[0].y, &px, &py);
        for (int k = 0; k <= m; ++k) {
            // Sampled as in DrawCurve2D, where t reaches 1 one sample early; here the last line
            // simply has no length.
            const cVec3 centre = CurvePointAt(std::min(float(k) / float(m - 1), 1.0f));
            float x, y;
            TexelToView(centre.x, centre.y, &x, &y);
            ui::DrawLineZ1(px, py, x, y, 0, c);
            px = x, py = y;
        }
        comms::RenderSystem::FlushAll();
    }
    hoveredPoint = -1;
    comms::RenderSystem::FlushAll();
    comms::RenderSystem::ResetShaderOverride();
    UpdateHoveredPoint();
    DrawControlCircles2D(c);
}

// ---------------------------------------------------------------------------
// What the stroke helpers read of the active curve

int CurvePointCount() {
    // Gives 0 when the active tool is not a curve tool, so callers need no check of their own.
    CurveTool* tool = ActiveCurve();
    return tool ? tool->PointCount() : 0;
}

// Writes three floats to out on success; on false it leaves out untouched, so the caller must look
// at the result first.
bool CurvePointDirection(int i, float* out) {
    CurveTool* tool = ActiveCurve();
    if (!tool || i < 0 || i >= tool->Directions.Count() || i >= tool->PointCount()) return false;
    out[0] = tool->Directions[i].x, out[1] = tool->Directions[i].y, out[2] = tool->Directions[i].z;
    return true;
}

}  // namespace paint

// The curve sets in the viewport: the per-frame rebuild of the dirty curves
// with the radius drag, the segment under the cursor, where a click would
// put the next point (on the surface, or on the view plane through the
// current point) and how the symmetry plane keeps new points on its side.
#include <algorithm>
#include <cmath>

#include "app/input/input_queries.h"
#include "app/startup/app_main.h"
#include "comms/render/render.h"
#include "comms/widgets/picking.h"
#include "comms/widgets/viewer.h"
#include "paint/tools/basic_tool.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "ui/options/draw2d.h"
#include "voxel/data/cursor_point.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/core/screen_overlays.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "voxel/data/voxel_undo.h"

namespace voxel {

using comms::cVec3;

namespace {

// The index goes straight into points, here and in MeanRadius, so callers test it with ValidPoint
// first or loop inside points.Count().
cVec3 PositionOf(const CurveSet& set, int point) {
    const float* p = set.points[point].position;
    return {p[0], p[1], p[2]};
}

float MeanRadius(const CurveSet& set, int point) {
    const float* r = set.points[point].radius;
    return (r[0] + r[1] + r[2]) / 3.0f;
}

bool ValidPoint(const CurveSet& set, int point) { return point >= 0 && point < set.points.Count(); }

cVec3 ViewDirection() {
    if (const comms::cViewer* camera = comms::cRender::GetCurrentCamera()) return camera->forward;
    return cVec3(0, 0, 1);
}

// Identity stands in when there is no active tool, so the symmetry code can use the result without
// a special case.
comms::cMat4 ModelMatrix() {
    comms::cMat4 m = comms::cMat4::Identity;
    if (paint::BasicTool* tool = paint::GetActiveTool()) tool->GetObjectTransform(&m);
    return m;
}

// One axis is chosen even when several flag bits are set: bit 4 wins over bit 2, and X is what
// remains. Flags 6 give Z, flags 3 give Y. Callers rule out zero flags beforehand, since zero
// would also come out as X.
cVec3 SymmetryAxis(int flags) { return flags & 4 ? cVec3(0, 0, 1) : flags & 2 ? cVec3(0, 1, 0) : cVec3(1, 0, 0); }

// Divides by w so that a matrix with a projective part still yields a point; a w of 0 is left
// undivided to avoid infinities.
cVec3 Carried(const comms::cMat4& m, const cVec3& p) {
    const comms::cVec4 o = m.TransformPoint(p);
    cVec3 r(o.x, o.y, o.z);
    if (o.w != 0 && o.w != 1) r = r / o.w;
    return r;
}

// The symmetry plane in world space (its normal oriented as the set's
// points lie, see SnapToSymmetryPlane); false without symmetry.
bool SymmetryPlane(const CurveSet& set, cVec3& origin, cVec3& normal) {
    const int flags = paint::SymmetryFlags & 7;
    if (!flags) return false;
    const cVec3 axis = SymmetryAxis(flags);
    const comms::cMat4 m = ModelMatrix();
    const comms::cVec4 o = m.TransformPoint(paint::SymmetryCentre);
    origin = cVec3(o.x, o.y, o.z);
    if (o.w != 0 && o.w != 1) origin = origin / o.w;
    comms::cVec4 d;
    // The axis goes in with w = 0, so the matrix turns and scales it but its translation has no
    // effect, unlike the centre above.
    m.Transform4(d, comms::cVec4(axis, 0.0f));
    normal = cVec3(d.x, d.y, d.z);
    // A matrix that flattens the axis to nothing leaves no usable normal. The negated test also
    // rejects a NaN length.
    if (!(normal.Normalize() > 0)) return false;
    constexpr float kOnPlane = 1e-5f;
    for (int i = 0; i < set.points.Count(); ++i) {
        // The first point clearly off the plane decides the side for the whole set. Points within
        // 1e-5 are skipped because the sign of their distance is only rounding noise.
        const float e = (PositionOf(set, i) - origin).Dot(normal);
        if (std::fabs(e) <= kOnPlane) continue;
        if (e < 0) normal = -normal;
        return true;
    }
    // Every point on the plane: the side facing the camera.
    if (const comms::cViewer* camera = comms::cRender::GetCurrentCamera()) {
        const cVec3 toCentre = camera->params.orthographic ? cVec3(0, 0, 0) : origin - camera->params.eye;
        if (toCentre.Dot(normal) > 0) normal = -normal;
    }
    return true;
}

}  // namespace

// Reflects in the tool's local space, where the plane is given by SymmetryCentre and an axis, then
// carries the result back. With the centre at x = 1 and a local point at x = 4, e is 3 and the
// mirror lands at 4 - 6 = -2. The point is left untouched when symmetry is off, the matrix has no
// inverse or the result is not finite. A point lying on the plane is still rewritten, yet returns
// false, so a caller can tell that its mirror would be a duplicate.
bool MirrorBySymmetry(cVec3& point) {
    const int flags = paint::SymmetryFlags & 7;
    if (!flags) return false;
    const comms::cMat4 m = ModelMatrix();
    comms::cMat4 inverse;
    if (!comms::cMat4::Invert(m, inverse)) return false;
    const cVec3 local = Carried(inverse, point);
    const cVec3 axis = SymmetryAxis(flags);
    const float e = (local - paint::SymmetryCentre).Dot(axis);
    const cVec3 mirrored = Carried(m, local - axis * (2 * e));
    if (!std::isfinite(mirrored.x) || !std::isfinite(mirrored.y) || !std::isfinite(mirrored.z)) return false;
    const bool moved = mirrored.Distance(point) > CurveSet::kOnSymmetryPlane;
    point = mirrored;
    return moved;
}

// Intersects the pick ray with the plane through the given point that is perpendicular to the
// view. Every failure returns that point unchanged, so the caller gets a usable position but no
// sign that the cursor missed.
cVec3 CursorOnViewPlane(const cVec3& point, float x, float y) {
    const comms::cSeg ray = ui::GetPointerPickRay(x, y);
    cVec3 d = ray.end - ray.start;
    if (!(d.Normalize() > 0)) return point;
    const cVec3 n = ViewDirection();
    const cVec3 a = ray.start, b = ray.start + d * 40000.0f;
    const float ea = (a - point).Dot(n), eb = (b - point).Dot(n);
    // The ray's two ends must lie on opposite sides of the plane or touch it. The equality test
    // catches a ray lying within the plane, where both distances are 0 and the division below
    // would be 0 / 0.
    if (!((ea <= 0 && eb >= 0) || (ea >= 0 && eb <= 0)) || ea == eb) return point;
    // Signed distances of -10 and 30 give t = -10 / -40 = 0.25, a quarter of the way along the
    // ray.
    const float t = ea / (ea - eb);
    const cVec3 hit = a + (b - a) * t;
    if (!std::isfinite(hit.x) || !std::isfinite(hit.y) || !std::isfinite(hit.z)) return point;
    return hit;
}

// True means the point is now on the plane, including one that was there already. False covers
// both a point on the set's own side and the option or symmetry being off, and leaves the point as
// it was.
bool CurveSet::SnapToSymmetryPlane(cVec3& point) const {
    if (!SnapCurveToSymmPlane) return false;
    cVec3 origin, normal;
    if (!SymmetryPlane(*this, origin, normal)) return false;
    const float e = (point - origin).Dot(normal);
    if (e > 0) return false;
    // e is zero or negative here, so subtracting normal * e moves the point towards the set's
    // side: at e = -3 it travels 3 along the normal and stops on the plane.
    point = point - normal * e;
    return true;
}

bool CurveSet::IsClose(const cVec3& point) const {
    if (!SnapCurveToSymmPlane) return false;
    cVec3 origin, normal;
    if (!SymmetryPlane(*this, origin, normal)) return false;
    return std::fabs((point - origin).Dot(normal)) <= kOnSymmetryPlane;
}

// A surface hit is returned as it is, without the symmetry snap; only the view plane result is
// snapped. The plane passes through the current point, else through the last knot of the current
// curve, else through the origin.
bool CurveSet::ProjectCursor(cVec3& out) {
    if (VoxelCursor.onSurface) {
        out = VoxelCursor.point;
        return true;
    }
    float cursor[2] = {0, 0};
    app::GetCursorPos2D(cursor);
    const comms::cSeg ray = ui::GetPointerPickRay(cursor[0], cursor[1]);
    if ((ray.end - ray.start).LengthSq() == 0) return false;  // no view to project through
    // A stale curve index falls back to the last curve, and to -1 when the set is empty. This
    // changes the set's state, not just a local copy.
    if (currentCurve < 0 || currentCurve >= CurveCount()) currentCurve = CurveCount() - 1;
    cVec3 through(0, 0, 0);
    if (ValidPoint(*this, currentPoint)) {
        through = PositionOf(*this, currentPoint);
    } else if (SplineCurve* c = Current(); c && c->Knots.Count() && ValidPoint(*this, c->Knots[c->Knots.Count() - 1].Point())) {
        through = PositionOf(*this, c->Knots[c->Knots.Count() - 1].Point());
    }
    out = CursorOnViewPlane(through, cursor[0], cursor[1]);
    SnapToSymmetryPlane(out);
    return true;
}

// Treats each pair of neighbouring knots as a straight tapered tube and keeps the hit with the
// least depth along the view. The outputs are written only on a hit. The link from last knot to
// first is not tested, even on a closed curve.
bool CurveSet::PickSegment(float x, float y, int& farEnd, int& nearEnd) const {
    const comms::cSeg ray = ui::GetPointerPickRay(x, y);
    if ((ray.end - ray.start).LengthSq() == 0) return false;
    const cVec3 view = ViewDirection();
    float best = 3.4028235e38f;
    bool found = false;
    for (int c = 0; c < curves.Count(); ++c) {
        const DynArray<CurveKnot>& knots = curves[c]->Knots;
        for (int j = 1; j < knots.Count(); ++j) {
            const int pj = knots[j].Point(), pk = knots[j - 1].Point();
            if (!ValidPoint(*this, pj) || !ValidPoint(*this, pk)) continue;
            const cVec3 a = PositionOf(*this, pj), b = PositionOf(*this, pk);
            const cVec3 e = b - a;
            const float l2 = e.LengthSq();
            // Coincident points have no direction, and l2 is the divisor for w below.
            if (!(l2 > 0)) continue;
            comms::cSeg segment;
            segment.Set(a, b);
            cVec3 onRay, onSegment;
            comms::ClosestPointsBetweenSegments(comms::SegClampStart, ray, segment, onRay, onSegment);
            const float w = (onSegment - a).Dot(e) / l2;
            // Only the ray's start is clamped in the call above, so the closest point may lie
            // beyond either end of the segment; such hits are dropped.
            if (!(w >= 0 && w <= 1)) continue;
            // w runs from 0 at pj to 1 at pk. With mean radii 4 and 8, w = 0.25 gives 3 + 2 = 5,
            // and the ray must pass closer than that.
            const float radius = (1 - w) * MeanRadius(*this, pj) + w * MeanRadius(*this, pk);
            if (!(radius > onRay.Distance(onSegment))) continue;
            const float depth = onSegment.Dot(view);
            if (!(depth < best)) continue;
            best = depth;
            found = true;
            farEnd = w < 0.5f ? pk : pj;
            nearEnd = w < 0.5f ? pj : pk;
        }
    }
    return found;
}

// Scales the radii by how far the cursor has moved along the screen line from the point to where
// the drag began. BeginRadiusDrag must have set dragOrigin and radiusDragScale first.
void CurveSet::DragUpdate() {
    if (!ValidPoint(*this, currentPoint)) currentPoint = -1;
    if (!radiusDragActive) return;
    // A stroke the program draws itself holds no buttons: the drag outlives it.
    if (!app::IsKeyPressed(2) && !app::Frame().syntheticStroke) {
        radiusDragActive = 0;
        return;
    }
    if (currentPoint == -1) return;
    float pointer[2] = {0, 0};
    app::GetCursorPos2D(pointer);
    const comms::cVec2 cursor = ui::PointerToScreen(pointer[0], pointer[1]);
    cVec3 S = PositionOf(*this, currentPoint);
    paint::WorldToScreenClipped(S);
    float ux = dragOrigin[0] - S.x, uy = dragOrigin[1] - S.y;
    const float len = std::sqrt(ux * ux + uy * uy);
    // With the point exactly under the drag origin there is no direction to measure along, so this
    // frame changes nothing.
    if (!(len > 0)) return;
    ux /= len, uy /= len;
    const float p = ux * (cursor.x - S.x) + uy * (cursor.y - S.y);
    if (!std::isfinite(p)) return;
    // The exponential keeps the factor positive, so a radius cannot be dragged through zero.
    // Moving 80 pixels outwards multiplies it by about 2.72, and moving 80 back undoes that. Since
    // steps multiply, the total depends on the distance travelled and not on the number of frames.
    const float k = std::exp((p - radiusDragScale) / 80.0f);
    for (float& r : points[currentPoint].radius) r *= k;
    // The next frame measures from here; keeping the old value would apply the same movement
    // again.
    radiusDragScale = p;
    const float* at = points[currentPoint].position;
    // A copy, so that MovePoint is not handed a pointer into the points array. The position itself
    // does not change.
    const float same[3] = {at[0], at[1], at[2]};
    MovePoint(currentPoint, same, false);
}

// The drag step comes first so that meshes built below see this frame's radii.
void CurveSet::RebuildDirty() {
    DragUpdate();
    previewQuality = 1;
    for (int c = 0; c < curves.Count(); ++c) {
        SplineCurve* curve = curves[c];
        if (!curve->dirty) continue;
        // The bounds are added before and after the build: the old area has to be redrawn where
        // the curve has left it, the new one where it has arrived.
        RedrawRect.Union(curve->MeshBounds());
        curve->BuildMesh(*this);
        curve->dirty = 0;
        RedrawRect.Union(curve->MeshBounds());
    }
    // Point areas are added on every call, whether or not any curve was dirty.
    for (int i = 0; i < points.Count(); ++i) {
        const float r = MeanRadius(*this, i);
        const cVec3 p = PositionOf(*this, i);
        VolumeBox box;
        for (int a = 0; a < 3; ++a) box.min[a] = (&p.x)[a] - r, box.max[a] = (&p.x)[a] + r;
        RedrawRect.Union(BoxScreenRect(box));
    }
}

}  // namespace voxel

namespace voxel {

namespace {

// Segment mode of the curve picks: the turn gizmo, or Shift differing from
// "CurvInvertShiftAction".
bool SegmentMode() { return cmRotateMode || app::IsShiftPressed() != CurvInvertShiftAction; }

constexpr int kAllEnds = comms::SegClampStart | comms::SegClampEnd | comms::SegClampStart2 | comms::SegClampEnd2;

// The closest points of the ray and the chord a..b; the chord's fraction.
float RayToChord(const comms::cSeg& ray, const cVec3& a, const cVec3& b, cVec3& onChord, float& distance) {
    comms::cSeg chord;
    chord.Set(a, b);
    cVec3 onRay;
    comms::ClosestPointsBetweenSegments(kAllEnds, ray, chord, onRay, onChord);
    distance = onRay.Distance(onChord);
    const float l2 = (b - a).LengthSq();
    // A chord of zero length reports fraction 0 instead of dividing by zero; the clamp absorbs
    // rounding at the ends.
    return l2 > 0 ? std::clamp((onChord - a).Dot(b - a) / l2, 0.0f, 1.0f) : 0.0f;
}

// A point may be used by several curves, so all of them are searched; one moved knot is enough to
// mark a curve.
void MarkCurvesThrough(CurveSet& set, const BitArray& moved) {
    for (int c = 0; c < set.CurveCount(); ++c)
        for (const CurveKnot& k : set.curves[c]->Knots)
            if (moved.Test(k.Point())) {
                set.curves[c]->dirty = 1;
                break;
            }
}

}  // namespace

// Finds the curve nearest to the ray in two passes, coarse and then fine, and fills pick with all
// InsertAtPick needs. The pick may be filled even when false is returned, so the return value has
// to be checked.
bool CurveSet::PickOnTubeAt(CurvePick& pick, bool onlyCurrent, float x, float y) {
    if (SegmentMode()) return false;
    // Existing points take precedence: where one is under the cursor, no place for a new one is
    // offered.
    if (PickNearest(x, y).point >= 0) return false;
    comms::cSeg ray = ui::GetPointerPickRay(x, y);
    cVec3 d = ray.end - ray.start;
    if (!(d.Normalize() > 0)) return false;
    ray.Set(ray.start, ray.start + d * 40000.0f);
    // Carried over from curve to curve, so a later curve must come closer than the earlier ones.
    // Curves 1000 units or more from the ray are ignored.
    float best = 1000;
    bool result = false;
    for (int c = 0; c < curves.Count(); ++c) {
        if (onlyCurrent && c != currentCurve) continue;
        SplineCurve& curve = *curves[c];
        const int n = curve.Knots.Count();
        const comms::CurveSpline& spline = curve.spline;
        if (n < 2) continue;
        // The chord of the 9 samples per segment nearest to the ray.
        int keptSegment = -1;
        float keptStart = 0, keptDistance = best;
        for (int i = 0; i < spline.segments.count; ++i) {
            const comms::CubicBezier& b = spline.segments[i];
            // The distance to the sphere's centre less its radius is the least any point inside it
            // could have, so segments that cannot beat best are skipped before sampling.
            if (comms::PointToSegmentDistance(kAllEnds, ray, b.sphereCentre) - b.sphereRadius >= best) continue;
            cVec3 prev = b.Eval(0);
            for (int k = 1; k <= 8; ++k) {
                const cVec3 next = b.Eval(float(k) / 8);
                if (next.Distance(prev) > 0.0001f) {
                    cVec3 on;
                    float dist = 0;
                    RayToChord(ray, prev, next, on, dist);
                    if (dist < keptDistance) keptDistance = dist, keptSegment = i, keptStart = float(k - 1) / 8;
                }
                prev = next;
            }
        }
        if (keptSegment < 0) continue;
        // Refined over the kept chord: sub-chords 1/64 apart.
        const comms::CubicBezier& b = spline.segments[keptSegment];
        bool refined = false;
        float hitU = 0, hitDistance = best;
        cVec3 hit;
        cVec3 prev = b.Eval(keptStart);
        for (int k = 1; k <= 8; ++k) {
            // The kept chord spans 1/8 and is cut into eight pieces. With keptStart 0.25 and k = 3
            // the piece runs from 0.28125 to 0.296875, and w = 0.5 puts hitU at 0.2890625.
            const float u1 = std::min(1.0f, keptStart + float(k) / 64), u0 = keptStart + float(k - 1) / 64;
            const cVec3 next = b.Eval(u1);
            cVec3 on;
            float dist = 0;
            const float w = RayToChord(ray, prev, next, on, dist);
            if (dist < hitDistance) hitDistance = dist, hit = on, hitU = u0 + (u1 - u0) * w, refined = true;
            prev = next;
        }
        if (!refined) continue;
        // The modulo serves the closing segment: with 4 knots, segment 3 joins knot 3 to knot 0.
        const int j = keptSegment % n, j1 = (j + 1) % n;
        const CurveKnot& k0 = curve.Knots[j];
        const CurveKnot& k1 = curve.Knots[j1];
        if (!ValidPoint(*this, k0.Point()) || !ValidPoint(*this, k1.Point())) continue;
        pick.curve = c;
        pick.distance = hitDistance;
        pick.knot = j;
        pick.position = hit;
        pick.insert = CurveKnot::Make(0, nullptr, 0);
        for (int a = 0; a < 3; ++a) {
            pick.insert.angles[a] = k0.angles[a] + (k1.angles[a] - k0.angles[a]) * hitU;
            pick.insert.scale[a] = k0.scale[a] + (k1.scale[a] - k0.scale[a]) * hitU;
            const float r0 = points[k0.Point()].radius[a], r1 = points[k1.Point()].radius[a];
            pick.radius[a] = r0 + (r1 - r0) * hitU;
        }
        // Lowered only after the knots proved valid, so a curve skipped above does not block the
        // others.
        best = hitDistance;
        float start = 0, end = 1;
        // hitU is local to one segment, while radiusSpline is read at a parameter of the whole
        // curve, hence the conversion.
        spline.SegmentRange(keptSegment, &start, &end);
        const float t = std::clamp(start + (end - start) * hitU, 0.0f, 1.0f);
        const float radius = curve.radiusSpline.times.count ? curve.radiusSpline.Interpolate(t).x : pick.radius[0];
        // Overwritten by each nearer curve, so the answer is about the nearest one: the ray must
        // pass inside its tube.
        result = hitDistance < radius;
    }
    return result;
}

// The pick's indices refer to the set as it was when picked; they are only range-checked here, so
// use the pick before the knots change. Returns the new point's index, or -1.
int CurveSet::InsertAtPick(const CurvePick& pick) {
    if (pick.curve < 0 || pick.curve >= CurveCount()) return -1;
    SplineCurve& c = *curves[pick.curve];
    if (pick.knot < 0 || pick.knot >= c.Knots.Count()) return -1;
    const float at[3] = {pick.position.x, pick.position.y, pick.position.z};
    const int point = AddPoint(at, pick.radius);
    CurveKnot k = pick.insert;
    k.SetPoint(point);
    k.flags = JaggedLineByDefault ? CurveKnot::kSharp : 0;
    k.reserved &= ~0x3FFFu;
    // Goes behind the segment's first knot. On the closing segment that is the end of the list,
    // which is the right place between last and first.
    c.Knots.Insert(pick.knot + 1, k);
    c.dirty = 1;
    currentCurve = pick.curve;
    currentPoint = point;
    editState = 3;
    return point;
}

void CurveSet::BeginRadiusDrag() {
    currentPoint = -1;
    float pointer[2] = {0, 0};
    app::GetCursorPos2D(pointer);
    const PickResult hit = PickNearest(pointer[0], pointer[1]);
    if (!hit.hit || !ValidPoint(*this, hit.point)) return;
    currentPoint = hit.point;
    // Written after a point is hit but before any radius changes, so a miss leaves no undo step.
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    radiusDragActive = 1;
    const comms::cVec2 cursor = ui::PointerToScreen(pointer[0], pointer[1]);
    dragOrigin[0] = cursor.x, dragOrigin[1] = cursor.y, dragOrigin[2] = 0;
    editState = 1;
    cVec3 S = PositionOf(*this, currentPoint);
    paint::WorldToScreenClipped(S);
    const float d = std::hypot(cursor.x - S.x, cursor.y - S.y);
    // This equals the projection DragUpdate computes while the cursor has not moved, so the first
    // factor is exp(0) = 1 and the radius does not jump.
    radiusDragScale = d > 0 && std::isfinite(d) ? d : 1.0f;
}

// Appends to out without clearing it, and may repeat a point: a closed curve of two knots lists
// the same neighbour twice. GatherLinked filters the repeats.
void CurveSet::NeighbourPoints(int point, DynArray<int>& out) const {
    for (int c = 0; c < curves.Count(); ++c) {
        const SplineCurve& curve = *curves[c];
        const int n = curve.Knots.Count();
        for (int i = 0; i < n; ++i) {
            const bool hasPrev = i > 0 || curve.closed;
            const int prev = (i + n - 1) % n;
            if (!hasPrev || n < 2) continue;
            if (curve.Knots[i].Point() == point) out.Add(curve.Knots[prev].Point());
            if (curve.Knots[prev].Point() == point) out.Add(curve.Knots[i].Point());
        }
    }
}

// Walks outwards from start, with parent marked visited so that the walk does not turn back
// through it. The start point itself is not added. The visited marks remain set afterwards, and
// clearing them is up to the caller.
void CurveSet::GatherLinked(DepLink& link, int parent, int start) {
    BitArray& visited = VisitedPoints();
    visited.Set(parent, true);
    visited.Set(start, true);
    DynArray<int> next;
    NeighbourPoints(start, next);
    for (int b : next) {
        if (b == start || visited.Test(b) || !ValidPoint(*this, b)) continue;
        if (ValidPoint(*this, parent)) {
            const float r = PointRadius(b) + PointRadius(parent);
            link.total += r * r * PositionOf(*this, b).Distance(PositionOf(*this, parent));
        }
        link.Items.Add(b);
        // Marked before descending, so loops of curves end the recursion.
        visited.Set(b, true);
        GatherLinked(link, start, b);
    }
}

// Applies the requested parts in a fixed order: screen turn, turn, move, scale, each working on
// the positions the previous one left. VisitedPoints must be clear on entry, or the first part
// would skip the marked points.
void CurveSet::TransformLinked(DepLink& link, const cVec3& from, const cVec3& to, bool move, bool turn, bool scale,
                               bool screenTurn) {
    const bool anchored = ValidPoint(*this, anchorPoint);
    // Copied once, so the pivot stays put even if the anchor point is itself in the list.
    const cVec3 anchor = anchored ? PositionOf(*this, anchorPoint) : cVec3(0, 0, 0);
    BitArray moved;
    // One part of the motion on every listed point once.
    auto each = [&](auto&& apply) {
        BitArray& done = VisitedPoints();
        for (int p : link.Items) {
            if (!ValidPoint(*this, p) || done.Test(p)) continue;
            done.Set(p, true);
            moved.Set(p, true);
            apply(p);
        }
        // Cleared after each part; otherwise the next part would find every point already done.
        ClearVisitedPoints();
    };
    auto place = [&](int p, const cVec3& v) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return;
        float* at = points[p].position;
        at[0] = v.x, at[1] = v.y, at[2] = v.z;
    };
    auto rotate = [&](const cVec3& axis, float degrees) {
        const comms::cMat4 m = comms::cMat4::RotationAround(anchor, axis, degrees);
        each([&](int p) {
            const comms::cVec4 r = m.TransformPoint(PositionOf(*this, p));
            place(p, cVec3(r.x, r.y, r.z));
        });
    };
    if (screenTurn && anchored && ValidPoint(*this, currentPoint)) {
        cVec3 axis = PositionOf(*this, currentPoint) - anchor;
        if (axis.Normalize() > 0) {
            cVec3 b = cVec3::Cross(ViewDirection(), axis);
            // The drag across the axis, in world units, is used directly as degrees: 30 units turn
            // by 30 degrees.
            if (b.Normalize() > 0) rotate(axis, (to - from).Dot(b));
        }
    }
    if (turn && anchored) {
        cVec3 e = from - anchor, f = to - anchor;
        if (e.Normalize() > 0 && f.Normalize() > 0) {
            cVec3 c = cVec3::Cross(e, f);
            const float len = c.Length();
            // atan2 of the cross length and the dot product gives 0 to 180 degrees; perpendicular
            // arms give atan2(1, 0), or 90. Parallel or opposite arms have no cross product to
            // turn about and are left out above.
            if (len > 0) rotate(c / len, std::atan2(len, e.Dot(f)) * 180.0f / 3.1415927f);
        }
    }
    if (move) each([&](int p) { place(p, PositionOf(*this, p) + (to - from)); });
    if (scale && anchored) {
        const float a = (from - anchor).Length();
        const float k = a > 0 ? (to - anchor).Length() / a : 0;
        // A drag from distance 2 to distance 3 gives k = 1.5, for both spacing and radii. The
        // bounds reject a collapse onto the anchor and runaway growth from a tiny starting
        // distance.
        if (k > 0 && k < 1000)
            each([&](int p) {
                place(p, anchor + (PositionOf(*this, p) - anchor) * k);
                for (float& r : points[p].radius) r *= k;
            });
    }
    MarkCurvesThrough(*this, moved);
}

void CurveSet::TransformCurve(int curve, const comms::cMat4& matrix) {
    if (curve < 0 || curve >= CurveCount()) return;
    SplineCurve& c = *curves[curve];
    BitArray& done = VisitedPoints();
    for (const CurveKnot& k : c.Knots) {
        const int p = k.Point();
        // Knots can share a point; without the mark the matrix would be applied to it twice.
        if (!ValidPoint(*this, p) || done.Test(p)) continue;
        done.Set(p, true);
        const cVec3 old = PositionOf(*this, p);
        const cVec3 now = Carried(matrix, old);
        // Shifts of 0.1 or less are dropped, not stored, and do not by themselves cause a rebuild.
        // A NaN distance fails the test as well.
        if (!(now.Distance(old) > 0.1f)) continue;
        float* at = points[p].position;
        at[0] = now.x, at[1] = now.y, at[2] = now.z;
        c.dirty = 1;
    }
    ClearVisitedPoints();
}

}  // namespace voxel

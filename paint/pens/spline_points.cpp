/*
 * Converts stroke points between the working list, their stored and table records, and sampled
 * curves. The record classes register their members for reflection and copy to or from
 * StrokePoint. The samplers and the hit test share one scheme: a Walk orders the points and drops
 * a repeated closing point, its length turns distances into parameters 0..1, points too close
 * together are thinned out, and a spline built from the remaining keys is evaluated.
 * SampleSplineStroke works on a copy of StrokePointList, while FindSplineSegment reads the list in
 * place.
 */
#include "paint/pens/spline_points.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "comms/core/curve.h"
#include "comms/core/spline.h"
#include "paint/strokes/stroke_geometry.h"

namespace paint {

StrokePointList_t StrokePointList;

namespace GeneralPen {
bool BSpilnes = true;
}  // namespace GeneralPen

void StrokePoint::Init() {
    BSpline = GeneralPen::BSpilnes ? 1 : 0;
    Sharp = OnSurface = LastPoint = 0;
    Radius = 0;
    Direction[0] = Direction[1] = Direction[2] = 0;
}

StrokePoint MakeStrokePoint(float x, float y) {
    StrokePoint p;
    // Init leaves the positions and StrokeParam as they are, so the fill must give them a defined
    // zero. It has to come first: after Init it would wipe the BSpline default.
    std::memset(&p, 0, sizeof p);
    p.Init();
    p.pt2D[0] = x;
    p.pt2D[1] = y;
    return p;
}

// ---------------------------------------------------------------- reflected records

namespace {

// The kind, the segment end and the radius, between the working record and
// a stored or table record.
template <class To, class From>
void CopyKind(To& to, const From& from) {
    to.Sharp = from.Sharp;
    to.BSpline = from.BSpline;
    to.LastPoint = from.LastPoint;
    to.Radius = from.Radius;
}

// Members 8-10 of a point exist only on the surface (mask 1); the others
// always (mask -1).
constexpr int kSurfaceMask = 1;
// Shares no bit with kSurfaceMask, while -1 has every bit set: off the surface a member registered
// with -1 still matches (-1 & 2 = 2) and a surface member does not (1 & 2 = 0).
constexpr int kOffSurfaceMask = 2;

void AddFloat(BaseClass* owner, float* f, const char* name, int mask = -1) {
    owner->RegisterMember(owner, GetTypeHandler<_float>(), f, name, nullptr, owner->GetClassName(), 0, mask);
}
void AddBool(BaseClass* owner, bool* b, const char* name, int mask = -1) {
    owner->RegisterMember(owner, GetTypeHandler<_bool>(), b, name, nullptr, owner->GetClassName(), 0, mask);
}
// Sets a pending flag for the registration that follows, so it stands directly before its Add call
// and is repeated for each hidden member.
void Hide() { PendingFlags().hiddenInPanel = 1; }

}  // namespace

SplinePoint::SplinePoint() { RegisterMembers(); }

// Worked out from the current OnSurface at each call, so the set of members follows the state of
// the point and is not fixed at registration.
int SplinePoint::GetMemberMask() { return OnSurface ? kSurfaceMask : kOffSurfaceMask; }

QUIL_MEMBERS(SplinePoint)
AddFloat(this, &pt2D[0], "x");
AddFloat(this, &pt2D[1], "y");
AddBool(this, &Sharp, "Sharp");
AddBool(this, &BSpline, "BSpline");
AddBool(this, &OnSurface, "OnSurface");
AddFloat(this, &Radius, "Radius");
Hide();
AddBool(this, &LastPoint, "LastPoint");
AddFloat(this, &SpacePos[0], "sx", kSurfaceMask);
AddFloat(this, &SpacePos[1], "sy", kSurfaceMask);
AddFloat(this, &SpacePos[2], "sz", kSurfaceMask);
QUIL_MEMBERS_END

void SplinePoint::FromStrokePoint(const StrokePoint& p) {
    pt2D[0] = p.pt2D[0];
    pt2D[1] = p.pt2D[1];
    for (int a = 0; a < 3; ++a) SpacePos[a] = p.SpacePos[a];
    OnSurface = p.OnSurface != 0;
    CopyKind(*this, p);
}

SplineGrabber::SplineGrabber() { RegisterMembers(); }

QUIL_MEMBERS(SplineGrabber)
AddObjectMember(pts, "pts");
// The member registered next is the global flag, not a field of the grabber: writing it changes
// the kind that StrokePoint::Init gives to new points.
SetPendingStatic();
AddBool(this, &GeneralPen::BSpilnes, "BSplines");
QUIL_MEMBERS_END

SplinePoint2::SplinePoint2() { RegisterMembers(); }

QUIL_MEMBERS(SplinePoint2)
QUIL_DELIMITER(kScreenTableRow);
::RegisterMember<_str>(this, &Label, "!");
AddFloat(this, &pt2D[0], "");
AddFloat(this, &pt2D[1], "");
AddBool(this, &Sharp, "");
AddBool(this, &BSpline, "");
Hide();
AddFloat(this, &Radius, "");
Hide();
AddBool(this, &OnSurface, "OnSurface");
Hide();
AddFloat(this, &SpacePos[0], "sx");
Hide();
AddFloat(this, &SpacePos[1], "sy");
Hide();
AddFloat(this, &SpacePos[2], "sz");
QUIL_MEMBERS_END

void SplinePoint2::FromStrokePoint(StrokePoint& p) {
    // Sharp wins over BSpline. Clearing the source before CopyKind runs leaves the row and the
    // source with the same flags.
    if (p.Sharp) p.BSpline = 0;
    pt2D[0] = p.pt2D[0];
    pt2D[1] = p.pt2D[1];
    for (int a = 0; a < 3; ++a) SpacePos[a] = p.SpacePos[a];
    CopyKind(*this, p);
    OnSurface = p.OnSurface != 0;
}

// Direction and StrokeParam have no place in a row and keep what p held. LastPoint is not a
// registered member, yet CopyKind carries it both ways, so a row filled from a point still returns
// its segment end.
void SplinePoint2::ToStrokePoint(StrokePoint& p) const {
    p.pt2D[0] = pt2D[0];
    p.pt2D[1] = pt2D[1];
    for (int a = 0; a < 3; ++a) p.SpacePos[a] = SpacePos[a];
    CopyKind(p, *this);
    p.OnSurface = OnSurface;
}

SplinePoint3::SplinePoint3() { RegisterMembers(); }

QUIL_MEMBERS(SplinePoint3)
QUIL_DELIMITER(kSurfaceTableRow);
::RegisterMember<_str>(this, &Label, "!");
AddFloat(this, &Pos[0], "");
AddFloat(this, &Pos[1], "");
AddFloat(this, &Pos[2], "");
AddFloat(this, &Radius, "");
AddBool(this, &Sharp, "");
AddBool(this, &BSpline, "");
QUIL_MEMBERS_END

void SplinePoint3::FromStrokePoint(StrokePoint& p) {
    if (p.Sharp) p.BSpline = 0;
    for (int a = 0; a < 3; ++a) Pos[a] = p.SpacePos[a];
    CopyKind(*this, p);
}

// The surface position rules here: the window position is derived from it, so the two agree after
// an edit. The row has no OnSurface field, and the point is put on the surface whatever it was
// before.
void SplinePoint3::ToStrokePoint(StrokePoint& p) const {
    for (int a = 0; a < 3; ++a) p.SpacePos[a] = Pos[a];
    comms::cVec3 w(Pos[0], Pos[1], Pos[2]);
    WorldToScreenClipped(w);
    p.pt2D[0] = w.x;
    p.pt2D[1] = w.y;
    p.OnSurface = 1;
    CopyKind(p, *this);
}

pts2dwrapper::pts2dwrapper() { RegisterMembers(); }

QUIL_MEMBERS(pts2dwrapper)
for (const char* header : {kScreenTableRow, "N", "x", "y", "Sharp", "BSpline"}) {
    // Inside the loop because the pending state has to be set anew for each header; the pts array
    // after the loop is registered without it.
    SetPendingNoSave();
    QUIL_DELIMITER(header);
}
AddObjectMember(pts, "pts");
QUIL_MEMBERS_END

pts3dwrapper::pts3dwrapper() { RegisterMembers(); }

QUIL_MEMBERS(pts3dwrapper)
for (const char* header : {kSurfaceTableRow, "N", "x", "y", "z", "Radius", "Sharp", "BSpline"}) {
    SetPendingNoSave();
    QUIL_DELIMITER(header);
}
AddObjectMember(pts, "pts");
QUIL_MEMBERS_END

void EnsureSplinePointClass() {
    static bool done = false;
    if (done) return;
    // Set before the handlers are requested, so a nested call during registration returns at once.
    done = true;
    GetTypeHandler<SplinePoint>();
    GetTypeHandler<SplineGrabber>();
}

// ---------------------------------------------------------------- sampling

namespace {

float Distance2(const StrokePoint& a, const StrokePoint& b) {
    const float dx = b.pt2D[0] - a.pt2D[0], dy = b.pt2D[1] - a.pt2D[1];
    return std::sqrt(dx * dx + dy * dy);
}

float Distance3(const StrokePoint& a, const StrokePoint& b) {
    float s = 0;
    for (int i = 0; i < 3; ++i) {
        const float d = b.SpacePos[i] - a.SpacePos[i];
        s += d * d;
    }
    return std::sqrt(s);
}

// The walk over the points: steps i = 0..m visit point i, and the closing
// step i = n visits point 0 again. A closing step of zero length (the last
// point repeats the first) drops the duplicate.
struct Walk {
    // Four points, open: n = 4, m = 3. Closed: n = 4, m = 4, and step 4 visits point 0. Closed
    // with the fourth point equal to the first: n = 3, m = 3, and step 3 visits point 0.
    int n = 0, m = 0;
    int Point(int i) const { return i == n ? 0 : i; }
};

template <class Dist>
Walk MakeWalk(const StrokePoint* p, int count, bool closed, Dist dist) {
    Walk w;
    w.n = count;
    w.m = closed ? count : count - 1;
    // Only an exact repeat counts as a duplicate. The count test keeps a single point from being
    // compared with itself and dropped.
    if (closed && count >= 2 && dist(p[count - 1], p[0]) == 0.0f) {
        --w.n;
        --w.m;
    }
    return w;
}

// Includes the closing step of a closed walk, since m then equals n. A walk of one point or none
// gives 0, which the callers reject before dividing by the length.
template <class Dist>
float WalkLength(const StrokePoint* p, const Walk& w, Dist dist) {
    float sum = 0;
    for (int i = 1; i <= w.m; ++i) sum += dist(p[w.Point(i - 1)], p[w.Point(i)]);
    return sum;
}

// A NaN fails both comparisons, so it is rejected together with the infinities.
bool Finite(float v) { return v >= -FLT_MAX && v <= FLT_MAX; }

constexpr int kMaxWindowSamples = 1 << 20;

// A curve key's flags from its point: a corner where the point is sharp (or
// where the caller forces one), else averaged where it is a B-spline point.
template <class Key>
void SetKeyFlags(Key& k, const StrokePoint& p, bool forceCorner) {
    k.corner = p.Sharp;
    k.averaged = p.Sharp ? 0 : p.BSpline;
    if (forceCorner) k.corner = 1, k.averaged = 0;
}

// The segment and local parameter at x for parameters that only grow from
// call to call: the search goes on from the last segment found, so a whole
// sampling pass walks the segments once (the same answer as Locate).
template <class Seg>
comms::CurvePos LocateForward(const comms::cList<Seg>& segments, float x, int& cursor) {
    const int n = segments.count;
    if (n == 0) return {0, 0};
    if (cursor < 0 || cursor >= n) cursor = 0;
    while (cursor < n && segments[cursor].param < x) ++cursor;
    if (cursor >= n) {
        cursor = n - 1;
        return {n - 1, 1.0f};
    }
    // A segment stores the parameter of its end; its start is the end of the one before. With ends
    // 0.25 and 1.0, x = 0.4 falls in segment 1 at t = (0.4 - 0.25) / 0.75 = 0.2. A segment of zero
    // span answers t = 1.
    const float start = cursor > 0 ? segments[cursor - 1].param : 0.0f;
    const float span = segments[cursor].param - start;
    float t = span > 0 ? (x - start) / span : 1.0f;
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    return {cursor, t};
}

void SampleOnSurface(StrokePointList_t& out, const StrokePoint* all, int count, bool closed, float step,
                     bool clearOut) {
    std::vector<StrokePoint> pts;
    for (int i = 0; i < count; ++i)
        if (all[i].OnSurface) pts.push_back(all[i]);
    if (pts.size() < 2) return;
    const StrokePoint* p = pts.data();
    const Walk w = MakeWalk(p, int(pts.size()), closed, Distance3);
    if (w.n < 2) return;
    const float length3 = WalkLength(p, w, Distance3);
    const float length2 = WalkLength(p, w, Distance2);
    // Written as a negation so that NaN is refused too. This return comes before out is cleared,
    // so a stroke without length leaves earlier samples in place.
    if (!(length3 > 0) || !Finite(length3)) return;
    // Counted in double and clamped before the conversion: a huge or
    // infinite length must not overflow the count.
    double wanted = step != 0 ? double(length3) / double(step) + 3 : double(length2) / 2 + 3;
    // The negated test also turns a NaN into 10. For example, length 12 with step 0.5 wants 24 + 3
    // = 27 intervals, which gives 28 points because both ends are sampled.
    if (!(wanted >= 10)) wanted = 10;
    if (wanted > 2048) wanted = 2048;
    const int samples = int(wanted);

    std::vector<comms::CurvePoint> keys;
    std::vector<comms::CurvePoint2> radii;
    comms::cSplineTCB<comms::cVec3> direction;
    float cumulative = 0;
    for (int i = 0; i <= w.m; ++i) {
        const int c = w.Point(i);
        const bool first = i == 0, last = i == w.m;
        // The distance to the following point, wrapping past the end. For the last point of an
        // open stroke it measures back to point 0, which does no harm: that key is kept anyway and
        // its parameter is fixed at 1.
        const float segment = Distance3(p[c], p[(c + 1) % w.n]);
        const float t = last ? 1.0f : cumulative / length3;
        if (segment > 0.1f || first || last) {
            comms::CurvePoint k;
            k.x = p[c].SpacePos[0], k.y = p[c].SpacePos[1], k.z = p[c].SpacePos[2];
            k.param = t;
            SetKeyFlags(k, p[c], !closed && (first || last));
            keys.push_back(k);
            comms::CurvePoint2 r;
            // Radii run through a spline of their own with the same parameters as the positions.
            // Only y is read back; x just holds the step number.
            r.x = float(i), r.y = p[c].Radius, r.param = t;
            radii.push_back(r);
            direction.AddKey(t, comms::cVec3(p[c].Direction[0], p[c].Direction[1], p[c].Direction[2]), 0, 0, 0);
        }
        cumulative = std::trunc(cumulative + segment);
    }
    if (clearOut) out.NValues = 0;
    if (keys.size() < 2) return;
    // Sampling only locates and evaluates: no segment lengths are needed.
    comms::CurveSpline curve;
    curve.Build(keys.data(), int(keys.size()), closed, false);
    comms::CurveSpline2 radius;
    radius.Build(radii.data(), int(radii.size()), closed, false);
    // One cursor per spline, both starting at 0. They depend on h never decreasing in the loop
    // below.
    int cursor = 0, radiusCursor = 0;
    for (int k = 0; k <= samples; ++k) {
        float h = float(k) / float(samples);
        if (h > 1) h = 1;
        const comms::CurvePos at = LocateForward(curve.segments, h, cursor);
        const comms::cVec3 P = curve.segments[at.segment].Eval(at.t);
        const comms::CurvePos rat = LocateForward(radius.segments, h, radiusCursor);
        const float r = radius.segments[rat.segment].Eval(rat.t).y;
        if (!Finite(P.x)) continue;
        StrokePoint s = MakeStrokePoint(0, 0);
        s.SpacePos[0] = P.x, s.SpacePos[1] = P.y, s.SpacePos[2] = P.z;
        comms::cVec3 screen = P;
        WorldToScreenClipped(screen);
        s.pt2D[0] = screen.x, s.pt2D[1] = screen.y;
        s.OnSurface = 1;
        s.Sharp = 0;
        s.Radius = r;
        s.StrokeParam = float(k) / float(samples);
        const comms::cVec3 d = direction.GetKeyValue(h);
        s.Direction[0] = d.x, s.Direction[1] = d.y, s.Direction[2] = d.z;
        // A closed curve has no end, so none of its samples is marked here.
        s.LastPoint = (!closed && k == samples) ? 1 : 0;
        out.Add(s);
    }
}

void SampleOnScreen(StrokePointList_t& out, const StrokePoint* p, int count, bool closed, float step,
                    bool clearOut) {
    const Walk w = MakeWalk(p, count, closed, Distance2);
    if (w.n < 2) return;
    const float length = WalkLength(p, w, Distance2);
    if (!(length > 0) || !Finite(length)) return;
    // A zero or negative step means 2 pixels. A length of 100 then gives 52 intervals and 53
    // points.
    const float s = step > 0 ? step : 2.0f;
    // A coordinate typed in or read from a file can be huge: the count stops
    // at about a million samples.
    const double wanted = double(length) / double(s) + 2;
    const int samples = wanted < double(kMaxWindowSamples) ? int(wanted) : kMaxWindowSamples;

    std::vector<comms::CurvePoint2> keys, radii;
    float cumulative = 0, run = 0;
    for (int i = 0; i <= w.m; ++i) {
        const int c = w.Point(i);
        const bool first = i == 0, last = i == w.m;
        const float segment = Distance2(p[c], p[(c + 1) % w.n]);
        const float t = last ? 1.0f : cumulative / length;
        // Adds up the distance since the last key, unlike the surface sampler, which tests each
        // segment alone. Points 2 pixels apart would otherwise never pass the limit; here the sum
        // reaches 6 at every third point, which becomes a key.
        run += segment;
        if (run > 5.0f || first || last) {
            run = 0;
            comms::CurvePoint2 k;
            k.x = p[c].pt2D[0], k.y = p[c].pt2D[1];
            k.param = t;
            SetKeyFlags(k, p[c], !closed && (first || last));
            keys.push_back(k);
            comms::CurvePoint2 r;
            r.x = float(i), r.y = p[c].Radius, r.param = t;
            radii.push_back(r);
        }
        // Cut to a whole number after each step: for two segments of 10.6 the middle key lies at
        // 10 / 21.2 = 0.47. The last key is set to 1 directly and does not depend on this sum.
        cumulative = std::trunc(cumulative + segment);
    }
    if (clearOut) out.NValues = 0;
    if (keys.size() < 2) return;
    comms::CurveSpline2 curve, radius;
    curve.Build(keys.data(), int(keys.size()), closed, false);
    radius.Build(radii.data(), int(radii.size()), closed, false);
    int cursor = 0, radiusCursor = 0;
    for (int k = 0; k <= samples; ++k) {
        float h = samples > 0 ? float(k) / float(samples) : 0.0f;
        // Keeps the lookup just below the end parameter 1. StrokeParam is computed from k
        // separately and still reaches 1.
        if (h > 0.999999f) h = 0.999999f;
        const comms::CurvePos at = LocateForward(curve.segments, h, cursor);
        const comms::cVec2 P = curve.segments[at.segment].Eval(at.t);
        const comms::CurvePos rat = LocateForward(radius.segments, h, radiusCursor);
        StrokePoint q = MakeStrokePoint(P.x, P.y);
        q.OnSurface = 0;
        q.Sharp = 0;
        q.Radius = radius.segments[rat.segment].Eval(rat.t).y;
        q.StrokeParam = samples < 1 ? 0.0f : float(k) / float(samples);
        q.LastPoint = (!closed && k == samples) ? 1 : 0;
        out.Add(q);
    }
}

void SampleRun(StrokePointList_t& out, const StrokePoint* p, int count, bool closed, bool onSurface, float step,
               bool clearOut) {
    bool surface = onSurface;
    // One point off the surface sends the whole run to the screen sampler, as it has no usable
    // SpacePos.
    for (int i = 0; i < count && surface; ++i)
        if (!p[i].OnSurface) surface = false;
    if (surface)
        SampleOnSurface(out, p, count, closed, step, clearOut);
    else
        SampleOnScreen(out, p, count, closed, step, clearOut);
}

}  // namespace

void SampleSplineStroke(StrokePointList_t& out, bool closed, bool onSurface, float step, bool clearOut) {
    // A copy: out may be the list itself.
    std::vector<StrokePoint> points(StrokePointList.begin(), StrokePointList.end());
    const int count = int(points.size());
    // A stroke lies on the model only when every control point does; the
    // pieces of a cut stroke are then sampled alike, not piece by piece.
    for (int i = 0; i < count && onSurface; ++i)
        if (!points[size_t(i)].OnSurface) onSurface = false;
    bool cut = false;
    // The final point is left out: a segment end there closes the whole stroke and cuts nothing.
    for (int i = 0; i + 1 < count; ++i)
        if (points[i].LastPoint) cut = true;
    if (!cut) {
        SampleRun(out, points.data(), count, closed, onSurface, step, clearOut);
        return;
    }
    // Each segment is sampled as a stroke of its own; the last sample of
    // each gets the segment end.
    if (&out == &StrokePointList && clearOut) out.NValues = 0;
    int start = 0;
    for (int i = 0; i < count; ++i) {
        if (!points[i].LastPoint && i + 1 < count) continue;
        const int before = out.Count();
        // The piece runs from start to i inclusive. With seven points and an end at index 2 the
        // pieces are 0..2 and 3..6, and no curve bridges the gap. Clearing is off, or each piece
        // would erase the samples of the one before.
        SampleRun(out, points.data() + start, i + 1 - start, closed, onSurface, step, false);
        // A piece too short to sample adds nothing; without the count test the mark would land on
        // the previous piece, or before the start of an empty list. Closed pieces get their only
        // end mark here.
        if (out.Count() > before) out[out.Count() - 1].LastPoint = 1;
        start = i + 1;
    }
}

int FindSplineSegment(const float point[2], float maxDistance, bool closed, float* nearest) {
    const StrokePoint* p = StrokePointList.Values;
    const int count = StrokePointList.Count();
    if (count < 1) return -1;
    const Walk w = MakeWalk(p, count, closed, Distance2);
    if (w.n < 1) return -1;
    const float length = WalkLength(p, w, Distance2);
    if (!(length > 0) || !Finite(length)) return -1;
    // Short strokes keep closer keys: a length of 60 gives a limit of 3 pixels, and from 100
    // upward it stays at 5.
    float threshold = length / 20;
    if (threshold > 5) threshold = 5;
    std::vector<comms::CurvePoint> keys;
    float cumulative = 0;
    for (int i = 0; i <= w.m; ++i) {
        const int c = w.Point(i);
        const bool first = i == 0, last = i == w.m;
        const float segment = Distance2(p[c], p[(c + 1) % w.n]);
        if (segment > threshold || last) {
            comms::CurvePoint k;
            k.x = p[c].pt2D[0], k.y = p[c].pt2D[1], k.z = 0;
            k.param = last ? 1.0f : cumulative / length;
            // The whole list is one curve here, cuts included. Both sides of a cut, the end point
            // and the one after it, become corners, so the shape of one piece does not bend the
            // other. The c > 0 test guards the read of p[c - 1].
            const bool cutHere = p[c].LastPoint || (c > 0 && p[c - 1].LastPoint);
            SetKeyFlags(k, p[c], !closed && (first || last || cutHere));
            keys.push_back(k);
        }
        cumulative = std::trunc(cumulative + segment);
    }
    if (keys.size() < 2) return -1;
    comms::CurveSpline curve;
    curve.Build(keys.data(), int(keys.size()), closed);
    if (curve.segments.count == 0) return -1;
    const comms::cVec3 q(point[0], point[1], 0);
    comms::CurvePos at = curve.Nearest(q, 0.001f);
    float t = at.t < 0 ? 0 : (at.t > 1 ? 1 : at.t);
    const comms::cVec3 c = curve.segments[at.segment].Eval(t);
    // Written before the distance test, so the caller gets the nearest point even when the answer
    // is -1 for being too far. The earlier returns leave it untouched.
    if (nearest) nearest[0] = c.x, nearest[1] = c.y;
    const float dx = c.x - q.x, dy = c.y - q.y;
    if (std::sqrt(dx * dx + dy * dy) > maxDistance) return -1;
    // Counts segments of the curve built from the kept keys. Where close points were thinned out,
    // this number need not match an index into StrokePointList.
    return at.segment;
}

}  // namespace paint

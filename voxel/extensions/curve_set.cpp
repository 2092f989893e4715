/*
 * Keeps a set of editable curves: adding, picking, mirroring and deleting their points and knots,
 * and storing the whole set in a versioned binary record. Points live in one list and knots refer
 * to them by index, so several curves can pass through one point. Edits mark the curves they touch
 * as dirty instead of rebuilding geometry here. Removing knots or curves ends in Compact, which
 * drops unused points and renumbers the rest, so a point index held elsewhere is stale afterwards.
 * Most edits work from currentCurve and currentPoint, where -1 means none.
 */
#include "voxel/extensions/curve_set.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/hooks.h"
#include "comms/core/geometry.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "comms/widgets/viewer.h"
#include "comms/render/render.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "ui/options/draw2d.h"
#include "voxel/data/cursor_point.h"

namespace voxel {

namespace {

constexpr uint32_t kCurveVersion1 = 0xC00D0001u;
constexpr uint32_t kCurveVersion2 = 0xC00D0002u;
constexpr uint32_t kCurveVersion3 = 0xC00D0003u;
// Names the reader takes, the terminating zero included.
constexpr int kMaxNameBytes = 512;

bool ValidCurve(const CurveSet& set, int curve) { return curve >= 0 && curve < set.CurveCount(); }

void WriteName(BinStream& s, const _str& name) {
    const char* text = name.c_str();
    const int n = int(std::strlen(text)) + 1;
    // The count includes the terminating zero, so "tube" is stored as 5 followed by five bytes.
    s.WriteDWORD(n);
    s.Write(text, n);
}

// The bytes left in the stream, never negative.
int Remaining(BinStream& s) {
    const int left = s.Size() - s.ReadPos();
    return left > 0 ? left : 0;
}

bool ReadDword(BinStream& s, uint32_t& v) {
    // The size is checked before the read, so a failure leaves the position where it was.
    if (Remaining(s) < 4) return false;
    v = s.ReadDWORD();
    return true;
}

// A name of n bytes (its zero included); false for a length the reader does
// not take or one the stream cannot hold.
bool ReadName(BinStream& s, std::string& out) {
    uint32_t n = 0;
    if (!ReadDword(s, n)) return false;
    // The unsigned comparison comes first, so a huge length is refused before the cast could make
    // it negative.
    if (n > uint32_t(kMaxNameBytes) || int(n) > Remaining(s)) return false;
    std::string text(n, '\0');
    if (n && s.Read(text.data(), int(n)) != int(n)) return false;
    // The text ends at its first zero even when the stored length is longer.
    const size_t end = text.find('\0');
    out.assign(text, 0, end == std::string::npos ? text.size() : end);
    return true;
}

// The trial parse of a version-3 file record: true when the knots are 52
// bytes long (the record ends exactly at the end of the stream with them).
bool HasShortKnots(BinStream& s) {
    uint32_t points = 0, word = 0, n = 0;
    if (!ReadDword(s, points) || !ReadDword(s, word) || !ReadDword(s, word) || !ReadDword(s, n)) return false;
    if (n >= 256 || int(n) > Remaining(s)) return false;
    s.SetReadPos(s.ReadPos() + int(n));
    if (!ReadDword(s, word)) return false;  // the default profile type
    if (points > uint32_t(Remaining(s) / int(sizeof(CurvePoint)))) return false;
    s.SetReadPos(s.ReadPos() + int(points) * int(sizeof(CurvePoint)));
    uint32_t curves = 0;
    if (!ReadDword(s, curves)) return false;
    for (uint32_t c = 0; c < curves; ++c) {
        if (Remaining(s) <= 0) return false;
        s.ReadBYTE();
        if (!ReadDword(s, n) || n > 256 || int(n) > Remaining(s)) return false;
        s.SetReadPos(s.ReadPos() + int(n));
        uint32_t knots = 0;
        // Skips the curve's profile type and its profileParam, then reads the knot count.
        if (!ReadDword(s, word) || !ReadDword(s, word) || !ReadDword(s, knots)) return false;
        if (int32_t(knots) < 0 || knots > 10000) return false;
        // The limit of 10000 knots above keeps this product at 520000 or less, well inside an int.
        if (int(knots) * 52 > Remaining(s)) return false;
        s.SetReadPos(s.ReadPos() + int(knots) * 52);
        if (Remaining(s) <= 0 && c + 1 < curves) return false;
    }
    return Remaining(s) == 0;
}

}  // namespace

// Builds a knot with unit scale and no twist. Without an up vector kExplicitUp stays clear, and
// BuildMesh fills the direction in from the frame it carries along the curve.
CurveKnot CurveKnot::Make(int point, const float* up, int sharp) {
    CurveKnot k;
    // Write stores knots as raw bytes, so fields that are not set here must hold zeros and not
    // leftovers.
    std::memset(&k, 0, sizeof k);
    k.SetPoint(point);
    if (up) {
        for (int i = 0; i < 3; ++i) k.up[i] = up[i];
        k.flags |= kExplicitUp;
    }
    if (sharp & 1) k.flags |= kSharp;
    k.reserved &= ~0x3FFFu;
    k.scale[0] = k.scale[1] = k.scale[2] = 1.0f;
    return k;
}

SplineCurve* CurveSet::Current() const { return ValidCurve(*this, currentCurve) ? curves[currentCurve] : nullptr; }

void CurveSet::Clear() {
    curves.ResetMembers(&curves);
    points.Free();
    // The selection indices would otherwise go on naming points and curves that are gone.
    currentCurve = currentPoint = anchorPoint = hoverPoint = -1;
    editState = 0;
}

int CurveSet::AddPoint(const float position[3], const float radius[3]) {
    CurvePoint p;
    std::memset(&p, 0, sizeof p);
    for (int i = 0; i < 3; ++i) p.position[i] = position[i], p.radius[i] = radius[i];
    p.flag = 1;
    return points.Add(p);
}

int CurveSet::NewCurve() {
    SplineCurve* c = new SplineCurve();
    c->profileType = defaultProfileType;
    // The curve has to be current before SetProfileMesh runs, because that works on Current().
    currentCurve = curves.Add(c);
    if (profileMeshPath.c_str()[0]) {
        // Copied first, since SetProfileMesh overwrites profileMeshPath, the very string the
        // argument would point into.
        const std::string path = profileMeshPath.c_str();
        SetProfileMesh(path.c_str());
    }
    return currentCurve;
}

void SplineCurve::DropProfileMesh() {
    delete profileMesh;
    profileMesh = nullptr;
    profileMeshPath.Set("");
}

// Sets the profile for curves made later and for the current curve, if there is one. A null or
// empty path takes the mesh away, and the curve is a tube again.
void CurveSet::SetProfileMesh(const char* path) {
    const bool none = !path || !path[0];
    // The caller may pass the curve's own path, which DropProfileMesh clears, so the text is
    // copied before anything changes.
    const std::string keep = none ? std::string() : std::string(path);
    profileMeshPath.Set(keep.c_str());
    SplineCurve* c = Current();
    if (!c) return;
    c->DropProfileMesh();
    c->dirty = 1;
    if (none) return;
    c->profileMeshPath.Set(keep.c_str());
    // A file that does not load (the loader says why) leaves the curve with
    // its path and no mesh: it is built as a tube.
    c->profileMesh = comms::cMeshIO::LoadMesh(keep.c_str());
}

bool CurveSet::CurrentHasProfileMesh() const {
    const SplineCurve* c = Current();
    return c && c->profileMesh;
}

namespace {
BitArray Visited;
}  // namespace

BitArray& VisitedPoints() { return Visited; }
void ClearVisitedPoints() { Visited.Reset(); }

// Adds the mirror image of the points and then of the curves that need one. Points within 0.01 of
// their own image are shared by both sides, so a curve crossing the plane stays joined to its
// copy.
void CurveSet::Mirror() {
    if (!(paint::SymmetryFlags & 7)) return;
    constexpr float kShared = 0.01f;
    const int before = points.Count();
    // For each old point, the index of its mirror partner: itself on the plane, an existing point
    // lying there, or a new one numbered from before upwards.
    std::vector<int> map(static_cast<size_t>(before));
    for (int i = 0; i < before; ++i) {
        const float* q = points[i].position;
        const comms::cVec3 p(q[0], q[1], q[2]);
        comms::cVec3 r = p;
        if (!MirrorBySymmetry(r) || r.Distance(p) <= kShared) {
            map[size_t(i)] = i;
            continue;
        }
        int found = -1;
        // The search covers points added in this run too, so two points with the same image share
        // one.
        for (int j = 0; j < points.Count() && found < 0; ++j) {
            const float* o = points[j].position;
            if (r.Distance(comms::cVec3(o[0], o[1], o[2])) <= kShared) found = j;
        }
        if (found < 0) {
            CurvePoint copy = points[i];
            copy.position[0] = r.x, copy.position[1] = r.y, copy.position[2] = r.z;
            found = points.Add(copy);
        }
        map[size_t(i)] = found;
    }
    // Fixed before copies are added, so that the copies are not mirrored in turn.
    const int curveCount = curves.Count();
    for (int c = 0; c < curveCount; ++c) {
        const SplineCurve& source = *curves[c];
        bool reachesNew = false;
        // A curve is copied only if one of its points needed a new partner. Running the command
        // again finds the partners in place and adds nothing.
        for (const CurveKnot& k : source.Knots)
            if (k.Point() < before && map[size_t(k.Point())] >= before) reachesNew = true;
        if (!reachesNew) continue;
        SplineCurve* copy = new SplineCurve();
        copy->profileType = source.profileType;
        copy->profileParam = source.profileParam;
        copy->filledInside = source.filledInside;
        copy->backScale = source.backScale;
        copy->closed = source.closed;
        copy->profileMeshPath.Set(source.profileMeshPath);
        // Each curve deletes its own profile mesh, so the copy loads another one instead of
        // sharing the pointer.
        if (source.profileMeshPath.c_str()[0]) copy->profileMesh = comms::cMeshIO::LoadMesh(source.profileMeshPath.c_str());
        for (const CurveKnot& k : source.Knots) {
            CurveKnot m = k;
            if (k.Point() < before) m.SetPoint(map[size_t(k.Point())]);
            // A reflection reverses the sense of rotation, so the twist changes sign.
            for (float& a : m.angles) a = -a;
            copy->Knots.Add(m);
        }
        copy->dirty = 1;
        curves.Add(copy);
    }
}

// Where the knot goes depends on the current point's place in the current curve: in front when it
// is the first knot, on a new branch when it is an inner one, otherwise at the end of the given
// curve.
void CurveSet::AppendKnot(int curve, int point, const float* up) {
    if (!ValidCurve(*this, curve) || point < 0 || point >= points.Count()) return;
    SplineCurve* target = curves[curve];
    int p = -1;
    if (SplineCurve* cur = Current())
        for (int i = 0; i < cur->Knots.Count(); ++i)
            if (cur->Knots[i].Point() == currentPoint) p = i;
    bool atStart = p == 0;
    SplineCurve* cur = Current();
    if (cur && p > 0 && p < cur->Knots.Count() - 1) {
        // An inner knot: the new point starts a branch from it.
        const int from = currentPoint;
        // With five knots and the current point on the third, the branch starts as a curve holding
        // just that point, and the new knot follows it. NewCurve also makes the branch current.
        target = curves[NewCurve()];
        target->Knots.Add(CurveKnot::Make(from, up, sharpDefault));
        target->dirty = 1;
        atStart = false;
    }
    const int n = target->Knots.Count();
    // Adding the point that the last knot already names would make a segment of no length.
    if (n && target->Knots[n - 1].Point() == point) return;
    const CurveKnot k = CurveKnot::Make(point, up, sharpDefault);
    if (atStart)
        target->Knots.Insert(0, k);
    else
        target->Knots.Add(k);
    target->dirty = 1;
}

// Finds the point or segment nearest to the pointer on screen, within kPickPixels. A point wins
// over segments even when a segment is closer. The skip argument leaves one point out of the point
// test.
CurveSet::PickResult CurveSet::PickNearest(float pointerX, float pointerY, int skip) const {
    // The pointer among the projected points.
    const comms::cVec2 at = ui::PointerToScreen(pointerX, pointerY);
    const float x = at.x, y = at.y;
    PickResult best;
    float bestDistance = kPickPixels;
    float bestPoint = kPickPixels;
    auto screen = [&](int point, comms::cVec3& out) {
        if (point < 0 || point >= points.Count()) return false;
        const float* q = points[point].position;
        out.Set(q[0], q[1], q[2]);
        paint::WorldToScreen(out);
        return std::isfinite(out.x) && std::isfinite(out.y);
    };
    for (int c = 0; c < curves.Count(); ++c) {
        const DynArray<CurveKnot>& knots = curves[c]->Knots;
        const int n = knots.Count();
        // The closing segment needs three knots. An empty curve gives -1 here, so the segment loop
        // and its modulo by n do not run.
        const int segments = curves[c]->closed && n > 2 ? n : n - 1;
        for (int k = 0; k < n; ++k) {
            comms::cVec3 a;
            if (knots[k].Point() == skip || !screen(knots[k].Point(), a)) continue;
            const float d = std::hypot(a.x - x, a.y - y);
            // Compared with the best point and not with the best segment, so a segment found on an
            // earlier curve cannot hide a point.
            if (d <= bestPoint) {
                bestPoint = d;
                best.point = knots[k].Point();
                best.curve = c;
                best.hit = true;
                bestDistance = d;
            }
        }
        // Once a point is found, segments no longer count, on this curve or on later ones.
        if (best.point >= 0) continue;
        for (int k = 0; k < segments; ++k) {
            comms::cVec3 a, b;
            if (!screen(knots[k].Point(), a) || !screen(knots[(k + 1) % n].Point(), b)) continue;
            const float ex = b.x - a.x, ey = b.y - a.y, l2 = ex * ex + ey * ey;
            // The pointer's projection on the segment, held between its ends: from (0,0) to
            // (100,0) with the pointer at (30,5), t is 0.3 and the distance 5. A segment of no
            // length counts as its first end.
            float t = l2 > 0 ? ((x - a.x) * ex + (y - a.y) * ey) / l2 : 0;
            t = t < 0 ? 0 : (t > 1 ? 1 : t);
            const float d = std::hypot(a.x + ex * t - x, a.y + ey * t - y);
            if (d <= bestDistance) {
                bestDistance = d;
                best.curve = c;
                best.hit = true;
            }
        }
    }
    return best;
}

// Places a point under the pointer and links it to the current curve. The return value is the
// point's index, or -1 when the pick ray has no direction or misses the plane.
int CurveSet::AddPointAtCursor(float x, float y, float radius) {
    // The new point lands at the depth of the current point, or at that of the voxel cursor when
    // there is none, on a plane facing the camera.
    comms::cVec3 depth = VoxelCursor.point;
    if (currentPoint >= 0 && currentPoint < points.Count()) {
        const float* q = points[currentPoint].position;
        depth.Set(q[0], q[1], q[2]);
    }
    const comms::cSeg ray = ui::GetPointerPickRay(x, y);
    comms::cVec3 d = ray.end - ray.start;
    if (!(d.Normalize() > 0)) return -1;
    // A click on a tube inserts a point there (not while a stroke records).
    if (minPointSpacing == 0) {
        CurvePick pick;
        if (PickOnTubeAt(pick, false, x, y)) return InsertAtPick(pick);
    }
    comms::cVec3 normal = d;
    if (comms::cViewer* camera = comms::cRender::GetCurrentCamera()) normal = camera->forward;
    comms::cPlane plane;
    plane.Set(depth, normal);
    comms::cVec3 hit;
    if (!plane.RayIntersect(ray.start, d, nullptr, &hit) || !std::isfinite(hit.x) || !std::isfinite(hit.y) ||
        !std::isfinite(hit.z))
        return -1;
    const float position[3] = {hit.x, hit.y, hit.z};
    const float radii[3] = {radius, radius, radius};
    const int point = AddPoint(position, radii);
    // The first point makes a curve; a press that let go of the current
    // curve goes on with the last one.
    if (!CurveCount())
        NewCurve();
    else if (!Current())
        currentCurve = CurveCount() - 1;
    // AppendKnot reads the old currentPoint to choose between front, end and branch, so the new
    // point may become current only after this call.
    AppendKnot(currentCurve, point, nullptr);
    currentPoint = point;
    return point;
}

int CurveSet::KnotCount(int curve) const { return ValidCurve(*this, curve) ? curves[curve]->Knots.Count() : 0; }

// The pointer leads into the curve's knot array, so it must not be kept across a change that adds
// or removes knots.
CurveKnot* CurveSet::FindCurrentKnot() const {
    SplineCurve* c = Current();
    if (!c || currentPoint == -1) return nullptr;
    for (int i = 0; i < c->Knots.Count(); ++i)
        if (c->Knots[i].Point() == currentPoint) return &c->Knots[i];
    return nullptr;
}

// Uses the scale of the first knot found on the point, although other curves through it may scale
// it differently. A point without a knot gives 0.
float CurveSet::PointRadius(int point) const {
    if (point < 0 || point >= points.Count()) return 0;
    for (int c = 0; c < curves.Count(); ++c)
        for (const CurveKnot& k : curves[c]->Knots)
            if (k.Point() == point) return k.scale[1] * points[point].radius[1];
    return 0;
}

// A point can belong to several curves, so each curve with a knot on it is marked dirty. With
// onlyIfMoved, an identical position causes no rebuild.
void CurveSet::MovePoint(int point, const float position[3], bool onlyIfMoved) {
    if (point < 0 || point >= points.Count()) return;
    float* at = points[point].position;
    if (onlyIfMoved && at[0] == position[0] && at[1] == position[1] && at[2] == position[2]) return;
    for (int i = 0; i < 3; ++i) at[i] = position[i];
    for (int c = 0; c < curves.Count(); ++c)
        for (const CurveKnot& k : curves[c]->Knots)
            if (k.Point() == point) {
                curves[c]->dirty = 1;
                break;
            }
}

void CurveSet::MarkAllDirty() {
    for (int c = 0; c < curves.Count(); ++c) curves[c]->dirty = 1;
}

// Point -1 means all knots of the curve. The twist is in degrees and adds up over calls; BuildMesh
// leaves it out for knots with an explicit up.
void CurveSet::SetKnotAngles(int curve, int point, float twist, bool reset) {
    if (!ValidCurve(*this, curve)) return;
    SplineCurve* c = curves[curve];
    for (CurveKnot& k : c->Knots) {
        if (point != -1 && k.Point() != point) continue;
        if (reset)
            k.angles[0] = k.angles[1] = k.angles[2] = 0;
        else
            k.angles[1] += twist;
    }
    c->dirty = 1;
}

// Changes the knot's scale and not the point's radius, so other curves through the same point keep
// their thickness. Calls multiply: 1.1 twice gives 1.21.
void CurveSet::ScaleKnots(int curve, int point, float factor, bool reset) {
    if (!ValidCurve(*this, curve)) return;
    SplineCurve* c = curves[curve];
    for (CurveKnot& k : c->Knots) {
        if (point != -1 && k.Point() != point) continue;
        for (float& s : k.scale) s = reset ? 1.0f : s * factor;
    }
    c->dirty = 1;
}

void CurveSet::DeleteLastKnot() {
    SplineCurve* c = Current();
    if (!c || !c->Knots.Count()) return;
    c->Knots.RemoveRange(c->Knots.Count() - 1, 1);
    c->dirty = 1;
    Compact();
}

void CurveSet::DeleteCurve(int curve) {
    if (!ValidCurve(*this, curve)) return;
    curves.RemoveMember(curve);
    Compact();
}

// Takes out the knots that name the point; Compact then removes the point itself because nothing
// refers to it any more.
void CurveSet::DeletePoint(int point) {
    if (point < 0 || point >= points.Count()) return;
    for (int c = 0; c < curves.Count(); ++c) {
        DynArray<CurveKnot>& knots = curves[c]->Knots;
        // Runs backwards so that a removal does not shift knots still to be checked.
        for (int i = knots.Count() - 1; i >= 0; --i)
            if (knots[i].Point() == point) {
                knots.RemoveRange(i, 1);
                curves[c]->dirty = 1;
            }
    }
    Compact();
}

// Removes points that no knot names and renumbers the rest. With points 0 to 3 and only 1 unused,
// the map becomes 0, -1, 1, 2.
void CurveSet::Compact() {
    std::vector<int> map(size_t(points.Count()), -1);
    for (int c = 0; c < curves.Count(); ++c)
        for (const CurveKnot& k : curves[c]->Knots)
            if (k.Point() < points.Count()) map[size_t(k.Point())] = 0;
    int n = 0;
    const int before = points.Count();
    for (int i = 0; i < before; ++i) {
        if (map[size_t(i)] != -1) {
            map[size_t(i)] = n++;
            continue;
        }
        // Earlier removals have shifted the list, so old point i now sits at n, the number of
        // points kept so far.
        points.RemoveRange(n, 1);
        if (currentPoint == i) currentPoint = -1;
    }
    // Converted only after the loop, which compares currentPoint with old indices.
    if (currentPoint >= 0 && currentPoint < before) currentPoint = map[size_t(currentPoint)];
    for (int c = 0; c < curves.Count(); ++c)
        for (CurveKnot& k : curves[c]->Knots)
            if (k.Point() < before) k.SetPoint(map[size_t(k.Point())]);
}

void CurveSet::ToggleClosed() {
    SplineCurve* c = Current();
    if (!c) return;
    if (c->Knots.Count() > 1) c->closed = !c->closed;
    c->dirty = 1;
}

// Acts on the knots at the current point, or on the whole curve when there is none. One sharp knot
// among them is enough to make all of them smooth; only when none is sharp do they all become
// sharp.
void CurveSet::ToggleHardness() {
    SplineCurve* c = Current();
    if (!c) return;
    bool anySharp = false;
    for (const CurveKnot& k : c->Knots)
        if ((currentPoint == -1 || k.Point() == currentPoint) && (k.flags & CurveKnot::kSharp)) anySharp = true;
    for (CurveKnot& k : c->Knots) {
        if (currentPoint != -1 && k.Point() != currentPoint) continue;
        if (anySharp)
            k.flags &= uint8_t(~CurveKnot::kSharp);
        else
            k.flags |= CurveKnot::kSharp;
    }
    c->dirty = 1;
}

// ---------------------------------------------------------------------------
// The stored form

void CurveSet::Write(BinStream& s) {
    s.WriteDWORD(int(kCurveVersion3));
    s.WriteDWORD(points.Count());
    s.WriteDWORD(currentCurve);
    s.WriteDWORD(currentPoint);
    WriteName(s, profileMeshPath);
    s.WriteDWORD(defaultProfileType);
    if (points.Count()) s.Write(points.Values, points.Count() * int(sizeof(CurvePoint)));
    s.WriteDWORD(curves.Count());
    for (int c = 0; c < curves.Count(); ++c) {
        const SplineCurve& curve = *curves[c];
        s.WriteBYTE(curve.closed);
        WriteName(s, curve.profileMeshPath);
        s.WriteDWORD(curve.profileType);
        s.Write(&curve.profileParam, 4);
        s.WriteDWORD(curve.Knots.Count());
        if (curve.Knots.Count()) s.Write(curve.Knots.Values, curve.Knots.Count() * int(sizeof(CurveKnot)));
    }
}

// Replaces the set with a stored one. Version 1 has bare point indices for knots, version 2 adds
// the selection and profile names, version 3 the profile types. A refused record returns false
// with the stream back at its start.
bool CurveSet::Read(BinStream& s, bool fromFile) {
    const int start = s.ReadPos();
    uint32_t version = 0;
    if (!ReadDword(s, version)) return false;
    if (version != kCurveVersion1 && version != kCurveVersion2 && version != kCurveVersion3) {
        s.SetReadPos(start);
        return false;
    }
    int knotSize = 60;
    if (version == kCurveVersion3 && fromFile) {
        if (HasShortKnots(s)) knotSize = 52;
        // Goes back to just after the version word, whatever the trial parse has consumed.
        s.SetReadPos(start + 4);
    }

    // Read into a scratch set, so that a damaged record leaves this one as it
    // was.
    CurveSet read;
    auto fail = [&](const char* why) {
        hooks::Log("Curve record refused: %s", why);
        s.SetReadPos(start);
        return false;
    };
    uint32_t pointCount = 0, word = 0;
    int32_t current[2] = {-1, -1};
    if (!ReadDword(s, pointCount)) return fail("no point count");
    if (version != kCurveVersion1) {
        // The set's own profile path is read only to step over it; each curve's path is kept.
        std::string ignored;
        if (!ReadDword(s, word)) return fail("short header");
        current[0] = int32_t(word);
        if (!ReadDword(s, word)) return fail("short header");
        current[1] = int32_t(word);
        if (!ReadName(s, ignored)) return fail("bad profile name");
    }
    if (version == kCurveVersion3) {
        if (!ReadDword(s, word)) return fail("short header");
        read.defaultProfileType = int32_t(word);
    }
    if (!read.points.ReadRaw(s, int(pointCount))) return fail("bad point count");
    uint32_t curveCount = 0;
    if (!ReadDword(s, curveCount)) return fail("no curve count");
    // Every curve takes at least its closed byte and its knot count.
    if (curveCount > uint32_t(Remaining(s) / 5)) return fail("bad curve count");
    for (uint32_t c = 0; c < curveCount; ++c) {
        SplineCurve* curve = new SplineCurve();
        // The scratch set takes the curve before anything is read into it, so an early return does
        // not leave it without a holder.
        read.curves.Add(curve);
        if (Remaining(s) < 1) return fail("short curve");
        curve->closed = s.ReadBYTE() != 0;
        if (version != kCurveVersion1) {
            std::string path;
            if (!ReadName(s, path)) return fail("bad curve profile name");
            curve->profileMeshPath.Set(path.c_str());
        }
        if (version == kCurveVersion3) {
            if (!ReadDword(s, word)) return fail("short curve");
            curve->profileType = int32_t(word);
            if (Remaining(s) < 4) return fail("short curve");
            s.Read(&curve->profileParam, 4);
        }
        curve->dirty = 1;
        uint32_t knots = 0;
        if (!ReadDword(s, knots)) return fail("no knot count");
        const int stored = version == kCurveVersion1 ? 4 : knotSize;
        // Dividing the bytes left avoids a product that could overflow: with 100 bytes left and
        // 52-byte knots, at most one knot is accepted.
        if (knots > uint32_t(Remaining(s) / stored)) return fail("bad knot count");
        curve->Knots.Reserve(int(knots));
        for (uint32_t i = 0; i < knots; ++i) {
            // Starts from the defaults, so whatever the older forms do not store is unit scale and
            // clear flags.
            CurveKnot k = CurveKnot::Make(0, nullptr, 0);
            if (version == kCurveVersion1) {
                k.SetPoint(int(s.ReadDWORD() & 0xFFFFu));
            } else if (knotSize == 52) {
                k.pointWord = s.ReadDWORD();
                // The 48 bytes run on past up into the fields behind it, so the order of those
                // fields in CurveKnot is part of the format.
                s.Read(k.up, 48);
            } else if (fromFile) {
                // Files keep the sharp corner and the explicit up vector;
                // the other flag bits, the spare bytes and the reserved word
                // come back clear.
                k.pointWord = s.ReadDWORD();
                k.flags = uint8_t(s.ReadBYTE() & (CurveKnot::kSharp | CurveKnot::kExplicitUp));
                // Completes the 60 bytes: 4 for the point word, 1 for the flags, 7 skipped and 48
                // of floats.
                s.SetReadPos(s.ReadPos() + 7);
                s.Read(k.up, 48);
            } else {
                s.Read(&k, 60);
            }
            curve->Knots.Add(k);
        }
    }
    // A knot that names no point would be read past the point list later.
    for (int c = 0; c < read.curves.Count(); ++c)
        for (const CurveKnot& k : read.curves[c]->Knots)
            if (k.Point() >= read.points.Count()) return fail("knot names no point");

    // The profile meshes are loaded once the record is known to be sound; one
    // that does not load leaves its curve a tube with its path.
    for (int c = 0; c < read.curves.Count(); ++c) {
        SplineCurve& curve = *read.curves[c];
        if (curve.profileMeshPath.c_str()[0]) curve.profileMesh = comms::cMeshIO::LoadMesh(curve.profileMeshPath.c_str());
    }

    // The old contents go only now, when nothing further can refuse the record.
    Clear();
    points = std::move(read.points);
    for (int c = 0; c < read.curves.Count(); ++c) curves.Add(read.curves[c]);
    read.curves.DynArray<SplineCurve*>::Free();  // the curves now belong to this set
    profileMeshPath.Set("");
    defaultProfileType = read.defaultProfileType;
    // Restored as stored; Current() checks the range, so an index outside the list acts as no
    // current curve. Version 1 records give -1.
    currentCurve = current[0];
    currentPoint = current[1];
    return true;
}

}  // namespace voxel

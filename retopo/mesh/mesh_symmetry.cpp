// Symmetry of the retopology mesh: mirror partners of vertices and faces,
// the plane constraints, the refresh of the symmetry caches, the partner map
// built over a grid of cells, and the mirrored UV corners.
#include "retopo/mesh/mesh_symmetry.h"

#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "ClassEngine/unihash.h"
#include "comms/core/list.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "ui/options/option_values.h"

namespace retopo {

using comms::cVec2;
using comms::cVec3;

namespace {

// Reflects points across the planes through paint::SymmetryCentre and finds which vertex, face or
// UV corner answers to which. The arithmetic reads the settings at each call, while cached
// partners stay until a stamp changes. BuildMirrorVerts fills MirrorVerts by position;
// FindMirrorFace and the edge selection methods read it through GetMirrorVert, so it has to be
// filled before they can find partners. GetMirrorFace fills its own cache on demand, and
// CheckStateStamp empties it.
int Flags() { return paint::SymmetryFlags & 7; }

// The axes of the flags as a vector of 0 and s.
cVec3 FlagAxes(float s) {
    const int f = Flags();
    return cVec3((f & 1) ? s : 0.0f, (f & 2) ? s : 0.0f, (f & 4) ? s : 0.0f);
}

}  // namespace

// All flagged axes are reflected together, so a point has one image. With x and y flagged and the
// centre at (1, 0, 0), the point (4, 2, 5) becomes (-2, -2, 5).
void MirrorPoint(cVec3& p) {
    const int f = Flags();
    const cVec3& c = paint::SymmetryCentre;
    if (f & 1) p.x = c.x - (p.x - c.x);
    if (f & 2) p.y = c.y - (p.y - c.y);
    if (f & 4) p.z = c.z - (p.z - c.z);
}

void MirrorDirection(cVec3& d) {
    const int f = Flags();
    if (f & 1) d.x = -d.x;
    if (f & 2) d.y = -d.y;
    if (f & 4) d.z = -d.z;
}

bool SameSymmetrySide(const cVec3& p, const cVec3& q) {
    const int f = Flags();
    if (f == 0) return true;
    cVec3 n(1, 0, 0);
    if (f & 2) n = cVec3(0, 1, 0);
    if (f & 4) n = cVec3(0, 0, 1);
    const cVec3& c = paint::SymmetryCentre;
    return (q - c).Dot(n) * (p - c).Dot(n) >= 0;
}

// ---------------------------------------------------------------------------
// Partners of vertices

int ClusteredMesh::GetMirrorVert(int v) const {
    if (Flags() == 0 || v < 0 || v >= MirrorVerts.NValues) return -1;
    return MirrorVerts[v];
}

// Links the two vertices in both directions. The list is first padded with -1 up to the higher
// index, so that both writes stay in range and the vertices between read as unpaired.
int ClusteredMesh::AddMirrorVert(int v) {
    if (Flags() == 0 || v < 0 || v >= Positions.NValues) return -1;
    cVec3 p = Positions[v];
    cVec3 n = v < Normals.NValues ? Normals[v] : cVec3(0, 0, 0);
    MirrorPoint(p);
    MirrorDirection(n);
    const int r = AddVertex(p, n);
    const int m = v > r ? v : r;
    while (MirrorVerts.NValues <= m) MirrorVerts.Add(-1);
    MirrorVerts[r] = v;
    MirrorVerts[v] = r;
    return r;
}

void ClusteredMesh::MirrorVertPosition(int v) {
    const int r = GetMirrorVert(v);
    if (r < 0 || r >= Positions.NValues || v >= Positions.NValues) return;
    const int f = Flags();
    const cVec3& c = paint::SymmetryCentre;
    const cVec3 p = Positions[v];
    cVec3& out = Positions[r];
    for (int k = 0; k < 3; ++k) {
        // A vertex that is its own partner is put on the plane, since reflecting it would make it
        // jump across. Otherwise, with c 1 and p 4, the partner gets -2; unflagged coordinates are
        // copied.
        if (f & (1 << k)) out[k] = r == v ? c[k] : c[k] - (p[k] - c[k]);
        else out[k] = p[k];
    }
}

// ---------------------------------------------------------------------------
// Plane constraints

int ClusteredMesh::SnapToSymmetryPlane(cVec3& p, bool flip, float tolerance, cVec3* normal) const {
    if (Flags() == 0) return 1;
    const cVec3& c = paint::SymmetryCentre;
    cVec3 q = p - c;
    const cVec3 n = FlagAxes(flip ? -1.0f : 1.0f);
    const float d = q.Dot(n);
    int result = 1;
    // Within the tolerance on either side the point drops onto the plane and the result is 2;
    // farther off it stays and the result is 1. The normal loses its part across the plane and is
    // not brought back to unit length here.
    if (tolerance >= std::fabs(d)) {
        if (normal) *normal -= n * n.Dot(*normal);
        q -= n * d;
        result = 2;
    }
    p = q + c;
    return result;
}

int ClusteredMesh::ClampToSymmetryHalf(cVec3& p, bool flip, float tolerance, cVec3* normal) const {
    if (Flags() == 0) return 1;
    const cVec3& c = paint::SymmetryCentre;
    cVec3 q = p - c;
    const cVec3 n = FlagAxes(flip ? -1.0f : 1.0f);
    const float d = q.Dot(n);
    int result = 1;
    // Unlike the snap, this pulls a point behind the plane onto it from any distance. With x
    // flagged, the centre at 0, no flip and tolerance 0.1, x = -3 becomes 0 with result 0, x =
    // 0.05 becomes 0 with result 2, and x = 3 stays with result 1.
    if (d < 0 || tolerance >= std::fabs(d)) {
        if (normal) *normal -= n * n.Dot(*normal);
        q -= n * d;
        result = d < 0 ? 0 : 2;
    }
    p = q + c;
    return result;
}

bool ClusteredMesh::MirrorAndClamp(cVec3& p, bool flip, float tolerance) const {
    if (Flags() == 0) return true;
    const cVec3& c = paint::SymmetryCentre;
    cVec3 q = p - c;
    // The sign is the reverse of the one in ClampToSymmetryHalf because the point is reflected
    // before the test. With x flagged, centre 0 and no flip, x = 2 becomes -2 and returns true,
    // while x = -3 would land at 3 and is put on the plane with false.
    const cVec3 n = FlagAxes(flip ? 1.0f : -1.0f);
    MirrorDirection(q);
    const float d = q.Dot(n);
    bool result = true;
    if (d < 0 || tolerance >= std::fabs(d)) {
        q -= n * d;
        result = !(d < 0);
    }
    p = q + c;
    return result;
}

// ---------------------------------------------------------------------------
// Partners of faces

int ClusteredMesh::GetMirrorFace(int face) {
    if (Flags() == 0) return face;
    if (const int* known = MirrorFaces.Get(face)) return *known;
    cVec3 target = GetFaceCenter(face);
    MirrorPoint(target);
    float best = FLT_MAX;
    int result = face;
    // Takes the face whose centre is nearest the reflected one, however far off, so an
    // unsymmetrical mesh still gets an answer. On equal distances the lower index wins.
    for (int f = 0; f < Faces.NValues; ++f) {
        const float d = (GetFaceCenter(f) - target).Length();
        if (d < best) best = d, result = f;
    }
    MirrorFaces.PushFront(face, result);
    MirrorFaces.PushFront(result, face);
    return result;
}

int ClusteredMesh::FindMirrorFace(int face) const {
    // Works from connectivity instead of distance: the corners are replaced by their partners, and
    // the one face lying on every edge between consecutive partners is the answer. No common face,
    // or more than one, gives -1.
    if (Flags() == 0) return -1;
    InlineArray<int, 32> mapped;
    bool stopped = false;
    ForEachRingEntry(FaceVerts, face, [&](int v) {
        if (stopped) return;
        const int m = GetMirrorVert(v);
        if (m < 0) stopped = true;
        else mapped.Add(m);
    });
    InlineArray<int, 16> candidates, found;
    for (int i = 1; i < mapped.Count(); ++i) {
        found.Clear();
        ForEachRingEntry(EdgeFaces, EdgeKey(mapped[i - 1], mapped[i]), [&](int f) { found.Add(f); });
        if (i == 1) {
            for (int k = 0; k < found.Count(); ++k) candidates.Add(found[k]);
            continue;
        }
        InlineArray<int, 16> kept;
        for (int k = 0; k < candidates.Count(); ++k) {
            bool present = false;
            for (int j = 0; j < found.Count() && !present; ++j) present = found[j] == candidates[k];
            if (present) kept.Add(candidates[k]);
        }
        candidates.Clear();
        for (int k = 0; k < kept.Count(); ++k) candidates.Add(kept[k]);
    }
    return candidates.Count() == 1 ? candidates[0] : -1;
}

void ClusteredMesh::FreeSymmetryCaches() {
    UVMirrors.Free();
    MirrorEdges.Free();
    MirrorFaces.Free();
}

void ClusteredMesh::CheckStateStamp() {
    const cVec3& c = paint::SymmetryCentre;
    // With flags 1, the centre at the origin, 6 faces, 24 UV vertices, 8 vertices, 24 ring nodes
    // and no seams the sum is 1 + 96 + 264 + 104 + 168 = 633. Moving vertices does not alter it;
    // ForceRefresh empties the caches in that case.
    const float sum = float(paint::SymmetryFlags) + 17.0f * c.x + 231.0f * c.y + 212.0f * c.z +
                      16.0f * float(Faces.NValues) + 11.0f * float(UVVerts.NValues) +
                      13.0f * float(Positions.NValues) + 7.0f * float(FaceVerts.NodesInUse()) +
                      3.0f * float(SeamEdges.NodesInUse());
    // Converting a float outside the int range is undefined, so an infinite, NaN or huge sum
    // becomes stamp 0.
    const int s = std::isfinite(sum) && std::fabs(sum) < 2.0e9f ? int(sum) : 0;
    if (s != StateStamp || ForceRefresh) {
        StateStamp = s;
        FreeSymmetryCaches();
        ForceRefresh = false;
    }
}

// Far-side pairs are dropped and come back in the last pass as mirrors of the mirrors appended
// first. A far-side edge whose ends lack partners therefore leaves the selection, while a
// near-side one stays alone.
void ClusteredMesh::SymmetrizeSelEdges() {
    if (Flags() == 0) return;
    UniquePairs(SelEdges);
    auto appendMirrors = [&](int n) {
        for (int i = 0; i < n; ++i) {
            int a = GetMirrorVert(SelEdges[i].a), b = GetMirrorVert(SelEdges[i].b);
            if (a < 0 || b < 0) continue;
            if (a > b) std::swap(a, b);
            const IntPair m{a, b};
            bool present = false;
            for (int k = 0; k < SelEdges.NValues && !present; ++k) present = SelEdges[k] == m;
            if (!present) SelEdges.Add(m);
        }
    };
    const cVec3 side(1000, 1000, 1000);
    int n = SelEdges.NValues;
    appendMirrors(n);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const cVec3 mid = (PositionOf(SelEdges[i].a) + PositionOf(SelEdges[i].b)) * 0.5f;
        if (SameSymmetrySide(mid, side)) SelEdges[kept++] = SelEdges[i];
    }
    // Close the gap so that the appended mirrors follow the kept pairs.
    for (int i = n; i < SelEdges.NValues; ++i) SelEdges[kept + i - n] = SelEdges[i];
    // With n = 5, 3 kept and 2 appended, the entries at 5 and 6 have moved to 3 and 4, and the
    // count goes from 7 to 5.
    SelEdges.NValues -= n - kept;
    appendMirrors(SelEdges.NValues);
}

void ClusteredMesh::MirrorSelEdgeVerts() {
    const scene::PaintScene* scene = scene::CurrentPaintScene;
    const cVec3 cursor = scene ? scene->PenHit.Point : cVec3(0, 0, 0);
    for (int i = 0; i < SelEdges.NValues; ++i) {
        const IntPair e = SelEdges[i];
        const cVec3 mid = (PositionOf(e.a) + PositionOf(e.b)) * 0.5f;
        // The half on the pen's side is the source and the other is overwritten; without a scene
        // the origin takes the place of the pen.
        if (!SameSymmetrySide(mid, cursor)) continue;
        MirrorVertPosition(e.a);
        MirrorVertPosition(e.b);
    }
}

// ---------------------------------------------------------------------------
// The partner map

namespace {

struct CellKey {
    int32_t x, y, z;
    uint32_t Hash() const { return uint32_t(x) + uint32_t(y) * 1971u + uint32_t(z) * 98641u; }
    bool operator==(const CellKey&) const = default;
};

// Floor keeps cells equally wide across zero: -0.3 falls into cell -1, not 0. NaN fails both
// comparisons and gets cell 0, as do values too large for the cast.
int32_t CellOf(float t) {
    const float f = std::floor(t);
    return f > -2.0e9f && f < 2.0e9f ? int32_t(f) : 0;
}

}  // namespace

void ClusteredMesh::BuildMirrorVerts(bool force) {
    const cVec3& c = paint::SymmetryCentre;
    const float sum = float(paint::SymmetryFlags) + 8.0f * float(scene::UndoStore().cursor) + 100.0f * c.x +
                      12.0f * c.y + 6543.0f * c.z + float(Positions.NValues) + 17.0f * float(Faces.NValues);
    const int s = std::isfinite(sum) && std::fabs(sum) < 2.0e9f ? int(sum) : 0;
    const bool showMirrored = ui::opt::ShowMirrored;
    if (s == SymmetryStamp) {
        if (showMirrored && MirrorVerts.NValues > 0) {
            MirrorVerts.Free();
            SymmetryMatch = 0;
        }
        return;
    }
    SymmetryStamp = s;
    SymmetryMatch = 0;
    if (Flags() == 0 || (!force && showMirrored)) {
        MirrorVerts.Free();
        return;
    }
    // Cells of a 256th of the box diagonal over every vertex of a face ring.
    cVec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (int f = 0; f < Faces.NValues; ++f)
        ForEachRingEntry(FaceVerts, f, [&](int v) {
            const cVec3 p = PositionOf(v);
            if (!std::isfinite(p.x + p.y + p.z)) return;
            for (int k = 0; k < 3; ++k) lo[k] = std::fmin(lo[k], p[k]), hi[k] = std::fmax(hi[k], p[k]);
        });
    float cell = lo.x <= hi.x ? (hi - lo).Length() / 256.0f : 0.0f;
    // A box without size or finite vertices gives no usable width, so 1 is used, which is also the
    // upper limit: a diagonal of 5 gives about 0.02, one of 512 gives 1 rather than 2.
    if (!(cell > 0) || cell > 1) cell = 1;
    const float inv = 1.0f / cell;
    UniHash<CellKey, int> grid(uint32_t(Positions.NValues + 1));
    for (int v = 0; v < Positions.NValues; ++v) {
        const cVec3 p = Positions[v];
        if (!std::isfinite(p.x + p.y + p.z)) continue;
        grid.PushFront(CellKey{CellOf(p.x * inv), CellOf(p.y * inv), CellOf(p.z * inv)}, v);
    }
    MirrorVerts.NValues = 0;
    MirrorVerts.AddCopies(-1, Positions.NValues);
    std::vector<uint8_t> examined(size_t(Positions.NValues), 0);
    int found = 0, missed = 0;
    auto examine = [&](int v) {
        if (v < 0 || v >= Positions.NValues || examined[size_t(v)]) return;
        examined[size_t(v)] = 1;
        cVec3 m = Positions[v];
        MirrorPoint(m);
        const cVec3 q = m * inv;
        // Taking off half a cell picks the two nearest cells on each axis: 7.3 gives 6 and 7, 7.8
        // gives 7 and 8. Whatever lies within half a cell of the image is thus inside the eight
        // cells searched, and a vertex on the plane can find itself.
        const int32_t bx = CellOf(q.x - 0.5f), by = CellOf(q.y - 0.5f), bz = CellOf(q.z - 0.5f);
        float best = FLT_MAX;
        int partner = -1;
        for (int dx = 0; dx < 2; ++dx)
            for (int dy = 0; dy < 2; ++dy)
                for (int dz = 0; dz < 2; ++dz) {
                    UniHash<CellKey, int>::Iterator it;
                    grid.BeginKey(CellKey{bx + dx, by + dy, bz + dz}, it);
                    while (const int* w = grid.NextValue(it)) {
                        const float d = (Positions[*w] - m).Length();
                        if (d < best) best = d, partner = *w;
                    }
                }
        // The partner is -1 when the eight cells are empty or the vertex has a non-finite
        // coordinate, as its distances never compare below best.
        MirrorVerts[v] = partner;
        ++(partner >= 0 ? found : missed);
    };
    for (int f = 0; f < Faces.NValues; ++f) ForEachRingEntry(FaceVerts, f, examine);
    for (int i = 0; i < LoosePoints.NValues; ++i) examine(LoosePoints[i]);
    if (found + missed > 0) SymmetryMatch = float(found) * 100.0f / float(found + missed);
}

// ---------------------------------------------------------------------------
// Mirrored UV corners

void ClusteredMesh::MirrorUVCorner(int uv, int mirrorFace, int face, MirrorUVLink& out) {
    // Set first so that each early return below leaves the link marked as absent, with Map and
    // Offset untouched.
    out.MirrorUV = -1;
    if (GetMirrorFace(face) == -1 || uv < 0 || uv >= UVVerts.NValues) return;
    cVec3 p = PositionOf(UVVerts[uv].Vert);
    MirrorPoint(p);
    DynArray<int> a, b;
    GetFaceUVRing(mirrorFace, a);
    GetFaceUVRing(face, b);
    if (a.NValues <= 2 || b.NValues <= 2) return;
    int k = -1, j = -1;
    float best = FLT_MAX;
    for (int i = 0; i < a.NValues; ++i) {
        if (a[i] < 0 || a[i] >= UVVerts.NValues) return;
        const float d = (PositionOf(UVVerts[a[i]].Vert) - p).Length();
        if (d < best) best = d, k = i;
    }
    for (int i = 0; i < b.NValues; ++i) {
        if (b[i] < 0 || b[i] >= UVVerts.NValues) return;
        if (b[i] == uv) j = i;
    }
    if (k < 0 || j < 0) return;
    const int na = a.NValues, nb = b.NValues;
    // A mirror image runs round the other way, so the previous neighbour on one face answers to
    // the next on the other; hence the opposite row order of R and S.
    const cVec2 C = UVOf(UVVerts, a[k]), Cn = UVOf(UVVerts, a[(k + 1) % na]), Cp = UVOf(UVVerts, a[(k + na - 1) % na]);
    const cVec2 U = UVOf(UVVerts, b[j]), Un = UVOf(UVVerts, b[(j + 1) % nb]), Up = UVOf(UVVerts, b[(j + nb - 1) % nb]);
    // R = rows [Up - U, Un - U], S = rows [Cn - C, Cp - C]; Map = R^-1 S.
    const float r0 = Up.x - U.x, r1 = Up.y - U.y, r2 = Un.x - U.x, r3 = Un.y - U.y;
    const float det = r0 * r3 - r1 * r2;
    // A corner without area has no inverse: no move is carried.
    if (!(std::fabs(det) > 1e-20f) || !std::isfinite(det)) return;
    const float i0 = r3 / det, i1 = -r1 / det, i2 = -r2 / det, i3 = r0 / det;
    const float s0 = Cn.x - C.x, s1 = Cn.y - C.y, s2 = Cp.x - C.x, s3 = Cp.y - C.y;
    // Map acts on a row vector, taking a UV move at this corner to the move at its mirror. If R is
    // the identity and S has the rows (-1, 0) and (0, 1), a move of (0.1, 0.2) becomes (-0.1,
    // 0.2).
    out.Map[0] = i0 * s0 + i1 * s2;
    out.Map[1] = i0 * s1 + i1 * s3;
    out.Map[2] = i2 * s0 + i3 * s2;
    out.Map[3] = i2 * s1 + i3 * s3;
    out.MirrorUV = a[k];
    out.Offset = U - C;
}

}  // namespace retopo

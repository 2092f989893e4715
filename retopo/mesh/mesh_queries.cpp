// Read-only questions asked of the retopology mesh: face rings, centres,
// normals and areas, the faces across edges, shown and free edges, the
// opposite side of a quad and the next vertex of an edge loop.
#include <algorithm>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <cmath>

#include "comms/widgets/picking.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"
#include "scene/model/paint_scene.h"

namespace retopo {

using comms::cVec2;
using comms::cVec3;

namespace {

// A stored ring ends with its first entry again, so a triangle is kept as v0 v1 v2 v0 and comes
// out here as three values. Earlier contents of out are dropped, and a face with no ring gives 0.
int ReadOnce(const UniHash<int, int>& table, int face, DynArray<int>& out) {
    out.NValues = 0;
    ForEachRingEntry(table, face, [&](int v) { out.Add(v); });
    if (out.NValues > 0) --out.NValues;  // the closing repeat
    return out.NValues;
}

}  // namespace

int ClusteredMesh::GetFaceVertRing(int face, DynArray<int>& out) const { return ReadOnce(FaceVerts, face, out); }

int ClusteredMesh::GetFaceUVRing(int face, DynArray<int>& out) const { return ReadOnce(FaceUVs, face, out); }

cVec3 ClusteredMesh::GetFaceCenter(int face) const {
    cVec3 sum(0, 0, 0);
    int entries = 0;
    ForEachRingEntry(FaceVerts, face, [&](int v) {
        // The first entry is skipped because the closing repeat brings it in again; adding both
        // would pull the centre towards that corner. A quad has five entries, of which four are
        // summed and divided by 4.
        if (entries++ > 0) sum += PositionOf(v);
    });
    // With fewer than two entries nothing has been summed, so the zero vector is returned and
    // there is no division by zero.
    return entries >= 2 ? sum / float(entries - 1) : sum;
}

cVec2 ClusteredMesh::GetFaceUVCenter(int face) const {
    cVec2 sum(0, 0);
    int entries = 0;
    ForEachRingEntry(FaceUVs, face, [&](int t) {
        if (entries++ > 0) sum += UVOf(UVVerts, t);
    });
    return entries >= 2 ? sum / float(entries - 1) : sum;
}

cVec3 ClusteredMesh::GetFaceNormalSum(int face) const {
    InlineArray<int, 32> ring;
    ForEachRingEntry(FaceVerts, face, [&](int v) { ring.Add(v); });
    // The ring is handed over with its closing repeat still in it, so a quad passes a count of 5.
    return RingNormalSum(*this, ring.Data(), ring.Count());
}

namespace {

// The doubled fan areas from the first corner: 3D over the vertex ring,
// 2D over the UV ring.
float FanSum3D(const ClusteredMesh& m, int face) {
    float sum = 0;
    int i = 0;
    cVec3 f(0, 0, 0), q(0, 0, 0);
    ForEachRingEntry(m.FaceVerts, face, [&](int v) {
        const cVec3 p = m.PositionOf(v);
        if (i == 0) f = p;
        // Triangles begin at the third entry, each spanning the first corner, the previous one and
        // the current one. The closing repeat has p equal to f and adds nothing. A unit square
        // gives 1 + 1 + 0 = 2, which GetFaceArea halves to 1.
        if (i >= 2) sum += cVec3::Cross(p - f, q - f).Length();
        q = p;
        ++i;
    });
    return sum;
}

float FanSumUV(const ClusteredMesh& m, int face) {
    float sum = 0;
    int i = 0, first = -1, previous = -1;
    cVec2 f(0, 0), q(0, 0);
    ForEachRingEntry(m.FaceUVs, face, [&](int t) {
        const cVec2 p = UVOf(m.UVVerts, t);
        if (i == 0) {
            first = t;
            f = p;
        } else if (previous != first && previous != t) {
            const cVec2 a = q - f, b = p - f;
            // The absolute value is taken per triangle, so a face mirrored in UV still has a
            // positive area. Entries that follow the first corner or repeat the previous UV index
            // span no triangle and are passed over.
            sum += std::fabs(a.x * b.y - a.y * b.x);
        }
        q = p;
        previous = t;
        ++i;
    });
    return sum;
}

}  // namespace

float ClusteredMesh::GetFaceArea(int face) const { return FanSum3D(*this, face) / 2; }

float ClusteredMesh::GetFaceUVArea(int face) const { return FanSumUV(*this, face) / 2; }

void ClusteredMesh::UpdateAreaRatio(int face) {
    if (face < 0 || face >= Faces.NValues) return;
    // A face flat in UV keeps a finite ratio.
    Faces[face].AreaRatio = FanSum3D(*this, face) / std::max(FanSumUV(*this, face), 1e-20f);
}

// Finds the distance from the face centre to its nearest side; a square of side 2 gives 1. The
// closing repeat supplies the last side, and a ring with no sides returns the starting value of
// 1000000.
float ClusteredMesh::GetFaceInnerRadius(int face) const {
    const cVec3 c = GetFaceCenter(face);
    float best = 1000000.0f;
    bool first = true;
    cVec3 previous(0, 0, 0);
    ForEachRingEntry(FaceVerts, face, [&](int v) {
        const cVec3 p = PositionOf(v);
        if (!first) {
            comms::cSeg seg;
            seg.Set(previous, p, 0.001f);
            best = std::min(best, (seg.ClosestPoint(0, c).point - c).Length());
        }
        first = false;
        previous = p;
    });
    return best;
}

// Takes a sixth of the distance to the nearest neighbour, at most 5: a nearest distance of 12
// gives 2, and 60 gives 5. The -1 marks that no neighbour has been met, in which case the result
// is 0.
float ClusteredMesh::GetVertClearance(int vertex) const {
    const cVec3 p = PositionOf(vertex);
    float best = -1;
    ForEachRingEntry(VertNeighbours, vertex, [&](int n) {
        const float d = (PositionOf(n) - p).Length();
        if (best < 0 || d < best) best = d;
    });
    if (best < 0) return 0;
    return std::min(best / 6, 5.0f);
}

float ClusteredMesh::GetEdgeParam(int a, int b, const cVec3& point) const {
    if (a < 0 || b < 0 || a >= Positions.NValues || b >= Positions.NValues) return 0;
    comms::cSeg seg;
    seg.Set(Positions[a], Positions[b], 0.001f);
    return seg.ClosestPoint(0, point).t;
}

// Walks the ring side by side and reports the first other face found on each. Border sides add no
// entry, so out can be shorter than the ring and its positions don't match ring positions. The two
// vertices come from the edge key, so their order need not follow the ring.
void ClusteredMesh::GetFaceNeighbours(int face, DynArray<FaceNeighbour>& out) const {
    out.NValues = 0;
    int previous = -1;
    bool first = true;
    ForEachRingEntry(FaceVerts, face, [&](int v) {
        if (!first) {
            const UniKey2 key = EdgeKey(previous, v);
            int other = -1;
            ForEachRingEntry(EdgeFaces, key, [&](int f) {
                if (other == -1 && f != face) other = f;
            });
            if (other != -1) out.Add(FaceNeighbour{int32_t(key.k1), int32_t(key.k2), other});
        }
        first = false;
        previous = v;
    });
}

void ClusteredMesh::CollectFaceSides(FaceSideTable& table) const {
    const int count = Faces.NValues;
    table.First.assign(size_t(count) + 1, 0);
    table.Sides.clear();
    // Counted, then filled: each face's place is known before its sides
    // are written, so the faces are looked up side by side.
    tbb::parallel_for(tbb::blocked_range<int>(0, count, 4096), [&](const tbb::blocked_range<int>& r) {
        DynArray<FaceNeighbour> around;
        for (int f = r.begin(); f != r.end(); ++f) {
            GetFaceNeighbours(f, around);
            // Each face writes only its own slot, one place up, which lets the ranges run in
            // parallel and leaves First[0] at 0.
            table.First[size_t(f) + 1] = around.NValues;
        }
    });
    // Turns counts into offsets: counts 2, 0, 3 become 0, 2, 2, 5, so face 2 owns Sides 2 to 4 and
    // face 1 owns none. This must run in order, since each sum needs the one before it.
    for (int f = 0; f < count; ++f) table.First[size_t(f) + 1] += table.First[size_t(f)];
    table.Sides.resize(size_t(table.First[size_t(count)]));
    tbb::parallel_for(tbb::blocked_range<int>(0, count, 4096), [&](const tbb::blocked_range<int>& r) {
        DynArray<FaceNeighbour> around;
        for (int f = r.begin(); f != r.end(); ++f) {
            GetFaceNeighbours(f, around);
            // The second lookup must find as many neighbours as the first, so the mesh may not
            // change between the passes; otherwise a face would write into another's range.
            std::copy(around.begin(), around.end(), table.Sides.begin() + table.First[size_t(f)]);
        }
    });
}

bool ClusteredMesh::IsEdgeShown(int a, int b) const {
    bool shown = false;
    const scene::PaintScene& paint = scene::AppScene;
    ForEachRingEntry(EdgeFaces, EdgeKey(a, b), [&](int f) {
        // One shown face of the current UV set is enough. The test on shown also keeps a later
        // hidden face from overwriting a true result.
        if (shown || f < 0 || f >= Faces.NValues || Faces[f].UVSet != CurUVSet) return;
        if (RetopoMode)
            shown = Faces[f].Shown;
        else
            shown = f < paint.Faces.Count() && paint.Faces[f].Visible;
    });
    return shown;
}

// Direction matters: the ring 0 1 2 0 uses 0 to 1, so that direction is taken, while 1 to 0 stays
// free for a neighbour wound the same way. An edge without faces is free.
bool ClusteredMesh::IsDirectedEdgeFree(int a, int b) const {
    bool free = true;
    ForEachRingEntry(EdgeFaces, EdgeKey(a, b), [&](int f) {
        int previous = -1;
        bool first = true;
        ForEachRingEntry(FaceVerts, f, [&](int v) {
            if (!first && v == b && previous == a) free = false;
            first = false;
            previous = v;
        });
    });
    return free;
}

// Looks for a face whose ring runs from a straight to b; note that b is the first parameter. Only
// the first such face counts, and it must be a quad, which means five ring entries.
IntPair ClusteredMesh::GetOppositeQuadEdge(int b, int a) const {
    const IntPair none;
    int found = -1, at = -1;
    ForEachRingEntry(EdgeFaces, EdgeKey(a, b), [&](int f) {
        if (found != -1) return;
        int j = 0, previous = -1;
        ForEachRingEntry(FaceVerts, f, [&](int v) {
            if (found == -1 && j > 0 && v == b && previous == a) found = f, at = j;
            previous = v;
            ++j;
        });
    });
    if (found == -1 || FaceVerts.Count(found) != 5) return none;
    int ring[5];
    int n = 0;
    ForEachRingEntry(FaceVerts, found, [&](int v) {
        if (n < 5) ring[n++] = v;
    });
    // With ring p q r s p, a = p and b = q, at is 1 and the side is {s, r}: its first vertex
    // adjoins a and its second adjoins b. The modulus is 4 because the fifth entry repeats the
    // first.
    const IntPair side{ring[(at + 2) % 4], ring[(at + 1) % 4]};
    return IsEdgeShown(side.a, side.b) ? side : none;
}

int ClusteredMesh::NextLoopVert(int a, int b, bool allowIrregular, bool crossSeams) const {
    if (a < 0 || b < 0) return -1;
    const int n = VertNeighbours.Count(b);
    if (n <= 2) return -1;
    const bool border = EdgeFaces.Count(EdgeKey(a, b)) == 1;
    // Away from a border, b needs an even number of neighbours, at least four, to have a clear way
    // straight on: 4 and 6 pass, 3 and 5 stop unless allowIrregular is set.
    if (!border && !allowIrregular && (n % 2 == 1 || n < 4)) return -1;
    const cVec3 normal = b < Normals.NValues ? Normals[b] : cVec3(0, 0, 0);
    const cVec3 pb = PositionOf(b);
    auto flat = [&](const cVec3& from, const cVec3& to) {
        cVec3 u = to - from;
        u.Normalize();
        // Removes the part along the normal at b, so directions are compared in the surface there.
        // The result isn't normalised again, so an edge that leaves the surface steeply scores
        // lower.
        return u - normal * u.Dot(normal);
    };
    const cVec3 d = flat(PositionOf(a), pb);
    // The corners of the faces on {a, b}: a continuation may not turn into them.
    auto onFaceOfEdge = [&](int e) {
        bool corner = false;
        ForEachRingEntry(EdgeFaces, EdgeKey(a, b), [&](int f) {
            ForEachRingEntry(FaceVerts, f, [&](int v) { corner = corner || v == e; });
        });
        return corner;
    };
    float best = -1.0f;
    int result = -1;
    ForEachRingEntry(VertNeighbours, b, [&](int e) {
        if (e == a) return;
        // A border loop continues only along border edges, and an inner loop only along inner
        // ones.
        if ((EdgeFaces.Count(EdgeKey(b, e)) == 1) != border) return;
        float score = flat(pb, PositionOf(e)).Dot(d);
        if (!(score > best)) return;
        // This score can't exceed best, which never falls below -1, so such a vertex is passed
        // over. The ring walk is left until a candidate would otherwise win.
        if (onFaceOfEdge(e)) score = -100;
        if (score > best) best = score, result = e;
    });
    if (result < 0 || !IsEdgeShown(b, result)) return -1;
    if (!crossSeams && SeamEdges.Get(EdgeKey(b, result))) return -1;
    // A seam on any other edge at b stops the loop.
    bool seamElsewhere = false;
    // This holds even with crossSeams set, which only lets the loop run along a seam on its own
    // next edge.
    ForEachRingEntry(VertNeighbours, b, [&](int e) {
        if (e != a && e != result && SeamEdges.Get(EdgeKey(b, e))) seamElsewhere = true;
    });
    return seamElsewhere ? -1 : result;
}

int32_t ClusteredMesh::GetUVStamp() const {
    // Summed unsigned so that an overflow wraps instead of being undefined. The stamp follows
    // table sizes and the current set, not UV coordinates, so moving a UV leaves it unchanged.
    const uint32_t sum = uint32_t(FaceUVs.NodesInUse()) + uint32_t(UVVerts.NValues) +
                         uint32_t(SeamEdges.NodesInUse()) + uint32_t(CurUVSet) + 981u;
    return int32_t(sum);
}

bool ClusteredMesh::IsUVSetPartlyMapped() const {
    bool mapped = false, unmapped = false;
    for (int f = 0; f < Faces.NValues && !(mapped && unmapped); ++f) {
        // Faces of other sets and faces without a vertex ring count for neither side, so a set
        // with no faces is not partly mapped. The loop ends once both kinds have been seen.
        if (Faces[f].UVSet != CurUVSet || !FaceVerts.Get(f)) continue;
        if (FaceUVs.Get(f))
            mapped = true;
        else
            unmapped = true;
    }
    return mapped && unmapped;
}

}  // namespace retopo

// Bridging two holes of the working mesh: the two loops of open edges are
// zipped together by faces, the long rungs of the zip divided, and the tube
// added to the mesh.
#include <cmath>
#include <limits>
#include <vector>

#include "voxel/surface/holes.h"
#include "voxel/surface/predicates.h"
#include "voxel/settings/tables.h"

namespace voxel {

using comms::cVec3;

namespace {

using PairTable = UniHash<VertexId, UniKey2>;

// The distinct vertices of one loop in loop order.
void GatherLoop(const HoleLoopTable& loops, int32_t key, DynArray<VertexId>& out) {
    LoopVertices(loops, key, out);
    DropClosingId(out);
}

// The pair is matched in order, so callers pass it in loop direction, the way BridgeLoops stored
// it. A vertex can carry several pairs, hence the walk over its whole chain.
bool Recorded(const PairTable& crossings, VertexId under, VertexId a, VertexId b) {
    PairTable::Iterator it;
    crossings.BeginKey(under, it);
    while (const UniKey2* pair = crossings.NextValue(it))
        if (pair->k1 == uint32_t(a) && pair->k2 == uint32_t(b)) return true;
    return false;
}

const float* PositionOf(VertexId id) { return &SurfaceVertexTable::At(id).position.x; }

}  // namespace

// The answer is the centroid of the cap triangle nearest the loop's mean point. On a bent loop the
// mean can fall away from the surface the loop spans, while a centroid lies on its cap. If the
// clipping yields no triangle, the mean itself is kept.
void LoopAnchor(const DynArray<VertexId>& loop, cVec3& out) {
    cVec3 mean(0, 0, 0);
    for (VertexId v : loop) mean += SurfaceVertexTable::At(v).position;
    if (loop.NValues > 0) mean = mean / float(loop.NValues);
    DynArray<VertexTriple> caps;
    ClipLoop(loop, caps, false);
    out = mean;
    float nearest = 3.4028235e38f;
    for (const VertexTriple& t : caps) {
        const cVec3 c = (SurfaceVertexTable::At(t.v[0]).position + SurfaceVertexTable::At(t.v[1]).position +
                         SurfaceVertexTable::At(t.v[2]).position) *
                        0.33333334f;
        const cVec3 d = c - mean;
        const float distance = d.Dot(d);
        if (distance < nearest) nearest = distance, out = c;
    }
}

// Edges of the two loops are tested pair by pair, then a ring of both loops' vertices is clipped
// one vertex at a time, led by the recorded crossings. False means that a loop has fewer than two
// vertices or that no pair crosses, and out is then unchanged.
bool BridgeLoops(DynArray<VertexTriple>& out, const HoleLoopTable& loops) {
    DynArray<VertexId> a, b;
    GatherLoop(loops, 0, a);
    GatherLoop(loops, 1, b);
    const int n = a.NValues, m = b.NValues;
    if (n < 2 || m < 2) return false;
    cVec3 anchorA, anchorB;
    LoopAnchor(a, anchorA);
    LoopAnchor(b, anchorB);
    PairTable crossings(uint32_t(2 * (n + m) + 32));
    int s = -1;
    for (int i = 0; i < n; ++i) {
        const VertexId a0 = a[i], a1 = a[(i + 1) % n];
        for (int j = 0; j < m; ++j) {
            const VertexId b0 = b[j], b1 = b[(j + 1) % m];
            // Each edge spans a triangle with the other loop's anchor; two edges count as crossing
            // when these triangles meet.
            if (!TrianglesIntersect(PositionOf(a0), &anchorB.x, PositionOf(a1), PositionOf(b0), &anchorA.x,
                                    PositionOf(b1)))
                continue;
            // Both ends of an edge remember the whole opposite edge, so the zip can ask whether a
            // vertex and an edge of the other loop belong together.
            crossings.Add(b0, EdgeKey(a0, a1));
            crossings.Add(b1, EdgeKey(a0, a1));
            crossings.Add(a0, EdgeKey(b0, b1));
            crossings.Add(a1, EdgeKey(b0, b1));
            // Only the first crossing adds faces, the two halves of the quad between its edges;
            // later ones just fill the table.
            if (s < 0) {
                out.Add(VertexTriple{{a0, b1, a1}});
                out.Add(VertexTriple{{b0, a1, b1}});
                s = (j + 1) % m;
            }
        }
    }
    if (s < 0) return false;
    // The zip sequence: loop 0 from its second vertex round, then loop 1
    // from the crossing on; side tells the loop.
    struct Entry {
        VertexId id;
        int side;
    };
    std::vector<Entry> zip;
    zip.reserve(size_t(n + m));
    for (int i = 1; i <= n; ++i) zip.push_back({a[i % n], 0});
    for (int j = 0; j < m; ++j) zip.push_back({b[(s + j) % m], 1});
    // Each turn adds one face and removes one entry: loops of 4 and 4 vertices start with 8
    // entries and give 6 faces here, 8 with the two above.
    while (zip.size() > 2) {
        const int count = int(zip.size());
        int taken = -1, lastCandidate = -1;
        for (int k = 0; k < count && taken < 0; ++k) {
            const Entry &p = zip[size_t((k + count - 1) % count)], &c = zip[size_t(k)],
                        &q = zip[size_t((k + 1) % count)];
            // A vertex between two of the other loop is passed over, so every face spans both
            // loops and neither loop loses its last vertex.
            if (p.side == q.side) continue;
            // Kept as the fallback: if no candidate has a recorded crossing, the last one is
            // clipped and the ring still shrinks.
            lastCandidate = k;
            // Two corners of the face share a loop, and their edge must be recorded under the
            // third: edge p to c under q, or edge c to q under p.
            const bool ok = p.side == c.side ? Recorded(crossings, q.id, p.id, c.id)
                                             : Recorded(crossings, p.id, c.id, q.id);
            if (ok) taken = k;
        }
        // Only one loop's vertices left: the tube is complete.
        if (taken < 0) taken = lastCandidate;
        if (taken < 0) break;
        const VertexId p = zip[size_t((taken + count - 1) % count)].id, q = zip[size_t((taken + 1) % count)].id;
        out.Add(VertexTriple{{p, q, zip[size_t(taken)].id}});
        zip.erase(zip.begin() + taken);
    }
    return true;
}

// Each face becomes a polygon of its corners and the points along its two rungs, the sides joining
// the loops, and is clipped again. The side lying on a loop gets no points, so the tube still fits
// the open edges.
void SubdivideBridge(SurfaceEditMesh& mesh, DynArray<VertexTriple>& triples, float spacing,
                     const UniHash<VertexId, int32_t>& vertexLoops) {
    // Zero means no division of the rungs, and it would be a zero divisor below.
    if (spacing == 0.0f) return;
    UniHash<UniKey2, VertexId> rungs(uint32_t(2 * triples.NValues + 32));
    DynArray<VertexTriple> result;
    DynArray<VertexId> polygon;
    auto loopOf = [&](VertexId v) {
        const int32_t* l = vertexLoops.Get(v);
        return l ? *l : -1;
    };
    // Appends the inner points of the rung (ends as the case names them)
    // traversed from u to v.
    auto rungPoints = [&](VertexId end0, VertexId end1, VertexId u, VertexId v) {
        const UniKey2 key = UndirectedEdgeKey(u, v);
        UniHash<UniKey2, VertexId>::Iterator it;
        rungs.BeginKey(key, it);
        // The second face at a rung walks it the other way, and PushFront has stored the points in
        // reverse, so front to back is the order it needs. Sharing them keeps the two faces
        // joined.
        if (rungs.Count(key) > 0) {
            while (const VertexId* w = rungs.NextValue(it)) polygon.Add(*w);
            return;
        }
        const cVec3 pu = SurfaceVertexTable::At(u).position, pv = SurfaceVertexTable::At(v).position;
        const cVec3 d = pv - pu;
        // A rung of length 2.5 with spacing 1 gives a count of 2.5, so points go in at 0.4 and 0.8
        // of its length. A rung no longer than the spacing gets none.
        const float count = std::sqrt(d.Dot(d)) / spacing;
        // A spacing far below the rung's length is held to a sane number
        // of points.
        for (int k = 1; float(k) < count && k < 4096; ++k) {
            const VertexId x = StoredVertexId(AddMidpointVertex(mesh, end0, end1));
            if (x == 0) break;
            const cVec3 at = pu + d * (float(k) / count);
            SetVertexPosition(mesh, x, at.x, at.y, at.z);
            SurfaceVertex& r = SurfaceVertexTable::At(x);
            r.valence = 4;
            r.SetFlags(kStateAccepted);
            polygon.Add(x);
            rungs.PushFront(key, x);
        }
    };
    for (const VertexTriple& t : triples) {
        const VertexId p0 = t.v[0], p1 = t.v[1], p2 = t.v[2];
        const int l0 = loopOf(p0), l1 = loopOf(p1), l2 = loopOf(p2);
        bool handled = false;
        // Both cases walk the corners against the triple's order, here p1, p0, p2. Turning one of
        // them round would break the reversed reading of shared rungs.
        if (l0 == l1) {
            polygon.NValues = 0;
            polygon.Add(p1), polygon.Add(p0);
            rungPoints(p0, p2, p0, p2);
            polygon.Add(p2);
            rungPoints(p1, p2, p2, p1);
            ClipLoop(polygon, result, true);
            handled = true;
        }
        if (l1 == l2) {
            polygon.NValues = 0;
            polygon.Add(p2), polygon.Add(p1);
            rungPoints(p0, p1, p1, p0);
            polygon.Add(p0);
            rungPoints(p0, p2, p0, p2);
            ClipLoop(polygon, result, true);
            handled = true;
        }
        // A triple with no rung keeps its face.
        if (!handled) result.Add(t);
    }
    triples.NValues = 0;
    triples.AddMany(result.Values, result.NValues);
}

bool BridgeHoles(SurfaceEditMesh& mesh, float spacing) {
    CellMask backedUp;
    UniHash<VertexId, VertexId> boundary(kEditTableBuckets);
    HoleLoopTable loops(kEditTableBuckets);
    UniHash<VertexId, int32_t> vertexLoops(kEditTableBuckets);
    DynArray<int32_t> loopList;
    BackUpEdgeCells(mesh, backedUp);
    CollectOpenEdges(mesh, true, boundary);
    ChainHoleLoops(boundary, loops, vertexLoops, loopList);
    // BridgeLoops reads just the loops under keys 0 and 1, so any other number of holes ends here,
    // before a face is added.
    if (loopList.NValues != 2) return false;
    MarkRimNeighbours(mesh);
    DynArray<VertexTriple> triples;
    BridgeLoops(triples, loops);
    // A zip face (p, q, c) becomes (p, c, q), which puts corners 0 and 2 on different loops.
    // SubdivideBridge depends on this, as it compares only corners 0 with 1 and 1 with 2.
    for (VertexTriple& t : triples) std::swap(t.v[1], t.v[2]);
    DropRepeatedTriples(triples);
    SubdivideBridge(mesh, triples, spacing, vertexLoops);
    AddTriangles(mesh, triples, 0.0f);
    return true;
}

}  // namespace voxel

// The polygon topology tables of the quad mesher (corners per face, faces
// per edge, neighbours per vertex), their builders and the two local edits:
// collapsing an edge and cutting a quad off a larger polygon.

#include <algorithm>

#include "comms/io/polymesh.h"
#include "retopo/auto/quad_mesher.h"

namespace retopo {

namespace {

// Keeps three tables over one set of face numbers: each face's corners in ring order, the faces
// filed on each undirected edge, and each vertex's neighbours. The builders fill them from a
// polygon stream by the same walk, which counts a polygon even when it is skipped, so the tables
// agree on the numbers. The local edits change the tables in place and need them built first;
// WritePolygons turns the corner table back into a stream. Edge keys put the smaller vertex first,
// so both directions of an edge meet in one entry.
UniKey2 EdgeKey(int a, int b) { return UniKey2(uint32_t(std::min(a, b)), uint32_t(std::max(a, b))); }

// Calls visit(headerIndex, polygonIndex, corners, n) for every polygon whose
// corners fit in the stream and name existing positions; a header whose
// corners run past the stream ends the walk.
template <class F>
void ForEachPolygon(const comms::PolyMesh& mesh, F&& visit) {
    const int total = mesh.polygons.count;
    const int positions = mesh.positions.count;
    int polygon = 0;
    for (int h = 0; h < total; ++polygon) {
        const int n = mesh.polygons[h].a;
        // With 15 records, a header at h = 10 that claims 4 corners just fits, since 15 - 10 - 1 =
        // 4. Subtracting, rather than adding n to h, keeps a huge count from overflowing.
        if (n < 0 || n > total - h - 1) break;
        bool valid = true;
        for (int k = 1; k <= n; ++k) {
            const int v = mesh.polygons[h + k].a;
            if (v < 0 || v >= positions) valid = false;
        }
        if (valid) visit(h, polygon, &mesh.polygons[h + 1], n);
        h += n + 1;
    }
}

}  // namespace

void QuadMesher::ClearTables() {
    coarseAdjacency.Clear();
    faceVertices.Clear();
    edgeFaces.Clear();
    faceKeyLimit = 0;
}

void QuadMesher::FaceCorners(int face, std::vector<int32_t>& corners) const {
    corners.clear();
    IntTable::Iterator it;
    faceVertices.BeginKey(face, it);
    while (const int32_t* v = faceVertices.NextValue(it)) corners.push_back(*v);
}

std::vector<int32_t> QuadMesher::FaceCorners(int face) const {
    std::vector<int32_t> corners;
    FaceCorners(face, corners);
    return corners;
}

// Returns one past the last face number, not the number of faces stored: if the middle one of
// three polygons names a missing position, faces 0 and 2 get corners and the result is still 3.
int QuadMesher::BuildFaceVertexTable(const comms::PolyMesh& mesh) {
    faceVertices.Clear();
    int count = 0;
    ForEachPolygon(mesh, [&](int, int polygon, const comms::RawPolyRecord* c, int n) {
        for (int k = 0; k < n; ++k) faceVertices.Add(polygon, c[k].a);
        count = polygon + 1;
    });
    // Polygons the walk skipped still take their numbers.
    int polygons = 0;
    for (int h = 0; h < mesh.polygons.count; ++polygons) {
        const int n = mesh.polygons[h].a;
        if (n < 0 || n > mesh.polygons.count - h - 1) break;
        h += n + 1;
    }
    faceKeyLimit = std::max(count, polygons);
    return faceKeyLimit;
}

void QuadMesher::BuildEdgeFaceTable(const comms::PolyMesh& mesh) {
    edgeFaces.Clear();
    ForEachPolygon(mesh, [&](int, int polygon, const comms::RawPolyRecord* c, int n) {
        // Corner 0 is paired with the last corner, which closes the ring.
        for (int k = 0; k < n; ++k) edgeFaces.Add(EdgeKey(c[(k + n - 1) % n].a, c[k].a), polygon);
    });
}

void QuadMesher::BuildVertexAdjacency(const comms::PolyMesh& mesh) {
    coarseAdjacency.Clear();
    ForEachPolygon(mesh, [&](int, int, const comms::RawPolyRecord* c, int n) {
        for (int k = 0; k < n; ++k) {
            const int previous = c[(k + n - 1) % n].a, current = c[k].a;
            coarseAdjacency.AddUnique(current, previous);
            coarseAdjacency.AddUnique(previous, current);
        }
    });
}

// Faces with two corners or fewer are dropped and later ones move up: with face 1 empty, face 2 is
// written as polygon 1. The tables keep the old numbers, so they match the written mesh again only
// after a rebuild.
void QuadMesher::WritePolygons(comms::PolyMesh& mesh) const {
    mesh.polygons.Reset();
    for (int f = 0; f < faceKeyLimit; ++f) {
        const std::vector<int32_t> corners = FaceCorners(f);
        if (corners.size() <= 2) continue;
        mesh.AddHeader(int(corners.size()), 0, 0);
        for (int32_t v : corners) mesh.AddCorner(v, -1, -1);
    }
}

// The neighbours, the faces on the edge and the faces around those are all gathered before
// anything changes, because the later steps rewrite the entries they are read from. The result
// tells whether any face was filed on the edge.
bool QuadMesher::CollapseEdge(int keep, int remove) {
    const UniKey2 e = EdgeKey(keep, remove);
    std::vector<int32_t> neighbours;
    {
        IntTable::Iterator it;
        coarseAdjacency.BeginKey(remove, it);
        while (const int32_t* v = coarseAdjacency.NextValue(it)) neighbours.push_back(*v);
    }
    std::vector<int32_t> onEdge;
    {
        PairTable::Iterator it;
        edgeFaces.BeginKey(e, it);
        while (const int32_t* f = edgeFaces.NextValue(it)) onEdge.push_back(*f);
    }
    const bool present = !onEdge.empty();
    // Every face that shares an edge with a face on the collapsed edge.
    std::vector<int32_t> affected;
    for (int32_t f : onEdge) {
        const std::vector<int32_t> c = FaceCorners(f);
        const int n = int(c.size());
        for (int k = 0; k < n; ++k) {
            PairTable::Iterator it;
            edgeFaces.BeginKey(EdgeKey(c[(k + n - 1) % n], c[k]), it);
            while (const int32_t* g = edgeFaces.NextValue(it))
                if (std::find(affected.begin(), affected.end(), *g) == affected.end()) affected.push_back(*g);
        }
    }
    // Dropping the corner has to come before the renaming below. Keeping 2 and removing 3, the
    // quad 1 2 3 4 becomes 1 2 4; renamed first, it would hold 2 twice and there would be no 3
    // left to drop.
    for (int32_t f : onEdge) {
        const std::vector<int32_t> c = FaceCorners(f);
        const int n = int(c.size());
        for (int k = 0; k < n; ++k)
            if (EdgeKey(c[(k + n - 1) % n], c[k]) == e) {
                faceVertices.Remove(f, remove);
                break;
            }
    }
    for (int32_t g : affected) {
        IntTable::Iterator it;
        faceVertices.BeginKey(g, it);
        while (int32_t* v = faceVertices.NextValue(it))
            if (*v == remove) *v = keep;
        const std::vector<int32_t> c = FaceCorners(g);
        const int n = int(c.size());
        for (int k = 0; k < n; ++k) edgeFaces.AddUnique(EdgeKey(c[(k + n - 1) % n], c[k]), g);
    }
    for (int32_t v : neighbours) coarseAdjacency.AddUnique(v, keep);
    edgeFaces.RemoveNth(e, -1);
    return present;
}

// Cuts along the diagonal from a to b when one way round the ring between them is three steps. The
// checks come before the first write, so a refusal leaves the tables as they were.
bool QuadMesher::SplitOffQuad(int face, int a, int b, int newFace) {
    const std::vector<int32_t> c = FaceCorners(face);
    const int n = int(c.size());
    if (n < 5) return false;
    int pa = -1, pb = -1;
    for (int k = 0; k < n; ++k) {
        if (c[k] == a) pa = k;
        if (c[k] == b) pb = k;
    }
    if (pa < 0 || pb < 0) return false;
    // Steps from a to b each way round. In a pentagon with a at 0 and b at 2, forward is 2 and
    // backward 3, so the ends are swapped and the quad takes corners 2, 3, 4, 0.
    const int forward = (pb - pa + 2 * n) % n, backward = (pa - pb + 2 * n) % n;
    if (forward <= 1 || backward <= 1) return false;  // the same or neighbouring corners
    if (forward != 3 && backward != 3) return false;
    if (forward != 3) {
        std::swap(a, b);
        std::swap(pa, pb);
    }
    faceVertices.RemoveNth(newFace, -1);
    for (int k = 0; k < 3; ++k) faceVertices.Add(newFace, c[(pa + k) % n]);
    faceVertices.Add(newFace, c[pb]);
    faceVertices.RemoveNth(face, -1);
    // The old face keeps the rest of the ring from b round to a, both included: 0, 1, 2 in that
    // pentagon. Both pieces run the way the old ring did.
    for (int k = pb;; k = (k + 1) % n) {
        faceVertices.Add(face, c[k]);
        if (k == pa) break;
    }
    coarseAdjacency.AddUnique(a, b);
    coarseAdjacency.AddUnique(b, a);
    faceKeyLimit = std::max(faceKeyLimit, newFace + 1);
    return true;
}

int QuadMesher::FindMirroredCorner(const comms::PolyMesh& mesh, int face, int vertex, int mirror) const {
    if (vertex < 0 || vertex >= mesh.positions.count) return -1;
    comms::cVec3 p = mesh.positions[vertex];
    if (mirror & 1) p.x = -p.x;
    if (mirror & 2) p.y = -p.y;
    if (mirror & 4) p.z = -p.z;
    // Only a corner less than 2 units from the mirrored point counts; at equal distances the first
    // in the ring wins.
    float best = 2.0f;
    int found = -1;
    for (int32_t v : FaceCorners(face)) {
        if (v < 0 || v >= mesh.positions.count) continue;
        const float d = (mesh.positions[v] - p).Length();
        if (d < best) {
            best = d;
            found = v;
        }
    }
    return found;
}

bool QuadMesher::SplitOffMirroredQuad(const comms::PolyMesh& mesh, int face, int a, int b, int newFace,
                                      int mirror) {
    const int ma = FindMirroredCorner(mesh, face, a, mirror);
    const int mb = FindMirroredCorner(mesh, face, b, mirror);
    if (ma < 0 || mb < 0 || ma == mb) return false;
    return SplitOffQuad(face, ma, mb, newFace);
}

}  // namespace retopo

// Cutting the working mesh along a level of the painted marker (the cell
// vertices' freeze weight): triangles wholly above the level go, and with
// trimming the triangles that cross it are cut along the interpolated
// iso-line, so that the new rim follows the painted outline.
#include <cmath>

#include "voxel/surface/edit_mesh.h"
#include "voxel/surface/edit_primitives.h"
#include "voxel/core/volume.h"

namespace voxel {

namespace {

using comms::cVec3;

struct Corner {
    VertexId id;
    uint16_t local;
    cVec3 position, normal;
    uint16_t weight;
};

// The three corners of the face; false when its indices or ids are out of
// range.
bool ReadCorners(const FaceRef& face, Corner out[3]) {
    const CellMesh* m = face.mesh;
    if (!m || face.firstIndex < 0 || face.firstIndex + 3 > m->indices.Count()) return false;
    for (int c = 0; c < 3; ++c) {
        const uint16_t local = m->indices[face.firstIndex + c];
        if (local >= m->vertices.Count() || local >= m->vertexIds.Count()) return false;
        const CellVertex& v = m->vertices[local];
        out[c] = Corner{StoredVertexId(m->vertexIds[local]), local, cVec3(v.position[0], v.position[1], v.position[2]),
                        cVec3(v.normal[0], v.normal[1], v.normal[2]), v.freeze};
    }
    return true;
}

void AddFaceEdges(SurfaceEditMesh& mesh, const FaceRef& face, const VertexId ids[3]) {
    for (int c = 0; c < 3; ++c) {
        mesh.edgeFaces.Add(EdgeKey(ids[c], ids[(c + 1) % 3]), face);
        ++SurfaceVertexTable::At(ids[c]).valence;
    }
}

// The corner strictly on one side of the level with the other two strictly
// on the other side; -1 when there is none (a corner at the level included).
int LoneCorner(const Corner c[3], uint16_t level) {
    for (int i = 0; i < 3; ++i)
        if (c[i].weight == level) return -1;
    for (int i = 0; i < 3; ++i) {
        const bool above = c[i].weight > level;
        if ((c[(i + 1) % 3].weight > level) != above && (c[(i + 2) % 3].weight > level) != above) return i;
    }
    return -1;
}

// Where the level crosses the edge from k to lone corner l.
void Crossing(const Corner& k, const Corner& l, uint16_t level, cVec3& position, cVec3& normal) {
    const float sk = float(k.weight) / float(level) - 1.0f, sl = float(l.weight) / float(level) - 1.0f;
    float t = sk / (sk - sl);
    t = t < 0.01f ? 0.01f : t > 0.99f ? 0.99f : t;
    position = l.position * t + k.position * (1.0f - t);
    normal = l.normal * t + k.normal * (1.0f - t);
    const float length = std::sqrt(normal.LengthSq());
    if (length > 0) normal *= 1.0f / length;
}

// The crossing vertex of the edge (a, b): the one made for it already, or a
// new id with valence 0.
VertexId CrossingVertex(SurfaceEditMesh& mesh, VertexId a, VertexId b) {
    VertexId* known = mesh.edgeSplitVertices.Get(UndirectedEdgeKey(a, b));
    if (known) return *known;
    const VertexId id = mesh.volume->vertexIdPool.Take();
    mesh.edgeSplitVertices.Add(UndirectedEdgeKey(a, b), id);
    SurfaceVertexTable::At(id).valence = 0;
    return id;
}

// The local index of the crossing vertex's copy in m, made when missing.
uint16_t CrossingCopy(SurfaceEditMesh& mesh, VertexId id, CellMesh& m, const cVec3& p, const cVec3& n,
                      uint16_t level) {
    const int known = CellCopyIn(mesh, id, &m);
    if (known >= 0) return uint16_t(known);
    const CellVertex v{{p.x, p.y, p.z}, {n.x, n.y, n.z}, kNoLatticeEdge, level};
    const int local = AppendCellCopy(mesh, id, m, v);
    SetVertexPosition(mesh, id, p.x, p.y, p.z);
    SurfaceVertex& r = SurfaceVertexTable::At(id);
    r.SetBoundary(false);
    r.SetFlags(kStateAccepted);
    r.normal = n;
    r.AddFlags(kStateRelaxMark);
    return uint16_t(local);
}

void TrimFace(SurfaceEditMesh& mesh, FaceRef& face, uint16_t level) {
    Corner c[3];
    if (!ReadCorners(face, c)) return;
    const int l = LoneCorner(c, level);
    if (l < 0) return;
    CellMesh& m = *face.mesh;
    // Room for two new copies in the 16-bit local indices, else untouched.
    if (m.vertices.Count() + 2 > kMaxCellVertices) return;
    const Corner& L = c[l];
    const Corner& S = c[(l + 1) % 3];
    const Corner& P = c[(l + 2) % 3];
    const VertexId ids[3] = {c[0].id, c[1].id, c[2].id};
    RemoveFaceEdges(mesh, face, ids);
    for (const VertexId id : ids) --SurfaceVertexTable::At(id).valence;

    cVec3 ps, ns, pp, np;
    Crossing(S, L, level, ps, ns);
    Crossing(P, L, level, pp, np);
    const VertexId xs = CrossingVertex(mesh, L.id, S.id);
    const VertexId xp = CrossingVertex(mesh, P.id, L.id);
    const uint16_t ls = CrossingCopy(mesh, xs, m, ps, ns, level);
    const uint16_t lp = CrossingCopy(mesh, xp, m, pp, np, level);

    face.quality *= 0.65f;
    uint16_t* in = &m.indices[face.firstIndex];
    if (L.weight < level) {
        in[0] = L.local, in[1] = ls, in[2] = lp;
        const VertexId kept[3] = {L.id, xs, xp};
        AddFaceEdges(mesh, face, kept);
        return;
    }
    in[0] = lp, in[1] = ls, in[2] = P.local;
    const VertexId inPlace[3] = {xp, xs, P.id};
    AddFaceEdges(mesh, face, inPlace);
    const FaceRef added{&m, m.indices.Count(), 0.0f};
    for (const uint16_t i : {S.local, P.local, ls}) m.indices.Add(i);
    const VertexId appended[3] = {S.id, P.id, xs};
    AddFaceEdges(mesh, added, appended);
}

}  // namespace

bool FaceCornerIds(const FaceRef& f, VertexId out[3]) {
    const CellMesh* m = f.mesh;
    if (!m || f.firstIndex < 0 || f.firstIndex + 3 > m->indices.Count()) return false;
    for (int c = 0; c < 3; ++c) {
        const uint16_t local = m->indices[f.firstIndex + c];
        if (local >= m->vertexIds.Count()) return false;
        out[c] = StoredVertexId(m->vertexIds[local]);
    }
    return true;
}

void SurfaceEditMesh::CollectFaces() {
    faces.NValues = 0;
    using Table = UniHash<UniKey2, FaceRef>;
    Table::Iterator it;
    edgeFaces.Begin(it);
    while (const Table::Node* n = edgeFaces.NextNode(it)) {
        const uint32_t a = n->key.k1, b = n->key.k2;
        VertexId ids[3];
        if (a >= b || !FaceCornerIds(n->value, ids)) continue;
        // Each face once: through the edge that leaves its smallest id.
        if (uint32_t(ids[0]) >= a && uint32_t(ids[1]) >= a && uint32_t(ids[2]) >= a) faces.Add(n->value);
    }
}

void SurfaceEditMesh::CutAtMaskLevel(uint16_t level, bool trim) {
    CollectFaces();
    int kept = 0;
    for (int i = 0; i < faces.Count(); ++i) {
        FaceRef face = faces[i];
        Corner c[3];
        if (ReadCorners(face, c) && c[0].weight > level && c[1].weight > level && c[2].weight > level) {
            const VertexId ids[3] = {c[0].id, c[1].id, c[2].id};
            RemoveFaceEdges(*this, face, ids);
            uint16_t* in = &face.mesh->indices[face.firstIndex];
            in[1] = in[2];
            in[0] = in[1];
            continue;
        }
        faces[kept++] = face;
    }
    faces.NValues = kept;
    if (!trim || !volume) return;
    const int count = faces.Count();
    for (int i = 0; i < count; ++i) TrimFace(*this, faces[i], level);
}

}  // namespace voxel

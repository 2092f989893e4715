// Collapse of an interior edge of the working mesh: the second vertex moves
// onto the first, the faces around it are re-pointed, the two faces of the
// edge become degenerate. Refused (nothing changed) where the surface would
// stop being manifold, a neighbour would keep too few edges or a face would
// turn over.
#include <vector>

#include "ClassEngine/dynarray.h"
#include "voxel/surface/edit_primitives.h"

namespace voxel {

using comms::cVec3;

namespace {

inline VertexId CornerId(const FaceRef& f, int i) {
    return StoredVertexId(f.mesh->vertexIds[f.mesh->indices[f.firstIndex + i]]);
}

// Whether one of the faces entered under (x, y) or (y, x) is f.
bool EdgeHasFace(const SurfaceEditMesh& mesh, VertexId x, VertexId y, const FaceRef& f) {
    UniHash<UniKey2, FaceRef>::Iterator it;
    for (const UniKey2 key : {EdgeKey(x, y), EdgeKey(y, x)}) {
        mesh.edgeFaces.BeginKey(key, it);
        while (const FaceRef* g = mesh.edgeFaces.NextValue(it))
            if (SameFace(*g, f)) return true;
    }
    return false;
}

// Whether some face of the edge v-a is also a face of the edge v-b; true
// when v and a share no face at all.
bool LinkKept(const SurfaceEditMesh& mesh, VertexId v, VertexId a, VertexId b) {
    bool any = false;
    UniHash<UniKey2, FaceRef>::Iterator it;
    for (const UniKey2 key : {EdgeKey(v, a), EdgeKey(a, v)}) {
        mesh.edgeFaces.BeginKey(key, it);
        while (const FaceRef* g = mesh.edgeFaces.NextValue(it)) {
            any = true;
            if (EdgeHasFace(mesh, v, b, *g)) return true;
        }
    }
    return !any;
}

constexpr int kMaxFanFaces = 200;

}  // namespace

bool SurfaceEditMesh::CollapseEdge(VertexId a, VertexId b) {
    SurfaceVertex& ra = SurfaceVertexTable::At(a);
    SurfaceVertex& rb = SurfaceVertexTable::At(b);
    if (ra.Kept() || rb.Kept() || ra.Boundary() || rb.Boundary() || a == b) return false;
    const FaceRef* start = edgeFaces.Get(EdgeKey(a, b));
    if (!start || !start->mesh || !edgeFaces.Get(EdgeKey(b, a))) return false;
    const FaceRef f0 = *start;
    const cVec3 P = ra.position;

    // The faces around b, from f0 on.
    InlineArray<FaceRef, 16> fan;
    FaceRef face = f0;
    bool closed = false;
    for (int walked = 0; walked <= kMaxFanFaces; ++walked) {
        fan.Add(face);
        bool hasA = false, hasB = false, weakThird = false;
        cVec3 before[3], after[3];
        const FaceRef* next = nullptr;
        for (int i = 0; i < 3; ++i) {
            const VertexId v = CornerId(face, i), w = CornerId(face, (i + 1) % 3);
            const SurfaceVertex& rv = SurfaceVertexTable::At(v);
            if (rv.Boundary()) return false;
            hasA |= v == a;
            hasB |= v == b;
            if (v != a && v != b && rv.valence <= 3) weakThird = true;
            before[i] = rv.position;
            after[i] = (v == a || v == b) ? P : rv.position;
            if (v == b) next = edgeFaces.Get(EdgeKey(w, b));
            if (v != a && v != b && !LinkKept(*this, v, a, b)) return false;
        }
        if (hasA && hasB && weakThird) return false;
        const cVec3 n0 = cVec3::Cross(before[1] - before[0], before[2] - before[0]);
        const cVec3 n1 = cVec3::Cross(after[1] - after[0], after[2] - after[0]);
        if (n0.Dot(n1) < 0) return false;
        if (!next || !next->mesh) return false;
        if (SameFace(*next, f0)) {
            closed = true;
            break;
        }
        face = *next;
    }
    // A fan that does not close within the limit would leave faces on b.
    if (!closed) return false;
    // a's copy to repeat in other cells, and room for it there (16-bit
    // local indices).
    const VertexCellRef* first = vertexCells.Get(a);
    if (!first || !first->mesh) return false;
    for (int i = 0; i < fan.Count(); ++i) {
        CellMesh& m = *fan[i].mesh;
        if (CellCopyIn(*this, a, &m) < 0 && m.vertices.Count() >= kMaxCellVertices) return false;
    }

    ra.valence = uint8_t(ra.valence + rb.valence - 2);
    for (int i = 0; i < fan.Count(); ++i)
        for (int k = 0; k < 3; ++k) RemoveFaceEdge(*this, CornerId(fan[i], k), CornerId(fan[i], (k + 1) % 3), fan[i]);

    for (int i = 0; i < fan.Count(); ++i) {
        const FaceRef& f = fan[i];
        CellMesh& m = *f.mesh;
        for (int k = 0; k < 3; ++k) {
            uint16_t& corner = m.indices[f.firstIndex + k];
            if (StoredVertexId(m.vertexIds[corner]) != b) continue;
            int local = CellCopyIn(*this, a, &m);
            if (local >= 0) {
                if (m.vertexIds[corner] & kVertexChangedMark) m.vertexIds[local] |= kVertexChangedMark;
            } else {
                // A copy of a in this cell, repeating its first copy elsewhere.
                const VertexCellRef source = *vertexCells.Get(a);
                const CellVertex copy = source.mesh->vertices[source.localIndex];
                local = m.vertices.Add(copy);
                if (m.baseVertices.Count() > 0) m.baseVertices.Add(copy);
                vertexCells.PushFront(a, VertexCellRef{&m, uint16_t(local)});
                m.vertexIds.Add(MarkedVertexId(a));
                m.AppendCopiedVertexValues(*source.mesh, source.localIndex);
            }
            corner = uint16_t(local);
        }
        int aCorners = 0, third = -1;
        for (int k = 0; k < 3; ++k) {
            if (CornerId(f, k) == a)
                ++aCorners;
            else
                third = k;
        }
        if (aCorners >= 2) {
            const VertexId t = third >= 0 ? CornerId(f, third) : a;
            m.indices[f.firstIndex + 1] = m.indices[f.firstIndex];
            m.indices[f.firstIndex + 2] = m.indices[f.firstIndex];
            if (t != a) --SurfaceVertexTable::At(t).valence;
            --ra.valence;
        }
    }
    for (int i = 0; i < fan.Count(); ++i)
        for (int k = 0; k < 3; ++k) {
            const VertexId v = CornerId(fan[i], k), w = CornerId(fan[i], (k + 1) % 3);
            if (v != w) edgeFaces.PushFront(EdgeKey(v, w), fan[i]);
        }
    SetVertexPosition(*this, a, P.x, P.y, P.z);
    SetVertexPosition(*this, b, P.x, P.y, P.z);
    ra.AddFlags(kStateRelaxMark);
    rb.AddFlags(kStateRelaxMark);
    rb.valence = 0;
    return true;
}

}  // namespace voxel

// Triangle splits at edge midpoints (see splits.h).
#include "voxel/surface/splits.h"

#include <vector>

#include "voxel/surface/edit_primitives.h"
#include "voxel/core/volume.h"

namespace voxel {

using comms::cVec3;

namespace {

// The triangle being split: its face record and its stored corners.
struct SplitFace {
    // A copy of the record, so it stays usable after ReplaceTriangle has taken the entries out of
    // edgeFaces.
    FaceRef face;
    CellMesh* m = nullptr;
    // id[i] and local[i] name the same corner, in the winding order of the index array.
    VertexId id[3];
    int local[3];
};

// The triangle of the directed edge a->b; false when there is none, when it
// lies in no cell mesh or when a corner repeats (a degenerate face).
bool FindFace(SurfaceEditMesh& mesh, VertexId a, VertexId b, SplitFace& f) {
    if (a == b) return false;
    const FaceRef* face = mesh.edgeFaces.Get(EdgeKey(a, b));
    if (!face || !face->mesh) return false;
    f.face = *face;
    f.m = face->mesh;
    for (int i = 0; i < 3; ++i) {
        f.local[i] = f.m->indices[face->firstIndex + i];
        f.id[i] = StoredVertexId(f.m->vertexIds[f.local[i]]);
    }
    return f.id[0] != f.id[1] && f.id[1] != f.id[2] && f.id[0] != f.id[2];
}

bool BothBoundary(VertexId a, VertexId b) {
    return SurfaceVertexTable::At(a).Boundary() && SurfaceVertexTable::At(b).Boundary();
}

bool HasSplitMark(VertexId id) { return SurfaceVertexTable::At(id).Has(kStateSplitMark); }

// CellCopies averages the end normals held in the cell mesh being split; Records averages those of
// the vertex records, which do not depend on the cell mesh.
enum class NormalFrom { CellCopies, Records };

struct Midpoint {
    VertexId id;
    int local;
    bool copyMade;
};

// The midpoint of the edge x-y in cell mesh m (lx, ly: the ends' copies there).
Midpoint MidpointOf(SurfaceEditMesh& mesh, VertexId x, VertexId y, CellMesh& m, int lx, int ly, NormalFrom from) {
    const UniKey2 key = UndirectedEdgeKey(x, y);
    VertexId id;
    if (const VertexId* found = mesh.edgeSplitVertices.Get(key)) {
        id = *found;
    } else {
        id = mesh.volume->vertexIdPool.Take();
        mesh.edgeSplitVertices.Add(key, id);
        // ReplaceTriangle counts the valence up from here, one for each triangle that uses the
        // midpoint.
        SurfaceVertexTable::At(id).valence = 0;
    }
    const int present = CellCopyIn(mesh, id, &m);
    if (present >= 0) return {id, present, false};

    const SurfaceVertex& rx = SurfaceVertexTable::At(x);
    const SurfaceVertex& ry = SurfaceVertexTable::At(y);
    const cVec3 position = (rx.position + ry.position) * 0.5f;
    cVec3 normal;
    if (from == NormalFrom::Records) {
        normal = (rx.normal + ry.normal) * 0.5f;
    } else {
        const float* nx = m.vertices[lx].normal;
        const float* ny = m.vertices[ly].normal;
        normal.Set((nx[0] + ny[0]) * 0.5f, (nx[1] + ny[1]) * 0.5f, (nx[2] + ny[2]) * 0.5f);
    }
    CellVertex v{{position.x, position.y, position.z}, {normal.x, normal.y, normal.z}, kNoLatticeEdge, 0};
    // The mean is rounded down: 100 and 103 give 101.
    v.SetMaskValue((int(m.vertices[lx].freeze) + int(m.vertices[ly].freeze)) / 2);
    // Base vertices are optional, but where a cell mesh has them each new vertex needs an entry
    // too, or later indices would no longer match.
    const bool keepBase = m.baseVertices.Count() > 0;
    const int local = m.vertices.Add(v);
    mesh.vertexCells.PushFront(id, VertexCellRef{&m, uint16_t(local)});
    SetVertexPosition(mesh, id, position.x, position.y, position.z);
    if (keepBase) {
        // If an end has no base entry, the new vertex serves as its own base.
        CellVertex base = v;
        if (lx < m.baseVertices.Count() && ly < m.baseVertices.Count()) {
            const CellVertex &bx = m.baseVertices[lx], &by = m.baseVertices[ly];
            for (int i = 0; i < 3; ++i) {
                base.position[i] = (bx.position[i] + by.position[i]) * 0.5f;
                base.normal[i] = (bx.normal[i] + by.normal[i]) * 0.5f;
            }
        }
        m.baseVertices.Add(base);
    }
    SurfaceVertex& r = SurfaceVertexTable::At(id);
    // A copy made in a second cell mesh passes here again, so the record holds the normal of the
    // copy made last.
    r.SetBoundary(false);
    r.SetFlags(kStateAccepted);
    r.normal = normal;
    // vertexIds runs parallel to vertices; FindFace reads it by the same local index.
    m.vertexIds.Add(MarkedVertexId(id));
    m.AppendInterpolatedVertexValues(lx, ly, 0.5f);
    return {id, local, true};
}

// A kept vertex becomes a plain one: the flag cleared, every copy on no
// lattice edge.
void Unkeep(SurfaceEditMesh& mesh, VertexId id) {
    SurfaceVertex& r = SurfaceVertexTable::At(id);
    if (!r.Kept()) return;
    r.SetKept(false);
    UniHash<VertexId, VertexCellRef>::Iterator it;
    mesh.vertexCells.BeginKey(id, it);
    while (const VertexCellRef* ref = mesh.vertexCells.NextValue(it))
        if (ref->mesh && ref->localIndex < ref->mesh->vertices.Count())
            ref->mesh->vertices[ref->localIndex].edgeCode = kNoLatticeEdge;
}

// One resulting triangle: ids and local indices in winding order.
struct NewTriangle {
    VertexId id[3];
    int local[3];
};

// The old triangle's edges out, the first new triangle in its place, the
// others appended, all edges in with their faces; valences follow.
void ReplaceTriangle(SurfaceEditMesh& mesh, const SplitFace& f, const NewTriangle* tris, int count, float quality) {
    for (int i = 0; i < 3; ++i) {
        RemoveFaceEdge(mesh, f.id[i], f.id[(i + 1) % 3], f.face);
        --SurfaceVertexTable::At(f.id[i]).valence;
    }
    PtrDynArray<uint16_t>& indices = f.m->indices;
    for (int t = 0; t < count; ++t) {
        int first = f.face.firstIndex;
        if (t == 0) {
            // Reusing the old three slots leaves no gap, and appending the rest moves nothing, so
            // the firstIndex of other faces stays valid.
            for (int i = 0; i < 3; ++i) indices[first + i] = uint16_t(tris[t].local[i]);
        } else {
            first = indices.Count();
            for (int i = 0; i < 3; ++i) indices.Add(uint16_t(tris[t].local[i]));
        }
        const FaceRef face{f.m, first, quality};
        for (int i = 0; i < 3; ++i) {
            mesh.edgeFaces.PushFront(EdgeKey(tris[t].id[i], tris[t].id[(i + 1) % 3]), face);
            ++SurfaceVertexTable::At(tris[t].id[i]).valence;
        }
    }
}

// The triangle of a->b, unless refused: a = b, no such face, both ends
// boundary, or no room in its cell mesh for three more vertices (16-bit
// local indices).
bool TakeFace(SurfaceEditMesh& mesh, VertexId a, VertexId b, SplitFace& f) {
    if (a == b || BothBoundary(a, b) || !FindFace(mesh, a, b, f) || !mesh.volume) return false;
    return f.m->vertices.Count() + 3 <= kMaxCellVertices;
}

// The triangle read as (a, b, c): c and the three local indices.
struct Oriented {
    VertexId c;
    int la, lb, lc;
};
// The search has no bound, so a must be a corner of f, as it is after TakeFace succeeded for a->b.
// With corners (5, 8, 3) and a = 8, b is 3 and c is 5.
Oriented Orient(const SplitFace& f, VertexId a) {
    int ia = 0;
    while (f.id[ia] != a) ++ia;
    return {f.id[(ia + 2) % 3], f.local[ia], f.local[(ia + 1) % 3], f.local[(ia + 2) % 3]};
}

}  // namespace

// Which edges are cut depends on the marks alone; a->b only names the triangle. The new triangles
// are listed in the old winding, with the case chosen by the number of cut edges.
bool SplitMarkedTriangle(SurfaceEditMesh& mesh, VertexId a, VertexId b) {
    SplitFace f;
    if (!TakeFace(mesh, a, b, f)) return false;
    // Done before the edges are looked at, so a triangle that stays whole is marked for relaxing
    // too.
    for (VertexId id : f.id) SurfaceVertexTable::At(id).AddFlags(kStateRelaxMark);

    bool split[3];
    int k = 0;
    for (int j = 0; j < 3; ++j) {
        split[j] = HasSplitMark(f.id[j]) && HasSplitMark(f.id[(j + 1) % 3]);
        k += split[j];
    }
    Midpoint mid[3] = {};
    for (int j = 0; j < 3; ++j) {
        if (!split[j]) continue;
        const int n = (j + 1) % 3;
        mid[j] = MidpointOf(mesh, f.id[j], f.id[n], *f.m, f.local[j], f.local[n], NormalFrom::CellCopies);
        // If the copy already existed, the triangle that made it has already dealt with these two
        // ends.
        if (mid[j].copyMade) {
            Unkeep(mesh, f.id[j]);
            Unkeep(mesh, f.id[n]);
        }
    }
    // Corner c_j and midpoint m_j as (id, local) pairs, indices modulo 3.
    auto C = [&](int j) { return std::pair<VertexId, int>(f.id[j % 3], f.local[j % 3]); };
    auto M = [&](int j) { return std::pair<VertexId, int>(mid[j % 3].id, mid[j % 3].local); };
    auto T = [](std::pair<VertexId, int> x, std::pair<VertexId, int> y, std::pair<VertexId, int> z) {
        return NewTriangle{{x.first, y.first, z.first}, {x.second, y.second, z.second}};
    };
    NewTriangle tris[4];
    int count = 0;
    if (k == 0) {
        // The triangle is put back unchanged, except that its quality becomes 0.
        tris[count++] = T(C(0), C(1), C(2));
    } else if (k == 1) {
        // With edge 0 cut, the triangles are (C2, C0, M0) and (M0, C1, C2), both wound like (C0,
        // C1, C2).
        const int j = split[0] ? 0 : split[1] ? 1 : 2;
        tris[count++] = T(C(j + 2), C(j), M(j));
        tris[count++] = T(M(j), C(j + 1), C(j + 2));
    } else if (k == 2) {
        const int j = !split[0] ? 0 : !split[1] ? 1 : 2;
        tris[count++] = T(M(j + 1), C(j + 2), M(j + 2));
        tris[count++] = T(C(j + 1), M(j + 1), M(j + 2));
        tris[count++] = T(C(j + 1), M(j + 2), C(j));
    } else {
        // The middle triangle comes first and so takes the old one's place; the three corner
        // triangles are appended.
        tris[count++] = T(M(0), M(1), M(2));
        tris[count++] = T(M(2), C(0), M(0));
        tris[count++] = T(M(0), C(1), M(1));
        tris[count++] = T(M(1), C(2), M(2));
    }
    ReplaceTriangle(mesh, f, tris, count, 0.0f);
    return true;
}

bool SplitTriangleInFour(SurfaceEditMesh& mesh, VertexId a, VertexId b) {
    SplitFace f;
    if (!TakeFace(mesh, a, b, f)) return false;
    // Checked before the first MidpointOf, so a refusal leaves no stray midpoint behind. Unlike
    // SplitMarkedTriangle, this split sets no relaxMark and keeps kept vertices kept.
    for (VertexId id : f.id)
        if (!HasSplitMark(id)) return false;
    const auto [c, la, lb, lc] = Orient(f, a);
    const Midpoint m0 = MidpointOf(mesh, c, a, *f.m, lc, la, NormalFrom::CellCopies);
    const Midpoint m1 = MidpointOf(mesh, a, b, *f.m, la, lb, NormalFrom::CellCopies);
    const Midpoint m2 = MidpointOf(mesh, b, c, *f.m, lb, lc, NormalFrom::CellCopies);
    const NewTriangle tris[4] = {
        {{c, m0.id, m2.id}, {lc, m0.local, m2.local}},
        {{m0.id, a, m1.id}, {m0.local, la, m1.local}},
        {{m1.id, b, m2.id}, {m1.local, lb, m2.local}},
        {{m0.id, m1.id, m2.id}, {m0.local, m1.local, m2.local}},
    };
    // A quality of 2 becomes 0.5 on each of the four faces.
    ReplaceTriangle(mesh, f, tris, 4, f.face.quality * 0.25f);
    return true;
}

// Cuts only a-b, even when c carries the mark as well.
bool SplitTriangleInTwo(SurfaceEditMesh& mesh, VertexId a, VertexId b) {
    SplitFace f;
    if (!TakeFace(mesh, a, b, f) || !HasSplitMark(a) || !HasSplitMark(b)) return false;
    const auto [c, la, lb, lc] = Orient(f, a);
    const Midpoint m = MidpointOf(mesh, a, b, *f.m, la, lb, NormalFrom::Records);
    // A triangle that finds the midpoint already copied into its cell mesh sets no marks.
    if (m.copyMade)
        for (VertexId id : {a, b, m.id}) SurfaceVertexTable::At(id).AddFlags(kStateRelaxMark);
    const NewTriangle tris[2] = {
        {{c, a, m.id}, {lc, la, m.local}},
        {{c, m.id, b}, {lc, m.local, lb}},
    };
    // A quality of 2 becomes 1.3 on both halves.
    ReplaceTriangle(mesh, f, tris, 2, f.face.quality * 0.65f);
    return true;
}

}  // namespace voxel

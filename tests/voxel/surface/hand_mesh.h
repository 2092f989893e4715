#pragma once
// Working meshes made by hand, as a build leaves them: cell meshes owned by
// the fixture, vertices with their ids, records and cell copies, triangles
// with their directed edges; and the checks that an edit kept the working
// mesh and its cell meshes consistent.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <vector>

#include "paint/pens/brush_dabs.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/surface/face_tree.h"
#include "voxel/core/volume.h"

namespace voxel::testing {

// The faces of the working mesh that cut through another (the face tree
// built first).
inline int CuttingFaces(SurfaceEditMesh& mesh) {
    mesh.BuildFaceTree();
    FaceHitTable hits(64);
    int cutting = 0;
    for (const FaceRef& f : mesh.faces) {
        VertexId out[3];
        hits.Reset();
        cutting += FaceTree::QueryIntersections(mesh.faceTreeRoot, FaceTree::FaceBox(f), f, out, hits, mesh) > 0;
    }
    return cutting;
}

// The connected pieces of the working mesh, through its edges; counted on
// its own here rather than with the labelling under test.
inline int ConnectedPieces(SurfaceEditMesh& mesh) {
    std::map<VertexId, VertexId> parent;
    std::function<VertexId(VertexId)> root = [&](VertexId v) {
        auto it = parent.try_emplace(v, v).first;
        return it->second == v ? v : it->second = root(it->second);
    };
    UniHash<UniKey2, FaceRef>::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (const auto* n = mesh.edgeFaces.NextNode(it)) parent[root(VertexId(n->key.k1))] = root(VertexId(n->key.k2));
    int pieces = 0;
    for (const auto& [v, p] : parent) pieces += root(v) == v;
    return pieces;
}

class HandMesh {
public:
    VolumeObject volume;
    SurfaceEditMesh mesh;
    std::deque<CellMesh> cells;

    HandMesh() { mesh.volume = &volume; }

    CellMesh& NewCell() { return cells.emplace_back(); }

    // A new vertex at p with one copy in each of the cell meshes.
    VertexId Vertex(const comms::cVec3& p, std::initializer_list<CellMesh*> in) {
        const VertexId id = volume.vertexIdPool.Take();
        SurfaceVertex& r = SurfaceVertexTable::At(id);
        r.valence = 0;
        r.pinFlags = 0;
        r.state = 0;
        r.SetFlags(kStateAccepted);
        r.position = p;
        r.normal.Set(0, 0, 1);
        for (CellMesh* m : in) AddCopy(id, *m);
        return id;
    }
    void AddCopy(VertexId id, CellMesh& m) {
        const SurfaceVertex& r = SurfaceVertexTable::At(id);
        const int local = m.vertices.Add(CellVertex{{r.position.x, r.position.y, r.position.z}, {0, 0, 1}, kNoLatticeEdge, 0});
        m.vertexIds.Add(uint32_t(id));
        mesh.vertexCells.PushFront(id, VertexCellRef{&m, uint16_t(local)});
    }
    int Local(VertexId id, const CellMesh& m) const {
        UniHash<VertexId, VertexCellRef>::Iterator it;
        mesh.vertexCells.BeginKey(id, it);
        while (const VertexCellRef* ref = mesh.vertexCells.NextValue(it))
            if (ref->mesh == &m) return ref->localIndex;
        return -1;
    }
    // The triangle (a, b, c) in winding order, stored in m.
    FaceRef Triangle(CellMesh& m, VertexId a, VertexId b, VertexId c) {
        const FaceRef face{&m, m.indices.Count(), 0.0f};
        for (VertexId id : {a, b, c}) {
            if (Local(id, m) < 0) AddCopy(id, m);
            m.indices.Add(uint16_t(Local(id, m)));
        }
        mesh.edgeFaces.PushFront(EdgeKey(a, b), face);
        mesh.edgeFaces.PushFront(EdgeKey(b, c), face);
        mesh.edgeFaces.PushFront(EdgeKey(c, a), face);
        return face;
    }
    // Valences counted afresh and the boundary marked.
    void Finish() {
        for (VertexId id = 1; id <= volume.vertexIdPool.lastIssued; ++id) {
            SurfaceVertex& r = SurfaceVertexTable::At(id);
            r.valence = 0;
            r.SetBoundary(false);
        }
        MarkBoundary(mesh, true);
    }

    // A grid of (nx + 1) x (ny + 1) vertices in z = 0, spacing 1, each quad
    // cut along its diagonal; columns below splitColumn go to cell a, the
    // others to cell b (which may be a). With wrap the grid closes into a
    // torus (nx x ny vertices, every valence 6), its positions bent onto a
    // ring so that no triangle folds.
    std::vector<std::vector<VertexId>> Grid(int nx, int ny, CellMesh& a, CellMesh& b, int splitColumn, bool wrap) {
        const int vx = wrap ? nx : nx + 1, vy = wrap ? ny : ny + 1;
        std::vector<std::vector<VertexId>> id(size_t(vx), std::vector<VertexId>(size_t(vy), 0));
        for (int i = 0; i < vx; ++i)
            for (int j = 0; j < vy; ++j) {
                comms::cVec3 p(float(i), float(j), 0);
                if (wrap) {
                    const float u = 6.2831853f * float(i) / float(nx), v = 6.2831853f * float(j) / float(ny);
                    const float R = 4.0f, r = 1.5f;
                    p.Set((R + r * std::cos(v)) * std::cos(u), (R + r * std::cos(v)) * std::sin(u), r * std::sin(v));
                }
                id[size_t(i)][size_t(j)] = Vertex(p, {});
            }
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j) {
                CellMesh& m = i < splitColumn ? a : b;
                const VertexId p00 = id[size_t(i)][size_t(j)], p10 = id[size_t((i + 1) % vx)][size_t(j)];
                const VertexId p01 = id[size_t(i)][size_t((j + 1) % vy)];
                const VertexId p11 = id[size_t((i + 1) % vx)][size_t((j + 1) % vy)];
                Triangle(m, p00, p10, p11);
                Triangle(m, p00, p11, p01);
            }
        Finish();
        return id;
    }
};

// The ids of a face's corners in winding order.
inline std::vector<VertexId> FaceCorners(const FaceRef& f) {
    std::vector<VertexId> out;
    for (int i = 0; i < 3; ++i) out.push_back(StoredVertexId(f.mesh->vertexIds[f.mesh->indices[f.firstIndex + i]]));
    return out;
}

// Every directed edge names a face of its cell mesh that runs along it;
// every non-degenerate triangle of the cell meshes has its three edges in the
// table, each once (manifold); every cell copy has its id and the record's
// position; valences equal the undirected edge counts (with countValences).
inline void ExpectConsistent(HandMesh& h, bool countValences = true) {
    auto& edges = h.mesh.edgeFaces;
    UniHash<UniKey2, FaceRef>::Iterator it;
    edges.Begin(it);
    std::map<VertexId, int> degree;
    std::set<std::pair<VertexId, VertexId>> undirected;
    while (const auto* n = edges.NextNode(it)) {
        const VertexId a = VertexId(n->key.k1), b = VertexId(n->key.k2);
        EXPECT_EQ(edges.Count(n->key), 1) << a << "->" << b;
        const std::vector<VertexId> c = FaceCorners(n->value);
        bool along = false;
        for (int i = 0; i < 3; ++i) along |= c[size_t(i)] == a && c[size_t((i + 1) % 3)] == b;
        EXPECT_TRUE(along) << a << "->" << b << " is no edge of its face";
        undirected.insert({std::min(a, b), std::max(a, b)});
    }
    for (const auto& e : undirected) {
        ++degree[e.first];
        ++degree[e.second];
    }
    for (CellMesh& m : h.cells) {
        ASSERT_EQ(m.vertexIds.Count(), m.vertices.Count());
        for (int t = 0; t + 2 < m.indices.Count(); t += 3) {
            const int i0 = m.indices[t], i1 = m.indices[t + 1], i2 = m.indices[t + 2];
            if (i0 == i1 || i1 == i2 || i0 == i2) continue;
            const FaceRef f{&m, t, 0};
            const std::vector<VertexId> c = FaceCorners(f);
            for (int i = 0; i < 3; ++i) {
                const FaceRef* e = edges.Get(EdgeKey(c[size_t(i)], c[size_t((i + 1) % 3)]));
                ASSERT_NE(e, nullptr) << "triangle at " << t << " lacks an edge";
                EXPECT_TRUE(e->mesh == &m && e->firstIndex == t);
            }
        }
    }
    UniHash<VertexId, VertexCellRef>::Iterator ci;
    h.mesh.vertexCells.Begin(ci);
    while (const auto* n = h.mesh.vertexCells.NextNode(ci)) {
        const CellMesh& m = *n->value.mesh;
        ASSERT_LT(n->value.localIndex, m.vertices.Count());
        EXPECT_EQ(StoredVertexId(m.vertexIds[n->value.localIndex]), n->key);
        const float* p = m.vertices[n->value.localIndex].position;
        const comms::cVec3& r = SurfaceVertexTable::At(n->key).position;
        EXPECT_TRUE(p[0] == r.x && p[1] == r.y && p[2] == r.z) << "copy of " << n->key << " drifted";
    }
    if (countValences) {
        for (const auto& d : degree) EXPECT_EQ(SurfaceVertexTable::At(d.first).valence, d.second) << d.first;
    }
}

// The triangles of a cell mesh, or of all of them, that are not degenerate.
inline int LiveTriangles(const CellMesh& m) {
    int n = 0;
    for (int t = 0; t + 2 < m.indices.Count(); t += 3)
        n += m.indices[t] != m.indices[t + 1] && m.indices[t + 1] != m.indices[t + 2] && m.indices[t] != m.indices[t + 2];
    return n;
}
inline int LiveTriangles(const HandMesh& h) {
    int n = 0;
    for (const CellMesh& m : h.cells) n += LiveTriangles(m);
    return n;
}
inline int LiveTriangles(VolumeObject& v) {
    int n = 0;
    ForEachVolumeCell(v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (c->mesh) n += LiveTriangles(*c->mesh);
    });
    return n;
}

// The dab list emptied for the scope; Add places a dab.
struct DabGuard {
    DabGuard() { paint::DabList.Clear(); }
    ~DabGuard() { paint::DabList.Clear(); }
    void Add(const comms::cVec3& c, float r) {
        paint::BrushDab d;
        d.Place(c, r);
        paint::DabList.AddDab(d);
    }
};

// Moves a vertex: its record and every cell copy.
inline void MoveVertex(HandMesh& h, VertexId id, const comms::cVec3& p) {
    UniHash<VertexId, VertexCellRef>::Iterator it;
    h.mesh.vertexCells.BeginKey(id, it);
    while (const VertexCellRef* r = h.mesh.vertexCells.NextValue(it)) {
        float* q = r->mesh->vertices[r->localIndex].position;
        q[0] = p.x, q[1] = p.y, q[2] = p.z;
    }
    SurfaceVertexTable::At(id).position = p;
}

// The volume's cells hold a closed manifold (every directed edge once, with
// its reverse) and every copy of a vertex sits where the others do; the
// positions of the vertices the surface uses, by id.
inline std::map<VertexId, comms::cVec3> ExpectVolumeClosedAndWelded(VolumeObject& v) {
    SurfaceEditMesh after;
    after.BuildWholeVolume(v);
    UniHash<UniKey2, FaceRef>::Iterator it;
    after.edgeFaces.Begin(it);
    int edges = 0;
    while (auto* n = after.edgeFaces.NextNode(it)) {
        ++edges;
        EXPECT_EQ(after.edgeFaces.Count(n->key), 1) << "edge used twice";
        EXPECT_NE(after.edgeFaces.Get(UniKey2(n->key.k2, n->key.k1)), nullptr) << "open edge";
    }
    EXPECT_GT(edges, 0);
    UniHash<VertexId, VertexCellRef>::Iterator vt;
    after.vertexCells.Begin(vt);
    while (auto* n = after.vertexCells.NextNode(vt)) {
        const VertexCellRef* first = after.vertexCells.Get(n->key);
        const float* p = n->value.mesh->vertices[n->value.localIndex].position;
        EXPECT_EQ(std::memcmp(first->mesh->vertices[first->localIndex].position, p, 12), 0) << n->key;
    }
    std::map<VertexId, comms::cVec3> positions;
    after.edgeFaces.Begin(it);
    while (auto* n = after.edgeFaces.NextNode(it)) {
        const VertexCellRef* copy = after.vertexCells.Get(VertexId(n->key.k1));
        if (!copy) continue;
        const float* p = copy->mesh->vertices[copy->localIndex].position;
        positions[VertexId(n->key.k1)] = comms::cVec3(p[0], p[1], p[2]);
    }
    return positions;
}

}  // namespace voxel::testing

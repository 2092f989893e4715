#pragma once
// Small retopology meshes built through the mesh's own element operations.

#include <initializer_list>
#include <vector>

#include "retopo/mesh/clustered_mesh.h"

namespace retopo::fixture {

inline int Vert(ClusteredMesh& m, float x, float y, float z = 0) {
    return m.AddVertex(comms::cVec3(x, y, z), comms::cVec3(0, 0, 1));
}

inline DynArray<int> Ring(std::initializer_list<int> values) {
    DynArray<int> ring;
    for (int v : values) ring.Add(v);
    return ring;
}

// Appends a face with a vertex ring and, when given, a UV ring.
inline int Face(ClusteredMesh& m, std::initializer_list<int> verts, std::initializer_list<int> uvs = {}) {
    const int f = m.Faces.Add(ClusteredFace());
    m.SetFaceVerts(f, Ring(verts));
    if (uvs.size()) m.SetFaceUVs(f, Ring(uvs));
    return f;
}

// One UV vertex per mesh vertex, at the vertex's x and y.
inline void UVsAtPositions(ClusteredMesh& m) {
    for (int v = 0; v < m.Positions.NValues; ++v)
        m.UVVerts.Add(UVVertex{v, 0, m.Positions[v].x, m.Positions[v].y});
}

// The derived tables after the faces were set.
inline void Finish(ClusteredMesh& m) {
    m.RebuildConnectivity();
    m.UpdateNormals(true);
}

// nx by ny quads in the plane z = 0, counter-clockwise seen from +z; vertex
// (i, j) has index j * (nx + 1) + i and face (i, j) index j * nx + i. With
// uvs every face's UV ring is its vertex ring (one UV vertex per vertex).
inline void Grid(ClusteredMesh& m, int nx, int ny, bool uvs = false) {
    const int v0 = m.Positions.NValues;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) Vert(m, float(i), float(j));
    if (uvs) UVsAtPositions(m);
    DynArray<int> ring;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int a = v0 + j * (nx + 1) + i;
            ring.NValues = 0;
            for (int v : {a, a + 1, a + nx + 2, a + nx + 1}) ring.Add(v);
            const int f = m.Faces.Add(ClusteredFace());
            m.SetFaceVerts(f, ring);
            if (uvs) m.SetFaceUVs(f, ring);
        }
    Finish(m);
}

// The unit cube, six outward quads; with uvs the UV rings follow the
// vertex rings, a closed UV surface.
inline void Cube(ClusteredMesh& m, bool uvs = false) {
    for (int k = 0; k < 8; ++k) {
        const int b = k & 3;
        Vert(m, float(b == 1 || b == 2), float(b >= 2), float(k >= 4));
    }
    if (uvs) UVsAtPositions(m);
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    for (const auto& q : quads) {
        const int f = m.Faces.Add(ClusteredFace());
        m.SetFaceVerts(f, q, 4);
        if (uvs) m.SetFaceUVs(f, q, 4);
    }
    Finish(m);
}

// The entries of one key, in order.
inline std::vector<int> Entries(const UniHash<int, int>& table, int key) {
    std::vector<int> out;
    UniHash<int, int>::Iterator it;
    table.BeginKey(key, it);
    while (const int* v = table.NextValue(it)) out.push_back(*v);
    return out;
}

inline std::vector<int> VertRing(const ClusteredMesh& m, int face) {
    DynArray<int> ring;
    m.GetFaceVertRing(face, ring);
    return std::vector<int>(ring.begin(), ring.end());
}

}  // namespace retopo::fixture

// Removal of n-gons: every visible face of five corners or more becomes
// quads, paired from its triangulation by shortest shared side, and the
// triangles left over.

#include <algorithm>
#include <array>
#include <cfloat>
#include <vector>

#include "scene/mesh/triangulate.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/uv_map_tool.h"

namespace retopo {

using comms::cVec3;

namespace {

// Cuts large faces into triangles, joins these two by two into quads, and writes the pieces back
// over the face and into new faces. RemoveNGons works in local corner numbers while cutting, with
// pos and corners in ring order, and turns them into vertex and UV indices only on writing.
// PairTriangles takes each pair out of the triangle list as it adds a quad, so what remains in the
// list is written as triangles.
struct Tri {
    int c[3];
};

// Pairs triangles into quads (local corners), one pair per pass.
void PairTriangles(const std::vector<cVec3>& pos, std::vector<Tri>& tris, std::vector<std::array<int, 4>>& quads) {
    for (;;) {
        UniHash<UniKey2, int> half(uint32_t(tris.size() * 3 + 1));
        for (int t = 0; t < int(tris.size()); ++t)
            for (int k = 0; k < 3; ++k) half.Add(UniKey2(uint32_t(tris[t].c[k]), uint32_t(tris[t].c[(k + 1) % 3])), t);
        int bestT = -1, bestSide = -1, bestOther = -1;
        float bestLen = FLT_MAX;
        for (int t = 0; t < int(tris.size()); ++t) {
            int shared = 0, side = -1, other = -1;
            for (int k = 0; k < 3; ++k) {
                const int a = tris[t].c[k], b = tris[t].c[(k + 1) % 3];
                // Neighbours wound alike run along their common side in opposite directions, so
                // the reversed pair finds the triangle across it.
                if (const int* o = half.Get(UniKey2(uint32_t(b), uint32_t(a)))) ++shared, side = k, other = *o;
            }
            // Only a triangle with a single shared side starts a pair. In a hexagon cut into a
            // middle triangle and three outer ones, one outer joins the middle, and the other two
            // are left without neighbours and stay triangles.
            if (shared != 1) continue;
            const int a = tris[t].c[side], b = tris[t].c[(side + 1) % 3];
            const float len = (pos[size_t(a)] - pos[size_t(b)]).Length();
            if (len < bestLen) bestLen = len, bestT = t, bestSide = side, bestOther = other;
        }
        if (bestT < 0 || bestOther == bestT) return;
        const Tri t = tris[size_t(bestT)], o = tris[size_t(bestOther)];
        const int cm = t.c[bestSide], cm1 = t.c[(bestSide + 1) % 3], cm2 = t.c[(bestSide + 2) % 3];
        int n = -1;
        for (int k = 0; k < 3; ++k)
            if (o.c[k] != cm && o.c[k] != cm1) n = o.c[k];
        if (n < 0) return;
        const int first = std::min(bestT, bestOther), second = std::max(bestT, bestOther);
        tris.erase(tris.begin() + first);
        // Removing the lower index has shifted the higher one down: of 2 and 5, the second now
        // sits at 4.
        tris.erase(tris.begin() + (second - 1));
        // Triangles (0, 1, 2) and (0, 2, 3) joined over side 2 to 0 give (1, 2, 3, 0), so the
        // winding is kept.
        quads.push_back({cm2, cm, n, cm1});
    }
}

}  // namespace

void RemoveNGons(ClusteredMesh& m) {
    PushRetopoUndo(0);
    app::TriangulatedPolygon poly;
    DynArray<int> ring, uvRing;
    std::vector<cVec3> pos;
    std::vector<Tri> tris;
    std::vector<std::array<int, 4>> quads;
    // The count is fixed before the loop so that faces added by write are not visited.
    const int F = m.Faces.NValues;
    for (int f = 0; f < F; ++f) {
        if (!m.Faces[f].Shown || m.FaceVerts.Count(f) <= 5) continue;
        const int n = m.GetFaceVertRing(f, ring);
        bool sound = true;
        for (int i = 0; i < n; ++i) sound = sound && uint32_t(ring[i]) < uint32_t(m.Positions.NValues);
        if (!sound) continue;
        const bool keepUV = m.GetFaceUVRing(f, uvRing) == n;
        const std::vector<int> corners(ring.begin(), ring.end()), uvs(uvRing.begin(), uvRing.end());
        poly.Clear();
        pos.clear();
        for (int v : corners) {
            pos.push_back(m.Positions[v]);
            poly.AddPoint(m.Positions[v].x, m.Positions[v].y, m.Positions[v].z);
        }
        poly.Triangulate(false);
        tris.clear();
        for (int i = 0; i + 2 < poly.triangles.count; i += 3) {
            const Tri t{{poly.triangles[i], poly.triangles[i + 1], poly.triangles[i + 2]}};
            bool inRange = true;
            for (int c : t.c) inRange = inRange && c >= 0 && c < n;
            if (inRange) tris.push_back(t);
        }
        if (int(tris.size()) != n - 2) continue;  // a polygon the triangulator could not cut stays
        quads.clear();
        PairTriangles(pos, tris, quads);
        const int group = m.Faces[f].Group, uvSet = m.Faces[f].UVSet;
        bool firstFace = true;
        auto write = [&](const int* local, int count) {
            // The first piece reuses the slot of the face being cut; the others get new faces with
            // the same group and UV set.
            const int g = firstFace ? f : m.AddFace(0, group, uvSet);
            firstFace = false;
            m.Faces[g].Group = group, m.Faces[g].UVSet = uvSet, m.Faces[g].Shown = true;
            int vs[4], ts[4];
            for (int k = 0; k < count; ++k) vs[k] = corners[size_t(local[k])], ts[k] = keepUV ? uvs[size_t(local[k])] : -1;
            m.SetFaceVerts(g, vs, count);
            if (keepUV) m.SetFaceUVs(g, ts, count);
            else m.SetFaceUVs(g, nullptr, 0);
        };
        for (const auto& q : quads) write(q.data(), 4);
        for (const Tri& t : tris) write(t.c, 3);
    }
    // Connectivity, face index and normals are renewed once after the loop, even when no face was
    // cut.
    m.RebuildConnectivity();
    m.RebuildFaceIndex();
    m.UpdateNormals(false);
    m.Changed = true;
}

}  // namespace retopo

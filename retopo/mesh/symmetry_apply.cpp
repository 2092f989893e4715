// Making the retopology mesh truly symmetric: the kept half stays, the other
// half goes, points near the planes go onto them, and the mirrored copy of
// the kept half is built as real vertices, UVs, seams and faces.

#include <cmath>
#include <vector>

#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_map_tool.h"
#include "ui/options/option_values.h"

namespace retopo {

using comms::cVec2;
using comms::cVec3;

namespace {

// ApplySymmetry ends here on both of its paths. Connectivity is rebuilt first, since faces and
// vertices were added and removed without keeping it up to date.
void Finish(ClusteredMesh& m) {
    m.RebuildConnectivity();
    m.ValidateTopology(false);
    m.UpdateNormals(true);
    m.BuildMirrorVerts(false);
    m.Changed = true;
}

}  // namespace

// Without a tool the direction counts as not inverted.
bool SymmetryInverted() {
    const UV_map_Tool* tool = GetRetopoTool();
    return tool && tool->InvSymmDirection;
}

// Two maps drive the work: vertexMap and uvMap give, for each old index, the one its mirrored copy
// uses, or -1 while undecided. A vertex on the plane maps to itself, which welds the halves
// together.
void ApplySymmetry(ClusteredMesh& m, bool currentOnly) {
    if ((paint::SymmetryFlags & 7) == 0) {
        Finish(m);
        return;
    }
    const bool inv = SymmetryInverted();
    const float band = ui::opt::SymmSnapValue;
    // Counts from before anything is added. The loops and range checks use them, so new vertices,
    // UVs and faces are not mirrored again.
    const int V = m.Positions.NValues, T = m.UVVerts.NValues, F = m.Faces.NValues;
    std::vector<int> vertexMap(size_t(V), -1), uvMap(size_t(T), -1);
    auto inScope = [&](int f) {
        const ClusteredFace& face = m.Faces[f];
        return face.Shown && (!currentOnly || (face.Group == m.CurGroup && face.UVSet == m.CurUVSet));
    };
    // The unsigned compare rejects negative indices as well, as -1 becomes a huge value.
    auto validVert = [&](int v) { return uint32_t(v) < uint32_t(V); };
    DynArray<int> ring, uvRing;

    // With only the current group rebuilt, its copy must meet the other groups that stay. Vertices
    // on their border are mapped in advance to mirror partners that already exist, so no
    // duplicates arise along the joint.
    if (currentOnly) {
        PairTable others(uint32_t(2 * F + 1));
        for (int f = 0; f < F; ++f) {
            if (m.Faces[f].Group == m.CurGroup) continue;
            const int n = m.GetFaceVertRing(f, ring);
            for (int i = 0; i < n; ++i) others.Add(EdgeKey(ring[i], ring[(i + 1) % n]), f);
        }
        std::vector<uint8_t> border(size_t(V), 0);
        UniHash<UniKey2, int>::Iterator it;
        others.Begin(it);
        while (auto* node = others.NextNode(it)) {
            // An edge used by one face alone is the open border of the other groups; both its ends
            // are flagged.
            if (others.Count(node->key) != 1) continue;
            for (uint32_t e : {node->key.k1, node->key.k2})
                if (e < uint32_t(V)) border[e] = 1;
        }
        // The partners must be built before the GetMirrorVert calls below.
        m.BuildMirrorVerts(true);
        for (int f = 0; f < F; ++f) {
            if (m.Faces[f].Group == m.CurGroup) continue;
            const int n = m.GetFaceVertRing(f, ring);
            for (int i = 0; i < n; ++i) {
                const int v = ring[i], u = m.GetMirrorVert(v);
                if (!validVert(v) || !validVert(u)) continue;
                if (border[size_t(v)] || border[size_t(u)]) vertexMap[size_t(v)] = u;
            }
        }
        // UV vertices shared across the plane by the faces of the current set.
        DynArray<int> mirrorRing, mirrorUVs;
        for (int f = 0; f < F; ++f) {
            if (m.Faces[f].UVSet != m.CurUVSet) continue;
            const int n = m.GetFaceVertRing(f, ring);
            if (n < 3 || m.GetFaceUVRing(f, uvRing) != n) continue;
            const int g = m.GetMirrorFace(f);
            if (g < 0 || g >= F) continue;
            const int mn = m.GetFaceVertRing(g, mirrorRing);
            if (m.GetFaceUVRing(g, mirrorUVs) != mn) continue;
            for (int i = 0; i < n; ++i) {
                const int v = ring[i];
                const int u = uvRing[i];
                // The first match for a UV vertex stands; later faces that share it do not change
                // it.
                if (!validVert(v) || vertexMap[size_t(v)] < 0 || uint32_t(u) >= uint32_t(T) || uvMap[size_t(u)] >= 0)
                    continue;
                for (int j = 0; j < mn; ++j) {
                    const int t = mirrorUVs[j];
                    if (mirrorRing[j] != vertexMap[size_t(v)] || uint32_t(t) >= uint32_t(T)) continue;
                    // The two UV vertices are paired, in both directions, only if they already lie
                    // at the same spot, so separate islands are not joined.
                    if ((UVOf(m.UVVerts, u) - UVOf(m.UVVerts, t)).Length() < 0.00001f)
                        uvMap[size_t(u)] = t, uvMap[size_t(t)] = u;
                    break;
                }
            }
        }
    }

    // Surviving faces and their corners.
    std::vector<uint8_t> vertMark(size_t(V), 0), uvMark(size_t(T), 0);
    // Faces in scope with a vertex index out of range go into neither list and are left alone.
    std::vector<int> survivors, discarded;
    for (int f = 0; f < F; ++f) {
        if (!inScope(f)) continue;
        const int n = m.GetFaceVertRing(f, ring);
        if (n == 0) continue;
        bool sound = true, kept = false;
        for (int i = 0; i < n; ++i) {
            if (!validVert(ring[i])) {
                sound = false;
                break;
            }
            cVec3 p = m.Positions[ring[i]];
            // One corner for which the clamp returns 1 is enough to keep a face, so a face across
            // the plane survives. The clamp works on a copy; nothing moves yet.
            kept = kept || m.ClampToSymmetryHalf(p, inv, band) == 1;
        }
        if (!sound) continue;
        if (!kept) {
            discarded.push_back(f);
            continue;
        }
        survivors.push_back(f);
        for (int i = 0; i < n; ++i) vertMark[size_t(ring[i])] = 1;
        if (m.GetFaceUVRing(f, uvRing) == n)
            for (int i = 0; i < n; ++i)
                if (uint32_t(uvRing[i]) < uint32_t(T)) uvMark[size_t(uvRing[i])] = 1;
    }

    for (int c = 0; c < V; ++c) {
        if (!vertMark[size_t(c)] || vertexMap[size_t(c)] >= 0) continue;
        cVec3 e = m.Positions[c];
        cVec3 n = c < m.Normals.NValues ? m.Normals[c] : cVec3(0, 0, 0);
        // A result of 1 means the vertex needs its own image, and its position stays. Otherwise
        // the clamped position is snapped to the surface and stored, with the clamped one as
        // fallback if the snap is not finite.
        if (m.ClampToSymmetryHalf(e, inv, band, &n) == 1) {
            cVec3 image = e;
            m.MirrorAndClamp(image, inv, band);
            vertexMap[size_t(c)] = m.AddVertex(image, cVec3(0, 0, 1));
        } else {
            const cVec3 s = m.SnapToSurface(e, n, nullptr, false);
            m.Positions[c] = std::isfinite(s.Length()) ? s : e;
            vertexMap[size_t(c)] = c;
        }
    }
    for (int u = 0; u < T; ++u) {
        if (!uvMark[size_t(u)] || uvMap[size_t(u)] >= 0) continue;
        // The copy keeps its texture coordinates, so both halves overlap in UV space; only its
        // vertex is redirected.
        UVVertex copy = m.UVVerts[u];
        if (validVert(copy.Vert) && vertexMap[size_t(copy.Vert)] >= 0) copy.Vert = vertexMap[size_t(copy.Vert)];
        uvMap[size_t(u)] = m.UVVerts.Add(copy);
    }
    {
        // Keys are gathered first because adding to SeamEdges while iterating would disturb the
        // walk. A seam is copied only if both its ends are mapped.
        std::vector<UniKey2> mirrored;
        UniHash<UniKey2, int>::Iterator it;
        m.SeamEdges.Begin(it);
        while (auto* node = m.SeamEdges.NextNode(it)) {
            const uint32_t a = node->key.k1, b = node->key.k2;
            if (a >= uint32_t(V) || b >= uint32_t(V) || vertexMap[a] < 0 || vertexMap[b] < 0) continue;
            mirrored.push_back(EdgeKey(vertexMap[a], vertexMap[b]));
        }
        for (const UniKey2& k : mirrored)
            if (!m.SeamEdges.Get(k)) m.SeamEdges.Add(k, 1);
    }
    for (int f : discarded) m.DeleteFace(f, true);
    DynArray<int> out, outUV;
    for (int f : survivors) {
        const int n = m.GetFaceVertRing(f, ring);
        const bool hasUV = m.GetFaceUVRing(f, uvRing) == n;
        out.NValues = 0, outUV.NValues = 0;
        bool uvSound = hasUV;
        // Corners are read backwards because a mirror image reverses the winding: 5, 6, 7 becomes
        // the images of 7, 6, 5.
        for (int i = n - 1; i >= 0; --i) {
            out.Add(vertexMap[size_t(ring[i])]);
            if (hasUV) {
                const int u = uvRing[i];
                const int t = uint32_t(u) < uint32_t(T) ? uvMap[size_t(u)] : -1;
                // One corner without a UV leaves the whole copy without UVs, rather than with an
                // invalid index.
                uvSound = uvSound && t >= 0;
                outUV.Add(t);
            }
        }
        // The copy joins the group and UV set of its source face.
        const int g = m.AddFace(0, m.Faces[f].Group, m.Faces[f].UVSet);
        m.SetFaceVerts(g, out);
        if (uvSound) m.SetFaceUVs(g, outUV);
    }
    Finish(m);
}

}  // namespace retopo

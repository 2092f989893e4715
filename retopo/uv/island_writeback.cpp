// Islands of the mesh's UV layout, and the write-back of islands into the
// mesh's UV vertices and face UV rings.

#include <algorithm>
#include <cmath>
#include <vector>

#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/islands.h"
#include "retopo/mesh/ring_walk.h"

namespace retopo {
namespace {

// The face ring of one source face grown from its triangles (global UV
// vertex triples): a triangle joins across a ring edge that it runs the
// other way, compared through the mesh vertices; triangles that never join
// are dropped.
void GrowRing(const DynArray<UVVertex>& uvs, std::vector<int>& triples, std::vector<int>& ring) {
    auto vert = [&](int t) { return uvs[t].Vert; };
    ring.assign(triples.begin(), triples.begin() + 3);
    triples.erase(triples.begin(), triples.begin() + 3);
    bool attached = true;
    while (attached && !triples.empty()) {
        attached = false;
        const int n = int(ring.size());
        // The edge a to b is ring[e-1] to ring[e % n], and the new corner goes in at index e,
        // between the two. Ring 0, 1, 2 with triangle (2, 1, 3) matches at e = 2 and becomes 0, 1,
        // 3, 2.
        for (int e = 1; e <= n && !attached; ++e) {
            const int a = vert(ring[size_t(e - 1)]), b = vert(ring[size_t(e % n)]);
            for (size_t t = 0; t < triples.size() && !attached; t += 3) {
                for (int k = 1; k <= 3; ++k) {
                    const int from = triples[t + size_t(k - 1)], to = triples[t + size_t(k % 3)];
                    if (vert(from) != b || vert(to) != a) continue;
                    const int third = triples[t + size_t((k + 1) % 3)];
                    ring.insert(ring.begin() + e, third);
                    triples.erase(triples.begin() + ptrdiff_t(t), triples.begin() + ptrdiff_t(t + 3));
                    // Leaves all the loops: the insert and the erase have made n and t stale, so
                    // the scan starts over on the grown ring.
                    attached = true;
                    break;
                }
            }
        }
    }
}

}  // namespace

// Replaces all UV vertices and face rings of the mesh with those of the set. Active islands are
// fitted into rect (x, y, width, height); the packed coordinates of the others are written as they
// stand.
void ClusteredMesh::ApplyIslandUVs(const IslandSet& set, const float rect[4]) {
    UVVerts.Free();
    FaceUVs.Clear();
    const int W = set.width, H = set.height;
    const float rx = rect[0], ry = rect[1], rw = rect[2], rh = rect[3];

    // With no active island the box stays inverted, its extent comes out negative for a rectangle
    // of positive size, and the scale below falls back to 1.
    float maxU = 0, maxV = 0, minU = 100000, minV = 100000;
    for (const OneCluster* island : set.islands) {
        if (!island->active) continue;
        for (const IslandVertex& v : island->vertices) {
            maxU = std::max(maxU, v.packedX), maxV = std::max(maxV, v.packedY);
            minU = std::min(minU, v.packedX), minV = std::min(minV, v.packedY);
        }
    }
    // The larger ratio scales both axes, so charts keep their proportions and the box stays inside
    // the rectangle. With W = H = 1000, a 0.5 by 0.5 rectangle and a box of 1000 by 500 cells, ex
    // = 2 and ey = 1, so the box ends up 0.5 wide and 0.25 high.
    const float ex = (maxU - minU) / (float(W) * rw), ey = (maxV - minV) / (float(H) * rh);
    float s = ex > ey ? ex : ey;
    // A box of one point (or an empty rectangle) leaves nothing to scale by.
    if (!(s > 0) || !std::isfinite(s)) s = 1;
    const bool fit = W > 1;
    const float cellsU = float(W), cellsV = H > 0 ? float(H) : 1.0f;

    // For the island in hand, slot gives a face's index in groups, or -1. Entries are put back to
    // -1 as their group is written out, which spares a refill for each island.
    std::vector<int> slot(size_t(Faces.NValues), -1);
    std::vector<int> seen, triples, ring, firstVert;
    std::vector<std::vector<int>> groups;
    for (const OneCluster* island : set.islands) {
        // Corner indices are local to the island. All its vertices are added in order, used or
        // not, so base + Corner is the global UV vertex index.
        const int base = UVVerts.NValues;
        for (const IslandVertex& v : island->vertices) {
            float u = v.packedX, w = v.packedY;
            if (island->active && fit) {
                if (rw > 0) {
                    u = (v.packedX - minU) / s / cellsU + rx;
                    w = (v.packedY - minV) / s / cellsV + ry;
                } else {
                    u = v.packedX / cellsU;
                    w = v.packedY / cellsV;
                }
            }
            UVVerts.Add(UVVertex{v.sourceVertex, 0, u, w});
        }

        // The island's triangles by source face, faces in first-seen order.
        const int count = int(island->vertices.size());
        seen.clear();
        for (size_t t = 0; t < island->triangles.size(); ++t) {
            const IslandTriangle& tri = island->triangles[t];
            const int f = tri.SourceFace;
            if (f < 0 || f >= Faces.NValues) continue;
            bool inRange = true;
            for (int k = 0; k < 3; ++k) inRange = inRange && tri.Corner[k] >= 0 && tri.Corner[k] < count;
            if (!inRange) continue;
            if (slot[size_t(f)] < 0) {
                slot[size_t(f)] = int(seen.size());
                seen.push_back(f);
                if (groups.size() < seen.size()) groups.emplace_back();
                groups[seen.size() - 1].clear();
            }
            groups[size_t(slot[size_t(f)])].push_back(int(t));
        }
        for (size_t g = 0; g < seen.size(); ++g) {
            const int f = seen[g];
            slot[size_t(f)] = -1;
            triples.clear();
            for (int t : groups[g])
                for (int k = 0; k < 3; ++k) triples.push_back(base + island->triangles[size_t(t)].Corner[k]);
            GrowRing(UVVerts, triples, ring);
            const int n = int(ring.size());
            // The grown ring may start at any corner. It is turned to start at the face's first
            // mesh vertex, because BuildUVIslands pairs the UV ring with the vertex ring by
            // position. Mesh vertices 7, 4, 5, 6 on a face that starts at 4 give s0 = 1.
            int s0 = 0;
            if (const int* first = FaceVerts.Get(f))
                for (int i = 0; i < n; ++i)
                    if (UVVerts[ring[size_t(i)]].Vert == *first) {
                        s0 = i;
                        break;
                    }
            for (int j = 0; j < n; ++j) FaceUVs.Add(f, ring[size_t((s0 + j) % n)]);
            // Repeats the first entry to close the ring; readers take consecutive entries as
            // edges, so the last edge needs it.
            FaceUVs.Add(f, ring[size_t(s0 % n)]);
        }
    }
    FaceUVs.GrowIfLoaded();
    RebuildUVEdgeFaces();
}

// Flood-fills faces across shared UV edges and appends one new island per group, which the set
// then owns. Islands already in the set stay there.
void ClusteredMesh::BuildUVIslands(IslandSet* set) {
    if (!set) return;
    RebuildUVEdgeFaces();
    const int F = Faces.NValues;
    std::vector<char> placed(size_t(F), 0);
    std::vector<int> list, uvRing, vertRing, islandVertexOf(size_t(UVVerts.NValues), -1), touched;
    for (int i = 0; i < F; ++i) {
        if (placed[size_t(i)]) continue;
        placed[size_t(i)] = 1;
        // The faces joined to face i through shared UV edges.
        list.assign(1, i);
        // The list grows while it is walked, hence the index loop. A face is marked placed when it
        // is pushed, so one that shares several edges still enters once.
        for (size_t k = 0; k < list.size(); ++k) {
            const int f = list[k];
            int prev = -1;
            bool first = true;
            uvRing.clear();
            ForEachRingEntry(FaceUVs, f, [&](int t) { uvRing.push_back(t); });
            for (int t : uvRing) {
                if (!first) {
                    UniHash<UniKey2, int>::Iterator it;
                    UVEdgeFaces.BeginKey(EdgeKey(prev, t), it);
                    while (const int* g = UVEdgeFaces.NextValue(it))
                        if (*g >= 0 && *g < F && !placed[size_t(*g)]) {
                            placed[size_t(*g)] = 1;
                            list.push_back(*g);
                        }
                }
                first = false;
                prev = t;
            }
        }

        OneCluster* island = new OneCluster();
        // The seed face alone decides whether the whole island is active.
        island->active = island->wanted = Faces[i].UVSet == CurUVSet;
        set->islands.push_back(island);
        // Undoes just the entries the previous island wrote. A UV vertex that two islands share
        // without a common edge thus gets its own copy in both.
        for (int t : touched) islandVertexOf[size_t(t)] = -1;
        touched.clear();
        for (int f : list) {
            uvRing.clear();
            vertRing.clear();
            ForEachRingEntry(FaceUVs, f, [&](int t) { uvRing.push_back(t); });
            ForEachRingEntry(FaceVerts, f, [&](int v) { vertRing.push_back(v); });
            // Corners are paired by position, so a face whose rings differ in length adds no
            // vertices or triangles.
            if (uvRing.size() != vertRing.size()) continue;
            int firstIndex = -1, prev = -1;
            // Stops one short of the end, since the last entry repeats the first.
            for (size_t c = 0; c + 1 < uvRing.size(); ++c) {
                const int t = uvRing[c], v = vertRing[c];
                if (t < 0 || t >= UVVerts.NValues || v < 0) continue;
                int& index = islandVertexOf[size_t(t)];
                // index refers into islandVertexOf, so later faces find the number stored here. It
                // must be taken before AddVertex, while the vertex count still equals the new
                // vertex's position.
                if (index < 0) {
                    IslandVertex iv;
                    iv.uvVertex = t;
                    iv.sourceVertex = v;
                    iv.callerId = v;
                    iv.position = PositionOf(v);
                    iv.u = iv.sourceU = iv.packedX = UVVerts[t].TexU;
                    iv.v = iv.sourceV = iv.packedY = UVVerts[t].TexV;
                    index = int(island->vertices.size());
                    touched.push_back(t);
                    island->AddVertex(iv);
                }
                // Fans the polygon out from its first corner: corners 0, 1, 2, 3 give triangles
                // (0, 1, 2) and (0, 2, 3). GrowRing joins them again through their common edge.
                if (c > 1 && firstIndex >= 0 && prev >= 0) {
                    IslandTriangle tri;
                    tri.Corner[0] = firstIndex, tri.Corner[1] = prev, tri.Corner[2] = index;
                    tri.SourceFace = f;
                    island->AddTriangle(tri);
                }
                prev = index;
                if (firstIndex == -1) firstIndex = index;
            }
        }
    }
}

}  // namespace retopo

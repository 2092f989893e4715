// The coarse polygon mesh of a cluster layout (a corner wherever three or
// more clusters meet, one polygon per cluster whose corners form a ring of 3
// to 13), the mirror pairs of its polygons and vertices, and the passes that
// make it even-sided and cut its large polygons into quads.

#include <algorithm>
#include <cfloat>
#include <unordered_set>

#include "comms/io/polymesh.h"
#include "retopo/auto/quad_mesher.h"

namespace retopo {

using comms::cVec3;

namespace {

constexpr int kCornerWalkSteps = 10000;
constexpr int kLongestRing = 100;

template <class Table>
std::vector<int32_t> ValuesOf(const Table& table, int32_t key) {
    std::vector<int32_t> values;
    typename Table::Iterator it;
    table.BeginKey(key, it);
    while (const int32_t* v = table.NextValue(it)) values.push_back(*v);
    return values;
}

cVec3 Mirrored(cVec3 p, int code) {
    if (code & 1) p.x = -p.x;
    if (code & 2) p.y = -p.y;
    if (code & 4) p.z = -p.z;
    return p;
}

}  // namespace

void QuadMesher::BuildCoarseMesh(comms::PolyMesh& out, CoarseLayout& layout) {
    using IntHash = UniHash<int32_t, int32_t>;
    const uint32_t buckets = uint32_t(std::max<size_t>(4099, vertices.size() / 4 + 1));
    IntHash borderGraph(buckets), vertexClusters(buckets), cornerNumbers(buckets), cornerLinks(4099);
    auto clusterOf = [&](int face) { return faces[size_t(face)].cluster; };

    for (const QuadMesherEdge& e : edges) {
        if (e.faceB < 0) {
            borderGraph.AddUnique(e.start, e.end);
            borderGraph.AddUnique(e.end, e.start);
        } else if (clusterOf(e.faceA) != clusterOf(e.faceB)) {
            vertexClusters.AddUnique(e.start, clusterOf(e.faceA));
            vertexClusters.AddUnique(e.end, clusterOf(e.faceB));
            borderGraph.AddUnique(e.start, e.end);
            borderGraph.AddUnique(e.end, e.start);
        }
    }
    layout.hints.clear();
    {
        IntHash::Iterator it;
        vertexClusters.Begin(it);
        while (auto* node = vertexClusters.NextNode(it)) {
            const int v = node->key;
            if (vertexClusters.Count(v) < 3 || cornerNumbers.Get(v)) continue;
            cornerNumbers.Add(v, int32_t(layout.hints.size()));
            layout.hints.push_back(v);
        }
    }
    const int corners = int(layout.hints.size());
    for (int x = 0; x < corners; ++x) {
        const int X = layout.hints[size_t(x)];
        int steps = 0;
        for (int32_t h : ValuesOf(borderGraph, X)) {
            int current = h, previous = X;
            while (steps < kCornerWalkSteps) {
                if (const int32_t* other = cornerNumbers.Get(current)) {
                    cornerLinks.AddUnique(x, *other);
                    cornerLinks.AddUnique(*other, x);
                    break;
                }
                int next = -1;
                IntHash::Iterator it;
                borderGraph.BeginKey(current, it);
                while (const int32_t* n = borderGraph.NextValue(it))
                    if (*n != previous) {
                        next = *n;
                        break;
                    }
                if (next < 0) break;
                previous = current;
                current = next;
                ++steps;
            }
        }
    }
    for (int32_t v : layout.hints) out.positions.Add(source->positions[v]);

    // The corners of each cluster, in corner-number order.
    std::vector<std::vector<int32_t>> clusterCorners(clusters.size());
    for (int x = 0; x < corners; ++x)
        for (int32_t c : ValuesOf(vertexClusters, layout.hints[size_t(x)]))
            if (c >= 0 && size_t(c) < clusters.size()) clusterCorners[size_t(c)].push_back(x);
    layout.polygonCluster.clear();
    layout.clusterPolygon.clear();
    int lastPolygon = -1;
    for (size_t e = 0; e < clusters.size(); ++e) {
        const std::vector<int32_t>& own = clusterCorners[e];
        if (!own.empty()) {
            const std::unordered_set<int32_t> mine(own.begin(), own.end());
            std::vector<int32_t> ring{own.front()};
            for (int32_t n : ValuesOf(cornerLinks, own.front()))
                if (mine.count(n)) {
                    ring.push_back(n);
                    break;
                }
            bool closed = false;
            while (ring.size() >= 2 && int(ring.size()) < kLongestRing && !closed) {
                const int last = ring.back(), previous = ring[ring.size() - 2];
                int next = -1;
                for (int32_t n : ValuesOf(cornerLinks, last))
                    if (mine.count(n) && n != previous) {
                        next = n;
                        break;
                    }
                if (next < 0) break;
                if (next == ring.front())
                    closed = true;
                else
                    ring.push_back(next);
            }
            const int n = int(ring.size());
            if (n >= 3 && n <= 13) {
                cVec3 c(0, 0, 0);
                for (int32_t k : ring) c = c + source->positions[layout.hints[size_t(k)]];
                c = c / float(n);
                cVec3 normal(0, 0, 0);
                for (int k = 0; k < n; ++k)
                    normal = normal + cVec3::Cross(source->positions[layout.hints[size_t(ring[size_t(k)])]] - c,
                                                   source->positions[layout.hints[size_t(ring[size_t((k + 1) % n)])]] - c);
                normal.Normalize();
                if (normal.Dot(clusters[e].normal) < 0) std::reverse(ring.begin(), ring.end());
                out.AddHeader(n, 0, 0);
                for (int32_t k : ring) out.AddCorner(k, -1, -1);
                layout.polygonCluster.push_back(int32_t(e));
                lastPolygon = int(layout.polygonCluster.size()) - 1;
            }
        }
        layout.clusterPolygon.push_back(lastPolygon);
    }
    BuildFaceVertexTable(out);

    layout.polygonMirrors.Clear();
    layout.vertexMirrors.Clear();
    layout.planeVertices.Clear();
    const int polygons = int(layout.polygonCluster.size());
    for (int p = 0; p < polygons; ++p) {
        layout.polygonMirrors.AddUnique(p, p);
        const int parent = clusters[size_t(layout.polygonCluster[size_t(p)])].parent;
        if (parent < 0) continue;
        const int q = layout.clusterPolygon[size_t(parent)];
        if (q < 0) continue;
        layout.polygonMirrors.AddUnique(q, p);
        layout.polygonMirrors.AddUnique(p, q);
    }
    for (int p = 0; p < polygons; ++p) {
        const QuadCluster& u = clusters[size_t(layout.polygonCluster[size_t(p)])];
        const std::vector<int32_t> own = FaceCorners(p);
        if (u.parent < 0 || own.empty()) continue;
        const int i = layout.clusterPolygon[size_t(u.parent)];
        if (i < 0) continue;
        for (int32_t w : ValuesOf(layout.polygonMirrors, i)) {
            if (w == p || w < 0 || w >= polygons) continue;
            const int flags = clusters[size_t(layout.polygonCluster[size_t(w)])].mirror ^ u.mirror;
            const std::vector<int32_t> theirs = FaceCorners(w);
            if (theirs.size() != own.size()) continue;
            std::vector<std::pair<int32_t, int32_t>> pairs;
            bool complete = true;
            for (int32_t j : own) {
                const cVec3 target = Mirrored(out.positions[j], flags);
                int found = -1;
                float best = 2.0f;
                for (int32_t k : theirs) {
                    const float d = (out.positions[k] - target).Length();
                    if (d == 0 && k == j) layout.planeVertices.AddIfMissing(j, UniNoValue{});
                    if (d < best) {
                        best = d;
                        found = k;
                    }
                }
                const bool taken = std::any_of(pairs.begin(), pairs.end(), [&](const auto& pr) {
                    return pr.first == found || pr.second == found;
                });
                if (found < 0 || taken) {
                    complete = false;
                    break;
                }
                pairs.emplace_back(j, found);
                if (found == j) layout.planeVertices.AddIfMissing(j, UniNoValue{});
            }
            if (!complete) continue;
            for (const auto& [j, k] : pairs) {
                layout.vertexMirrors.AddUnique(j, k);
                layout.vertexMirrors.AddUnique(k, j);
            }
        }
    }
}

void QuadMesher::CollapseOddFaces(comms::PolyMesh& mesh, const CoarseLayout& layout) {
    for (int pass = 0; pass < 10; ++pass) {
        ClearTables();
        BuildVertexAdjacency(mesh);
        const int count = BuildFaceVertexTable(mesh);
        BuildEdgeFaceTable(mesh);
        for (int f = 0; f < count; ++f) {
            const std::vector<int32_t> c = FaceCorners(f);
            const int n = int(c.size());
            if (n % 2 == 0) continue;
            int winnerP = -1, winnerC = -1;
            for (int k = 0; k < n; ++k) {
                const int p = c[size_t((k + n - 1) % n)], v = c[size_t(k)];
                if (layout.IsPlaneVertex(p) || layout.IsPlaneVertex(v)) continue;
                if (pass <= 2 && (Valence(p) != 3 || Valence(v) != 3)) continue;
                bool allOdd = true;
                PairTable::Iterator it;
                edgeFaces.BeginKey(UniKey2(uint32_t(std::min(p, v)), uint32_t(std::max(p, v))), it);
                while (const int32_t* g = edgeFaces.NextValue(it))
                    if (faceVertices.Count(*g) % 2 == 0) allOdd = false;
                if (!allOdd) continue;
                winnerP = p;
                winnerC = v;
            }
            if (winnerP < 0) continue;
            CollapseEdge(winnerC, winnerP);
            const std::vector<int32_t> mirrorsC = ValuesOf(layout.vertexMirrors, winnerC);
            const std::vector<int32_t> mirrorsP = ValuesOf(layout.vertexMirrors, winnerP);
            for (int32_t mv : mirrorsC)
                for (int32_t mu : mirrorsP) CollapseEdge(mv, mu);
        }
        WritePolygons(mesh);
    }
}

void QuadMesher::SplitIntoQuads(comms::PolyMesh& mesh, const CoarseLayout& layout) {
    for (int pass = 0; pass < 7; ++pass) {
        coarseAdjacency.Clear();
        BuildVertexAdjacency(mesh);
        const int count = BuildFaceVertexTable(mesh);
        int next = count;
        for (int f = 0; f < count; ++f) {
            const std::vector<int32_t> c = FaceCorners(f);
            const int n = int(c.size());
            if (!(((pass == 0 || pass == 1) && n == 6) || (pass >= 3 && n >= 5))) continue;
            int best = 0, bestScore = 0;
            for (int k = 0; k < n; ++k) {
                const int a = c[size_t(k)], b = c[size_t((k + 3) % n)];
                int score = 0;
                if (!layout.IsPlaneVertex(a) && !layout.IsPlaneVertex(b)) {
                    const int va = Valence(a), vb = Valence(b);
                    const float base = va == 3 && vb == 3 ? 10000.0f
                                       : (va == 3) != (vb == 3) ? 1000.0f
                                                                : 100.0f - float(std::max(va, vb));
                    score = int(10000.0f - (mesh.positions[a] - mesh.positions[b]).Length() + base);
                }
                if (score > bestScore) {
                    bestScore = score;
                    best = k;
                }
            }
            if (!(bestScore > 18000 || pass >= 5)) continue;
            const int a = c[size_t(best)], b = c[size_t((best + 3) % n)];
            if (SplitOffQuad(f, a, b, next)) ++next;
            if (f >= int(layout.polygonCluster.size())) continue;
            const QuadCluster& cluster = clusters[size_t(layout.polygonCluster[size_t(f)])];
            const int own = cluster.parent >= 0 ? layout.clusterPolygon[size_t(cluster.parent)]
                                                : layout.clusterPolygon[size_t(layout.polygonCluster[size_t(f)])];
            if (own != -1 && own != f && SplitOffMirroredQuad(mesh, own, a, b, next, cluster.mirror)) ++next;
            UniHash<int32_t, int32_t>::Iterator it;
            layout.polygonMirrors.BeginKey(f, it);
            while (const int32_t* w = layout.polygonMirrors.NextValue(it)) {
                if (*w == f || *w < 0 || *w >= int(layout.polygonCluster.size())) continue;
                const int code = cluster.mirror ^ clusters[size_t(layout.polygonCluster[size_t(*w)])].mirror;
                if (SplitOffMirroredQuad(mesh, *w, a, b, next, code)) ++next;
            }
        }
        WritePolygons(mesh);
    }
}

}  // namespace retopo

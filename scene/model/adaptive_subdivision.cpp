// Adaptive retessellation of a quad model: every quad becomes a grid whose
// cell count along each side is decided per edge ring, so that neighbouring
// grids meet point for point.
#include <cmath>
#include <unordered_map>
#include <vector>

#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"

namespace scene {

using comms::cVec3;

namespace {

struct QuadEdge {
    int lo, hi;
    int link[2] = {-1, -1};
    int ring = -1;
};

uint64_t PairKey(int a, int b) {
    if (a > b) std::swap(a, b);
    return (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
}

struct PointKey {
    int lo, hi, at;
    bool operator==(const PointKey&) const = default;
};
struct PointKeyHash {
    size_t operator()(const PointKey& k) const {
        return size_t(uint32_t(k.lo)) * 73856093u ^ size_t(uint32_t(k.hi)) * 19349663u ^ size_t(uint32_t(k.at)) * 83492791u;
    }
};

cVec3 Tangent(const cVec3& normal, const cVec3& edge) {
    cVec3 t = cVec3::Cross(normal, cVec3::Cross(edge, normal));
    const float length = t.Length();
    if (length > 0) t = t * (edge.Length() / length);
    return t;
}

float H00(float t) { return 2 * t * t * t - 3 * t * t + 1; }
float H01(float t) { return -2 * t * t * t + 3 * t * t; }
float H10(float t) { return t * t * t - 2 * t * t + t; }
float H11(float t) { return t * t * t - t * t; }

// A quad's loop (five entries) whose corners and vertices all exist.
bool IsQuadLoop(const PaintScene& scene, const std::vector<int>& loop) {
    if (loop.size() != 5) return false;
    for (int c : loop)
        if (c < 0 || c >= scene.Corners.NValues || scene.Corners[c].VertexIndex >= uint32_t(scene.Vertices.NValues))
            return false;
    return true;
}

// The quads' edges, each linked to the edges opposite it across its quads,
// and per ring (a chain of linked edges) the number of segments along it.
struct EdgeRings {
    std::vector<QuadEdge> edges;
    std::unordered_map<uint64_t, int> edgeIndex;
    std::vector<int> ringSegments;

    int EdgeOf(int a, int b) {
        const uint64_t key = PairKey(a, b);
        auto it = edgeIndex.find(key);
        if (it != edgeIndex.end()) return it->second;
        QuadEdge e;
        e.lo = std::min(a, b), e.hi = std::max(a, b);
        edges.push_back(e);
        edgeIndex.emplace(key, int(edges.size()) - 1);
        return int(edges.size()) - 1;
    }
    void Link(int a, int b) {
        QuadEdge& e = edges[size_t(a)];
        if (e.link[0] == -1)
            e.link[0] = b;
        else if (e.link[1] == -1)
            e.link[1] = b;
    }
    int SegmentsOf(int a, int b) const {
        auto it = edgeIndex.find(PairKey(a, b));
        if (it == edgeIndex.end()) return 0;
        const int ring = edges[size_t(it->second)].ring;
        return ring >= 0 ? ringSegments[size_t(ring)] : 0;
    }
};

// 1. Edges and their opposite links.
void LinkOppositeEdges(const PaintScene& scene, int faceCount, EdgeRings& rings) {
    for (int f = 0; f < faceCount; ++f) {
        const std::vector<int> loop = LoopOf(scene, f);
        if (!IsQuadLoop(scene, loop)) continue;
        int w[5];
        for (int k = 0; k < 5; ++k) w[k] = int(scene.Corners[loop[size_t(k)]].VertexIndex);
        for (int l = 0; l < 4; ++l) {
            const int e = rings.EdgeOf(w[l], w[l + 1]);
            const uint64_t opposite = PairKey(w[(l + 3) % 4], w[(l + 2) % 4]);
            auto it = rings.edgeIndex.find(opposite);
            if (it != rings.edgeIndex.end()) {
                rings.Link(e, it->second);
                rings.Link(it->second, e);
            }
        }
    }
}

// 2. Rings and their segment counts.
void CountRingSegments(const PaintScene& scene, float targetLength, EdgeRings& rings) {
    std::vector<QuadEdge>& edges = rings.edges;
    for (size_t start = 0; start < edges.size(); ++start) {
        if (edges[start].ring != -1) continue;
        const int R = int(rings.ringSegments.size());
        int cur = int(start);
        double S = 0;
        int n = 0;
        while (cur >= 0 && edges[size_t(cur)].ring != R) {
            QuadEdge& e = edges[size_t(cur)];
            S += (scene.Vertices[e.hi].Position - scene.Vertices[e.lo].Position).Length();
            e.ring = R;
            ++n;
            int next = e.link[0];
            if (next == -1 || (edges[size_t(next)].ring == R && e.link[1] != -1 && edges[size_t(e.link[1])].ring != R))
                next = e.link[1];
            cur = next;
        }
        const double count = n > 0 ? std::trunc((S * scene.DisplayScale / n) / targetLength) : 0;
        rings.ringSegments.push_back(count > 100000 ? 100000 : int(count));
    }
}

// Grid points on the quads' edges, by the pair they lie between and their
// position along it: neighbouring grids share them.
struct EdgePoints {
    std::unordered_map<PointKey, int, PointKeyHash> vertex, normal, corner;
};

// One quad's grid of nx x ny points (the vertex, normal and corner of each),
// the quad's own corners at the grid's corners.
struct QuadGrid {
    int corner[4], normal[4], vertex[4];
    int nx = 0, ny = 0;
    std::vector<int> gridCorner, gridNormal, gridVertex;
    size_t At(int i, int j) const { return size_t(i + j * nx); }
};

// The quad's corners in loop order, passing over the vertices of earlier
// grids; false when fewer than four remain.
bool FindQuadCorners(const PaintScene& scene, const std::vector<int>& loop, QuadGrid& q) {
    int found = 0;
    for (size_t k = 0; k + 1 < loop.size() && found < 4; ++k) {
        const int c = loop[k];
        if (scene.Vertices[int(scene.Corners[c].VertexIndex)].Level == 255) continue;
        q.corner[found] = c;
        q.normal[found] = int(scene.Corners[c].NormalIndex);
        q.vertex[found] = int(scene.Corners[c].VertexIndex);
        ++found;
    }
    return found >= 4;
}

// The grid's vertices, normals and corners: the quad's at its corners, the
// shared ones along its sides, new ones inside.
void MakeGridPoints(PaintScene& scene, EdgePoints& points, QuadGrid& q) {
    const int nx = q.nx, ny = q.ny;
    q.gridCorner.assign(size_t(nx * ny), -1);
    q.gridNormal.assign(size_t(nx * ny), -1);
    q.gridVertex.assign(size_t(nx * ny), -1);
    const int gridIndex[4][2] = {{0, 0}, {nx - 1, 0}, {nx - 1, ny - 1}, {0, ny - 1}};
    for (int k = 0; k < 4; ++k) {
        const size_t g = q.At(gridIndex[k][0], gridIndex[k][1]);
        q.gridCorner[g] = q.corner[k], q.gridNormal[g] = q.normal[k], q.gridVertex[g] = q.vertex[k];
    }
    auto newVertex = [&]() {
        const int v = scene.Vertices.Add(SceneVertex{});
        scene.Vertices[v].Weight = 1;
        scene.Vertices[v].Level = 255;
        return v;
    };
    auto newNormal = [&]() { return scene.Normals.Add(cVec3(0, 0, 0)); };
    auto newCorner = [&](int v, int n) {
        FaceCorner fc{};
        fc.VertexIndex = uint32_t(v), fc.NormalIndex = uint32_t(n);
        return scene.AddCorner(fc);
    };
    // Sides: start corner, end corner, then the grid cells walked.
    struct Side {
        int from, to, length;
        int i0, j0, di, dj;
    } sides[4] = {{0, 1, nx, 0, 0, 1, 0}, {3, 2, nx, 0, ny - 1, 1, 0}, {0, 3, ny, 0, 0, 0, 1}, {1, 2, ny, nx - 1, 0, 0, 1}};
    for (const Side& side : sides) {
        const int a = q.vertex[side.from], b = q.vertex[side.to];
        const int na = q.normal[side.from], nb = q.normal[side.to];
        const int ca = q.corner[side.from], cb = q.corner[side.to];
        for (int h = 1; h <= side.length - 2; ++h) {
            const int position = a < b ? h : side.length - 1 - h;
            const PointKey kv{std::min(a, b), std::max(a, b), position};
            const PointKey kn{std::min(na, nb), std::max(na, nb), position};
            const PointKey kc{std::min(ca, cb), std::max(ca, cb), position};
            auto fv = points.vertex.find(kv);
            const int v = fv != points.vertex.end() ? fv->second : points.vertex.emplace(kv, newVertex()).first->second;
            auto fn = points.normal.find(kn);
            const int n = fn != points.normal.end() ? fn->second : points.normal.emplace(kn, newNormal()).first->second;
            auto fc = points.corner.find(kc);
            const int c = fc != points.corner.end() ? fc->second : points.corner.emplace(kc, newCorner(v, n)).first->second;
            const size_t g = q.At(side.i0 + side.di * h, side.j0 + side.dj * h);
            q.gridVertex[g] = v, q.gridNormal[g] = n, q.gridCorner[g] = c;
        }
    }
    for (int j = 1; j <= ny - 2; ++j)
        for (int i = 1; i <= nx - 2; ++i) {
            const int v = newVertex(), n = newNormal(), c = newCorner(v, n);
            const size_t g = q.At(i, j);
            q.gridVertex[g] = v, q.gridNormal[g] = n, q.gridCorner[g] = c;
        }
}

// Corner tangents and the grid positions, texture coordinates and weights.
void PlaceGridPoints(PaintScene& scene, const QuadGrid& q, bool smooth) {
    const int nx = q.nx, ny = q.ny;
    cVec3 P[4], N[4], U[4], V[4];
    float uv[4][4];
    for (int k = 0; k < 4; ++k) {
        P[k] = scene.Vertices[q.vertex[k]].Position;
        N[k] = q.normal[k] >= 0 && q.normal[k] < scene.Normals.NValues ? scene.Normals[q.normal[k]] : cVec3(0, 0, 0);
        const FaceCorner& fc = scene.Corners[q.corner[k]];
        uv[k][0] = fc.U, uv[k][1] = fc.V, uv[k][2] = fc.SourceU, uv[k][3] = fc.SourceV;
    }
    for (int k = 0; k < 4; ++k) {
        const cVec3 d = (k == 0 || k == 1) ? P[1] - P[0] : P[2] - P[3];
        const cVec3 e = (k == 0 || k == 3) ? P[3] - P[0] : P[2] - P[1];
        U[k] = Tangent(N[k], d);
        V[k] = Tangent(N[k], e);
    }
    for (int j = 0; j < ny; ++j) {
        const float v = float(j) / float(ny - 1);
        for (int i = 0; i < nx; ++i) {
            const float u = float(i) / float(nx - 1);
            cVec3 position;
            if (smooth) {
                const cVec3 L = P[0] * H00(v) + P[3] * H01(v) + V[0] * H10(v) + V[3] * H11(v);
                const cVec3 R = P[1] * H00(v) + P[2] * H01(v) + V[1] * H10(v) + V[2] * H11(v);
                const cVec3 TL = U[0] * (1 - v) + U[3] * v, TR = U[1] * (1 - v) + U[2] * v;
                position = L * H00(u) + R * H01(u) + TL * H10(u) + TR * H11(u);
            } else {
                position = P[0] + (P[1] - P[0]) * u + (P[3] - P[0]) * v + (P[2] - P[1] - P[3] + P[0]) * (u * v);
            }
            const size_t g = q.At(i, j);
            scene.Vertices[q.gridVertex[g]].Position = position;
            FaceCorner& c = scene.Corners[q.gridCorner[g]];
            float* out[4] = {&c.U, &c.V, &c.SourceU, &c.SourceV};
            for (int k = 0; k < 4; ++k)
                *out[k] = uv[0][k] + (uv[1][k] - uv[0][k]) * u + (uv[3][k] - uv[0][k]) * v +
                          (uv[2][k] - uv[1][k] - uv[3][k] + uv[0][k]) * u * v;
            scene.SubdivisionWeights.Add({q.gridCorner[g], q.corner[0], (1 - u) * (1 - v)});
            scene.SubdivisionWeights.Add({q.gridCorner[g], q.corner[1], u * (1 - v)});
            scene.SubdivisionWeights.Add({q.gridCorner[g], q.corner[3], (1 - u) * v});
            scene.SubdivisionWeights.Add({q.gridCorner[g], q.corner[2], u * v});
        }
    }
}

// Cells: the first keeps the face's index.
void MakeGridCells(PaintScene& scene, int f, const QuadGrid& q) {
    struct {
        uint16_t Material, SubObject;
        int16_t RenderTarget, TextureSet;
    } source{scene.Faces[f].Material, scene.Faces[f].SubObject, scene.Faces[f].RenderTarget, scene.Faces[f].TextureSet};
    for (int j = 0; j + 1 < q.ny; ++j)
        for (int i = 0; i + 1 < q.nx; ++i) {
            int face = f;
            if (i == 0 && j == 0) {
                scene.RemoveFaceTopology(f);
            } else {
                face = scene.Faces.NValues;
            }
            const int cells[4] = {q.gridCorner[q.At(i, j)], q.gridCorner[q.At(i + 1, j)],
                                  q.gridCorner[q.At(i + 1, j + 1)], q.gridCorner[q.At(i, j + 1)]};
            for (int c : cells) scene.AddFaceCorner(face, c);
            scene.AddFaceCorner(face, cells[0]);
            if (face != f) {
                FacePatch& p = scene.Faces[face];
                p.Level = 255, p.SeamMask = 0, p.Visible = 1, p.Width = p.Height = 0;
                p.Material = source.Material, p.SubObject = source.SubObject;
                p.RenderTarget = source.RenderTarget, p.TextureSet = source.TextureSet;
            }
            // The cells' edges are filed from scratch below: no filing here.
        }
}

// 3. Faces.
void SubdivideQuads(PaintScene& scene, int faceCount, const EdgeRings& rings, bool smooth) {
    scene.EdgeFaces.Clear();
    EdgePoints points;
    for (auto* table : {&points.vertex, &points.normal, &points.corner}) table->reserve(rings.edges.size() * 2);
    QuadGrid q;
    for (int f = 0; f < faceCount; ++f) {
        const std::vector<int> loop = LoopOf(scene, f);
        if (!IsQuadLoop(scene, loop)) continue;
        if (!FindQuadCorners(scene, loop, q)) continue;
        q.nx = rings.SegmentsOf(q.vertex[0], q.vertex[1]) + 2, q.ny = rings.SegmentsOf(q.vertex[1], q.vertex[2]) + 2;
        if (q.nx == 2 && q.ny == 2) continue;
        if (int64_t(q.nx) * q.ny > (int64_t(1) << 24)) continue;
        MakeGridPoints(scene, points, q);
        PlaceGridPoints(scene, q, smooth);
        MakeGridCells(scene, f, q);
    }
}

// 4. Normals and the edge table from the new faces.
void RebuildNormalsAndEdgeFaces(PaintScene& scene) {
    for (cVec3& n : scene.Normals) n = cVec3(0, 0, 0);
    scene.EdgeFaces.Clear();
    for (int f = 0; f < scene.Faces.NValues; ++f) {
        std::vector<int> loop = LoopOf(scene, f);
        if (loop.size() < 2) continue;
        loop.pop_back();
        const int m = int(std::min<size_t>(loop.size(), 4));
        bool valid = true;
        for (int c : loop)
            valid = valid && c >= 0 && c < scene.Corners.NValues &&
                    scene.Corners[c].VertexIndex < uint32_t(scene.Vertices.NValues);
        if (!valid) continue;
        const int count = int(loop.size());
        for (int k = 0; k < m; ++k) {
            const FaceCorner& c = scene.Corners[loop[size_t(k)]];
            const FaceCorner& next = scene.Corners[loop[size_t((k + 1) % count)]];
            const FaceCorner& prev = scene.Corners[loop[size_t((k + count - 1) % count)]];
            const cVec3 p = scene.Vertices[int(c.VertexIndex)].Position;
            cVec3 n = cVec3::Cross(scene.Vertices[int(next.VertexIndex)].Position - p,
                                   scene.Vertices[int(prev.VertexIndex)].Position - p);
            n.Normalize();
            if (c.NormalIndex < uint32_t(scene.Normals.NValues)) scene.Normals[int(c.NormalIndex)] += n;
            const uint32_t a = c.VertexIndex, b = next.VertexIndex;
            scene.EdgeFaces.AddUnique(a < b ? UniKey2(a, b) : UniKey2(b, a), f);
        }
    }
    for (cVec3& n : scene.Normals) n.Normalize();
}

}  // namespace

void PaintScene::AdaptiveSubdivide(float targetLength, bool smooth) {
    if (!(targetLength > 0)) return;
    const int faceCount = Faces.NValues;
    EdgeRings rings;
    LinkOppositeEdges(*this, faceCount, rings);
    CountRingSegments(*this, targetLength, rings);
    SubdivideQuads(*this, faceCount, rings, smooth);
    RebuildNormalsAndEdgeFaces(*this);
}

}  // namespace scene

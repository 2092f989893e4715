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

}  // namespace

void PaintScene::AdaptiveSubdivide(float targetLength, bool smooth) {
    if (!(targetLength > 0)) return;
    const int faceCount = Faces.NValues;
    auto loopOf = [&](int f) {
        std::vector<int> loop;
        ForEachLoopEntry(*this, f, [&](int c) { loop.push_back(c); });
        return loop;
    };
    auto validLoop = [&](const std::vector<int>& loop) {
        if (loop.size() != 5) return false;
        for (int c : loop)
            if (c < 0 || c >= Corners.NValues || Corners[c].VertexIndex >= uint32_t(Vertices.NValues)) return false;
        return true;
    };

    // 1. Edges and their opposite links.
    std::vector<QuadEdge> edges;
    std::unordered_map<uint64_t, int> edgeIndex;
    auto edgeOf = [&](int a, int b) {
        const uint64_t key = PairKey(a, b);
        auto it = edgeIndex.find(key);
        if (it != edgeIndex.end()) return it->second;
        QuadEdge e;
        e.lo = std::min(a, b), e.hi = std::max(a, b);
        edges.push_back(e);
        edgeIndex.emplace(key, int(edges.size()) - 1);
        return int(edges.size()) - 1;
    };
    auto link = [&](int a, int b) {
        QuadEdge& e = edges[size_t(a)];
        if (e.link[0] == -1)
            e.link[0] = b;
        else if (e.link[1] == -1)
            e.link[1] = b;
    };
    for (int f = 0; f < faceCount; ++f) {
        const std::vector<int> loop = loopOf(f);
        if (!validLoop(loop)) continue;
        int w[5];
        for (int k = 0; k < 5; ++k) w[k] = int(Corners[loop[size_t(k)]].VertexIndex);
        for (int l = 0; l < 4; ++l) {
            const int e = edgeOf(w[l], w[l + 1]);
            const uint64_t opposite = PairKey(w[(l + 3) % 4], w[(l + 2) % 4]);
            auto it = edgeIndex.find(opposite);
            if (it != edgeIndex.end()) {
                link(e, it->second);
                link(it->second, e);
            }
        }
    }

    // 2. Rings and their segment counts.
    std::vector<int> ringSegments;
    for (size_t start = 0; start < edges.size(); ++start) {
        if (edges[start].ring != -1) continue;
        const int R = int(ringSegments.size());
        int cur = int(start);
        double S = 0;
        int n = 0;
        while (cur >= 0 && edges[size_t(cur)].ring != R) {
            QuadEdge& e = edges[size_t(cur)];
            S += (Vertices[e.hi].Position - Vertices[e.lo].Position).Length();
            e.ring = R;
            ++n;
            int next = e.link[0];
            if (next == -1 || (edges[size_t(next)].ring == R && e.link[1] != -1 && edges[size_t(e.link[1])].ring != R))
                next = e.link[1];
            cur = next;
        }
        const double count = n > 0 ? std::trunc((S * DisplayScale / n) / targetLength) : 0;
        ringSegments.push_back(count > 100000 ? 100000 : int(count));
    }
    auto segmentsOf = [&](int a, int b) {
        auto it = edgeIndex.find(PairKey(a, b));
        if (it == edgeIndex.end()) return 0;
        const int ring = edges[size_t(it->second)].ring;
        return ring >= 0 ? ringSegments[size_t(ring)] : 0;
    };

    // 3. Faces.
    EdgeFaces.Clear();
    std::unordered_map<PointKey, int, PointKeyHash> pointVertex, pointNormal, pointCorner;
    for (auto* table : {&pointVertex, &pointNormal, &pointCorner}) table->reserve(edges.size() * 2);
    std::vector<int> gridCorner, gridNormal, gridVertex;
    for (int f = 0; f < faceCount; ++f) {
        const std::vector<int> loop = loopOf(f);
        if (!validLoop(loop)) continue;
        int corner[4], normal[4], vertex[4], found = 0;
        for (size_t k = 0; k + 1 < loop.size() && found < 4; ++k) {
            const int c = loop[k];
            if (Vertices[int(Corners[c].VertexIndex)].Level == 255) continue;
            corner[found] = c;
            normal[found] = int(Corners[c].NormalIndex);
            vertex[found] = int(Corners[c].VertexIndex);
            ++found;
        }
        if (found < 4) continue;
        const int nx = segmentsOf(vertex[0], vertex[1]) + 2, ny = segmentsOf(vertex[1], vertex[2]) + 2;
        if (nx == 2 && ny == 2) continue;
        if (int64_t(nx) * ny > (int64_t(1) << 24)) continue;
        gridCorner.assign(size_t(nx * ny), -1);
        gridNormal.assign(size_t(nx * ny), -1);
        gridVertex.assign(size_t(nx * ny), -1);
        auto at = [&](int i, int j) { return size_t(i + j * nx); };
        const int gridIndex[4][2] = {{0, 0}, {nx - 1, 0}, {nx - 1, ny - 1}, {0, ny - 1}};
        for (int k = 0; k < 4; ++k) {
            const size_t g = at(gridIndex[k][0], gridIndex[k][1]);
            gridCorner[g] = corner[k], gridNormal[g] = normal[k], gridVertex[g] = vertex[k];
        }
        auto newVertex = [&]() {
            const int v = Vertices.Add(SceneVertex{});
            Vertices[v].Weight = 1;
            Vertices[v].Level = 255;
            return v;
        };
        auto newNormal = [&]() { return Normals.Add(cVec3(0, 0, 0)); };
        auto newCorner = [&](int v, int n) {
            FaceCorner fc{};
            fc.VertexIndex = uint32_t(v), fc.NormalIndex = uint32_t(n);
            return AddCorner(fc);
        };
        // Sides: start corner, end corner, then the grid cells walked.
        struct Side {
            int from, to, length;
            int i0, j0, di, dj;
        } sides[4] = {{0, 1, nx, 0, 0, 1, 0}, {3, 2, nx, 0, ny - 1, 1, 0}, {0, 3, ny, 0, 0, 0, 1}, {1, 2, ny, nx - 1, 0, 0, 1}};
        for (const Side& side : sides) {
            const int a = vertex[side.from], b = vertex[side.to];
            const int na = normal[side.from], nb = normal[side.to];
            const int ca = corner[side.from], cb = corner[side.to];
            for (int h = 1; h <= side.length - 2; ++h) {
                const int position = a < b ? h : side.length - 1 - h;
                const PointKey kv{std::min(a, b), std::max(a, b), position};
                const PointKey kn{std::min(na, nb), std::max(na, nb), position};
                const PointKey kc{std::min(ca, cb), std::max(ca, cb), position};
                auto fv = pointVertex.find(kv);
                const int v = fv != pointVertex.end() ? fv->second : pointVertex.emplace(kv, newVertex()).first->second;
                auto fn = pointNormal.find(kn);
                const int n = fn != pointNormal.end() ? fn->second : pointNormal.emplace(kn, newNormal()).first->second;
                auto fc = pointCorner.find(kc);
                const int c = fc != pointCorner.end() ? fc->second : pointCorner.emplace(kc, newCorner(v, n)).first->second;
                const size_t g = at(side.i0 + side.di * h, side.j0 + side.dj * h);
                gridVertex[g] = v, gridNormal[g] = n, gridCorner[g] = c;
            }
        }
        for (int j = 1; j <= ny - 2; ++j)
            for (int i = 1; i <= nx - 2; ++i) {
                const int v = newVertex(), n = newNormal(), c = newCorner(v, n);
                const size_t g = at(i, j);
                gridVertex[g] = v, gridNormal[g] = n, gridCorner[g] = c;
            }

        // Corner tangents and the grid positions.
        cVec3 P[4], N[4], U[4], V[4];
        float uv[4][4];
        for (int k = 0; k < 4; ++k) {
            P[k] = Vertices[vertex[k]].Position;
            N[k] = normal[k] >= 0 && normal[k] < Normals.NValues ? Normals[normal[k]] : cVec3(0, 0, 0);
            const FaceCorner& fc = Corners[corner[k]];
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
                const size_t g = at(i, j);
                Vertices[gridVertex[g]].Position = position;
                FaceCorner& c = Corners[gridCorner[g]];
                float* out[4] = {&c.U, &c.V, &c.SourceU, &c.SourceV};
                for (int q = 0; q < 4; ++q)
                    *out[q] = uv[0][q] + (uv[1][q] - uv[0][q]) * u + (uv[3][q] - uv[0][q]) * v +
                              (uv[2][q] - uv[1][q] - uv[3][q] + uv[0][q]) * u * v;
                SubdivisionWeights.Add({gridCorner[g], corner[0], (1 - u) * (1 - v)});
                SubdivisionWeights.Add({gridCorner[g], corner[1], u * (1 - v)});
                SubdivisionWeights.Add({gridCorner[g], corner[3], (1 - u) * v});
                SubdivisionWeights.Add({gridCorner[g], corner[2], u * v});
            }
        }

        // Cells: the first keeps the face's index.
        struct {
            uint16_t Material, SubObject;
            int16_t RenderTarget, TextureSet;
        } source{Faces[f].Material, Faces[f].SubObject, Faces[f].RenderTarget, Faces[f].TextureSet};
        for (int j = 0; j + 1 < ny; ++j)
            for (int i = 0; i + 1 < nx; ++i) {
                int face = f;
                if (i == 0 && j == 0) {
                    RemoveFaceTopology(f);
                } else {
                    face = Faces.NValues;
                }
                const int cells[4] = {gridCorner[at(i, j)], gridCorner[at(i + 1, j)], gridCorner[at(i + 1, j + 1)],
                                      gridCorner[at(i, j + 1)]};
                for (int c : cells) AddFaceCorner(face, c);
                AddFaceCorner(face, cells[0]);
                if (face != f) {
                    FacePatch& p = Faces[face];
                    p.Level = 255, p.SeamMask = 0, p.Visible = 1, p.Width = p.Height = 0;
                    p.Material = source.Material, p.SubObject = source.SubObject;
                    p.RenderTarget = source.RenderTarget, p.TextureSet = source.TextureSet;
                }
                // The cells' edges are filed from scratch below: no filing here.
            }
    }

    // 4. Normals and the edge table from the new faces.
    for (cVec3& n : Normals) n = cVec3(0, 0, 0);
    EdgeFaces.Clear();
    for (int f = 0; f < Faces.NValues; ++f) {
        std::vector<int> loop = loopOf(f);
        if (loop.size() < 2) continue;
        loop.pop_back();
        const int m = int(std::min<size_t>(loop.size(), 4));
        bool valid = true;
        for (int c : loop) valid = valid && c >= 0 && c < Corners.NValues && Corners[c].VertexIndex < uint32_t(Vertices.NValues);
        if (!valid) continue;
        const int count = int(loop.size());
        for (int k = 0; k < m; ++k) {
            const FaceCorner& c = Corners[loop[size_t(k)]];
            const FaceCorner& next = Corners[loop[size_t((k + 1) % count)]];
            const FaceCorner& prev = Corners[loop[size_t((k + count - 1) % count)]];
            const cVec3 p = Vertices[int(c.VertexIndex)].Position;
            cVec3 n = cVec3::Cross(Vertices[int(next.VertexIndex)].Position - p, Vertices[int(prev.VertexIndex)].Position - p);
            n.Normalize();
            if (c.NormalIndex < uint32_t(Normals.NValues)) Normals[int(c.NormalIndex)] += n;
            const uint32_t a = c.VertexIndex, b = next.VertexIndex;
            EdgeFaces.AddUnique(a < b ? UniKey2(a, b) : UniKey2(b, a), f);
        }
    }
    for (cVec3& n : Normals) n.Normalize();
}

}  // namespace scene

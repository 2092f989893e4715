// The quad mesh of the edge-loop friendly retopology: the parametrisation
// is made exactly grid-consistent at singular vertices and across cuts, the
// integer grid lines are traced over the triangles, the grid points joined
// along them become the vertices and edges of a graph whose faces are
// walked, and the result is cleaned through a temporary retopology mesh so
// that it comes out closed and quad-dominant, in world space.

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "app/services/small_services.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "retopo/auto/cross_field_engine.h"
#include "retopo/auto/quad_mesher.h"
#include "retopo/auto/surface_decimation.h"
#include "retopo/mesh/snapping.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/model/paint_scene.h"
#include "ui/options/user_folders.h"
#include "voxel/core/volume.h"

namespace retopo {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = kPi / 2;
constexpr float kNoCrossing = 3.4028235e38f;
constexpr int kMostPrunePasses = 5000;
constexpr int kStallTestAfter = 300;
constexpr int kLongestFace = 10;
const float kQuarterTurn[8] = {1, 0, -1, 0, 0, 1, 0, -1};

float Round(float x) { return std::floor(x + 0.5f); }

using Cell = std::array<int32_t, 3>;

Cell CellOf(const comms::cVec3& p) {
    return {int32_t(std::floor(256.0f * p.x)), int32_t(std::floor(256.0f * p.y)), int32_t(std::floor(256.0f * p.z))};
}

struct UV {
    float u, v;
};

// The grid vertices and crossing points, welded by their 1/256 cell.
struct GridStore {
    std::map<Cell, int> weld;
    std::vector<comms::cVec3> positions, normals;
    std::vector<int> sources;
    std::vector<uint8_t> grid;

    int Add(const comms::cVec3& p, const comms::cVec3& n, int source) {
        const Cell c = CellOf(p);
        if (auto it = weld.find(c); it != weld.end()) return it->second;
        const int index = int(positions.size());
        positions.push_back(p);
        normals.push_back(n);
        sources.push_back(source);
        grid.push_back(0);
        weld.emplace(c, index);
        return index;
    }
};

void AddUniqueInt(std::vector<int>& list, int value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

void AddUniqueEdge(std::vector<std::vector<int>>& graph, int a, int b) {
    AddUniqueInt(graph[size_t(a)], b);
    AddUniqueInt(graph[size_t(b)], a);
}

void RemoveFrom(std::vector<int>& list, int value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

comms::cVec3 ProjectOnPlane(const comms::cVec3& d, const comms::cVec3& n) {
    return (d - n * d.Dot(n)).Normalized();
}

}  // namespace

float CrossGridColumn(float p0u, float p0v, float p1u, float p1v, float c, float d) {
    const float du = p1u - p0u;
    if (du == 0) return kNoCrossing;
    const float t = (c - p0u) / du;
    if (!(t >= 0 && t <= 1)) return kNoCrossing;
    const float w = (p1v - p0v) * t + p0v - d;
    if (!(w >= 0 && w < 1)) return kNoCrossing;
    return t;
}

float CrossGridRow(float p0u, float p0v, float p1u, float p1v, float c, float d) {
    return CrossGridColumn(p0v, p0u, p1v, p1u, d, c);
}

bool InsideTriangle2D(const float a[2], const float b[2], const float c[2], const float p[2], float out[3]) {
    app::Barycentric2D(out, a, b, c, p);
    for (int i = 0; i < 3; ++i)
        if (!(out[i] >= -0.0001f && out[i] <= 1.0001f)) return false;
    return true;
}

namespace {

// 2. singular corners on integers.
void RoundSingularCorners(CrossFieldQuadrangulator& e, BitArray& fixedCorners) {
    BitArray singular;
    for (int v : e.singularVertices) singular.Set(v, true);
    for (int c = 0; c < e.corners.count; ++c)
        if (singular.Test(e.corners[c].vertex)) {
            e.corners[c].u = Round(e.corners[c].u);
            e.corners[c].v = Round(e.corners[c].v);
            fixedCorners.Set(c, true);
        }
}

// 3. the far side of every cut is the near side turned by quarter turns
// and moved by whole cells.
void MatchCutSides(CrossFieldQuadrangulator& e, BitArray& fixedCorners) {
    for (int f = 0; f < e.faces.count; ++f) {
        if (!e.FaceAlive(f) || e.faceTreeBits.count <= f) continue;
        for (int k = 0; k < 3; ++k) {
            if (e.faceTreeBits[f] >> k & 1) continue;
            const scene::HalfEdge* h = e.FaceEdge(f, k);
            if (!h->opposite || !h->opposite->face->halfEdge) continue;
            const int g = int(h->opposite->face->index), kk = CrossFieldQuadrangulator::EdgeIndex(h->opposite);
            const int r = e.TransitionRotation(f, k);
            const float cs = kQuarterTurn[r], sn = kQuarterTurn[r + 4];
            const int pairs[2][2] = {{e.faces[f].corner[k], e.faces[g].corner[(kk + 1) % 3]},
                                     {e.faces[f].corner[(k + 1) % 3], e.faces[g].corner[kk]}};
            for (const auto& p : pairs) {
                if (p[0] < 0 || p[1] < 0) continue;
                const ParamCorner& a = e.corners[p[0]];
                ParamCorner& b = e.corners[p[1]];
                const float u = a.u * cs + a.v * sn, v = -a.u * sn + a.v * cs;
                b.u = u - Round(u - b.u);
                b.v = v - Round(v - b.v);
                fixedCorners.Set(p[0], true);
                fixedCorners.Set(p[1], true);
            }
        }
    }
}

// 4. one smoothing pass of the free corners.
void SmoothFreeCorners(CrossFieldQuadrangulator& e, const BitArray& fixedCorners) {
    const int nf = e.faces.count, nc = e.corners.count;
    std::vector<std::array<float, 3>> sum(static_cast<size_t>(nc), {0, 0, 0});
    for (int c = 0; c < nc; ++c) sum[size_t(c)] = {e.corners[c].u, e.corners[c].v, 1};
    for (int f = 0; f < nf; ++f) {
        const int* k = e.faces[f].corner;
        if (!e.FaceAlive(f) || k[0] < 0 || k[1] < 0 || k[2] < 0) continue;
        const float mu = (e.corners[k[0]].u + e.corners[k[1]].u + e.corners[k[2]].u) / 3;
        const float mv = (e.corners[k[0]].v + e.corners[k[1]].v + e.corners[k[2]].v) / 3;
        for (int i = 0; i < 3; ++i)
            if (!fixedCorners.Test(k[i])) {
                sum[size_t(k[i])][0] += mu;
                sum[size_t(k[i])][1] += mv;
                sum[size_t(k[i])][2] += 1;
            }
    }
    for (int c = 0; c < nc; ++c)
        if (sum[size_t(c)][2] > 0) {
            e.corners[c].u = sum[size_t(c)][0] / sum[size_t(c)][2];
            e.corners[c].v = sum[size_t(c)][1] / sum[size_t(c)][2];
        }
}

using Segments = std::vector<std::pair<int, int>>;
using Graph = std::vector<std::vector<int>>;

// 5. trace the grid lines through one triangle.
void TraceGridLinesInFace(CrossFieldQuadrangulator& e, int f, GridStore& store, Segments& segments) {
    const int* k = e.faces[f].corner;
    if (!e.FaceAlive(f) || k[0] < 0 || k[1] < 0 || k[2] < 0) return;
    float q[3][2];
    for (int i = 0; i < 3; ++i) q[i][0] = e.corners[k[i]].u, q[i][1] = e.corners[k[i]].v;
    comms::cVec3 P[3];
    e.FaceCorners(f, P[0], P[1], P[2]);
    const comms::cVec3 normal = e.faces[f].normal;
    const float minU = std::min({q[0][0], q[1][0], q[2][0]}), maxU = std::max({q[0][0], q[1][0], q[2][0]});
    const float minV = std::min({q[0][1], q[1][1], q[2][1]}), maxV = std::max({q[0][1], q[1][1], q[2][1]});
    if (!std::isfinite(minU + maxU + minV + maxV)) return;
    const int uLow = int(std::floor(minU)), uHigh = int(std::floor(maxU)) + 1;
    const int vLow = int(std::floor(minV)), vHigh = int(std::floor(maxV)) + 1;
    auto gridPoint = [&](float x, float y, std::vector<int>& list) {
        const float p[2] = {x, y};
        float w[3];
        if (!InsideTriangle2D(q[0], q[1], q[2], p, w)) return false;
        const int v = store.Add(P[0] * w[0] + P[1] * w[1] + P[2] * w[2], normal, f);
        store.grid[size_t(v)] = 1;
        AddUniqueInt(list, v);
        return true;
    };
    std::vector<int> H, V;
    for (int y = vLow; y <= vHigh; ++y)
        for (int x = uLow; x <= uHigh; ++x) {
            H.clear();
            V.clear();
            if (gridPoint(float(x), float(y), H)) AddUniqueInt(V, H.front());
            for (int i = 0; i < 3; ++i) {
                const int j = (i + 1) % 3;
                const float tr = CrossGridRow(q[i][0], q[i][1], q[j][0], q[j][1], float(x), float(y));
                if (tr != kNoCrossing) AddUniqueInt(H, store.Add(P[i] + (P[j] - P[i]) * tr, normal, f));
                const float tc = CrossGridColumn(q[i][0], q[i][1], q[j][0], q[j][1], float(x), float(y));
                if (tc != kNoCrossing) AddUniqueInt(V, store.Add(P[i] + (P[j] - P[i]) * tc, normal, f));
            }
            if (H.size() == 1) gridPoint(float(x + 1), float(y), H);
            if (V.size() == 1) gridPoint(float(x), float(y + 1), V);
            if (H.size() == 2) segments.emplace_back(H[0], H[1]);
            if (V.size() == 2) segments.emplace_back(V[0], V[1]);
        }
}

// 6. points in the cells around a grid vertex are absorbed by it; the
// result maps every point to the one that absorbed it.
std::vector<int> AbsorbAroundGridVertices(GridStore& store) {
    const int nv = int(store.positions.size());
    std::vector<int> remap(static_cast<size_t>(nv));
    for (int i = 0; i < nv; ++i) remap[size_t(i)] = i;
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<Cell> keys;
        for (const auto& e : store.weld)
            if (store.grid[size_t(e.second)]) keys.push_back(e.first);
        for (const Cell& key : keys) {
            auto self = store.weld.find(key);
            if (self == store.weld.end() || !store.grid[size_t(self->second)]) continue;
            const int g = self->second;
            for (int dz = -1; dz <= 1; ++dz)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (!dx && !dy && !dz) continue;
                        auto it = store.weld.find({key[0] + dx, key[1] + dy, key[2] + dz});
                        if (it == store.weld.end()) continue;
                        remap[size_t(it->second)] = g;
                        store.weld.erase(it);
                        changed = true;
                    }
        }
    }
    return remap;
}

int Resolve(const std::vector<int>& remap, int v) {
    const int nv = int(remap.size());
    for (int guard = 0; remap[size_t(v)] != v && guard < nv; ++guard) v = remap[size_t(v)];
    return v;
}

// The points that survive the absorption, the segments between them and
// which of them are grid points.
struct SurvivingPoints {
    Graph segmentGraph;
    std::vector<uint8_t> isGrid;
    std::vector<int> gridList;
};

// 7. the segment graph between the surviving points.
SurvivingPoints JoinSurvivingPoints(const GridStore& store, const Segments& segments, const std::vector<int>& remap) {
    const int nv = int(store.positions.size());
    SurvivingPoints out;
    out.segmentGraph.resize(static_cast<size_t>(nv));
    for (const auto& s : segments) {
        const int a = Resolve(remap, s.first), b = Resolve(remap, s.second);
        if (a == b) continue;
        out.segmentGraph[size_t(a)].push_back(b);
        out.segmentGraph[size_t(b)].push_back(a);
    }
    out.isGrid.assign(static_cast<size_t>(nv), 0);
    for (int v = 0; v < nv; ++v)
        if (store.grid[size_t(v)] && Resolve(remap, v) == v) {
            out.isGrid[size_t(v)] = 1;
            out.gridList.push_back(v);
        }
    return out;
}

// 8. grid points joined by a chain of crossing points.
Graph JoinGridPointsAlongChains(const SurvivingPoints& points) {
    const size_t nv = points.isGrid.size();
    Graph quad(nv);
    std::vector<uint8_t> visited(nv, 0);
    for (int s : points.gridList) {
        std::vector<int> stack{s}, seen{s};
        visited[size_t(s)] = 1;
        while (!stack.empty()) {
            const int c = stack.back();
            stack.pop_back();
            for (int t : points.segmentGraph[size_t(c)]) {
                if (points.isGrid[size_t(t)]) {
                    if (t != s) AddUniqueEdge(quad, s, t);
                    continue;
                }
                if (visited[size_t(t)]) continue;
                visited[size_t(t)] = 1;
                seen.push_back(t);
                stack.push_back(t);
            }
        }
        for (int v : seen) visited[size_t(v)] = 0;
    }
    return quad;
}

// 9. dangling grid points go, points on a straight run are dissolved.
void PruneDanglingAndStraightPoints(Graph& quad, SurvivingPoints& points) {
    bool changed = true;
    long long lastSum = -1;
    for (int pass = 0; changed && pass < kMostPrunePasses; ++pass) {
        changed = false;
        long long sum = 0;
        for (int v : points.gridList) {
            if (!points.isGrid[size_t(v)]) continue;
            std::vector<int>& links = quad[size_t(v)];
            if (links.size() == 1) {
                RemoveFrom(quad[size_t(links[0])], v);
                links.clear();
                points.isGrid[size_t(v)] = 0;
                changed = true;
            } else if (links.size() == 2) {
                const int a = links[0], b = links[1];
                RemoveFrom(quad[size_t(a)], v);
                RemoveFrom(quad[size_t(b)], v);
                links.clear();
                if (a != b) AddUniqueEdge(quad, a, b);
                points.isGrid[size_t(v)] = 0;
                sum += v + 1;
                changed = true;
            }
        }
        if (pass > kStallTestAfter && sum == lastSum) break;
        lastSum = sum;
    }
}

// The quad graph over consecutive vertex indices.
struct QuadGraph {
    std::vector<comms::cVec3> positions, normals;
    Graph graph;
};

// 10. compact to the surviving grid points.
QuadGraph CompactToGridPoints(const GridStore& store, const std::vector<uint8_t>& isGrid, const Graph& quad) {
    const int nv = int(store.positions.size());
    std::vector<int> newIndex(static_cast<size_t>(nv), -1);
    QuadGraph out;
    for (int v = 0; v < nv; ++v)
        if (isGrid[size_t(v)]) {
            newIndex[size_t(v)] = int(out.positions.size());
            out.positions.push_back(store.positions[size_t(v)]);
            out.normals.push_back(store.normals[size_t(v)]);
        }
    const int n = int(out.positions.size());
    Graph& graph = out.graph;
    graph.resize(static_cast<size_t>(n));
    for (int v = 0; v < nv; ++v) {
        if (newIndex[size_t(v)] < 0) continue;
        for (int w : quad[size_t(v)])
            if (newIndex[size_t(w)] >= 0 && newIndex[size_t(w)] != newIndex[size_t(v)])
                AddUniqueEdge(graph, newIndex[size_t(v)], newIndex[size_t(w)]);
    }
    for (int v = 0; v < n; ++v)
        if (graph[size_t(v)].size() == 1) {
            RemoveFrom(graph[size_t(graph[size_t(v)][0])], v);
            graph[size_t(v)].clear();
        }
    return out;
}

// 11. faces walked with the sharpest left turn about the normal.
void WalkFacesBySharpestLeftTurn(const QuadGraph& q, comms::PolyMesh& out) {
    const std::vector<comms::cVec3>& positions = q.positions;
    const std::vector<comms::cVec3>& normals = q.normals;
    const Graph& graph = q.graph;
    const int n = int(positions.size());
    for (const comms::cVec3& p : positions) out.positions.Add(p);
    struct Record {
        int from, to;
        comms::cVec3 normal;
    };
    std::vector<Record> records;
    for (int a = 0; a < n; ++a)
        for (int b : graph[size_t(a)]) {
            records.push_back({a, b, normals[size_t(b)].Normalized()});
            records.push_back({b, a, normals[size_t(a)].Normalized()});
        }
    std::set<std::pair<int, int>> used;
    std::vector<int> path;
    for (const Record& r : records) {
        path.assign({r.from, r.to});
        int prev = r.from, cur = r.to;
        comms::cVec3 nrm = r.normal;
        comms::cVec3 d = (positions[size_t(cur)] - positions[size_t(prev)]).Normalized();
        bool closed = false;
        while (int(path.size()) < kLongestFace) {
            d = ProjectOnPlane(d, nrm);
            int winner = -1;
            float best = 1000.0f;
            for (int k : graph[size_t(cur)]) {
                if (k == prev) continue;
                const comms::cVec3 dir = ProjectOnPlane(positions[size_t(k)] - positions[size_t(prev)], nrm);
                const float turn = std::atan2(-comms::cVec3::Cross(d, dir).Dot(nrm), dir.Dot(d));
                if (turn < best) best = turn, winner = k;
            }
            if (winner < 0) break;
            if (winner == path.front()) {
                closed = true;
                break;
            }
            if (used.count({cur, winner})) break;
            path.push_back(winner);
            prev = cur;
            cur = winner;
            d = (positions[size_t(cur)] - positions[size_t(prev)]).Normalized();
            nrm = normals[size_t(cur)].Normalized();
        }
        const int k = int(path.size());
        if (!closed || k < 3 || k > 9) continue;
        out.AddHeader(k, 0, 0);
        for (int i = 0; i < k; ++i) {
            out.AddCorner(path[size_t(i)], -1, -1);
            used.insert({path[size_t(i)], path[size_t((i + 1) % k)]});
        }
    }
}

// 12. closed, cleaned and quad-dominant.
void CloseAndCleanUp(comms::PolyMesh& out, bool full) {
    if (full) CloseMeshHoles(out, false, 1000000);
    out.materials.Add(comms::cMeshMaterial());
    out.objects.Add(comms::MeshObjectInfo());
    {
        // The raw mesh is kept for inspection in the user's temporary folder,
        // never the folder the program was started from, where it could
        // replace a file of the user's of that name.
        const std::string raw = ui::MakeUserDataPath("Temp/test_raw.obj");
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(raw).parent_path(), error);
        comms::cMeshIO::SaveMesh(&out, raw.c_str());
    }
    out.ComputeNormals();
    ClusteredMesh temp;
    BuildFromPolyMesh(temp, out);
    temp.ValidateTopology(true);
    temp.CloseHoles();
    temp.MakeQuadDominant();
    temp.MakeQuadDominant();
    temp.DissolveFoldedSlivers();
    out.Clear();
    // The export brings its own object and material, which its
    // polygons name: they stay the mesh's only ones.
    out.materials.Free();
    out.objects.Free();
    temp.ExportToMesh(out, nullptr, 0);
    // Vertices the clean-up merged away stay parked in the export.
    out.RemoveUnusedVertices();
}

// The least-squares steps of the fit and the share of each taken.
constexpr int kFitSteps = 2;
constexpr float kFitStep = 0.5f;

void FitToFineSurface(comms::PolyMesh& out, const CrossFieldQuadrangulator& e);

// Every vertex onto the nearest point of the fine surface whose side faces
// the same way, looked for within one mean edge of the coarse copy, then
// within three.
void OntoFineSurface(comms::PolyMesh& out, const CrossFieldQuadrangulator& e) {
    if (e.fineIndices.count == 0 || !(e.fineReach > 0)) return;
    std::vector<comms::cVec3> normal(size_t(out.positions.count), comms::cVec3(0, 0, 0));
    for (int h = 0; h < out.polygons.count;) {
        const int n = out.polygons[h].a;
        if (n <= 0 || n > out.polygons.count - h - 1) break;
        for (int k = 0; k < n; ++k) {
            const int a = out.polygons[h + 1 + (k + n - 1) % n].a, b = out.polygons[h + 1 + k].a,
                      c = out.polygons[h + 1 + (k + 1) % n].a;
            if (a < 0 || b < 0 || c < 0 || a >= out.positions.count || b >= out.positions.count ||
                c >= out.positions.count)
                continue;
            normal[size_t(b)] += comms::cVec3::Cross(out.positions[c] - out.positions[b], out.positions[a] - out.positions[b]);
        }
        h += n + 1;
    }
    const SurfaceNearest nearest(e.finePositions, e.fineIndices, e.fineReach);
    ForEachItem(out.positions.count, [&](int v) {
        comms::cVec3 q;
        if (nearest.Nearest(out.positions[v], normal[size_t(v)], e.fineReach, q) ||
            nearest.Nearest(out.positions[v], normal[size_t(v)], 3 * e.fineReach, q))
            out.positions[v] = q;
    });
    FitToFineSurface(out, e);
}

// Least-squares steps of the mesh towards the fine surface: every point
// of it pulls the corners of the result's triangle nearest it along their
// normals, by its distance from that triangle shared out by the corners'
// weights at its foot. The quads' corners then lie a little off the
// surface, and their middles nearer it: a sphere's quads sag inwards by
// their whole bulge without it, by about half of it with it; a rough
// stone's peaks and pits between corners are met halfway.
void FitToFineSurface(comms::PolyMesh& out, const CrossFieldQuadrangulator& e) {
    const int nv = out.positions.count;
    comms::cList<int32_t> tris;
    std::vector<comms::cVec3> normal(size_t(nv), comms::cVec3(0, 0, 0));
    for (int h = 0; h < out.polygons.count;) {
        const int n = out.polygons[h].a;
        if (n <= 0 || n > out.polygons.count - h - 1) break;
        for (int k = 1; k + 1 < n; ++k) {
            const int a = out.polygons[h + 1].a, b = out.polygons[h + 1 + k].a, c = out.polygons[h + 2 + k].a;
            if (a < 0 || b < 0 || c < 0 || a >= nv || b >= nv || c >= nv) continue;
            tris.Add(a), tris.Add(b), tris.Add(c);
            const comms::cVec3 m = comms::cVec3::Cross(out.positions[b] - out.positions[a], out.positions[c] - out.positions[a]);
            normal[size_t(a)] += m, normal[size_t(b)] += m, normal[size_t(c)] += m;
        }
        h += n + 1;
    }
    for (comms::cVec3& m : normal) m.Normalize();
    // Per point of the fine surface: its triangle, the corners' weights at
    // its foot and its height above the triangle.
    struct Pull {
        int32_t triangle = -1;
        float weight[3] = {0, 0, 0};
        float height = 0;
    };
    std::vector<Pull> pulls(size_t(e.finePositions.count));
    auto measure = [&] {
        const SurfaceNearest onResult(out.positions, tris, e.fineReach);
        ForEachItem(e.finePositions.count, [&](int s) {
            comms::cVec3 q;
            const comms::cVec3& p = e.finePositions[s];
            Pull& pull = pulls[size_t(s)];
            pull.triangle = -1;
            const int t = onResult.NearestTriangle(p, comms::cVec3(0, 0, 0), e.fineReach, q);
            if (t < 0) return;
            const comms::cVec3 &a = out.positions[tris[t]], &b = out.positions[tris[t + 1]], &c = out.positions[tris[t + 2]];
            const comms::cVec3 m = comms::cVec3::Cross(b - a, c - a);
            const float area = m.Length();
            if (!(area > 0)) return;
            pull.triangle = t;
            pull.weight[0] = comms::cVec3::Cross(b - q, c - q).Length() / area;
            pull.weight[1] = comms::cVec3::Cross(c - q, a - q).Length() / area;
            pull.weight[2] = std::max(0.0f, 1 - pull.weight[0] - pull.weight[1]);
            pull.height = (p - q).Dot(m / area);
        });
    };
    // Two half steps: a whole one overshoots where neighbouring corners pull
    // on the same points (a rough stone's pits were left by 1.1 % of its
    // diagonal after one whole step, 0.8 % after two half ones).
    for (int step = 0; step < kFitSteps; ++step) {
        measure();
        std::vector<double> sum(size_t(nv), 0.0), weight(size_t(nv), 0.0);
        for (const Pull& pull : pulls) {
            if (pull.triangle < 0) continue;
            const int* corner = &tris[pull.triangle];
            const comms::cVec3 m = comms::cVec3::Cross(out.positions[corner[1]] - out.positions[corner[0]],
                                                       out.positions[corner[2]] - out.positions[corner[0]])
                                       .Normalized();
            for (int k = 0; k < 3; ++k) {
                const double along = double(normal[size_t(corner[k])].Dot(m)) * pull.weight[k];
                sum[size_t(corner[k])] += along * pull.height;
                weight[size_t(corner[k])] += along * along;
            }
        }
        for (int v = 0; v < nv; ++v)
            if (weight[size_t(v)] > 0)
                out.positions[v] += normal[size_t(v)] * (kFitStep * std::clamp(float(sum[size_t(v)] / weight[size_t(v)]),
                                                                               -e.fineReach, e.fineReach));
    }
}

// Polygons turned over against a neighbour (their normals more than 120
// degrees apart across an edge; the parametrisation of a coarse copy leaves
// one such pair now and then) are smoothed out: their vertices and the
// ring round them move to the mean of their neighbours and back onto the
// surface, a few times, until no edge folds.
void UnfoldPolygons(comms::PolyMesh& out, CrossFieldQuadrangulator& e) {
    const int nv = out.positions.count;
    std::vector<std::vector<int32_t>> polygons;
    for (int h = 0; h < out.polygons.count;) {
        const int n = out.polygons[h].a;
        if (n <= 0 || n > out.polygons.count - h - 1) break;
        polygons.emplace_back();
        for (int k = 1; k <= n; ++k) polygons.back().push_back(out.polygons[h + k].a);
        h += n + 1;
    }
    for (const std::vector<int32_t>& p : polygons)
        for (int32_t v : p)
            if (v < 0 || v >= nv) return;
    auto key = [](int a, int b) { return uint64_t(uint32_t(std::min(a, b))) << 32 | uint32_t(std::max(a, b)); };
    std::map<uint64_t, std::vector<int32_t>> edgePolygons;
    std::vector<std::vector<int32_t>> neighbours(static_cast<size_t>(nv));
    for (size_t f = 0; f < polygons.size(); ++f)
        for (size_t k = 0; k < polygons[f].size(); ++k) {
            const int a = polygons[f][k], b = polygons[f][(k + 1) % polygons[f].size()];
            edgePolygons[key(a, b)].push_back(int32_t(f));
            neighbours[size_t(a)].push_back(b);
            neighbours[size_t(b)].push_back(a);
        }
    // The surface the moved vertices go back onto: the fine one, else the
    // engine's own mesh.
    comms::cList<comms::cVec3> ownPositions;
    comms::cList<int32_t> ownIndices;
    const comms::cList<comms::cVec3>* surfacePositions = &e.finePositions;
    const comms::cList<int32_t>* surfaceIndices = &e.fineIndices;
    float reach = e.fineReach;
    std::unique_ptr<SurfaceNearest> nearest;
    for (int round = 0; round < 4; ++round) {
        std::vector<comms::cVec3> normal(polygons.size());
        for (size_t f = 0; f < polygons.size(); ++f) {
            comms::cVec3 n(0, 0, 0);
            for (size_t k = 0; k < polygons[f].size(); ++k)
                n += comms::cVec3::Cross(out.positions[polygons[f][k]], out.positions[polygons[f][(k + 1) % polygons[f].size()]]);
            normal[f] = n.Normalized();
        }
        std::vector<uint8_t> moving(size_t(nv), 0);
        bool folded = false;
        for (const auto& [edge, list] : edgePolygons) {
            if (list.size() != 2 || normal[size_t(list[0])].Dot(normal[size_t(list[1])]) >= -0.5f) continue;
            folded = true;
            for (int32_t f : list)
                for (int32_t v : polygons[size_t(f)]) {
                    moving[size_t(v)] = 1;
                    for (int32_t w : neighbours[size_t(v)]) moving[size_t(w)] = 1;
                }
        }
        if (!folded) return;
        if (!nearest) {
            if (surfaceIndices->count == 0) {
                const int mv = e.mesh.vertices.Count();
                for (int v = 0; v < mv; ++v) ownPositions.Add(e.mesh.Vertex(v)->position);
                for (int f = 0; f < e.faces.count; ++f) {
                    const scene::HalfEdge* h = e.mesh.Face(f)->halfEdge;
                    if (!h) continue;
                    for (int k = 0; k < 3; ++k, h = h->next) ownIndices.Add(int32_t(h->origin->index));
                }
                double length = 0;
                for (int t = 0; t + 2 < ownIndices.count; t += 3)
                    length += (ownPositions[ownIndices[t]] - ownPositions[ownIndices[t + 1]]).Length();
                reach = ownIndices.count > 0 ? float(3 * length / ownIndices.count) : 0.0f;
                surfacePositions = &ownPositions;
                surfaceIndices = &ownIndices;
            }
            if (!(reach > 0)) return;
            nearest = std::make_unique<SurfaceNearest>(*surfacePositions, *surfaceIndices, reach);
        }
        for (int step = 0; step < 5; ++step) {
            const std::vector<comms::cVec3> before(out.positions.begin(), out.positions.end());
            for (int v = 0; v < nv; ++v) {
                if (!moving[size_t(v)] || neighbours[size_t(v)].empty()) continue;
                comms::cVec3 mean(0, 0, 0);
                for (int32_t w : neighbours[size_t(v)]) mean += before[size_t(w)];
                mean = mean / float(neighbours[size_t(v)].size());
                comms::cVec3 q;
                out.positions[v] = nearest->Nearest(mean, comms::cVec3(0, 0, 0), 3 * reach, q) ? q : mean;
            }
        }
    }
}

// The export's scene units back to volume space (put back onto the fine
// surface where the stages worked on a coarser copy), out of the working
// units into the input's, then into world space.
void IntoWorldSpace(comms::PolyMesh& out, const comms::cMat4& volumeToWorld, CrossFieldQuadrangulator& e) {
    float scale = 1;
    comms::cVec3 shift(0, 0, 0);
    if (const scene::PaintScene* s = scene::CurrentPaintScene; s && std::isfinite(s->DisplayScale) && s->DisplayScale != 0) {
        scale = s->DisplayScale;
        shift = s->ModelShift;
    }
    for (comms::cVec3& p : out.positions) p = (p - shift) * scale;
    OntoFineSurface(out, e);
    UnfoldPolygons(out, e);
    for (comms::cVec3& p : out.positions) {
        if (e.workingScale != 1.0f) p = p / e.workingScale;
        voxel::TransformPoint(volumeToWorld, p);
    }
}

}  // namespace

comms::PolyMesh* CrossFieldQuadrangulator::ExtractQuadMesh(const comms::cMat4& volumeToWorld, bool full) {
    const bool savedSnap = AutoSnap;
    AutoSnap = false;
    BitArray fixedCorners;
    RoundSingularCorners(*this, fixedCorners);
    MatchCutSides(*this, fixedCorners);
    if (full) SmoothFreeCorners(*this, fixedCorners);

    GridStore store;
    Segments segments;
    for (int f = 0; f < faces.count; ++f) TraceGridLinesInFace(*this, f, store, segments);
    const std::vector<int> remap = AbsorbAroundGridVertices(store);
    SurvivingPoints points = JoinSurvivingPoints(store, segments, remap);
    Graph quad = JoinGridPointsAlongChains(points);
    PruneDanglingAndStraightPoints(quad, points);
    const QuadGraph compact = CompactToGridPoints(store, points.isGrid, quad);

    comms::PolyMesh* out = new comms::PolyMesh();
    WalkFacesBySharpestLeftTurn(compact, *out);
    CloseAndCleanUp(*out, full);
    IntoWorldSpace(*out, volumeToWorld, *this);
    AutoSnap = savedSnap;
    return out;
}

}  // namespace retopo

#include "retopo/tool/projected_quads.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/tool/quad_mesh_cleaner.h"
#include "retopo/tool/retopo_room_tool.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/core/volume.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/layers/vox_tree.h"

namespace retopo {

using comms::cVec3;

voxel::VolumeObject* LastProjectedVolume = nullptr;

namespace {

cVec3 Unit(const cVec3& v) {
    const float l = v.Length();
    return l > 0 ? v / l : v;
}

// An undirected graph over the extracted vertices, each neighbour once.
struct Graph {
    std::vector<std::vector<int>> adj;
    void Add(int a, int b) {
        if (a == b) return;
        auto& l = adj[size_t(a)];
        if (std::find(l.begin(), l.end(), b) == l.end()) l.push_back(b);
    }
    void Remove(int a, int b) {
        auto& l = adj[size_t(a)];
        const auto it = std::find(l.begin(), l.end(), b);
        if (it != l.end()) l.erase(it);
    }
};

uint64_t Key(int a, int b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); }

struct DirectedEdge {
    int start, end;
    cVec3 normal;  // at the end vertex
};

// The surface's triangles whose corners all name a vertex, with each
// corner's cell-face flags.
struct SurfaceTriangles {
    std::vector<int> tri;
    std::vector<int> flags;
};

SurfaceTriangles ValidTriangles(const voxel::ExtractedMesh& surface) {
    const int nv = surface.positions.count;
    SurfaceTriangles s;
    for (int t = 0; t + 2 < surface.indices.count; t += 3) {
        int c[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            c[k] = surface.indices[t + k] & voxel::kCornerIndexMask;
            valid = valid && c[k] < nv;
        }
        if (!valid) continue;
        for (int k = 0; k < 3; ++k) {
            s.tri.push_back(c[k]);
            s.flags.push_back(int((uint32_t(surface.indices[t + k]) >> 28) & 0xF));
        }
    }
    return s;
}

// The sums of the unnormalised face normals at every vertex.
std::vector<cVec3> VertexNormals(const std::vector<cVec3>& P, const std::vector<int>& tri) {
    std::vector<cVec3> normal(P.size(), cVec3(0, 0, 0));
    for (size_t t = 0; t < tri.size(); t += 3) {
        const cVec3 &a = P[size_t(tri[t])], &b = P[size_t(tri[t + 1])], &c = P[size_t(tri[t + 2])];
        const cVec3 n = cVec3::Cross(b - a, c - a);
        for (int k = 0; k < 3; ++k) normal[size_t(tri[t + k])] += n;
    }
    return normal;
}

// Each vertex's dominant axis (0, 1, 2 for x, y, z) of its direction.
std::vector<uint8_t> DominantAxes(const std::vector<cVec3>& P, const std::vector<cVec3>& normal,
                                  const std::vector<int>& tri) {
    const int nv = int(P.size());
    // Directions: the normals smoothed along one neighbour of each vertex.
    std::vector<cVec3> D(static_cast<size_t>(nv));
    for (int i = 0; i < nv; ++i) D[size_t(i)] = Unit(normal[size_t(i)]);
    std::vector<int> single(static_cast<size_t>(nv), -1);
    for (size_t t = 0; t < tri.size(); t += 3) {
        const int a = tri[t], b = tri[t + 1], c = tri[t + 2];
        single[size_t(a)] = b, single[size_t(b)] = a, single[size_t(b)] = c;
        single[size_t(c)] = b, single[size_t(c)] = a, single[size_t(a)] = c;
    }
    std::vector<cVec3> D0;
    for (int pass = 0; pass < 10; ++pass) {
        D0 = D;
        for (int i = 0; i < nv; ++i) {
            cVec3 s = D0[size_t(i)];
            if (const int j = single[size_t(i)]; j >= 0) {
                const cVec3 d = P[size_t(i)] - P[size_t(j)];
                s += D0[size_t(j)] * std::exp(-d.Dot(d));
            }
            D[size_t(i)] = Unit(s);
        }
    }
    std::vector<uint8_t> axis(static_cast<size_t>(nv));
    for (int i = 0; i < nv; ++i) {
        const cVec3 d(std::fabs(D[size_t(i)].x), std::fabs(D[size_t(i)].y), std::fabs(D[size_t(i)].z));
        axis[size_t(i)] = d.x >= d.y && d.x >= d.z ? 0 : d.y >= d.x && d.y >= d.z ? 1 : 2;
    }
    return axis;
}

// The graph of the triangles' edges that lie in a cell face across an axis
// other than the dominant one of one of their ends.
Graph CrossAxisEdgeGraph(const SurfaceTriangles& s, const std::vector<uint8_t>& axis) {
    const std::vector<int>& tri = s.tri;
    // The edge flags; a later triangle overwrites a shared edge.
    std::unordered_map<uint64_t, int> edgeFlags;
    edgeFlags.reserve(tri.size());
    std::vector<uint64_t> edgeOrder;
    for (size_t t = 0; t < tri.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
            const int a = tri[t + size_t(k)], b = tri[t + size_t((k + 1) % 3)];
            const uint64_t key = Key(std::min(a, b), std::max(a, b));
            const auto [it, added] = edgeFlags.emplace(key, s.flags[t + size_t(k)]);
            if (added)
                edgeOrder.push_back(key);
            else
                it->second = s.flags[t + size_t(k)];
        }
    // Keep the edges in a cell face across an axis other than the
    // dominant one of one of their ends.
    Graph g;
    g.adj.resize(axis.size());
    for (uint64_t key : edgeOrder) {
        const int a = int(key >> 32), b = int(key & 0xFFFFFFFFu), f = edgeFlags[key];
        const int vertexMask = (1 << axis[size_t(a)]) | (1 << axis[size_t(b)]);
        const int edgeMask = ((f & 1) ? 6 : 0) | ((f & 2) ? 5 : 0) | ((f & 4) ? 3 : 0);
        if (edgeMask & vertexMask) {
            g.Add(a, b);
            g.Add(b, a);
        }
    }
    return g;
}

// One pass of position smoothing along the kept edges.
void SmoothAlongEdges(std::vector<cVec3>& P, const Graph& g) {
    const int nv = int(P.size());
    std::vector<cVec3> smoothed(static_cast<size_t>(nv));
    for (int i = 0; i < nv; ++i) {
        cVec3 s = P[size_t(i)] * 10.0f;
        for (int j : g.adj[size_t(i)]) s += P[size_t(j)];
        smoothed[size_t(i)] = s / float(10 + int(g.adj[size_t(i)].size()));
    }
    P.swap(smoothed);
}

// Dangling chains go; chains of two-neighbour vertices become edges.
void PruneChains(Graph& g) {
    const int nv = int(g.adj.size());
    for (bool changed = true; changed;) {
        changed = false;
        for (int m = 0; m < nv; ++m) {
            auto& l = g.adj[size_t(m)];
            if (l.size() == 1) {
                const int s = l[0];
                l.clear();
                g.Remove(s, m);
                changed = true;
            } else if (l.size() == 2) {
                const int s0 = l[0], s1 = l[1];
                l.clear();
                g.Remove(s0, m);
                g.Remove(s1, m);
                g.Add(s0, s1);
                g.Add(s1, s0);
                changed = true;
            }
        }
    }
}

// The output vertices (those the graph still joins) and the graph's edges
// in both directions, numbered by output vertex; localNormal gets each
// output vertex's normal.
std::vector<DirectedEdge> EmitJoinedVertices(comms::PolyMesh& out, int base, const std::vector<cVec3>& P,
                                             const std::vector<cVec3>& normal, const Graph& g,
                                             std::vector<cVec3>& localNormal) {
    const int nv = int(P.size());
    std::vector<int> index(static_cast<size_t>(nv), -1);
    for (int i = 0; i < nv; ++i) {
        if (g.adj[size_t(i)].empty()) continue;
        index[size_t(i)] = out.positions.count - base;
        out.positions.Add(P[size_t(i)]);
        localNormal.push_back(normal[size_t(i)]);
    }
    std::vector<DirectedEdge> records;
    for (int k = 0; k < nv; ++k)
        for (int v : g.adj[size_t(k)]) {
            records.push_back({index[size_t(v)], index[size_t(k)], Unit(normal[size_t(k)])});
            records.push_back({index[size_t(k)], index[size_t(v)], Unit(normal[size_t(v)])});
        }
    return records;
}

// Faces traced from every directed edge, turning at each vertex to the
// neighbour of the least angle; closed loops of up to ten sides become faces.
void TraceFaces(comms::PolyMesh& out, int base, const std::vector<DirectedEdge>& records,
                const std::vector<cVec3>& localNormal, int materialIndex, int objectIndex) {
    const int no = int(localNormal.size());
    Graph h;
    h.adj.resize(size_t(no));
    for (const DirectedEdge& r : records) {
        h.Add(r.start, r.end);
        h.Add(r.end, r.start);
    }
    auto Q = [&](int i) { return out.positions[base + i]; };
    std::unordered_set<uint64_t> used;
    used.reserve(records.size());
    std::vector<int> loop;
    for (const DirectedEdge& r : records) {
        // A side already used in this direction would only trace a face
        // over one that exists.
        if (used.count(Key(r.start, r.end))) continue;
        loop.assign({r.start, r.end});
        int prev = r.start, cur = r.end;
        cVec3 dir = Unit(Q(r.end) - Q(r.start)), N = r.normal;
        bool closed = false;
        while (true) {
            dir = Unit(dir - N * N.Dot(dir));
            int best = -1;
            float bestAngle = 1000.0f;
            for (int w : h.adj[size_t(cur)]) {
                if (w == prev || used.count(Key(cur, w))) continue;
                const cVec3 u = Q(w) - Q(cur);
                const cVec3 t = Unit(u - N * N.Dot(u));
                const float angle = std::atan2(-N.Dot(cVec3::Cross(dir, t)), dir.Dot(t));
                if (angle < bestAngle) {
                    bestAngle = angle;
                    best = w;
                }
            }
            if (best < 0) break;
            if (best == r.start) {
                closed = true;
                break;
            }
            loop.push_back(best);
            prev = cur;
            cur = best;
            dir = Unit(Q(cur) - Q(prev));
            N = Unit(localNormal[size_t(cur)]);
            if (loop.size() >= 10) break;
        }
        if (!closed) continue;
        const int n = int(loop.size());
        out.AddHeader(n, materialIndex, objectIndex);
        for (int k = 0; k < n; ++k) {
            out.AddCorner(base + loop[size_t(k)], -1, -1);
            used.insert(Key(loop[size_t(k)], loop[size_t((k + 1) % n)]));
        }
    }
}

}  // namespace

void BuildProjectedQuadMesh(voxel::VolumeObject& volume, comms::PolyMesh& out, const char* name,
                            const float matrix[16]) {
    const int objectIndex = out.objects.count, materialIndex = out.materials.count;
    const int base = out.positions.count;
    voxel::ExtractedMesh surface;
    const comms::cMat4 identity = comms::cMat4::Identity;
    voxel::ForEachVolumeCell(volume, [&](voxel::VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        volume.PolygoniseCellInto(x, y, z, cell, surface, identity);
    });
    const int nv = surface.positions.count;
    const SurfaceTriangles triangles = ValidTriangles(surface);
    if (nv > 0 && !triangles.tri.empty()) {
        std::vector<cVec3> P(static_cast<size_t>(nv));
        for (int i = 0; i < nv; ++i) P[size_t(i)] = surface.positions[i];
        const std::vector<cVec3> normal = VertexNormals(P, triangles.tri);
        const std::vector<uint8_t> axis = DominantAxes(P, normal, triangles.tri);
        Graph g = CrossAxisEdgeGraph(triangles, axis);
        SmoothAlongEdges(P, g);
        PruneChains(g);
        std::vector<cVec3> localNormal;
        const std::vector<DirectedEdge> records = EmitJoinedVertices(out, base, P, normal, g, localNormal);
        TraceFaces(out, base, records, localNormal, materialIndex, objectIndex);
    }
    comms::MeshObjectInfo object;
    object.Name = name ? name : "";
    out.objects.Add(object);
    comms::cMeshMaterial material;
    material.Name = name ? name : "";
    out.materials.Add(material);
    comms::cMat4 m;
    for (int k = 0; k < 16; ++k) m.m[k] = matrix[k];
    for (int i = base; i < out.positions.count; ++i) voxel::TransformPoint(m, out.positions[i]);
}

void AppendProjectedQuadsOfVolume(voxel::VolumeObject& volume, const char* name, comms::PolyMesh& out) {
    const comms::cMat4 S = comms::cMat4::UniformScaling(2.0f);
    const comms::cMat4 ST = S * volume.volumeToWorld;
    // A half-resolution copy of the layer, placed by S x T.
    voxel::VolumeObject* keepCurrent = voxel::CurrentVolume;
    voxel::AddVolume(ST, "TempVolumetricSpace112233");
    voxel::VolumeObject* temp = voxel::VolumeList[voxel::VolumeList.Count() - 1];
    volume.CopyCellsTo(temp, false);
    temp->ResampleByMatrix(comms::cMat4::UniformScaling(0.5f));
    temp->SetTransform(ST);

    comms::PolyMesh mesh;
    BuildProjectedQuadMesh(*temp, mesh, name, comms::cMat4::Identity.m);
    QuadMeshCleaner cleaner;
    cleaner.Attach(mesh);
    cleaner.SmoothAndSplitHexagons();
    cleaner.SplitLargeFaces();
    for (int depth : {2, 4, 8}) cleaner.FixPentagons(depth);
    for (int depth : {2, 4, 8}) cleaner.FixTriangles(depth);
    cleaner.Relax(1.0f);
    cleaner.ProjectOntoVolume(volume, S.m);
    cleaner.SubdivideToQuads(false);
    cleaner.ProjectOntoVolume(volume, S.m);
    cleaner.Relax(1.0f);
    mesh.RemoveUnusedVertices();
    for (int i = 0; i < mesh.positions.count; ++i) voxel::TransformPoint(ST, mesh.positions[i]);

    for (int i = 0; i < voxel::VolumeList.Count(); ++i)
        if (voxel::VolumeList[i] == temp) {
            voxel::VolumeList.DeleteAt(i);
            break;
        }
    voxel::CurrentVolume = keepCurrent;
    LastProjectedVolume = &volume;
    out.Append(mesh);
}

bool ExportProjectedQuads() {
    std::string path;
    if (!RunMeshSaveDialog("ExpObj", "", &path)) return false;
    voxel::WaitForSurfaceJob();
    comms::PolyMesh result;
    DynArray<voxel::VoxTreeBranch*> branches;
    voxel::CollectBranches(&voxel::VoxLayerTree, branches);
    std::unordered_set<const voxel::VolumeObject*> done;
    for (voxel::VoxTreeBranch* b : branches) {
        if (!b || !b->volume || !done.insert(b->volume).second) continue;
        AppendProjectedQuadsOfVolume(*b->volume, b->Name.c_str(), result);
    }
    comms::cMeshIO::SaveMesh(&result, path.c_str());
    return false;
}

}  // namespace retopo

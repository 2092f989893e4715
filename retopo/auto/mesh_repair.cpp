// Repair of polygon meshes: the hole filling of generated meshes (faces that
// break the orientation or sit on non-manifold edges dropped, holes closed
// by fans or quads), and the two clean-up passes that imported models get
// before they are turned into voxels (loose pieces removed, short border
// loops closed by fans).

#include <algorithm>
#include <unordered_set>

#include "ClassEngine/hooks.h"
#include "comms/io/polymesh.h"
#include "retopo/auto/mesh_cleanup.h"
#include "retopo/auto/quad_mesher.h"

namespace retopo {

namespace {

// Steps one loop search may take before it gives up (a boundary with many
// branching vertices would otherwise search for ever), and the steps of all
// the searches of one hole filling: the search visits every simple path, so
// on borders that branch at many vertices a budget per search alone, spent
// once per border edge, ran for hours. Together they end in seconds.
constexpr int64_t kLoopSearchBudget = 4000000;
constexpr int64_t kHoleFillingBudget = 40000000;

// Buckets of the repair's tables: about one per corner (the corner tables
// hold one node per corner), capped; the bucket count changes no order.
uint32_t RepairBuckets(const comms::PolyMesh& mesh) {
    const int64_t size = std::max<int64_t>(mesh.positions.count, mesh.polygons.count);
    return uint32_t(std::min<int64_t>(size + 1000, 3000000));
}

bool CycleHasDirectedEdge(const std::vector<int32_t>& c, int a, int b) {
    const int n = int(c.size());
    for (int k = 0; k < n; ++k)
        if (c[(k + n - 1) % n] == a && c[k] == b) return true;
    return false;
}

void FillLoop(comms::PolyMesh& mesh, std::vector<int32_t> loop, bool fan) {
    const int n = int(loop.size());
    auto emit = [&](std::initializer_list<int32_t> corners) {
        mesh.AddHeader(int(corners.size()), 0, 0);
        for (int32_t v : corners) mesh.AddCorner(v, -1, -1);
    };
    if (fan) {
        comms::cVec3 centre(0, 0, 0);
        for (int32_t v : loop) centre = centre + mesh.positions[v];
        const int c = mesh.positions.Add(centre / float(n));
        for (int i = 0; i < n; ++i) emit({c, loop[i], loop[(i + 1) % n]});
        return;
    }
    if (n < 5 || n % 2 == 1) {
        mesh.AddHeader(n, 0, 0);
        for (int32_t v : loop) mesh.AddCorner(v, -1, -1);
        return;
    }
    while (loop.size() > 4) {
        const int m = int(loop.size());
        int best = 0;
        float bestDistance = 0;
        for (int i = 0; i < m; ++i) {
            const float d = mesh.positions[loop[i]].DistanceSq(mesh.positions[loop[(i + 3) % m]]);
            if (i == 0 || d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        emit({loop[best], loop[(best + 1) % m], loop[(best + 2) % m], loop[(best + 3) % m]});
        const int first = (best + 1) % m, second = (best + 2) % m;
        loop.erase(loop.begin() + std::max(first, second));
        loop.erase(loop.begin() + std::min(first, second));
    }
    emit({loop[0], loop[1], loop[2], loop[3]});
}

}  // namespace

std::optional<std::vector<int32_t>> FindShortestBoundaryLoop(int vertex, const std::vector<int32_t>& path,
                                                             const BoundaryTable& boundary, int64_t* budget) {
    if (path.empty()) return std::nullopt;
    const int64_t limit = budget ? std::min(kLoopSearchBudget, *budget) : kLoopSearchBudget;
    // Depth-first over the boundary edges with an explicit stack, in the
    // order a recursive search would take: the first target that closes the
    // path wins its level, otherwise the shortest result below, the earlier
    // on ties.
    struct Frame {
        BoundaryTable::Iterator it;
        std::optional<std::vector<int32_t>> best;
    };
    std::vector<int32_t> current = path;
    std::unordered_set<int32_t> onPath(path.begin(), path.end());
    std::vector<Frame> stack;
    stack.emplace_back();
    boundary.BeginKey(vertex, stack.back().it);
    int64_t steps = 0;
    std::optional<std::vector<int32_t>> result;
    auto spend = [&] {
        if (budget) *budget -= std::min(steps, *budget);
    };
    while (!stack.empty()) {
        if (++steps > limit) {
            spend();
            return std::nullopt;
        }
        Frame& frame = stack.back();
        const int32_t* q = boundary.NextValue(frame.it);
        bool finished = q == nullptr;
        std::optional<std::vector<int32_t>> done;
        if (q && *q == current.front()) {
            done = current;
            finished = true;
        } else if (q && !onPath.count(*q)) {
            current.push_back(*q);
            onPath.insert(*q);
            stack.emplace_back();
            boundary.BeginKey(*q, stack.back().it);
            continue;
        } else if (!q) {
            done = std::move(frame.best);
        }
        if (!finished) continue;
        // This level ends: hand its result up.
        stack.pop_back();
        if (stack.empty()) {
            result = std::move(done);
            break;
        }
        onPath.erase(current.back());
        current.pop_back();
        Frame& parent = stack.back();
        if (done && (!parent.best || done->size() < parent.best->size())) parent.best = std::move(done);
    }
    spend();
    return result;
}

void CloseMeshHoles(comms::PolyMesh& mesh, bool fan, int maxLoop) {
    const uint32_t buckets = RepairBuckets(mesh);
    QuadMesher local;
    local.faceVertices.Rehash(int(buckets));
    local.edgeFaces.Rehash(int(buckets));
    // The vertex adjacency is not asked here: only the two face tables.
    auto build = [&] {
        local.ClearTables();
        local.BuildEdgeFaceTable(mesh);
        local.BuildFaceVertexTable(mesh);
    };
    build();

    // Of two faces that run along an edge in the same direction, the later goes.
    {
        UniHash<UniKey2, int32_t> directed(buckets);
        std::vector<int32_t> c;
        for (int f = 0; f < local.faceKeyLimit; ++f) {
            local.FaceCorners(f, c);
            const int n = int(c.size());
            for (int k = 0; k < n; ++k) {
                const UniKey2 key = UniKey2(uint32_t(c[(k + n - 1) % n]), uint32_t(c[k]));
                if (directed.Get(key)) {
                    local.faceVertices.RemoveNth(f, -1);
                    break;
                }
                directed.Add(key, f);
            }
        }
    }
    // Edges with three or more faces, and degenerate edges, lose all their faces.
    int nonManifold = 0;
    {
        QuadMesher::PairTable::Iterator it;
        local.edgeFaces.Begin(it);
        std::vector<std::pair<UniKey2, int>> bad;
        while (auto* node = local.edgeFaces.NextNode(it)) {
            const UniKey2 key = node->key;
            if (local.edgeFaces.Get(key) != &node->value) continue;  // each edge once, at its first node
            const int k = local.edgeFaces.Count(key);
            if (k <= 2 && key.k1 != key.k2) continue;
            bad.emplace_back(key, k);
        }
        for (const auto& [key, k] : bad) {
            QuadMesher::PairTable::Iterator faces;
            local.edgeFaces.BeginKey(key, faces);
            while (const int32_t* f = local.edgeFaces.NextValue(faces)) local.faceVertices.RemoveNth(*f, -1);
            if (k >= 3) ++nonManifold;
        }
    }
    if (nonManifold > 0) {
        local.WritePolygons(mesh);
        build();
    }

    // Boundary edges, each against the winding of its face.
    BoundaryTable boundary(buckets);
    {
        QuadMesher::PairTable::Iterator it;
        local.edgeFaces.Begin(it);
        std::vector<int32_t> c;
        while (auto* node = local.edgeFaces.NextNode(it)) {
            const UniKey2 key = node->key;
            if (key.k1 >= key.k2 || local.edgeFaces.Count(key) != 1) continue;
            const int a = int(key.k1), b = int(key.k2);
            local.FaceCorners(node->value, c);
            if (CycleHasDirectedEdge(c, a, b))
                boundary.AddUnique(b, a);
            else
                boundary.AddUnique(a, b);
        }
    }

    // One hole per step, in the boundary table's storage order.
    BoundaryTable::Iterator scan;
    boundary.Begin(scan);
    int64_t budget = kHoleFillingBudget;
    while (auto* node = boundary.NextNode(scan)) {
        const int s = node->key, t = node->value;
        std::optional<std::vector<int32_t>> loop = FindShortestBoundaryLoop(t, {s, t}, boundary, &budget);
        if (budget <= 0) {
            // What is closed stays closed; the rest is left open, and said.
            int open = 0;
            BoundaryTable::Iterator rest;
            boundary.Begin(rest);
            while (boundary.NextNode(rest)) ++open;
            hooks::Log("Closing holes: the mesh's borders branch too much to be followed in time; %d border edges "
                       "are left open.",
                       open);
            break;
        }
        if (!loop) {
            boundary.Remove(s, t);
            continue;
        }
        const int n = int(loop->size());
        if (n <= 2 || n >= maxLoop) break;
        for (int i = 0; i < n; ++i) boundary.Remove((*loop)[i], (*loop)[(i + 1) % n]);
        FillLoop(mesh, std::move(*loop), fan);
    }
    mesh.ComputeNormals();
}

// ---------------------------------------------------------------------------
// Clean-up before voxelisation

namespace {

// Header entries of the polygons whose corners fit in the stream and name
// existing positions; a header running past the stream ends the list.
std::vector<int32_t> PolygonHeaders(const comms::PolyMesh& mesh, int* walked = nullptr) {
    std::vector<int32_t> headers;
    const int total = mesh.polygons.count;
    int h = 0;
    while (h < total) {
        const int n = mesh.polygons[h].a;
        if (n < 0 || n > total - h - 1) break;
        bool valid = true;
        for (int k = 1; k <= n; ++k) {
            const int v = mesh.polygons[h + k].a;
            if (v < 0 || v >= mesh.positions.count) valid = false;
        }
        if (valid) headers.push_back(h);
        h += n + 1;
    }
    if (walked) *walked = h;
    return headers;
}

using DirectedEdges = UniHash<UniKey2, int32_t>;

void FileDirectedEdges(const comms::PolyMesh& mesh, const std::vector<int32_t>& headers, DirectedEdges& edges) {
    for (int32_t h : headers) {
        const int n = mesh.polygons[h].a;
        for (int k = 0; k < n; ++k) {
            const int a = mesh.polygons[h + 1 + k].a, b = mesh.polygons[h + 1 + (k + 1) % n].a;
            edges.Replace(UniKey2(uint32_t(a), uint32_t(b)), h);
        }
    }
}

}  // namespace

void CleanUpMeshFirstPass(comms::PolyMesh& mesh, int maxPolygons) {
    int walked = 0;
    const std::vector<int32_t> headers = PolygonHeaders(mesh, &walked);
    if (walked < mesh.polygons.count)
        hooks::Log("Mesh clean-up: the polygon list ends in a damaged polygon; the rest is dropped.");
    DirectedEdges edges(uint32_t(mesh.positions.count + 1));
    FileDirectedEdges(mesh, headers, edges);
    std::vector<uint8_t> marked(size_t(mesh.polygons.count), 0);
    std::vector<int32_t> piece;
    for (int32_t p : headers) {
        if (marked[size_t(p)]) continue;
        piece.assign(1, p);
        for (size_t i = 0; i < piece.size(); ++i) {
            const int d = piece[i];
            const int n = mesh.polygons[d].a;
            for (int k = 0; k < n; ++k) {
                const int a = mesh.polygons[d + 1 + k].a, b = mesh.polygons[d + 1 + (k + 1) % n].a;
                const int32_t* other = edges.Get(UniKey2(uint32_t(b), uint32_t(a)));
                if (other && !marked[size_t(*other)]) {
                    marked[size_t(*other)] = 1;
                    piece.push_back(*other);
                }
            }
        }
        if (maxPolygons < int(piece.size())) continue;
        for (int32_t d : piece) {
            comms::RawPolyRecord& header = mesh.polygons[d];
            const int n = header.a;
            header.a = 0;
            for (int k = 1; k <= n; ++k) mesh.polygons[d + k] = header;
        }
    }
    // Compaction: polygons with corners move down, the rest go.
    int write = 0;
    for (int h = 0; h < walked;) {
        const int n = mesh.polygons[h].a;
        if (n != 0)
            for (int k = 0; k <= n; ++k) mesh.polygons[write++] = mesh.polygons[h + k];
        h += n + 1;
    }
    mesh.polygons.count = write;
}

void CleanUpMeshSecondPass(comms::PolyMesh& mesh, int maxLoop) {
    const std::vector<int32_t> headers = PolygonHeaders(mesh);
    DirectedEdges edges(uint32_t(mesh.positions.count + 1));
    FileDirectedEdges(mesh, headers, edges);
    // Border half-edges (a, b), filed under b with the value a.
    UniHash<int32_t, int32_t> border(uint32_t(mesh.positions.count / 4 + 1));
    {
        DirectedEdges::Iterator it;
        edges.Begin(it);
        while (auto* node = edges.NextNode(it)) {
            const int a = int(node->key.k1), b = int(node->key.k2);
            if (!edges.Get(UniKey2(uint32_t(b), uint32_t(a)))) border.Add(b, a);
        }
    }
    UniHash<int32_t, int32_t>::Iterator it;
    border.Begin(it);
    std::vector<int32_t> loop;
    while (auto* entry = border.NextNode(it)) {
        if (entry->value == entry->key) continue;  // used up
        loop.assign({entry->key, entry->value});
        int current = entry->value;
        entry->value = entry->key;
        while (int(loop.size()) < maxLoop && loop.back() != loop.front()) {
            int32_t* next = nullptr;
            UniHash<int32_t, int32_t>::Iterator k;
            border.BeginKey(current, k);
            while (int32_t* v = border.NextValue(k))
                if (*v != current) {
                    next = v;
                    break;
                }
            if (!next) break;
            loop.push_back(*next);
            std::swap(current, *next);
        }
        if (loop.size() < 2 || loop.back() != loop.front()) continue;
        loop.pop_back();
        const int L = int(loop.size());
        if (L < 3) continue;
        comms::cVec3 centre(0, 0, 0);
        for (int32_t v : loop) centre = centre + mesh.positions[v];
        const int c = mesh.positions.Add(centre / float(L));
        for (int i = 0; i < L; ++i) {
            mesh.AddHeader(3, 0, 0);
            mesh.AddCorner(loop[(i + L - 1) % L], -1, -1);
            mesh.AddCorner(loop[i], -1, -1);
            mesh.AddCorner(c, -1, -1);
        }
    }
}

}  // namespace retopo

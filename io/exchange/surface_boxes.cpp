// The global box tree of the surface: a box around every visible face of the
// application's scene and around every triangle of the shown volumes' cell
// meshes, in world units, with the nearest-point search over it that the
// retopology's parallel snapping passes take in place of the exhaustive one.
#include <algorithm>
#include <cmath>
#include <vector>

#include "io/exchange/model_import.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/model/ray_tests.h"
#include "voxel/core/volume.h"
#include "voxel/settings/extension.h"
#include "voxel/tool/cell_mesh.h"
#include "voxel/tool/vox_tree.h"

namespace io {

using comms::cVec3;

namespace {

constexpr float kFoundLimit = 100000.0f;
constexpr int kLeafItems = 4;

// One item: a face of the scene (its fan's triangles, world units) or one
// cell-mesh triangle brought into world space.
struct SurfaceItem {
    float lo[3], hi[3];
    int first = 0;  // first triangle in the triangle list
    int count = 0;  // triangles of the item
    bool face = false;
};

struct SurfaceNode {
    float lo[3], hi[3];
    int child[2] = {-1, -1};  // inner node: both children
    int first = 0, count = 0;  // leaf: its items in the item order
};

struct SurfaceTree {
    bool built = false;
    // As the exhaustive search: once a volume holds cells, faces do not
    // count.
    bool volumesHoldCells = false;
    std::vector<cVec3> triangles;  // three corners each
    std::vector<SurfaceItem> items;
    std::vector<int> order;
    std::vector<SurfaceNode> nodes;
} g_tree;

void AddTriangle(SurfaceItem& item, const cVec3& a, const cVec3& b, const cVec3& c) {
    g_tree.triangles.push_back(a);
    g_tree.triangles.push_back(b);
    g_tree.triangles.push_back(c);
    for (const cVec3* p : {&a, &b, &c})
        for (int k = 0; k < 3; ++k) {
            item.lo[k] = std::min(item.lo[k], (*p)[k]);
            item.hi[k] = std::max(item.hi[k], (*p)[k]);
        }
    ++item.count;
}

SurfaceItem EmptyItem(bool face) {
    SurfaceItem item;
    for (int k = 0; k < 3; ++k) item.lo[k] = 3.4028235e38f, item.hi[k] = -3.4028235e38f;
    item.first = int(g_tree.triangles.size() / 3);
    item.face = face;
    return item;
}

void CollectFaces(const scene::PaintScene& s) {
    const float scale = s.DisplayScale;
    const uint32_t vertexCount = uint32_t(s.Vertices.NValues);
    for (int f = 0; f < s.Faces.NValues; ++f) {
        if (!s.Faces[f].Visible) continue;
        SurfaceItem item = EmptyItem(true);
        cVec3 p0, previous;
        scene::ForEachFaceCorner(s, f, [&](int i, int corner) {
            if (corner < 0 || corner >= s.Corners.NValues) return false;
            const uint32_t vi = s.Corners[corner].VertexIndex;
            if (vi >= vertexCount) return false;
            const cVec3 q = s.Vertices[int(vi)].Position * scale;
            if (i == 0) p0 = q;
            if (i >= 2) AddTriangle(item, p0, previous, q);
            previous = q;
            return true;
        });
        if (item.count > 0) g_tree.items.push_back(item);
    }
}

void CollectVolumes(const voxel::InstanceList& instances) {
    for (const voxel::VolumeInstance& e : instances) {
        if (!e.volume) continue;
        voxel::VolumeObject::CellTable& cells = e.volume->cells;
        if (cells.NodesInUse() > 0) g_tree.volumesHoldCells = true;
        for (int i = 0, pool = cells.BlockCount() * 512; i < pool; ++i) {
            const auto* node = cells.NodeAt(i);
            const voxel::VoxelCell* cell = node ? node->value : nullptr;
            const voxel::CellMesh* mesh = cell ? cell->mesh : nullptr;
            if (!mesh) continue;
            const int n = mesh->vertices.Count();
            const int corners = mesh->indices.Count() / 3 * 3;
            for (int k = 0; k < corners; k += 3) {
                const int a = mesh->indices[k + 2], b = mesh->indices[k + 1], c = mesh->indices[k];
                if (a >= n || b >= n || c >= n) continue;
                cVec3 p[3];
                const int abc[3] = {a, b, c};
                for (int j = 0; j < 3; ++j) {
                    const float* v = mesh->vertices[abc[j]].position;
                    p[j] = cVec3(v[0], v[1], v[2]);
                    e.InstanceToWorld(p[j]);
                }
                SurfaceItem item = EmptyItem(false);
                AddTriangle(item, p[0], p[1], p[2]);
                g_tree.items.push_back(item);
            }
        }
    }
}

// Splits order[first, first + count) at the median of the longest axis of
// the items' box centres.
int BuildNode(int first, int count) {
    SurfaceNode node;
    for (int k = 0; k < 3; ++k) node.lo[k] = 3.4028235e38f, node.hi[k] = -3.4028235e38f;
    float clo[3] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f}, chi[3] = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    for (int i = first; i < first + count; ++i) {
        const SurfaceItem& it = g_tree.items[size_t(g_tree.order[size_t(i)])];
        for (int k = 0; k < 3; ++k) {
            node.lo[k] = std::min(node.lo[k], it.lo[k]);
            node.hi[k] = std::max(node.hi[k], it.hi[k]);
            const float c = 0.5f * (it.lo[k] + it.hi[k]);
            clo[k] = std::min(clo[k], c);
            chi[k] = std::max(chi[k], c);
        }
    }
    const int index = int(g_tree.nodes.size());
    g_tree.nodes.push_back(node);
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (chi[k] - clo[k] > chi[axis] - clo[axis]) axis = k;
    if (count <= kLeafItems || !(chi[axis] > clo[axis])) {
        g_tree.nodes[size_t(index)].first = first;
        g_tree.nodes[size_t(index)].count = count;
        return index;
    }
    const int half = count / 2;
    auto begin = g_tree.order.begin() + first;
    std::nth_element(begin, begin + half, begin + count, [axis](int x, int y) {
        const SurfaceItem &a = g_tree.items[size_t(x)], &b = g_tree.items[size_t(y)];
        return a.lo[axis] + a.hi[axis] < b.lo[axis] + b.hi[axis];
    });
    const int left = BuildNode(first, half);
    const int right = BuildNode(first + half, count - half);
    g_tree.nodes[size_t(index)].child[0] = left;
    g_tree.nodes[size_t(index)].child[1] = right;
    return index;
}

float BoxDistance(const float lo[3], const float hi[3], const cVec3& p) {
    float d2 = 0;
    for (int k = 0; k < 3; ++k) {
        const float d = p[k] < lo[k] ? lo[k] - p[k] : (p[k] > hi[k] ? p[k] - hi[k] : 0.0f);
        d2 += d * d;
    }
    return std::sqrt(d2);
}

struct Search {
    cVec3 p;
    float best = 1e7f;
    cVec3 nearest;
    bool found = false;
};

void Visit(int index, Search& s) {
    const SurfaceNode& node = g_tree.nodes[size_t(index)];
    if (node.child[0] < 0) {
        for (int i = node.first; i < node.first + node.count; ++i) {
            const SurfaceItem& it = g_tree.items[size_t(g_tree.order[size_t(i)])];
            if (it.face && g_tree.volumesHoldCells) continue;
            if (BoxDistance(it.lo, it.hi, s.p) >= s.best) continue;
            for (int t = it.first; t < it.first + it.count; ++t) {
                const cVec3* c = &g_tree.triangles[size_t(t) * 3];
                const cVec3 q = scene::ClosestPointOnTriangle(s.p, c[0], c[1], c[2]);
                const float d = q.Distance(s.p);
                if (d < s.best) s.best = d, s.nearest = q, s.found = true;
            }
        }
        return;
    }
    const SurfaceNode& a = g_tree.nodes[size_t(node.child[0])];
    const SurfaceNode& b = g_tree.nodes[size_t(node.child[1])];
    float da = BoxDistance(a.lo, a.hi, s.p), db = BoxDistance(b.lo, b.hi, s.p);
    int first = node.child[0], second = node.child[1];
    if (db < da) std::swap(first, second), std::swap(da, db);
    if (da < s.best) Visit(first, s);
    if (db < s.best) Visit(second, s);
}

}  // namespace

void BuildSurfaceBoxes() {
    FreeSurfaceBoxes();
    CollectFaces(scene::AppScene);
    voxel::InstanceList instances;
    voxel::VoxLayerTree.CollectInstances(instances, true, true);
    CollectVolumes(instances);
    g_tree.order.resize(g_tree.items.size());
    for (size_t i = 0; i < g_tree.order.size(); ++i) g_tree.order[i] = int(i);
    if (!g_tree.items.empty()) BuildNode(0, int(g_tree.items.size()));
    g_tree.built = true;
}

void FreeSurfaceBoxes() { g_tree = SurfaceTree{}; }

bool NearestPointInSurfaceBoxes(cVec3& point, float& distance) {
    if (!g_tree.built) return false;
    Search s;
    s.p = point;
    if (!g_tree.nodes.empty()) Visit(0, s);
    if (s.found) point = s.nearest;
    distance = !s.found || s.best > kFoundLimit ? scene::kRayMiss : s.best;
    return true;
}

}  // namespace io

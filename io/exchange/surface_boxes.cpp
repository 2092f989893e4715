// The global box tree of the surface: a box around every visible face of the
// application's scene and around every triangle of the shown volumes' cell
// meshes, in world units, with the nearest-point search over it that the
// retopology's parallel snapping passes take in place of the exhaustive one.
#include <cmath>
#include <memory>
#include <vector>

#include "io/exchange/model_import.h"
#include "io/foreign/kdop_tree.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/ray_tests.h"
#include "voxel/core/volume.h"
#include "voxel/settings/extension.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/layers/vox_tree.h"

namespace io {

using comms::cVec3;

namespace {

constexpr float kFoundLimit = 100000.0f;

// One item: a face of the scene (its fan's triangles, world units) or one
// cell-mesh triangle brought into world space.
struct SurfaceItem {
    int first = 0;  // first triangle in the triangle list
    int count = 0;  // triangles of the item
    bool face = false;
};

struct SurfaceTree {
    bool built = false;
    // As the exhaustive search: once a volume holds cells, faces do not
    // count.
    bool volumesHoldCells = false;
    std::vector<cVec3> triangles;  // three corners each
    std::vector<SurfaceItem> items;
    // A box around each item's corners; its leaf index is the item's.
    std::unique_ptr<KdopTree> boxes;
} g_tree;

void AddTriangle(SurfaceItem& item, const cVec3& a, const cVec3& b, const cVec3& c) {
    g_tree.triangles.push_back(a);
    g_tree.triangles.push_back(b);
    g_tree.triangles.push_back(c);
    ++item.count;
}

SurfaceItem EmptyItem(bool face) {
    SurfaceItem item;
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

// The tree's leaf search: the item's own triangles decide how near it is.
void NearestOnItem(void*, int index, const float point[3], KdopNearest* nearest) {
    const SurfaceItem& it = g_tree.items[size_t(index)];
    const cVec3 p(point[0], point[1], point[2]);
    for (int t = it.first; t < it.first + it.count; ++t) {
        const cVec3* c = &g_tree.triangles[size_t(t) * 3];
        const cVec3 q = scene::ClosestPointOnTriangle(p, c[0], c[1], c[2]);
        const float d2 = q.DistanceSq(p);
        if (d2 < nearest->distSq) {
            nearest->distSq = d2;
            nearest->index = index;
            nearest->co[0] = q.x, nearest->co[1] = q.y, nearest->co[2] = q.z;
        }
    }
}

}  // namespace

void BuildSurfaceBoxes() {
    FreeSurfaceBoxes();
    CollectFaces(scene::AppScene);
    voxel::InstanceList instances;
    voxel::VoxLayerTree.CollectInstances(instances, true, true);
    CollectVolumes(instances);
    g_tree.built = true;
    if (g_tree.items.empty()) return;
    g_tree.boxes = KdopTree::Create(int(g_tree.items.size()), 0.0f, 2, 6);
    if (!g_tree.boxes) return;  // no memory for it: every search misses
    for (size_t i = 0; i < g_tree.items.size(); ++i) {
        const SurfaceItem& it = g_tree.items[i];
        if (it.face && g_tree.volumesHoldCells) continue;
        g_tree.boxes->Insert(int(i), &g_tree.triangles[size_t(it.first) * 3].x, 3 * it.count);
    }
    g_tree.boxes->Balance();
}

void FreeSurfaceBoxes() { g_tree = SurfaceTree{}; }

bool NearestPointInSurfaceBoxes(cVec3& point, float& distance) {
    if (!g_tree.built) return false;
    KdopNearest nearest;
    nearest.distSq = 1e14f;  // as far as the exhaustive search looks
    const float p[3] = {point.x, point.y, point.z};
    const bool found = g_tree.boxes && g_tree.boxes->FindNearest(p, &nearest, NearestOnItem) >= 0;
    if (found) point = cVec3(nearest.co[0], nearest.co[1], nearest.co[2]);
    const float best = std::sqrt(nearest.distSq);
    distance = !found || best > kFoundLimit ? scene::kRayMiss : best;
    return true;
}

}  // namespace io

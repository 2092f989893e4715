// The nearest surface point to a point, by exhaustive search (or through the
// surface's box tree while one is built): the cell meshes of the shown
// volumes when any of them holds cells, else the visible faces of the paint
// model.

#include <algorithm>
#include <cmath>

#include "io/exchange/model_import.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/ray_tests.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/settings/extension.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"

namespace scene {

using comms::cVec3;

namespace {

// A candidate must be strictly nearer than the best so far, so nothing at this distance or beyond
// is ever taken.
constexpr float kStartDistance = 1e7f;
constexpr float kFoundLimit = 100000.0f;

// The smallest factor by which the instance's placement stretches a length:
// a distance in volume units times it is at most the world distance.
float SmallestStretch(const comms::cMat4& m) {
    float smallest = 3.4028235e38f;
    for (int r = 0; r < 3; ++r) {
        const cVec3 axis(m.At(r, 0), m.At(r, 1), m.At(r, 2));  // the image of axis r
        smallest = std::min(smallest, axis.Length());
    }
    return smallest;
}

// Tests for nodes in use, not for meshes: a volume whose cells have no mesh yet still keeps the
// paint model out of the search.
bool AnyVolumeHoldsCells(const voxel::InstanceList& list) {
    for (const voxel::VolumeInstance& e : list)
        if (e.volume && e.volume->cells.NodesInUse() > 0) return true;
    return false;
}

}  // namespace

// Takes a world position and replaces it with the nearest surface point; the result is the
// distance between them, or kRayMiss. When the search finds nothing, the point keeps its value.
float PaintScene::FindClosestSurfacePoint(cVec3& point) const {
    // While the snapping passes hold the surface's box tree, it answers.
    float treeDistance = kRayMiss;
    if (this == &AppScene && io::NearestPointInSurfaceBoxes(point, treeDistance)) return treeDistance;
    const cVec3 world = point;
    cVec3 result = point;
    const float scale = DisplayScale;
    float best = kStartDistance;
    bool found = false;

    // One list serves all calls, so it is emptied first and two calls must not overlap.
    static voxel::InstanceList instances;
    instances.NValues = 0;
    voxel::VoxLayerTree.CollectInstances(instances, true, true);

    if (!AnyVolumeHoldsCells(instances)) {
        // Vertices are stored unscaled, so the query is divided by the display scale instead of
        // scaling each vertex. With scale 2, a query at x = 4 is searched at x = 2; a nearest
        // point at x = 1 then becomes x = 2, and the distance 1 becomes 2.
        const cVec3 p = scale != 0 ? world * (1.0f / scale) : world;
        const uint32_t vertexCount = uint32_t(Vertices.NValues);
        auto position = [&](int corner, cVec3& out) {
            if (corner < 0 || corner >= Corners.NValues) return false;
            const uint32_t vi = Corners[corner].VertexIndex;
            if (vi >= vertexCount) return false;
            out = Vertices[int(vi)].Position;
            return true;
        };
        cVec3 nearest(0, 0, 0);
        for (int f = 0; f < Faces.NValues; ++f) {
            if (!Faces[f].Visible) continue;
            cVec3 p0, previous;
            bool fan = true;
            ForEachFaceCorner(*this, f, [&](int i, int corner) {
                cVec3 q;
                if (!position(corner, q)) return fan = false;
                if (i == 0) p0 = q;
                // Triangles fan out from the first corner: corners 0 1 2 3 give (0, 1, 2) and (0,
                // 2, 3), and fewer than three corners give none.
                if (i >= 2) {
                    const cVec3 c = ClosestPointOnTriangle(p, p0, previous, q);
                    const float d = c.Distance(p);
                    if (d < best) best = d, nearest = c, found = true;
                }
                previous = q;
                return true;
            });
        }
        if (found) result = nearest * scale;
        best *= scale;
    }

    for (const voxel::VolumeInstance& e : instances) {
        if (!e.volume) continue;
        cVec3 local = world;
        e.WorldToInstance(local);
        const float stretch = SmallestStretch(e.transform);
        bool nearer = false;
        cVec3 nearestWorld(0, 0, 0);
        voxel::VolumeObject::CellTable& cells = e.volume->cells;
        // Walks the node pool slot by slot, 512 to a block, so slots without a node or a mesh have
        // to be skipped.
        for (int i = 0, pool = cells.BlockCount() * 512; i < pool; ++i) {
            const auto* node = cells.NodeAt(i);
            const voxel::VoxelCell* cell = node ? node->value : nullptr;
            const voxel::CellMesh* mesh = cell ? cell->mesh : nullptr;
            if (!mesh) continue;
            const voxel::VolumeBox& box = mesh->bounds;
            const cVec3 lo(box.min[0], box.min[1], box.min[2]), hi(box.max[0], box.max[1], box.max[2]);
            // Skips a cell whose bounding sphere cannot beat the best, which is turned into volume
            // units by the stretch. A box from 0 to 2 on each axis, seen from (11, 1, 1), is at
            // least 10 - 1.73 = 8.27 away: with best 6 it is skipped at stretch 1 (limit 6) but
            // searched at stretch 0.5 (limit 12). The lower bound on the stretch prevents a
            // division by zero.
            if (((lo + hi) * 0.5f).Distance(local) - (hi - lo).Length() * 0.5f >= best / std::max(stretch, 1e-20f)) continue;
            const int n = mesh->vertices.Count();
            const int corners = mesh->indices.Count() / 3 * 3;
            for (int k = 0; k < corners; k += 3) {
                const int a = mesh->indices[k + 2], b = mesh->indices[k + 1], c = mesh->indices[k];
                if (a >= n || b >= n || c >= n) continue;
                const float* pa = mesh->vertices[a].position;
                const float* pb = mesh->vertices[b].position;
                const float* pc = mesh->vertices[c].position;
                cVec3 q = ClosestPointOnTriangle(local, cVec3(pa[0], pa[1], pa[2]), cVec3(pb[0], pb[1], pb[2]),
                                                 cVec3(pc[0], pc[1], pc[2]));
                // Distances are compared in world units, so volumes with different placements can
                // share one best.
                e.InstanceToWorld(q);
                const float d = q.Distance(world);
                if (d < best) best = d, nearestWorld = q, nearer = true;
            }
        }
        // The best carries over from volume to volume, so a later one replaces the result only
        // when strictly nearer.
        if (nearer) result = nearestWorld, found = true;
    }

    point = result;
    return !found || best > kFoundLimit ? kRayMiss : best;
}

// From here until FreeSurfaceBoxTree, FindClosestSurfacePoint on AppScene asks the boxes before it
// searches.
void BuildSurfaceBoxTree() { io::BuildSurfaceBoxes(); }

void FreeSurfaceBoxTree() { io::FreeSurfaceBoxes(); }

}  // namespace scene

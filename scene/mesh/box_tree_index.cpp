/*
 * Queues boxes as centre and half extent, lets voxel::BoxTree build a tree from them with nodes
 * from nodePool, and answers a segment query as a ray of limited length.
 */
#include "scene/mesh/box_tree_index.h"

namespace scene {

BoxTreeIndex::BoxTreeIndex() { nodePool.Init(int(sizeof(voxel::BoxTreeNode))); }

void BoxTreeIndex::Clear() {
    pending.Free();
    root.a = root.b = nullptr;
    nodePool.Clear();
}

void BoxTreeIndex::AddBox(const comms::cBounds& box, int value) {
    const comms::cVec3 centre = (box.min + box.max) * 0.5f, half = (box.max - box.min) * 0.5f;
    pending.Add(voxel::BoxTreeItem{centre, half, 1, value});
}

bool BoxTreeIndex::Build() {
    if (pending.NValues > 0) {
        voxel::BoxTree::Build(root, &pending[0], pending.NValues, nodePool);
        // With the queue gone, a further call without new boxes only reports on the tree that
        // stands.
        pending.Free();
    }
    return root.a || root.b;
}

void BoxTreeIndex::QuerySegment(const comms::cVec3& origin, const comms::cVec3& direction, float before, float after,
                                SmallArray64& out) const {
    out.Reset();
    if (!root.a && !root.b) return;
    voxel::BoxTreeRay ray;
    // Moving the start back by before makes the limit before + after: 1 and 3 give a ray limit of
    // 4.
    ray.origin = origin - direction * before;
    ray.direction = direction;
    ray.maxDistance = before + after;
    voxel::BoxTree::Query(root, ray, 0);
    for (int i = 0; i < ray.hits.Count(); ++i) out.Add(intptr_t(reinterpret_cast<intptr_t>(ray.hits[i]->b)));
}

}  // namespace scene

#pragma once
// An index of boxes with an integer value each (a face index, as a rule):
// boxes are queued one by one, the tree is built once from the whole queue,
// and a query returns the values of all boxes a segment passes through; the
// caller then tests the faces themselves.

#include "ClassEngine/dynarray.h"
#include "ClassEngine/pool.h"
#include "comms/core/geometry.h"
#include "voxel/extensions/box_tree.h"

namespace scene {

class BoxTreeIndex {
public:
    BlockPool nodePool;
    voxel::BoxTreeNode root;
    DynArray<voxel::BoxTreeItem> pending;

    BoxTreeIndex();
    ~BoxTreeIndex() { Clear(); }
    BoxTreeIndex(const BoxTreeIndex&) = delete;
    BoxTreeIndex& operator=(const BoxTreeIndex&) = delete;

    // Empties the index for reuse: the queue, the tree and its nodes.
    void Clear();
    void AddBox(const comms::cBounds& box, int value);
    // Builds the tree from the queue (when it holds anything) and empties
    // the queue; true when the root has a child.
    bool Build();
    // Empties out, then appends the value of every box hit by the segment
    // from origin - direction * before running before + after along direction.
    void QuerySegment(const comms::cVec3& origin, const comms::cVec3& direction, float before, float after,
                      SmallArray64& out) const;
};

}  // namespace scene

#pragma once
// A binary tree of axis-aligned boxes over items (as a rule one per
// triangle) that answers which items a ray may hit within a distance. Inner
// nodes come from a fixed-size element pool the owner provides; a leaf has
// an empty box and carries its item's two payload words (a leaf whose first
// word is null is never reported).
//
// Builds split the items' centre box in half along its longest axis;
// centres that (nearly) coincide are split by their position in the list,
// so the depth stays bounded (at most 161 levels).

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/pool.h"
#include "comms/core/math.h"

namespace voxel {

struct BoxTreeNode {
    comms::cVec3 boxMin, boxMax;  // empty (min x above max x) on a leaf
    void* a = nullptr;            // first child, or the leaf's first payload word
    void* b = nullptr;            // second child, or the leaf's second payload word
};

struct BoxTreeItem {
    comms::cVec3 centre;
    comms::cVec3 halfExtents;
    intptr_t word1;
    intptr_t word2;
};

struct BoxTreeRay {
    comms::cVec3 origin;
    comms::cVec3 direction;
    float maxDistance = 0;
    InlineArray<BoxTreeNode*, 64> hits;
};

namespace BoxTree {
// Builds the tree over the items below root, inner nodes from pool (its
// element size sizeof(BoxTreeNode)). The items are only read; leaves copy
// their payload words.
void Build(BoxTreeNode& root, const BoxTreeItem* items, int count, BlockPool& pool);
// Appends every reachable leaf to ray.hits: a node is entered when the ray
// meets its box at a parameter in [0, ray.maxDistance). depth 0: no debug
// drawing; above 0 each entered box is drawn in a colour of its level.
void Query(const BoxTreeNode& node, BoxTreeRay& ray, int depth);
// A node with an empty box and null words, from pool.
BoxTreeNode* NewNode(BlockPool& pool);
// Releases every node of the pool and nulls the root's words.
void Clear(BoxTreeNode& root, BlockPool& pool);
}  // namespace BoxTree

}  // namespace voxel

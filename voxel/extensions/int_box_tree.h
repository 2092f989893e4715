#pragma once
// The integer box tree of the mesh boolean engine, which the texel store's
// margin links query too: a binary tree over boxes with an item index each,
// split at the centre of the boxes' centres along their widest axis, one item
// to a leaf. Nodes come from a pool that the trees of one run share and free
// as a whole.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/intbox.h"
#include "ClassEngine/pool.h"

namespace voxel {

// Closed intervals on every axis: boxes that touch overlap.
bool BoxesOverlap(const IntBox3& a, const IntBox3& b);

struct IntBoxNode {
    IntBox3 Box;  // the empty box for a root
    IntBoxNode* Children[2] = {nullptr, nullptr};
    int Leaf = -1;  // the item of a leaf, -1 for an inner node
};

// A pair of leaf items of two trees.
struct BoxItemPair {
    int32_t First, Second;
};

class IntBoxTree {
public:
    IntBoxTree();
    ~IntBoxTree();
    IntBoxTree(const IntBoxTree&) = delete;
    IntBoxTree& operator=(const IntBoxTree&) = delete;

    IntBoxNode Root;

    // Builds the subtree of node over items[0..count) (reordered in place);
    // call with depth 0. Items below depth 160 stay out of the tree (lists of
    // equal centres are halved by position, so real meshes never get there).
    void Build(IntBoxNode* node, BoxEntry* items, int count, int depth);
    // Every leaf item whose box and ancestors' boxes overlap box, appended;
    // out is cleared when depth is 0.
    static void Query(const IntBoxNode* node, const IntBox3& box, DynArray<int>& out, int depth);
    // (item of a, item of b) for every pair of leaves whose boxes overlap.
    static void CollectPairs(const IntBoxNode* a, const IntBoxNode* b, DynArray<BoxItemPair>& pairs);
    // Frees every node taken by Build; Root becomes the empty box again.
    void Release();

private:
    IntBoxNode* TakeNode();
    BlockPool pool_;
};

}  // namespace voxel

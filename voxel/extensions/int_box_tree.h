#pragma once
// The integer box tree of the mesh boolean engine (the texel store's margin
// links query the box index below, which splits as it does): a binary tree
// over boxes with an item index each, split at the centre of the boxes'
// centres along their widest axis, one item to a leaf. A build takes the nodes of a whole tree in one block (a tree
// over n items has at most 2n - 1 nodes); large subtrees are built on the
// task pool, each into its own part of the block, so the tree is the same
// whatever the number of workers.

#include <cstdint>
#include <memory>
#include <vector>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/intbox.h"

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
    // Builds n trees at once, tree i over items[i][0..counts[i]) from its
    // root, like Build.
    static void BuildMany(IntBoxTree* trees, BoxEntry* const* items, const int* counts, int n);
    // Every leaf item whose box and ancestors' boxes overlap box, appended;
    // out is cleared when depth is 0.
    static void Query(const IntBoxNode* node, const IntBox3& box, DynArray<int>& out, int depth);
    // (item of a, item of b) for every pair of leaves whose boxes overlap.
    static void CollectPairs(const IntBoxNode* a, const IntBoxNode* b, DynArray<BoxItemPair>& pairs);
    // Frees every node taken by Build; Root becomes the empty box again.
    // The largest block stays with the tree for its next build.
    void Release();

private:
    struct Block {
        std::unique_ptr<unsigned char[]> bytes;
        size_t size = 0;
    };
    // The node blocks of the builds since the last Release, the block kept
    // for the next build and the working room of a build.
    std::vector<Block> blocks_;
    Block spare_, scratch_;
    unsigned char* Take(Block& block, size_t size);
};

// A box index over many items whose queries answer exactly what
// IntBoxTree::Query answers over a tree of the same items: the same items
// in the same order (the order decides between equally near items for its
// callers). The items are split as the tree splits them, but a run of up to
// kBucketItems items is kept as one node whose items are tested in the
// tree's leaf order, so that an index over millions of items takes a
// sixteenth of the tree's nodes and leaves its input list as it was.
class IntBoxIndex {
public:
    static constexpr int kBucketItems = 16;

    IntBoxIndex();
    ~IntBoxIndex();
    IntBoxIndex(const IntBoxIndex&) = delete;
    IntBoxIndex& operator=(const IntBoxIndex&) = delete;

    // Builds the index over items[0..count), which it does not change.
    void Build(const BoxEntry* items, int count);
    // The values of the items whose boxes overlap box, in the tree's leaf
    // order; out is cleared first.
    void Query(const IntBox3& box, DynArray<int>& out) const;
    // Frees what Build took.
    void Release();

    struct Node {
        IntBox3 Box;
        const Node* Children[2] = {nullptr, nullptr};
        int32_t First = 0, Count = 0;  // a bucket's run of the ordered items; Count 0 for an inner node
    };
    struct Ordered {
        int32_t Min[3], Max[3];  // the box of the item's corners
        int32_t Value;           // -1 for an item the tree leaves out
    };

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    Node root_;
};

}  // namespace voxel

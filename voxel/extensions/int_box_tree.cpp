#include "voxel/extensions/int_box_tree.h"

#include <new>
#include <utility>

namespace voxel {

namespace {

constexpr int kMaxDepth = 160;

void Union(IntBox3& box, const IntBox3& other) {
    box.Extend(other.Min);
    box.Extend(other.Max);
}

// The centre of a box per axis, integer division rounding toward zero.
int32_t CentreOf(const IntBox3& b, int axis) {
    const int32_t lo = axis == 0 ? b.Min.x : (axis == 1 ? b.Min.y : b.Min.z);
    const int32_t hi = axis == 0 ? b.Max.x : (axis == 1 ? b.Max.y : b.Max.z);
    return int32_t((int64_t(lo) + int64_t(hi)) / 2);
}

int32_t Lower(const IntBox3& b, int axis) { return axis == 0 ? b.Min.x : (axis == 1 ? b.Min.y : b.Min.z); }
int64_t Extent(const IntBox3& b, int axis) {
    return int64_t(axis == 0 ? b.Max.x : (axis == 1 ? b.Max.y : b.Max.z)) - int64_t(Lower(b, axis));
}

}  // namespace

bool BoxesOverlap(const IntBox3& a, const IntBox3& b) {
    return a.Min.x <= b.Max.x && b.Min.x <= a.Max.x && a.Min.y <= b.Max.y && b.Min.y <= a.Max.y &&
           a.Min.z <= b.Max.z && b.Min.z <= a.Max.z;
}

IntBoxTree::IntBoxTree() { pool_.Init(int(sizeof(IntBoxNode))); }

IntBoxTree::~IntBoxTree() { Release(); }

void IntBoxTree::Release() {
    pool_.Clear();
    Root = IntBoxNode();
}

IntBoxNode* IntBoxTree::TakeNode() {
    auto* node = new (pool_.Alloc()) IntBoxNode();
    node->Box.Min = IntVec3(1000000, 1000000, 1000000);
    node->Box.Max = IntVec3(-1000000, -1000000, -1000000);
    return node;
}

void IntBoxTree::Build(IntBoxNode* node, BoxEntry* items, int count, int depth) {
    node->Children[0] = node->Children[1] = nullptr;
    if (depth > kMaxDepth) return;
    node->Leaf = -1;
    IntBox3 centres;
    for (int i = 0; i < count; ++i) {
        Union(node->Box, items[i].Box);
        centres.Extend(IntVec3(CentreOf(items[i].Box, 0), CentreOf(items[i].Box, 1), CentreOf(items[i].Box, 2)));
    }
    if (count > 1) {
        const int64_t ex = Extent(centres, 0), ey = Extent(centres, 1), ez = Extent(centres, 2);
        const int axis = (ez > ex && ez > ey) ? 2 : (ex < ey ? 1 : 0);
        const int64_t ext = Extent(centres, axis);
        int64_t split = ext == 1 ? Lower(centres, axis) : CentreOf(centres, axis);
        int j = 0;
        if (ext == 0) {
            // Equal centres: the key is the centre plus the list position, so
            // the list is halved by position and nothing moves.
            split += (count - 1) / 2;
            j = int(split - Lower(centres, axis)) + 1;
            if (j > count) j = count;
        } else {
            int back = count - 1;
            while (j <= back) {
                if (CentreOf(items[j].Box, axis) <= split)
                    ++j;
                else
                    std::swap(items[j], items[back--]);
            }
        }
        if (j < count) {
            node->Children[0] = TakeNode();
            node->Children[1] = TakeNode();
            Build(node->Children[0], items, j, depth + 1);
            Build(node->Children[1], items + j, count - j, depth + 1);
            return;
        }
    }
    if (count > 0) node->Leaf = items[0].Value;
}

void IntBoxTree::Query(const IntBoxNode* node, const IntBox3& box, DynArray<int>& out, int depth) {
    if (depth == 0) out.NValues = 0;
    if (!node || !BoxesOverlap(node->Box, box)) return;
    Query(node->Children[0], box, out, depth + 1);
    Query(node->Children[1], box, out, depth + 1);
    if (node->Leaf != -1) out.Add(node->Leaf);
}

void IntBoxTree::CollectPairs(const IntBoxNode* a, const IntBoxNode* b, DynArray<BoxItemPair>& pairs) {
    if (!a || !b || !BoxesOverlap(a->Box, b->Box)) return;
    const bool leafA = a->Leaf != -1, leafB = b->Leaf != -1;
    if (leafA && leafB) {
        pairs.Add({a->Leaf, b->Leaf});
        return;
    }
    const IntBoxNode* sideA[2] = {leafA ? a : a->Children[0], leafA ? nullptr : a->Children[1]};
    const IntBoxNode* sideB[2] = {leafB ? b : b->Children[0], leafB ? nullptr : b->Children[1]};
    for (const IntBoxNode* x : sideA)
        for (const IntBoxNode* y : sideB)
            if (x && y) CollectPairs(x, y, pairs);
}

}  // namespace voxel

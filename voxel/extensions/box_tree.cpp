// The box tree over items: build by halving the centre box, ray query by
// slab tests.
#include "voxel/extensions/box_tree.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "voxel/core/screen_overlays.h"

namespace voxel {

using comms::cVec3;

namespace {

constexpr int kMaxBuildDepth = 160;
constexpr uint32_t kLevelColours[8] = {0xff000000u, 0xff0000ffu, 0xff00ff00u, 0xff00ffffu,
                                       0xffff0000u, 0xffff00ffu, 0xffffff00u, 0xffffffffu};

inline void SetEmpty(BoxTreeNode& n) {
    n.boxMin = cVec3(1e30f, 1e30f, 1e30f);
    n.boxMax = cVec3(-1e30f, -1e30f, -1e30f);
}

inline bool Empty(const BoxTreeNode& n) { return n.boxMin.x > n.boxMax.x; }

inline void Grow(cVec3& mn, cVec3& mx, const cVec3& p) {
    if (p.x < mn.x) mn.x = p.x;
    if (p.y < mn.y) mn.y = p.y;
    if (p.z < mn.z) mn.z = p.z;
    if (p.x > mx.x) mx.x = p.x;
    if (p.y > mx.y) mx.y = p.y;
    if (p.z > mx.z) mx.z = p.z;
}

inline float Axis(const cVec3& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }

void BuildNode(BoxTreeNode& node, const BoxTreeItem** p, int first, int count, int depth, BlockPool& pool) {
    node.a = node.b = nullptr;
    if (depth > kMaxBuildDepth || count == 0) return;
    SetEmpty(node);
    cVec3 cMin(1e30f, 1e30f, 1e30f), cMax(-1e30f, -1e30f, -1e30f);
    for (int i = first; i < first + count; ++i) {
        const BoxTreeItem& it = *p[i];
        Grow(node.boxMin, node.boxMax, it.centre - it.halfExtents);
        Grow(node.boxMin, node.boxMax, it.centre + it.halfExtents);
        Grow(cMin, cMax, it.centre);
    }
    if (cMin.x > cMax.x || cMin.y > cMax.y) {
        SetEmpty(node);
        return;
    }
    if (count > 1) {
        const cVec3 e = cMax - cMin;
        int axis = 0;
        if (e.y > e.x) axis = 1;
        if (e.z > e.x && e.z > e.y) axis = 2;
        const float extent = Axis(e, axis);
        const bool degenerate = extent < 0.001f;
        float split = Axis(cMin, axis) + extent / 2;
        if (degenerate) split += float(count - 1) / 2;
        auto key = [&](int k) {
            const float c = Axis(p[first + k]->centre, axis);
            return degenerate ? c + float(k) : c;
        };
        int t = 0;
        for (int k = 0; k < count; ++k)
            if (key(k) <= split) ++t;
        int j = count - 1;
        for (int i = 0; i < t; ++i) {
            if (!(key(i) > split)) continue;
            while (j >= t && key(j) > split) --j;
            if (j < t) break;
            std::swap(p[first + i], p[first + j]);
            --j;
        }
        if (t > 0 && t < count) {
            BoxTreeNode* a = BoxTree::NewNode(pool);
            BoxTreeNode* b = BoxTree::NewNode(pool);
            node.a = a, node.b = b;
            BuildNode(*a, p, first, t, depth + 1, pool);
            BuildNode(*b, p, first + t, count - t, depth + 1, pool);
            return;
        }
    }
    node.a = reinterpret_cast<void*>(p[first]->word1);
    node.b = reinterpret_cast<void*>(p[first]->word2);
    SetEmpty(node);
}

}  // namespace

BoxTreeNode* BoxTree::NewNode(BlockPool& pool) {
    if (pool.elementSize < int(sizeof(BoxTreeNode))) pool.InitIfEmpty(int(sizeof(BoxTreeNode)));
    auto* n = static_cast<BoxTreeNode*>(pool.Alloc());
    std::memset(static_cast<void*>(n), 0, sizeof(BoxTreeNode));
    SetEmpty(*n);
    return n;
}

void BoxTree::Clear(BoxTreeNode& root, BlockPool& pool) {
    pool.Clear();
    root.a = root.b = nullptr;
}

void BoxTree::Build(BoxTreeNode& root, const BoxTreeItem* items, int count, BlockPool& pool) {
    if (pool.elementSize < int(sizeof(BoxTreeNode))) pool.InitIfEmpty(int(sizeof(BoxTreeNode)));
    if (count <= 0 || !items) {
        root.a = root.b = nullptr;
        SetEmpty(root);
        return;
    }
    std::vector<const BoxTreeItem*> pointers(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) pointers[size_t(i)] = items + i;
    BuildNode(root, pointers.data(), 0, count, 0, pool);
}

void BoxTree::Query(const BoxTreeNode& node, BoxTreeRay& ray, int depth) {
    if (Empty(node)) {
        if (node.a) ray.hits.Add(const_cast<BoxTreeNode*>(&node));
        return;
    }
    float t = 0;
    if (!comms::cBounds(node.boxMin, node.boxMax).IntersectRay(ray.origin, ray.direction, t)) return;
    if (depth != 0) {
        ScratchBox box;
        for (int a = 0; a < 3; ++a) {
            box.min[a] = int32_t(std::floor(Axis(node.boxMin, a)));
            box.max[a] = int32_t(std::ceil(Axis(node.boxMax, a)));
        }
        AppendBoxToScratchList(box, kLevelColours[(depth - 1) & 7]);
    }
    if (!(ray.maxDistance > t && t >= 0)) return;
    const int next = depth == 0 ? 0 : depth + 1;
    if (node.a) Query(*static_cast<const BoxTreeNode*>(node.a), ray, next);
    if (node.b) Query(*static_cast<const BoxTreeNode*>(node.b), ray, next);
}

}  // namespace voxel

// The k-DOP tree (see kdop_tree.h).
#include "io/foreign/kdop_tree.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace io {

namespace {

// The thirteen fixed directions (not normalised).
constexpr float kDirections[13][3] = {
    {1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {1, 1, 1},  {1, -1, 1}, {1, 1, -1}, {1, -1, -1},
    {1, 1, 0},  {1, 0, 1},  {0, 1, 1},  {1, -1, 0}, {1, 0, -1}, {0, 1, -1},
};
// A minimum and a maximum for each of the thirteen directions.
constexpr int kVolumeFloats = 26;
constexpr float kMinEpsilon = 1.1920929e-7f;
constexpr float kBig = 3.4028235e38f;

inline float Project(const float* p, int d) {
    return p[0] * kDirections[d][0] + p[1] * kDirections[d][1] + p[2] * kDirections[d][2];
}

// 1, 3 or 5: the slot of the upper bound along the largest of x, y, z.
int LargestAxisSlot(const float* bv) {
    const float ex = bv[1] - bv[0], ey = bv[3] - bv[2], ez = bv[5] - bv[4];
    if (ex > ey && ex > ez) return 1;
    if (ey > ez) return 3;
    return 5;
}

// Moves the leaf of rank nth (by bv[slot]) of a[begin, end) to position
// nth, smaller ones before it and larger ones after it.
void NthElement(KdopTree::Node** a, int begin, int end, int nth, int slot) {
    auto key = [&](int i) { return a[i]->bv[slot]; };
    while (end - begin > 3) {
        const int mid = begin + (end - begin) / 2;
        float lo = key(begin), m = key(mid), hi = key(end - 1);
        if (m < lo) std::swap(m, lo);
        if (hi < m) std::swap(hi, m);
        if (m < lo) std::swap(m, lo);
        const float pivot = m;
        int i = begin - 1, j = end;
        for (;;) {
            do ++i;
            while (key(i) < pivot);
            do --j;
            while (pivot < key(j));
            if (i >= j) break;
            std::swap(a[i], a[j]);
        }
        // a[begin .. j] <= pivot <= a[j + 1 .. end)
        if (nth <= j)
            end = j + 1;
        else
            begin = j + 1;
    }
    for (int i = begin + 1; i < end; ++i)
        for (int j = i; j > begin && key(j) < key(j - 1); --j) std::swap(a[j], a[j - 1]);
}

}  // namespace

int KdopTree::BranchesFor(int treeType, int leaves) {
    return std::max(1, (leaves + treeType - 3) / (treeType - 1));
}

std::unique_ptr<KdopTree> KdopTree::Create(int maxsize, float epsilon, int treeType, int k) {
    if (treeType < 2 || treeType > 32 || maxsize < 0) return nullptr;
    int start, stop;
    switch (k) {
        case 6: start = 0, stop = 3; break;
        case 8: start = 0, stop = 4; break;
        case 14: start = 0, stop = 7; break;
        case 18: start = 7, stop = 13; break;
        case 26: start = 0, stop = 13; break;
        default: return nullptr;
    }
    std::unique_ptr<KdopTree> tree(new (std::nothrow) KdopTree());
    if (!tree) return nullptr;
    tree->epsilon_ = epsilon < kMinEpsilon ? kMinEpsilon : epsilon;
    tree->treeType_ = treeType;
    tree->k_ = k;
    tree->start_ = start;
    tree->stop_ = stop;
    tree->maxLeaves_ = maxsize;
    const int64_t total = int64_t(maxsize) + BranchesFor(treeType, maxsize) + treeType;
    try {
        tree->storage_.resize(size_t(total));
        tree->nodes_.resize(size_t(total));
        tree->childSlots_.assign(size_t(total) * size_t(treeType), nullptr);
        tree->volumes_.assign(size_t(total) * kVolumeFloats, 0.0f);
    } catch (const std::bad_alloc&) {
        return nullptr;  // the vectors free what they hold
    }
    for (int64_t i = 0; i < total; ++i) {
        Node& n = tree->storage_[size_t(i)];
        n.children = &tree->childSlots_[size_t(i) * size_t(treeType)];
        n.bv = &tree->volumes_[size_t(i) * kVolumeFloats];
        tree->nodes_[size_t(i)] = &n;
    }
    return tree;
}

int KdopTree::Insert(int index, const float* points, int count) {
    if (balanced_ || leafCount_ >= maxLeaves_) return 0;
    Node* leaf = nodes_[leafCount_++];
    leaf->index = index;
    float* bv = leaf->bv;
    // x, y and z are always kept: the nearest search measures along them,
    // also for the 18-DOP whose directions leave them out.
    auto fill = [&](int d) {
        float lo = kBig, hi = -kBig;
        for (int i = 0; i < count; ++i) {
            const float t = Project(points + 3 * i, d);
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
        bv[2 * d] = lo - epsilon_;
        bv[2 * d + 1] = hi + epsilon_;
    };
    for (int d = 0; d < 3; ++d) fill(d);
    for (int d = std::max(start_, 3); d < stop_; ++d) fill(d);
    return 1;
}

void KdopTree::Balance() {
    if (balanced_) return;
    balanced_ = true;
    const int n = leafCount_;
    const int t = treeType_;
    const int branches = BranchesFor(t, n);
    branchCount_ = branches;
    auto branch = [&](int number) { return nodes_[size_t(n + number - 1)]; };
    Node* root = branch(1);

    auto unite = [&](Node* into, int begin, int end) {
        float* bv = into->bv;
        for (int s = 0; s < kVolumeFloats; s += 2) {
            bv[s] = kBig;
            bv[s + 1] = -kBig;
        }
        for (int i = begin; i < end; ++i) {
            const float* lv = nodes_[size_t(i)]->bv;
            for (int s = 0; s < kVolumeFloats; s += 2) {
                bv[s] = std::min(bv[s], lv[s]);
                bv[s + 1] = std::max(bv[s + 1], lv[s + 1]);
            }
        }
    };

    if (n == 0) {
        unite(root, 0, 0);
        root->childCount = 0;
        SetSkipLinks(root, nullptr, nullptr);
        return;
    }
    if (n == 1) {
        unite(root, 0, 1);
        root->mainAxis = uint8_t(LargestAxisSlot(root->bv) / 2);
        root->children[0] = nodes_[0];
        root->childCount = 1;
        nodes_[0]->parent = root;
        SetSkipLinks(root, nullptr, nullptr);
        return;
    }

    // The implicit tree: how many leaves each child of a level holds, how
    // many branches a level has, and the leaves left for the last level.
    int64_t leavesPerChild[32] = {0};
    int64_t branchesOnLevel[32] = {0};
    leavesPerChild[0] = 1;
    while (leavesPerChild[0] < n) leavesPerChild[0] *= t;
    branchesOnLevel[0] = 1;
    for (int d = 1; d < 32 && leavesPerChild[d - 1]; ++d) {
        branchesOnLevel[d] = branchesOnLevel[d - 1] * t;
        leavesPerChild[d] = leavesPerChild[d - 1] / t;
    }
    int64_t remain = n - leavesPerChild[1];
    remain += (remain + t - 2) / (t - 1);

    auto firstLeaf = [&](int depth, int64_t child) -> int {
        int64_t m = child * leavesPerChild[depth - 1];
        if (m > remain) {
            if (depth < 32 && leavesPerChild[depth])
                m = n - (branchesOnLevel[depth - 1] - child) * leavesPerChild[depth];
            else
                m = remain;
        }
        return int(std::clamp<int64_t>(m, 0, n));
    };

    int bounds[33];
    for (int64_t i = 1, depth = 1; i <= branches && depth < 31; i = i * t + (2 - t), ++depth) {
        const int64_t stopJ = std::min<int64_t>(i * t + (2 - t), int64_t(branches) + 1);
        for (int64_t j = i; j < stopJ; ++j) {
            Node* node = branch(int(j));
            const int64_t c = j - i;
            const int begin = firstLeaf(int(depth), c);
            const int end = std::max(begin, firstLeaf(int(depth), c + 1));
            unite(node, begin, end);
            const int slot = LargestAxisSlot(node->bv);
            node->mainAxis = uint8_t(slot / 2);

            bounds[0] = begin;
            for (int k = 1; k < t; ++k)
                bounds[k] = std::clamp(firstLeaf(int(depth) + 1, c * t + k), bounds[k - 1], end);
            bounds[t] = end;
            for (int k = 1; k < t; ++k)
                if (bounds[k] > bounds[k - 1] && bounds[k] < end) NthElement(nodes_.data(), bounds[k - 1], end, bounds[k], slot);

            node->childCount = 0;
            for (int k = 0; k < t; ++k) {
                const int size = bounds[k + 1] - bounds[k];
                if (size <= 0) break;
                Node* child;
                const int64_t number = j * t + (2 - t) + k;
                if (size == 1 || number > branches)
                    child = nodes_[size_t(bounds[k])];
                else
                    child = branch(int(number));
                child->parent = node;
                node->children[node->childCount++] = child;
            }
        }
    }
    SetSkipLinks(root, nullptr, nullptr);
}

void KdopTree::SetSkipLinks(Node* node, Node* left, Node* right) {
    node->skipPrevious = left;
    node->skipNext = right;
    for (int k = 0; k < node->childCount; ++k) {
        Node* child = node->children[k];
        Node* previous = k == 0 ? left : node->children[k - 1];
        Node* next = k + 1 == node->childCount ? right : node->children[k + 1];
        if (child->childCount > 0)
            SetSkipLinks(child, previous, next);
        else {
            child->skipPrevious = previous;
            child->skipNext = next;
        }
    }
}

float KdopTree::DistanceSq(const Node* node, const float point[3], float clamped[3]) const {
    float sum = 0;
    for (int d = 0; d < 3; ++d) {
        float v = point[d];
        if (v < node->bv[2 * d])
            v = node->bv[2 * d];
        else if (v > node->bv[2 * d + 1])
            v = node->bv[2 * d + 1];
        clamped[d] = v;
        const float e = v - point[d];
        sum += e * e;
    }
    return sum;
}

void KdopTree::NearestIn(const Node* node, const float point[3], KdopNearest& best, KdopNearestCallback callback,
                         void* userData) const {
    if (node->childCount == 0) {
        if (callback) {
            callback(userData, node->index, point, &best);
        } else {
            best.index = node->index;
            best.distSq = DistanceSq(node, point, best.co);
        }
        return;
    }
    float clamped[3];
    const int axis = node->mainAxis;
    const bool forward = point[axis] <= node->children[0]->bv[2 * axis + 1];
    for (int s = 0; s < node->childCount; ++s) {
        const Node* child = node->children[forward ? s : node->childCount - 1 - s];
        if (DistanceSq(child, point, clamped) < best.distSq) NearestIn(child, point, best, callback, userData);
    }
}

int KdopTree::FindNearest(const float point[3], KdopNearest* nearest, KdopNearestCallback callback,
                          void* userData) const {
    KdopNearest best;
    if (nearest) best = *nearest;
    const Node* root = Root();
    if (root && leafCount_ > 0) {
        float clamped[3];
        if (DistanceSq(root, point, clamped) < best.distSq) NearestIn(root, point, best, callback, userData);
    }
    if (nearest) *nearest = best;
    return best.index;
}

}  // namespace io

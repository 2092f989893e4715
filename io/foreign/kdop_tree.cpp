// The k-DOP tree (see kdop_tree.h).
#include "io/foreign/kdop_tree.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>

#include <immintrin.h>
#include <utility>

namespace io {

namespace {

// The thirteen fixed directions (not normalised).
constexpr float kDirections[13][3] = {
    {1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {1, 1, 1},  {1, -1, 1}, {1, 1, -1}, {1, -1, -1},
    {1, 1, 0},  {1, 0, 1},  {0, 1, 1},  {1, -1, 0}, {1, 0, -1}, {0, 1, -1},
};
constexpr float kMinEpsilon = 1.1920929e-7f;
constexpr float kBig = 3.4028235e38f;
// Searches keep their waiting nodes in a fixed array while the tree allows.
constexpr int kFixedStack = 512;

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

// A leaf while the branches are built: its lower x, y, z bounds and its
// node's number, then its upper bounds and the caller's id, in one compact
// array that the splits and unions walk in order.
struct alignas(16) BuildLeaf {
    float v[8];
    const float* lo() const { return v; }
    const float* hi() const { return v + 4; }
    int32_t node() const { return std::bit_cast<int32_t>(v[3]); }
    int32_t index() const { return std::bit_cast<int32_t>(v[7]); }
};

constexpr int kPartitionBlock = 64;

// Moves the leaf of rank nth (by bv[slot]) of a[begin, end) to position
// nth, smaller ones before it and larger ones after it.
void NthElement(BuildLeaf* a, int begin, int end, int nth, int slot) {
    auto key = [&](int i) { return a[i].v[4 + slot / 2]; };
    while (end - begin > 3) {
        const int mid = begin + (end - begin) / 2;
        float lo = key(begin), m = key(mid), hi = key(end - 1);
        if (m < lo) std::swap(m, lo);
        if (hi < m) std::swap(hi, m);
        if (m < lo) std::swap(m, lo);
        const float pivot = m;
        int i = begin - 1, j = end;
        // Large ranges first pair their stoppers block by block without a
        // branch per leaf: the k-th leaf from the left that is not below the
        // pivot trades places with the k-th from the right that is not above
        // it, the very swaps the scans below make, for as long as both come
        // from the part no swap has touched. The scans then go on from the
        // last pair.
        if (end - begin > 2 * kPartitionBlock) {
            int left[kPartitionBlock], right[kPartitionBlock];
            int nl = 0, nr = 0, tl = 0, tr = 0;
            int lo = begin, hi = end - 1;  // the untouched part [lo, hi]
            for (;;) {
                while (tl == nl && hi - lo + 1 >= kPartitionBlock) {
                    tl = nl = 0;
                    for (int p = 0; p < kPartitionBlock; ++p) {
                        left[nl] = lo + p;
                        nl += !(key(lo + p) < pivot);
                    }
                    lo += kPartitionBlock;
                }
                while (tr == nr && hi - lo + 1 >= kPartitionBlock) {
                    tr = nr = 0;
                    for (int p = 0; p < kPartitionBlock; ++p) {
                        right[nr] = hi - p;
                        nr += !(pivot < key(hi - p));
                    }
                    hi -= kPartitionBlock;
                }
                const int pairs = std::min(nl - tl, nr - tr);
                if (pairs == 0) break;
                for (int q = 0; q < pairs; ++q) std::swap(a[left[tl + q]], a[right[tr + q]]);
                tl += pairs;
                tr += pairs;
                i = left[tl - 1];
                j = right[tr - 1];
            }
        }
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

// The squared distance from the point (x, y, z, 0) to the node's box, and
// the box's point nearest to it: below the lower bound the lower bound, else
// above the upper bound the upper bound, else the point; the squares summed
// as ((x + y) + z).
inline float BoxDistanceSq(const KdopTree::SearchNode& node, __m128 p, __m128* clamped = nullptr) {
    const __m128 lo = _mm_load_ps(node.lo), hi = _mm_load_ps(node.hi);
    const __m128 below = _mm_cmplt_ps(p, lo), above = _mm_cmpgt_ps(p, hi);
    const __m128 upper = _mm_or_ps(_mm_and_ps(above, hi), _mm_andnot_ps(above, p));
    const __m128 v = _mm_or_ps(_mm_and_ps(below, lo), _mm_andnot_ps(below, upper));
    if (clamped) *clamped = v;
    const __m128 e = _mm_sub_ps(v, p);
    const __m128 e2 = _mm_mul_ps(e, e);
    const __m128 xy = _mm_add_ss(e2, _mm_shuffle_ps(e2, e2, 1));
    return _mm_cvtss_f32(_mm_add_ss(xy, _mm_movehl_ps(e2, e2)));
}

// A search node from a volume laid out minimum, maximum per direction.
void SetBox(KdopTree::SearchNode& out, const float* bv) {
    for (int d = 0; d < 3; ++d) {
        out.lo[d] = bv[2 * d];
        out.hi[d] = bv[2 * d + 1];
    }
}

}  // namespace

static_assert(sizeof(KdopTree::SearchNode) == 32);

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
    tree->stride_ = 2 * std::max(stop, 3);
    tree->maxLeaves_ = maxsize;
    const int64_t total = int64_t(maxsize) + BranchesFor(treeType, maxsize) + treeType;
    const size_t stride = size_t(tree->stride_);
    try {
        tree->storage_.resize(size_t(total));
        tree->nodes_.resize(size_t(total));
        tree->childSlots_.assign(size_t(total) * size_t(treeType), nullptr);
        tree->volumes_.assign(size_t(total) * stride, 0.0f);
    } catch (const std::bad_alloc&) {
        return nullptr;  // the vectors free what they hold
    }
    for (int64_t i = 0; i < total; ++i) {
        Node& n = tree->storage_[size_t(i)];
        n.children = &tree->childSlots_[size_t(i) * size_t(treeType)];
        n.bv = &tree->volumes_[size_t(i) * stride];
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

namespace {

using Node = KdopTree::Node;
using SearchNode = KdopTree::SearchNode;

// The union of the leaves' volumes (min and max are exact, so the order
// of uniting does not matter).
void Unite(Node* into, Node* const* nodes, int begin, int end, int stride) {
    float* bv = into->bv;
    for (int s = 0; s < stride; s += 2) {
        bv[s] = kBig;
        bv[s + 1] = -kBig;
    }
    for (int i = begin; i < end; ++i) {
        const float* lv = nodes[size_t(i)]->bv;
        for (int s = 0; s < stride; s += 2) {
            bv[s] = std::min(bv[s], lv[s]);
            bv[s + 1] = std::max(bv[s + 1], lv[s + 1]);
        }
    }
}

// The root of a tree of no leaf or of one: the leaf's volume, and the leaf
// its only child.
void MakeRootOverOneLeafOrNone(Node* root, Node* const* nodes, int n, int stride) {
    Unite(root, nodes, 0, n, stride);
    if (n == 0) {
        root->childCount = 0;
        return;
    }
    root->mainAxis = uint8_t(LargestAxisSlot(root->bv) / 2);
    root->children[0] = nodes[0];
    root->childCount = 1;
    nodes[0]->parent = root;
}

// The leaves in the order the splits leave them, starting in node order.
std::unique_ptr<BuildLeaf[]> MakeBuildLeaves(Node* const* nodes, int n) {
    std::unique_ptr<BuildLeaf[]> leaves(new BuildLeaf[size_t(n)]);
    for (int i = 0; i < n; ++i) {
        const float* lv = nodes[size_t(i)]->bv;
        BuildLeaf& b = leaves[size_t(i)];
        b.v[0] = lv[0], b.v[1] = lv[2], b.v[2] = lv[4], b.v[3] = std::bit_cast<float>(int32_t(i));
        b.v[4] = lv[1], b.v[5] = lv[3], b.v[6] = lv[5], b.v[7] = std::bit_cast<float>(int32_t(nodes[size_t(i)]->index));
    }
    return leaves;
}

// The implicit tree: how many leaves each child of a level holds, how
// many branches a level has, and the leaves left for the last level.
struct ImplicitLevels {
    int64_t leavesPerChild[32] = {0};
    int64_t branchesOnLevel[32] = {0};
    int64_t remain = 0;
    int n = 0;

    ImplicitLevels(int leaves, int t) : n(leaves) {
        leavesPerChild[0] = 1;
        while (leavesPerChild[0] < n) leavesPerChild[0] *= t;
        branchesOnLevel[0] = 1;
        for (int d = 1; d < 32 && leavesPerChild[d - 1]; ++d) {
            branchesOnLevel[d] = branchesOnLevel[d - 1] * t;
            leavesPerChild[d] = leavesPerChild[d - 1] / t;
        }
        remain = n - leavesPerChild[1];
        remain += (remain + t - 2) / (t - 1);
    }

    // The first leaf of child `child` of a level at `depth`.
    int FirstLeaf(int depth, int64_t child) const {
        int64_t m = child * leavesPerChild[depth - 1];
        if (m > remain) {
            if (depth < 32 && leavesPerChild[depth])
                m = n - (branchesOnLevel[depth - 1] - child) * leavesPerChild[depth];
            else
                m = remain;
        }
        return int(std::clamp<int64_t>(m, 0, n));
    }
};

// A branch as built top down: its leaf range, and whether its children hold
// every leaf of it.
struct BuiltBranch {
    Node* node;
    int begin, end;
    bool covered;
};

// Builds the branches top down, level by level. Each branch needs only its
// x, y and z extents to choose the axis it splits along; its whole volume
// follows bottom up. The searched nodes are laid out as the branches are
// numbered, level by level.
class BranchBuilder {
public:
    BranchBuilder(Node* const* nodes, Node* storage, int n, int t, int branches, int stride)
        : nodes_(nodes), storage_(storage), n_(n), t_(t), branches_(branches), stride_(stride), levels_(n, t),
          leaves_(MakeBuildLeaves(nodes, n)), searchId_(size_t(branches) + 1, -1) {
        built.reserve(size_t(branches));
        breadthFirst.reserve(size_t(n) + size_t(branches) + 1);
        breadthFirst.push_back(SearchNode{});
        searchId_[1] = 0;
        Node* root = Branch(1);
        root->skipPrevious = root->skipNext = nullptr;
    }

    void BuildLevels() {
        for (int64_t i = 1, depth = 1; i <= branches_ && depth < 31; i = i * t_ + (2 - t_), ++depth) {
            const int64_t stopJ = std::min<int64_t>(i * t_ + (2 - t_), int64_t(branches_) + 1);
            for (int64_t j = i; j < stopJ; ++j) BuildBranch(int(depth), i, j, stopJ);
        }
    }

    Node* LeafNode(int at) const { return &storage_[size_t(leaves_[size_t(at)].node())]; }

    std::vector<BuiltBranch> built;
    std::vector<SearchNode> breadthFirst;
    int deepest = 0;

private:
    static constexpr int kLinkAhead = 8;

    Node* Branch(int64_t number) const { return nodes_[size_t(n_ + int(number) - 1)]; }

    void BuildBranch(int depth, int64_t i, int64_t j, int64_t stopJ) {
        Node* node = Branch(j);
        const int64_t c = j - i;
        const int begin = levels_.FirstLeaf(depth, c);
        const int end = std::max(begin, levels_.FirstLeaf(depth, c + 1));
        if (j + kLinkAhead < stopJ) PrefetchLeavesOf(depth, c + kLinkAhead);
        float box[6];
        XyzBox(begin, end, box);
        const int slot = LargestAxisSlot(box);
        node->mainAxis = uint8_t(slot / 2);
        if (stride_ == 6) std::copy(box, box + 6, node->bv);
        SplitRange(depth, c, begin, end, slot);
        const int32_t self = searchId_[size_t(j)];
        const int32_t firstChild = int32_t(breadthFirst.size());
        const int reached = LinkChildren(node, j, self, begin);
        SetChildSkipLinks(node);
        if (self >= 0) {
            SearchNode& out = breadthFirst[size_t(self)];
            SetBox(out, box);
            out.childCount = node->childCount;
            out.mainAxis = node->mainAxis;
            out.firstOrIndex = node->childCount ? firstChild : node->index;
            deepest = std::max(deepest, depth);
        }
        built.push_back({node, begin, end, reached == end});
    }

    // The leaves a branch a few ahead on this level links to are scattered
    // over the nodes: ask for them while this one is built.
    void PrefetchLeavesOf(int depth, int64_t child) const {
        const int aheadBegin = levels_.FirstLeaf(depth, child);
        const int aheadEnd = levels_.FirstLeaf(depth, child + 1);
        if (aheadEnd - aheadBegin <= 2 * t_)
            for (int l = aheadBegin; l < aheadEnd; ++l)
                _mm_prefetch(reinterpret_cast<const char*>(LeafNode(l)), _MM_HINT_T0);
    }

    // The x, y and z extents of the leaves [begin, end), minimum and maximum
    // per axis. min(a, b) as (b < a ? b : a) and max as (a < b ? b : a), the
    // same choices std::min and std::max make.
    void XyzBox(int begin, int end, float box[6]) const {
        __m128 lo = _mm_set1_ps(kBig), hi = _mm_set1_ps(-kBig);
        for (int l = begin; l < end; ++l) {
            const BuildLeaf& b = leaves_[size_t(l)];
            lo = _mm_min_ps(_mm_load_ps(b.lo()), lo);
            hi = _mm_max_ps(_mm_load_ps(b.hi()), hi);
        }
        alignas(16) float low[4], high[4];
        _mm_store_ps(low, lo);
        _mm_store_ps(high, hi);
        const float xyz[6] = {low[0], high[0], low[1], high[1], low[2], high[2]};
        std::copy(xyz, xyz + 6, box);
    }

    // The part boundaries of the range at the first leaves of its children
    // one level down, each found by partial ordering on the main axis.
    void SplitRange(int depth, int64_t c, int begin, int end, int slot) {
        bounds_[0] = begin;
        for (int k = 1; k < t_; ++k)
            bounds_[k] = std::clamp(levels_.FirstLeaf(depth + 1, c * t_ + k), bounds_[k - 1], end);
        bounds_[t_] = end;
        for (int k = 1; k < t_; ++k)
            if (bounds_[k] > bounds_[k - 1] && bounds_[k] < end)
                NthElement(leaves_.get(), bounds_[k - 1], end, bounds_[k], slot);
    }

    // The children of branch j from its parts up to the first empty one: a
    // branch for a part of more than one leaf, else the leaf, each given its
    // searched node when the branch has one. Answers the end of the last
    // part taken.
    int LinkChildren(Node* node, int64_t j, int32_t self, int begin) {
        node->childCount = 0;
        int reached = begin;
        for (int k = 0; k < t_; ++k) {
            const int size = bounds_[k + 1] - bounds_[k];
            if (size <= 0) break;
            reached = bounds_[k + 1];
            Node* child;
            const int64_t number = j * t_ + (2 - t_) + k;
            const bool leaf = size == 1 || number > branches_;
            child = leaf ? LeafNode(bounds_[k]) : Branch(number);
            child->parent = node;
            node->children[node->childCount++] = child;
            if (self < 0) continue;  // a branch no parent reaches
            SearchNode out{};
            if (leaf) {
                const BuildLeaf& b = leaves_[size_t(bounds_[k])];
                for (int d = 0; d < 3; ++d) {
                    out.lo[d] = b.v[d];
                    out.hi[d] = b.v[4 + d];
                }
                out.firstOrIndex = b.index();
            } else {
                searchId_[size_t(number)] = int32_t(breadthFirst.size());
            }
            breadthFirst.push_back(out);
        }
        return reached;
    }

    static void SetChildSkipLinks(Node* node) {
        for (int k = 0; k < node->childCount; ++k) {
            Node* child = node->children[k];
            child->skipPrevious = k == 0 ? node->skipPrevious : node->children[k - 1];
            child->skipNext = k + 1 == node->childCount ? node->skipNext : node->children[k + 1];
        }
    }

    Node* const* nodes_;
    Node* storage_;
    const int n_, t_, branches_, stride_;
    const ImplicitLevels levels_;
    std::unique_ptr<BuildLeaf[]> leaves_;
    std::vector<int32_t> searchId_;
    int bounds_[33];
};

// The whole volumes of the branches, bottom up: children carry higher
// numbers than their branch, so in reverse every branch's children are
// complete before it.
void UniteBottomUp(const std::vector<BuiltBranch>& built, Node* const* nodes, int stride) {
    for (auto it = built.rbegin(); it != built.rend(); ++it) {
        Node* node = it->node;
        if (!it->covered) {
            Unite(node, nodes, it->begin, it->end, stride);
            continue;
        }
        float* bv = node->bv;
        for (int s = 0; s < stride; s += 2) {
            bv[s] = kBig;
            bv[s + 1] = -kBig;
        }
        for (int k = 0; k < node->childCount; ++k) {
            const float* cv = node->children[k]->bv;
            for (int s = 0; s < stride; s += 2) {
                bv[s] = std::min(bv[s], cv[s]);
                bv[s + 1] = std::max(bv[s + 1], cv[s + 1]);
            }
        }
    }
}

}  // namespace

void KdopTree::Balance() {
    if (balanced_) return;
    balanced_ = true;
    const int n = leafCount_;
    const int branches = BranchesFor(treeType_, n);
    branchCount_ = branches;
    Node* root = nodes_[size_t(n)];
    if (n <= 1) {
        MakeRootOverOneLeafOrNone(root, nodes_.data(), n, stride_);
        SetSkipLinks(root, nullptr, nullptr);
        BuildSearchNodes();
        return;
    }
    BranchBuilder builder(nodes_.data(), storage_.data(), n, treeType_, branches, stride_);
    builder.BuildLevels();
    for (int i = 0; i < n; ++i) nodes_[size_t(i)] = builder.LeafNode(i);
    stackRoom_ = (builder.deepest + 1) * treeType_ + 1;
    LayOutSearchNodes(builder.breadthFirst);
    if (stride_ == 6) return;
    UniteBottomUp(builder.built, nodes_.data(), stride_);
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

void KdopTree::FreeSearchNodes::operator()(SearchNode* p) const { ::operator delete(p, std::align_val_t(64)); }

void KdopTree::BuildSearchNodes() {
    search_.reset();
    const Node* root = Root();
    if (!root) return;
    std::vector<const Node*> order;
    std::vector<SearchNode> breadthFirst;
    const size_t total = size_t(leafCount_) + size_t(branchCount_) + 1;
    order.reserve(total);
    breadthFirst.reserve(total);
    order.push_back(root);
    int deepest = 0;
    size_t levelEnd = 1;  // the end of the level being walked
    for (size_t at = 0; at < order.size(); ++at) {
        if (at == levelEnd) {
            ++deepest;
            levelEnd = order.size();
        }
        const Node* node = order[at];
        SearchNode out{};
        SetBox(out, node->bv);
        out.childCount = node->childCount;
        out.mainAxis = node->mainAxis;
        out.firstOrIndex = node->childCount == 0 ? node->index : int32_t(order.size());
        for (int k = 0; k < node->childCount; ++k) order.push_back(node->children[k]);
        breadthFirst.push_back(out);
    }
    stackRoom_ = (deepest + 1) * treeType_ + 1;
    LayOutSearchNodes(breadthFirst);
}

void KdopTree::LayOutSearchNodes(const std::vector<SearchNode>& breadthFirst) {
    search_.reset();
    fast_.reset();
    boxBuckets_.clear();
    pointBuckets_.clear();
    boxSubtrees_.clear();
    pointSubtrees_.clear();
    if (breadthFirst.empty()) return;
    // Leaves under each node; children come after their branch.
    const size_t total = breadthFirst.size();
    std::vector<int32_t> leaves(total, 0);
    for (size_t i = total; i-- > 0;) {
        const SearchNode& node = breadthFirst[i];
        if (node.childCount == 0) {
            leaves[i] = 1;
            continue;
        }
        int64_t sum = 0;
        for (int k = 0; k < node.childCount; ++k) sum += leaves[size_t(node.firstOrIndex) + size_t(k)];
        leaves[i] = int32_t(std::min<int64_t>(sum, 0x7FFFFFFF));
    }
    auto isBucket = [&](size_t i) { return breadthFirst[i].childCount > 0 && leaves[i] <= kBucketLeaves; };
    // Room for the nodes and one gap per group at most; in the fast form
    // for the root and the children of the branches above the buckets (a
    // node lies inside a bucket exactly when its parent holds no more leaves
    // than one), with one gap per such branch.
    size_t room = total + 1, fastRoom = 2, bucketCount = isBucket(0) ? 1 : 0;
    for (size_t i = 0; i < total; ++i) {
        const SearchNode& node = breadthFirst[i];
        if (node.childCount == 0) continue;
        room += 1;
        if (leaves[i] <= kBucketLeaves) continue;
        fastRoom += size_t(node.childCount) + 1;
        for (int k = 0; k < node.childCount; ++k) bucketCount += isBucket(size_t(node.firstOrIndex) + size_t(k));
    }
    pointBuckets_.reserve(bucketCount);
    pointSubtrees_.reserve(bucketCount);

    // The leaves of a subtree in the order of its children; unused slots are
    // never nearer than anything (their distance is infinite). placed is the
    // subtree's root in search_.
    std::vector<size_t> walk;
    std::vector<const SearchNode*> found;
    auto makeBucket = [&](size_t at, SearchNode& out, int32_t placed) {
        found.clear();
        walk.assign(1, at);
        while (!walk.empty()) {
            const size_t i = walk.back();
            walk.pop_back();
            const SearchNode& node = breadthFirst[i];
            if (node.childCount == 0) {
                found.push_back(&node);
                continue;
            }
            for (int k = node.childCount; k-- > 0;) walk.push_back(size_t(node.firstOrIndex) + size_t(k));
        }
        // A point whose box is itself widened by epsilon, to the bit.
        const float eps = epsilon_;
        auto centre = [eps](const SearchNode& node, float* c) {
            for (int d = 0; d < 3; ++d) {
                c[d] = node.lo[d] + eps;
                const float lo = c[d] - eps, hi = c[d] + eps;
                if (std::bit_cast<uint32_t>(lo) != std::bit_cast<uint32_t>(node.lo[d]) ||
                    std::bit_cast<uint32_t>(hi) != std::bit_cast<uint32_t>(node.hi[d]))
                    return false;
            }
            return true;
        };
        bool points = true;
        float c[3];
        for (const SearchNode* node : found) points = points && centre(*node, c);
        if (points) {
            PointBucket b;
            for (int d = 0; d < 3; ++d)
                for (int l = 0; l < kBucketLeaves; ++l) b.at[d][l] = kBig;
            for (int l = 0; l < kBucketLeaves; ++l) b.index[l] = -1;
            for (size_t l = 0; l < found.size(); ++l) {
                centre(*found[l], c);
                for (int d = 0; d < 3; ++d) b.at[d][l] = c[d];
                b.index[l] = found[l]->firstOrIndex;
            }
            out.childCount = kPointBucket;
            out.firstOrIndex = int32_t(pointBuckets_.size());
            pointBuckets_.push_back(b);
            pointSubtrees_.push_back(placed);
            return;
        }
        BoxBucket b;
        for (int d = 0; d < 3; ++d)
            for (int l = 0; l < kBucketLeaves; ++l) b.lo[d][l] = kBig, b.hi[d][l] = -kBig;
        for (int l = 0; l < kBucketLeaves; ++l) b.index[l] = -1;
        for (size_t l = 0; l < found.size(); ++l) {
            for (int d = 0; d < 3; ++d) b.lo[d][l] = found[l]->lo[d], b.hi[d][l] = found[l]->hi[d];
            b.index[l] = found[l]->firstOrIndex;
        }
        out.childCount = kBoxBucket;
        out.firstOrIndex = int32_t(boxBuckets_.size());
        boxBuckets_.push_back(b);
        boxSubtrees_.push_back(placed);
    };

    // One depth-first walk lays out both forms: the root first, then each
    // branch's children side by side, the first child's group next and its
    // siblings' after its subtree; a group that fits in a cache line starts
    // where it does not cross one. The fast form stops at the buckets.
    auto* out = static_cast<SearchNode*>(::operator new(room * sizeof(SearchNode), std::align_val_t(64)));
    search_.reset(out);
    auto* fast = static_cast<SearchNode*>(::operator new(fastRoom * sizeof(SearchNode), std::align_val_t(64)));
    fast_.reset(fast);
    constexpr size_t kPerLine = 64 / sizeof(SearchNode);
    auto startGroup = [](SearchNode* array, size_t& used, size_t count) {
        if (count <= kPerLine && used % kPerLine + count > kPerLine) {
            array[used] = SearchNode{};
            used = (used / kPerLine + 1) * kPerLine;
        }
        return int32_t(used);
    };
    size_t used = 0, fastUsed = 0;
    out[used++] = breadthFirst[0];
    fast[fastUsed++] = breadthFirst[0];
    const bool rootBucket = isBucket(0);
    if (rootBucket) makeBucket(0, fast[0], 0);
    struct Placed {
        int32_t from, to, fastTo;  // fastTo -1 at and below a bucket
    };
    std::vector<Placed> stack;
    stack.push_back({0, 0, rootBucket ? -1 : 0});
    while (!stack.empty()) {
        const Placed at = stack.back();
        stack.pop_back();
        const SearchNode& node = breadthFirst[size_t(at.from)];
        const size_t count = node.childCount;
        if (count == 0) continue;
        const int32_t children = node.firstOrIndex;
        const int32_t first = startGroup(out, used, count);
        out[size_t(at.to)].firstOrIndex = first;
        for (size_t k = 0; k < count; ++k) out[used++] = breadthFirst[size_t(children) + k];
        int32_t fastFirst = -1;
        if (at.fastTo >= 0) {
            fastFirst = startGroup(fast, fastUsed, count);
            fast[size_t(at.fastTo)].firstOrIndex = fastFirst;
            for (size_t k = 0; k < count; ++k) {
                const size_t child = size_t(children) + k;
                fast[fastUsed] = breadthFirst[child];
                if (isBucket(child)) makeBucket(child, fast[fastUsed], first + int32_t(k));
                ++fastUsed;
            }
        }
        for (size_t k = count; k-- > 0;) {
            const size_t child = size_t(children) + k;
            const int32_t fastTo = fastFirst >= 0 && !isBucket(child) ? fastFirst + int32_t(k) : -1;
            stack.push_back({int32_t(child), first + int32_t(k), fastTo});
        }
    }
}

// Depth first with the children in the branch's order (forward or backward
// along its main axis); a node waiting on the stack is entered only if it is
// still nearer than the best found by then. The first child to visit is
// entered at once rather than through the stack; without a callback (which
// may move the best distance either way) a child already no nearer than the
// best is not kept waiting. In nodes_ of the fast form a bucket is scanned.
int KdopTree::SearchFrom(const SearchNode* nodes, int32_t start, const float point[3], KdopNearest& best,
                         KdopNearestCallback callback, void* userData) const {
    struct Waiting {
        int32_t node;
        float distSq;
    };
    Waiting fixed[kFixedStack];
    std::vector<Waiting> grown;
    Waiting* stack = fixed;
    if (stackRoom_ > kFixedStack) {
        grown.resize(size_t(stackRoom_));
        stack = grown.data();
    }
    const __m128 p = _mm_setr_ps(point[0], point[1], point[2], 0.0f);
    // What a node entered soon after reads first: its children's line, or
    // its bucket.
    auto prefetch = [&](const SearchNode& c) {
        const char* at = nullptr;
        size_t size = 64;
        if (c.childCount == kPointBucket) {
            at = reinterpret_cast<const char*>(&pointBuckets_[size_t(c.firstOrIndex)]);
            size = sizeof(PointBucket);
        } else if (c.childCount == kBoxBucket) {
            at = reinterpret_cast<const char*>(&boxBuckets_[size_t(c.firstOrIndex)]);
            size = sizeof(BoxBucket);
        } else if (c.childCount) {
            at = reinterpret_cast<const char*>(nodes + c.firstOrIndex);
        }
        if (at)
            for (size_t line = 0; line < size; line += 64) _mm_prefetch(at + line, _MM_HINT_T0);
    };
    int top = 0;
    Waiting w = {start, BoxDistanceSq(nodes[start], p)};
    for (;;) {
        if (w.distSq < best.distSq) {
            const SearchNode& node = nodes[w.node];
            const int count = node.childCount;
            if (count == kPointBucket) {
                ScanPoints(node.firstOrIndex, point, best);
            } else if (count == kBoxBucket) {
                ScanBoxes(node.firstOrIndex, point, best);
            } else if (count == 0) {
                if (callback) {
                    callback(userData, node.firstOrIndex, point, &best);
                } else {
                    __m128 clamped;
                    best.index = node.firstOrIndex;
                    best.distSq = BoxDistanceSq(node, p, &clamped);
                    alignas(16) float co[4];
                    _mm_store_ps(co, clamped);
                    best.co[0] = co[0], best.co[1] = co[1], best.co[2] = co[2];
                }
            } else {
                const int first = node.firstOrIndex;
                const int axis = node.mainAxis;
                const bool forward = point[axis] <= nodes[first].hi[axis];
                // Pushed last to first, so the next to visit is on top.
                for (int s = count - 1; s >= 1; --s) {
                    const int child = first + (forward ? s : count - 1 - s);
                    const SearchNode& c = nodes[child];
                    const float d = BoxDistanceSq(c, p);
                    if (callback || d < best.distSq) {
                        stack[top++] = {child, d};
                        // Wanted soon after: ask for the grandchildren's line.
                        prefetch(c);
                    }
                }
                const int child = first + (forward ? 0 : count - 1);
                const SearchNode& c = nodes[child];
                prefetch(c);
                w = {child, BoxDistanceSq(c, p)};
                continue;
            }
        }
        if (top == 0) break;
        w = stack[--top];
    }
    return best.index;
}

namespace {

// Every leaf of a bucket measured as BoxDistanceSq measures one, four at a
// time; box(l, lo, hi) gives the bounds of leaves l .. l + 3. The nearest is
// taken when it is nearer than the best and no other leaf of the bucket is
// as near; on a tie the subtree is walked in the order of the query, so that
// the leaf taken is the one that walk meets first.
template <class Box, class Tie>
void ScanLeaves(const float point[3], const int32_t* index, KdopNearest& best, Box box, Tie tie) {
    constexpr int n = KdopTree::kBucketLeaves;
    const __m128 p[3] = {_mm_set1_ps(point[0]), _mm_set1_ps(point[1]), _mm_set1_ps(point[2])};
    auto square = [&](int d, __m128 l, __m128 h) {
        const __m128 below = _mm_cmplt_ps(p[d], l), above = _mm_cmpgt_ps(p[d], h);
        const __m128 upper = _mm_or_ps(_mm_and_ps(above, h), _mm_andnot_ps(above, p[d]));
        const __m128 v = _mm_or_ps(_mm_and_ps(below, l), _mm_andnot_ps(below, upper));
        const __m128 e = _mm_sub_ps(v, p[d]);
        return _mm_mul_ps(e, e);
    };
    alignas(16) float dist[n];
    __m128 low = _mm_set1_ps(best.distSq);
    for (int l = 0; l < n; l += 4) {
        __m128 lo[3], hi[3];
        box(l, lo, hi);
        const __m128 xy = _mm_add_ps(square(0, lo[0], hi[0]), square(1, lo[1], hi[1]));
        const __m128 d = _mm_add_ps(xy, square(2, lo[2], hi[2]));
        _mm_store_ps(dist + l, d);
        low = _mm_min_ps(d, low);  // a leaf measured NaN is passed over
    }
    low = _mm_min_ps(low, _mm_shuffle_ps(low, low, _MM_SHUFFLE(1, 0, 3, 2)));
    low = _mm_min_ps(low, _mm_shuffle_ps(low, low, _MM_SHUFFLE(2, 3, 0, 1)));
    const float nearest = _mm_cvtss_f32(low);
    if (!(nearest < best.distSq)) return;
    unsigned ties = 0;
    const __m128 m = _mm_set1_ps(nearest);
    for (int l = 0; l < n; l += 4) ties |= unsigned(_mm_movemask_ps(_mm_cmpeq_ps(_mm_load_ps(dist + l), m))) << l;
    if (!std::has_single_bit(ties)) {
        tie();
        return;
    }
    const int at = std::countr_zero(ties);
    __m128 lo[3], hi[3];
    box(at & ~3, lo, hi);
    alignas(16) float l4[4], h4[4];
    best.index = index[at];
    best.distSq = nearest;
    for (int d = 0; d < 3; ++d) {
        _mm_store_ps(l4, lo[d]);
        _mm_store_ps(h4, hi[d]);
        const float lo1 = l4[at & 3], hi1 = h4[at & 3];
        best.co[d] = point[d] < lo1 ? lo1 : (point[d] > hi1 ? hi1 : point[d]);
    }
}

}  // namespace

void KdopTree::ScanBoxes(int32_t bucket, const float point[3], KdopNearest& best) const {
    const BoxBucket& b = boxBuckets_[size_t(bucket)];
    ScanLeaves(
        point, b.index, best,
        [&](int l, __m128* lo, __m128* hi) {
            for (int d = 0; d < 3; ++d) lo[d] = _mm_load_ps(b.lo[d] + l), hi[d] = _mm_load_ps(b.hi[d] + l);
        },
        [&] { SearchFrom(search_.get(), boxSubtrees_[size_t(bucket)], point, best, nullptr, nullptr); });
}

void KdopTree::ScanPoints(int32_t bucket, const float point[3], KdopNearest& best) const {
    const PointBucket& b = pointBuckets_[size_t(bucket)];
    const __m128 eps = _mm_set1_ps(epsilon_);
    ScanLeaves(
        point, b.index, best,
        [&](int l, __m128* lo, __m128* hi) {
            for (int d = 0; d < 3; ++d) {
                const __m128 c = _mm_load_ps(b.at[d] + l);
                lo[d] = _mm_sub_ps(c, eps);
                hi[d] = _mm_add_ps(c, eps);
            }
        },
        [&] { SearchFrom(search_.get(), pointSubtrees_[size_t(bucket)], point, best, nullptr, nullptr); });
}

int KdopTree::FindNearest(const float point[3], KdopNearest* nearest, KdopNearestCallback callback,
                          void* userData) const {
    KdopNearest best;
    if (nearest) best = *nearest;
    if (balanced_ && leafCount_ > 0 && search_) {
        if (callback || !fast_)
            SearchFrom(search_.get(), 0, point, best, callback, userData);
        else
            SearchFrom(fast_.get(), 0, point, best, nullptr, nullptr);
    }
    if (nearest) *nearest = best;
    return best.index;
}

}  // namespace io

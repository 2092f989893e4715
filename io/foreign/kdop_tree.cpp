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

void KdopTree::Balance() {
    if (balanced_) return;
    balanced_ = true;
    const int n = leafCount_;
    const int t = treeType_;
    const int stride = stride_;
    const int branches = BranchesFor(t, n);
    branchCount_ = branches;
    auto branch = [&](int number) { return nodes_[size_t(n + number - 1)]; };
    Node* root = branch(1);

    // The union of the leaves' volumes (min and max are exact, so the order
    // of uniting does not matter).
    auto unite = [&](Node* into, int begin, int end) {
        float* bv = into->bv;
        for (int s = 0; s < stride; s += 2) {
            bv[s] = kBig;
            bv[s + 1] = -kBig;
        }
        for (int i = begin; i < end; ++i) {
            const float* lv = nodes_[size_t(i)]->bv;
            for (int s = 0; s < stride; s += 2) {
                bv[s] = std::min(bv[s], lv[s]);
                bv[s + 1] = std::max(bv[s + 1], lv[s + 1]);
            }
        }
    };

    if (n == 0) {
        unite(root, 0, 0);
        root->childCount = 0;
        SetSkipLinks(root, nullptr, nullptr);
        BuildSearchNodes();
        return;
    }
    if (n == 1) {
        unite(root, 0, 1);
        root->mainAxis = uint8_t(LargestAxisSlot(root->bv) / 2);
        root->children[0] = nodes_[0];
        root->childCount = 1;
        nodes_[0]->parent = root;
        SetSkipLinks(root, nullptr, nullptr);
        BuildSearchNodes();
        return;
    }

    // The leaves in the order the splits leave them.
    std::unique_ptr<BuildLeaf[]> leaves(new BuildLeaf[size_t(n)]);
    for (int i = 0; i < n; ++i) {
        const float* lv = nodes_[size_t(i)]->bv;
        BuildLeaf& b = leaves[size_t(i)];
        b.v[0] = lv[0], b.v[1] = lv[2], b.v[2] = lv[4], b.v[3] = std::bit_cast<float>(int32_t(i));
        b.v[4] = lv[1], b.v[5] = lv[3], b.v[6] = lv[5], b.v[7] = std::bit_cast<float>(int32_t(nodes_[size_t(i)]->index));
    }
    auto leafNode = [&](int at) { return &storage_[size_t(leaves[size_t(at)].node())]; };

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

    // Top down, each branch needs only its x, y and z extents to choose the
    // axis it splits along; its whole volume follows bottom up. The searched
    // nodes are laid out as the branches are numbered, level by level.
    struct Built {
        Node* node;
        int begin, end;
        bool covered;  // its children hold every leaf of its range
    };
    std::vector<Built> built;
    built.reserve(size_t(branches));
    std::vector<int32_t> searchId(size_t(branches) + 1, -1);
    std::vector<SearchNode> breadthFirst;
    breadthFirst.reserve(size_t(n) + size_t(branches) + 1);
    breadthFirst.push_back(SearchNode{});
    searchId[1] = 0;
    root->skipPrevious = root->skipNext = nullptr;
    int deepest = 0;
    int bounds[33];
    for (int64_t i = 1, depth = 1; i <= branches && depth < 31; i = i * t + (2 - t), ++depth) {
        const int64_t stopJ = std::min<int64_t>(i * t + (2 - t), int64_t(branches) + 1);
        for (int64_t j = i; j < stopJ; ++j) {
            Node* node = branch(int(j));
            const int64_t c = j - i;
            const int begin = firstLeaf(int(depth), c);
            const int end = std::max(begin, firstLeaf(int(depth), c + 1));
            // min(a, b) as (b < a ? b : a) and max as (a < b ? b : a), the
            // same choices std::min and std::max make.
            __m128 lo = _mm_set1_ps(kBig), hi = _mm_set1_ps(-kBig);
            for (int l = begin; l < end; ++l) {
                const BuildLeaf& b = leaves[size_t(l)];
                lo = _mm_min_ps(_mm_load_ps(b.lo()), lo);
                hi = _mm_max_ps(_mm_load_ps(b.hi()), hi);
            }
            alignas(16) float low[4], high[4];
            _mm_store_ps(low, lo);
            _mm_store_ps(high, hi);
            const float box[6] = {low[0], high[0], low[1], high[1], low[2], high[2]};
            const int slot = LargestAxisSlot(box);
            node->mainAxis = uint8_t(slot / 2);
            if (stride == 6) std::copy(box, box + 6, node->bv);

            bounds[0] = begin;
            for (int k = 1; k < t; ++k)
                bounds[k] = std::clamp(firstLeaf(int(depth) + 1, c * t + k), bounds[k - 1], end);
            bounds[t] = end;
            for (int k = 1; k < t; ++k)
                if (bounds[k] > bounds[k - 1] && bounds[k] < end)
                    NthElement(leaves.get(), bounds[k - 1], end, bounds[k], slot);

            const int32_t self = searchId[size_t(j)];
            const int32_t firstChild = int32_t(breadthFirst.size());
            node->childCount = 0;
            int reached = begin;
            for (int k = 0; k < t; ++k) {
                const int size = bounds[k + 1] - bounds[k];
                if (size <= 0) break;
                reached = bounds[k + 1];
                Node* child;
                const int64_t number = j * t + (2 - t) + k;
                const bool leaf = size == 1 || number > branches;
                child = leaf ? leafNode(bounds[k]) : branch(int(number));
                child->parent = node;
                node->children[node->childCount++] = child;
                if (self < 0) continue;  // a branch no parent reaches
                SearchNode out{};
                if (leaf) {
                    const BuildLeaf& b = leaves[size_t(bounds[k])];
                    for (int d = 0; d < 3; ++d) {
                        out.lo[d] = b.v[d];
                        out.hi[d] = b.v[4 + d];
                    }
                    out.firstOrIndex = b.index();
                } else {
                    searchId[size_t(number)] = int32_t(breadthFirst.size());
                }
                breadthFirst.push_back(out);
            }
            for (int k = 0; k < node->childCount; ++k) {
                Node* child = node->children[k];
                child->skipPrevious = k == 0 ? node->skipPrevious : node->children[k - 1];
                child->skipNext = k + 1 == node->childCount ? node->skipNext : node->children[k + 1];
            }
            if (self >= 0) {
                SearchNode& out = breadthFirst[size_t(self)];
                SetBox(out, box);
                out.childCount = node->childCount;
                out.mainAxis = node->mainAxis;
                out.firstOrIndex = node->childCount ? firstChild : node->index;
                deepest = std::max(deepest, int(depth));
            }
            built.push_back({node, begin, end, reached == end});
        }
    }
    for (int i = 0; i < n; ++i) nodes_[size_t(i)] = leafNode(i);
    stackRoom_ = (deepest + 1) * t + 1;
    LayOutSearchNodes(breadthFirst);
    if (stride == 6) return;
    // Children carry higher numbers than their branch: in reverse every
    // branch's children are complete before it.
    for (auto it = built.rbegin(); it != built.rend(); ++it) {
        Node* node = it->node;
        if (!it->covered) {
            unite(node, it->begin, it->end);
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
    if (breadthFirst.empty()) return;
    // Room for the nodes and one gap per group at most.
    size_t room = breadthFirst.size() + 1;
    for (const SearchNode& node : breadthFirst) room += node.childCount ? 1 : 0;
    auto* out = static_cast<SearchNode*>(::operator new(room * sizeof(SearchNode), std::align_val_t(64)));
    search_.reset(out);
    constexpr size_t kPerLine = 64 / sizeof(SearchNode);
    size_t used = 0;
    out[used++] = breadthFirst[0];
    struct Placed {
        int32_t from, to;
    };
    std::vector<Placed> stack;
    stack.push_back({0, 0});
    while (!stack.empty()) {
        const Placed at = stack.back();
        stack.pop_back();
        const SearchNode& node = breadthFirst[size_t(at.from)];
        const size_t count = node.childCount;
        if (count == 0) continue;
        // A group that fits in a line starts where it does not cross one.
        if (count <= kPerLine && used % kPerLine + count > kPerLine) {
            out[used] = SearchNode{};
            used = (used / kPerLine + 1) * kPerLine;
        }
        const int32_t first = int32_t(used);
        out[size_t(at.to)].firstOrIndex = first;
        for (size_t k = 0; k < count; ++k) out[used++] = breadthFirst[size_t(node.firstOrIndex) + k];
        // The first child's group comes next, its siblings' after its subtree.
        for (size_t k = count; k-- > 0;)
            stack.push_back({int32_t(node.firstOrIndex + int32_t(k)), int32_t(first + int32_t(k))});
    }
}

int KdopTree::FindNearest(const float point[3], KdopNearest* nearest, KdopNearestCallback callback,
                          void* userData) const {
    KdopNearest best;
    if (nearest) best = *nearest;
    if (balanced_ && leafCount_ > 0 && search_) {
        // Depth first with the children in the branch's order (forward or
        // backward along its main axis); a node waiting on the stack is
        // entered only if it is still nearer than the best found by then.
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
        const SearchNode* nodes = search_.get();
        const __m128 p = _mm_setr_ps(point[0], point[1], point[2], 0.0f);
        // The first child to visit is entered at once rather than through the
        // stack; without a callback (which may move the best distance either
        // way) a child already no nearer than the best is not kept waiting.
        int top = 0;
        Waiting w = {0, BoxDistanceSq(nodes[0], p)};
        for (;;) {
            if (w.distSq < best.distSq) {
                const SearchNode& node = nodes[w.node];
                const int count = node.childCount;
                if (count == 0) {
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
                        // The grandchildren are wanted soon after: ask for their line.
                        if (c.childCount)
                            _mm_prefetch(reinterpret_cast<const char*>(nodes + c.firstOrIndex), _MM_HINT_T0);
                        const float d = BoxDistanceSq(c, p);
                        if (callback || d < best.distSq) stack[top++] = {child, d};
                    }
                    const int child = first + (forward ? 0 : count - 1);
                    const SearchNode& c = nodes[child];
                    if (c.childCount) _mm_prefetch(reinterpret_cast<const char*>(nodes + c.firstOrIndex), _MM_HINT_T0);
                    w = {child, BoxDistanceSq(c, p)};
                    continue;
                }
            }
            if (top == 0) break;
            w = stack[--top];
        }
    }
    if (nearest) *nearest = best;
    return best.index;
}

}  // namespace io

#include "voxel/extensions/int_box_tree.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <deque>
#include <new>
#include <utility>

namespace voxel {

namespace {

constexpr int kMaxDepth = 160;
// Subtrees over at least this many items build their two halves as tasks.
constexpr int kParallelItems = 4096;

// The centre of a box per axis, integer division rounding toward zero.
int32_t CentreOf(int32_t lo, int32_t hi) { return int32_t((int64_t(lo) + int64_t(hi)) / 2); }

// The box of the corner points of a set of boxes (a box whose minimum lies
// above its maximum widens the result, as its two corners do).
void AddCorners(IntBox3& bounds, const IntBox3& b) {
    bounds.Extend(b.Min);
    bounds.Extend(b.Max);
}

bool IsEmpty(const IntBox3& b) { return b.Min.x > b.Max.x; }

// A node as the build starts it: the empty box, which its items' corners
// then widen. (A start box of corners (1e6, -1e6) reached every node down to
// a million units from the origin: operands beyond a million units had
// every node overlap every other, and the pairs grew to billions.)
IntBoxNode* StartNode(void* at) { return new (at) IntBoxNode(); }

// An item's centre with its position in the input list.
struct Item {
    int32_t c[3];
    int32_t index;
};

// Splits items[0..count) (count > 1) at the centre of their centres along
// the widest axis: those at or below it first. Returns the count of the
// first part; the tree makes a leaf of the first item where that is count.
int SplitItems(Item* items, int count) {
    // Scalars, so that the loop stays in registers.
    int32_t lx = INT32_MAX, ly = INT32_MAX, lz = INT32_MAX, hx = INT32_MIN, hy = INT32_MIN, hz = INT32_MIN;
    for (int i = 0; i < count; ++i) {
        const int32_t x = items[i].c[0], y = items[i].c[1], z = items[i].c[2];
        lx = std::min(lx, x), ly = std::min(ly, y), lz = std::min(lz, z);
        hx = std::max(hx, x), hy = std::max(hy, y), hz = std::max(hz, z);
    }
    const int32_t lo[3] = {lx, ly, lz}, hi[3] = {hx, hy, hz};
    const int64_t ex = int64_t(hi[0]) - lo[0], ey = int64_t(hi[1]) - lo[1], ez = int64_t(hi[2]) - lo[2];
    const int axis = (ez > ex && ez > ey) ? 2 : (ex < ey ? 1 : 0);
    const int64_t ext = int64_t(hi[axis]) - lo[axis];
    int64_t split = ext == 1 ? lo[axis] : CentreOf(lo[axis], hi[axis]);
    int j = 0;
    if (ext == 0) {
        // Equal centres: the key is the centre plus the list position, so
        // the list is halved by position and nothing moves.
        split += (count - 1) / 2;
        j = int(split - lo[axis]) + 1;
        if (j > count) j = count;
    } else {
        int back = count - 1;
        while (j <= back) {
            if (items[j].c[axis] <= split)
                ++j;
            else
                std::swap(items[j], items[back--]);
        }
    }
    return j;
}

// The bounds of a run's centres.
struct CentreBounds {
    int32_t lo[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, hi[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    void Add(const Item& item) {
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], item.c[k]), hi[k] = std::max(hi[k], item.c[k]);
    }
};

CentreBounds BoundsOf(const Item* items, int count) {
    CentreBounds b;
    for (int i = 0; i < count; ++i) b.Add(items[i]);
    return b;
}

// SplitItems with the run's centre bounds known, giving those of both
// parts as it splits: the same split, one pass over the run instead of two.
int SplitKnown(Item* items, int count, const CentreBounds& b, CentreBounds& left, CentreBounds& right) {
    const int64_t ex = int64_t(b.hi[0]) - b.lo[0], ey = int64_t(b.hi[1]) - b.lo[1], ez = int64_t(b.hi[2]) - b.lo[2];
    const int axis = (ez > ex && ez > ey) ? 2 : (ex < ey ? 1 : 0);
    const int64_t ext = int64_t(b.hi[axis]) - b.lo[axis];
    int64_t split = ext == 1 ? b.lo[axis] : CentreOf(b.lo[axis], b.hi[axis]);
    int j = 0;
    if (ext == 0) {
        split += (count - 1) / 2;
        j = int(split - b.lo[axis]) + 1;
        if (j > count) j = count;
        left = right = b;  // every centre is the same
    } else {
        left = right = CentreBounds();
        int back = count - 1;
        while (j <= back) {
            if (items[j].c[axis] <= split) {
                left.Add(items[j++]);
            } else {
                std::swap(items[j], items[back]);
                right.Add(items[back--]);
            }
        }
    }
    return j;
}

Item ItemOf(const IntBox3& box, int index) {
    return {{CentreOf(box.Min.x, box.Max.x), CentreOf(box.Min.y, box.Max.y), CentreOf(box.Min.z, box.Max.z)},
            index};
}

// One build: the items' centres travel with their list positions while the
// ranges are split; the items follow at the end.
struct Builder {
    const BoxEntry* source = nullptr;  // the items in their input order
    Item* work = nullptr;
    IntBoxNode* slots = nullptr;  // 2 x count nodes; a subtree over n items takes 2n - 1 from its own

    IntBox3 CornersOf(int first, int count) const {
        IntBox3 b;
        for (int i = first; i < first + count; ++i) AddCorners(b, source[work[i].index].Box);
        return b;
    }

    // Builds node over work[first .. first+count), its subtree in the slots
    // from `slot` on (the node's own slot is `slot`); returns the box of the
    // items' corners.
    IntBox3 Build(IntBoxNode* node, int first, int count, int depth, int slot) {
        node->Children[0] = node->Children[1] = nullptr;
        if (depth > kMaxDepth) return CornersOf(first, count);
        node->Leaf = -1;
        if (count == 0) return IntBox3();
        IntBox3 corners;
        if (count > 1) {
            const int j = SplitItems(work + first, count);
            if (j < count) {
                IntBoxNode* left = StartNode(slots + slot + 1);
                IntBoxNode* right = StartNode(slots + slot + 2 * j);
                node->Children[0] = left;
                node->Children[1] = right;
                IntBox3 a, b;
                auto buildLeft = [&] { a = Build(left, first, j, depth + 1, slot + 1); };
                auto buildRight = [&] { b = Build(right, first + j, count - j, depth + 1, slot + 2 * j); };
                if (count >= kParallelItems) {
                    tbb::parallel_invoke(buildLeft, buildRight);
                } else {
                    buildLeft();
                    buildRight();
                }
                corners = a;
                if (!IsEmpty(b)) AddCorners(corners, b);
                AddCorners(node->Box, corners);
                return corners;
            }
        }
        corners = CornersOf(first, count);
        AddCorners(node->Box, corners);
        node->Leaf = source[work[first].index].Value;
        return corners;
    }
};

}  // namespace

bool BoxesOverlap(const IntBox3& a, const IntBox3& b) {
    return a.Min.x <= b.Max.x && b.Min.x <= a.Max.x && a.Min.y <= b.Max.y && b.Min.y <= a.Max.y &&
           a.Min.z <= b.Max.z && b.Min.z <= a.Max.z;
}

IntBoxTree::IntBoxTree() = default;

IntBoxTree::~IntBoxTree() { Release(); }

void IntBoxTree::Release() {
    for (Block& b : blocks_)
        if (b.size > spare_.size) std::swap(b, spare_);
    blocks_.clear();
    Root = IntBoxNode();
}

unsigned char* IntBoxTree::Take(Block& block, size_t size) {
    if (block.size < size) {
        // With room to spare: the next build is often a little larger.
        block.bytes.reset();
        block.size = size + size / 4;
        block.bytes.reset(new unsigned char[block.size]);
    }
    return block.bytes.get();
}

void IntBoxTree::Build(IntBoxNode* node, BoxEntry* items, int count, int depth) {
    if (count < 0) count = 0;
    Builder b;
    static_assert(alignof(BoxEntry) <= alignof(std::max_align_t) && alignof(Item) <= alignof(BoxEntry));
    unsigned char* room = Take(scratch_, (sizeof(BoxEntry) + sizeof(Item)) * size_t(count));
    BoxEntry* source = reinterpret_cast<BoxEntry*>(room);
    Item* work = reinterpret_cast<Item*>(room + sizeof(BoxEntry) * size_t(count));
    auto fill = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const IntBox3& box = items[i].Box;
            new (source + i) BoxEntry(items[i]);
            work[i] = ItemOf(box, i);
        }
    };
    if (count >= kParallelItems)
        tbb::parallel_for(tbb::blocked_range<int>(0, count, kParallelItems),
                          [&](const tbb::blocked_range<int>& r) { fill(r.begin(), r.end()); });
    else
        fill(0, count);
    const size_t nodeBytes = sizeof(IntBoxNode) * size_t(2 * count + 1);
    blocks_.emplace_back();
    if (spare_.size >= nodeBytes) std::swap(blocks_.back(), spare_);
    b.source = source;
    b.work = work;
    b.slots = reinterpret_cast<IntBoxNode*>(Take(blocks_.back(), nodeBytes));
    b.Build(node, 0, count, depth, 0);
    auto place = [&](int from, int to) {
        for (int i = from; i < to; ++i) items[i] = source[work[i].index];
    };
    if (count >= kParallelItems)
        tbb::parallel_for(tbb::blocked_range<int>(0, count, kParallelItems),
                          [&](const tbb::blocked_range<int>& r) { place(r.begin(), r.end()); });
    else
        place(0, count);
}

void IntBoxTree::BuildMany(IntBoxTree* trees, BoxEntry* const* items, const int* counts, int n) {
    tbb::parallel_for(tbb::blocked_range<int>(0, n, 1), [&](const tbb::blocked_range<int>& r) {
        for (int i = r.begin(); i != r.end(); ++i) trees[i].Build(&trees[i].Root, items[i], counts[i], 0);
    });
}

void IntBoxTree::Query(const IntBoxNode* node, const IntBox3& box, DynArray<int>& out, int depth) {
    if (depth == 0) out.NValues = 0;
    if (!node || !BoxesOverlap(node->Box, box)) return;
    Query(node->Children[0], box, out, depth + 1);
    Query(node->Children[1], box, out, depth + 1);
    if (node->Leaf != -1) out.Add(node->Leaf);
}

namespace {

void PairsBelow(const IntBoxNode* a, const IntBoxNode* b, DynArray<BoxItemPair>& pairs) {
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
            if (x && y) PairsBelow(x, y, pairs);
}

}  // namespace

void IntBoxTree::CollectPairs(const IntBoxNode* a, const IntBoxNode* b, DynArray<BoxItemPair>& pairs) {
    // The node pairs a few levels down, in the order the descent meets
    // them, each searched as a task of its own; the lists join in that
    // order, so the pairs come out as one descent would give them.
    using NodePair = std::pair<const IntBoxNode*, const IntBoxNode*>;
    std::vector<NodePair> front{{a, b}}, next;
    for (int level = 0; level < 16 && front.size() < 256; ++level) {
        next.clear();
        bool split = false;
        for (const auto& [x, y] : front) {
            if (!x || !y || !BoxesOverlap(x->Box, y->Box)) continue;
            const bool leafA = x->Leaf != -1, leafB = y->Leaf != -1;
            if (leafA && leafB) {
                next.emplace_back(x, y);
                continue;
            }
            const IntBoxNode* sideA[2] = {leafA ? x : x->Children[0], leafA ? nullptr : x->Children[1]};
            const IntBoxNode* sideB[2] = {leafB ? y : y->Children[0], leafB ? nullptr : y->Children[1]};
            for (const IntBoxNode* p : sideA)
                for (const IntBoxNode* q : sideB)
                    if (p && q) next.emplace_back(p, q);
            split = true;
        }
        front.swap(next);
        if (!split) break;
    }
    std::vector<DynArray<BoxItemPair>> found(front.size());
    tbb::parallel_for(tbb::blocked_range<size_t>(0, front.size(), 1), [&](const tbb::blocked_range<size_t>& r) {
        for (size_t i = r.begin(); i != r.end(); ++i) PairsBelow(front[i].first, front[i].second, found[i]);
    });
    int total = pairs.NValues;
    for (const DynArray<BoxItemPair>& f : found) total += f.NValues;
    pairs.Reserve(total);
    for (const DynArray<BoxItemPair>& f : found)
        if (f.NValues) pairs.AddMany(f.begin(), f.NValues);
}

struct IntBoxIndex::Parts {
    std::unique_ptr<Item[]> work;
    std::unique_ptr<Ordered[]> ordered;
    tbb::enumerable_thread_specific<std::deque<Node>> nodes;
};

namespace {

// The index's build: the tree's splits, with a node only over runs of more
// than a bucket's items. An item the tree leaves out (below its depth
// limit, or after the first of a run it could not split) has its list
// position stored as ~position.
struct IndexBuilder {
    const BoxEntry* items = nullptr;
    Item* work = nullptr;
    IntBoxIndex::Ordered* ordered = nullptr;
    tbb::enumerable_thread_specific<std::deque<IntBoxIndex::Node>>* nodes = nullptr;

    static int Position(const Item& item) { return item.index < 0 ? ~item.index : item.index; }

    void LeaveOut(int first, int count) {
        for (int i = first; i < first + count; ++i)
            if (work[i].index >= 0) work[i].index = ~work[i].index;
    }

    // The order the tree's leaves take within a run, as its subtree would
    // split it.
    void Order(int first, int count, int depth, const CentreBounds& b) {
        if (depth > kMaxDepth) return LeaveOut(first, count);
        if (count <= 1) return;
        CentreBounds left, right;
        const int j = SplitKnown(work + first, count, b, left, right);
        if (j >= count) return LeaveOut(first + 1, count - 1);
        Order(first, j, depth + 1, left);
        Order(first + j, count - j, depth + 1, right);
    }

    // A node over a run in its final order: the run's items laid down with
    // their corner boxes, which widen the node as the tree's leaves widen
    // their ancestors.
    void Bucket(IntBoxIndex::Node* node, int first, int count) {
        node->Count = count;
        IntBox3 box;
        for (int i = first; i < first + count; ++i) {
            const BoxEntry& item = items[Position(work[i])];
            IntBox3 corners;
            AddCorners(corners, item.Box);
            AddCorners(box, item.Box);
            IntBoxIndex::Ordered& o = ordered[i];
            o.Min[0] = corners.Min.x, o.Min[1] = corners.Min.y, o.Min[2] = corners.Min.z;
            o.Max[0] = corners.Max.x, o.Max[1] = corners.Max.y, o.Max[2] = corners.Max.z;
            o.Value = work[i].index < 0 ? -1 : item.Value;
        }
        node->Box = box;
    }

    void Build(IntBoxIndex::Node* node, int first, int count, int depth, const CentreBounds& b) {
        node->First = first;
        node->Count = 0;
        if (count == 0) return;
        if (count <= IntBoxIndex::kBucketItems || depth > kMaxDepth) {
            Order(first, count, depth, b);
            return Bucket(node, first, count);
        }
        CentreBounds leftBounds, rightBounds;
        const int j = SplitKnown(work + first, count, b, leftBounds, rightBounds);
        if (j >= count) {
            LeaveOut(first + 1, count - 1);
            return Bucket(node, first, count);
        }
        std::deque<IntBoxIndex::Node>& room = nodes->local();
        IntBoxIndex::Node* left = &room.emplace_back();
        IntBoxIndex::Node* right = &room.emplace_back();
        node->Children[0] = left;
        node->Children[1] = right;
        auto buildLeft = [&] { Build(left, first, j, depth + 1, leftBounds); };
        auto buildRight = [&] { Build(right, first + j, count - j, depth + 1, rightBounds); };
        if (count >= kParallelItems) {
            tbb::parallel_invoke(buildLeft, buildRight);
        } else {
            buildLeft();
            buildRight();
        }
        // As the tree widens a node: by its children's corners.
        IntBox3 corners = left->Box;
        if (!IsEmpty(right->Box)) AddCorners(corners, right->Box);
        AddCorners(node->Box, corners);
    }
};

bool Overlaps(const IntBoxIndex::Ordered& o, const IntBox3& b) {
    return o.Min[0] <= b.Max.x && b.Min.x <= o.Max[0] && o.Min[1] <= b.Max.y && b.Min.y <= o.Max[1] &&
           o.Min[2] <= b.Max.z && b.Min.z <= o.Max[2];
}

void QueryIndex(const IntBoxIndex::Node* node, const IntBoxIndex::Ordered* ordered, const IntBox3& box,
                DynArray<int>& out) {
    if (!node || !BoxesOverlap(node->Box, box)) return;
    QueryIndex(node->Children[0], ordered, box, out);
    QueryIndex(node->Children[1], ordered, box, out);
    for (int i = node->First; i < node->First + node->Count; ++i)
        if (ordered[i].Value != -1 && Overlaps(ordered[i], box)) out.Add(ordered[i].Value);
}

}  // namespace

IntBoxIndex::IntBoxIndex() = default;

IntBoxIndex::~IntBoxIndex() = default;

void IntBoxIndex::Release() {
    parts_.reset();
    root_ = Node();
}

void IntBoxIndex::Build(const BoxEntry* items, int count) {
    Release();
    if (count < 0) count = 0;
    parts_ = std::make_unique<Parts>();
    // Taken uninitialised: every entry is written below.
    parts_->work.reset(new Item[size_t(count)]);
    parts_->ordered.reset(new Ordered[size_t(count)]);
    Item* work = parts_->work.get();
    const auto each = [&](auto&& fn) {
        if (count >= kParallelItems)
            tbb::parallel_for(tbb::blocked_range<int>(0, count, kParallelItems), [&](const tbb::blocked_range<int>& r) {
                for (int i = r.begin(); i != r.end(); ++i) fn(i);
            });
        else
            for (int i = 0; i < count; ++i) fn(i);
    };
    each([&](int i) { work[i] = ItemOf(items[i].Box, i); });
    const CentreBounds bounds =
        count >= kParallelItems
            ? tbb::parallel_reduce(
                  tbb::blocked_range<int>(0, count, kParallelItems), CentreBounds(),
                  [&](const tbb::blocked_range<int>& r, CentreBounds b) {
                      for (int i = r.begin(); i != r.end(); ++i) b.Add(work[i]);
                      return b;
                  },
                  [](CentreBounds a, const CentreBounds& b) {
                      for (int k = 0; k < 3; ++k) a.lo[k] = std::min(a.lo[k], b.lo[k]), a.hi[k] = std::max(a.hi[k], b.hi[k]);
                      return a;
                  })
            : BoundsOf(work, count);
    IndexBuilder b;
    b.items = items;
    b.work = work;
    b.ordered = parts_->ordered.get();
    b.nodes = &parts_->nodes;
    b.Build(&root_, 0, count, 0, bounds);
    // The centres are not read again.
    parts_->work.reset();
}

void IntBoxIndex::Query(const IntBox3& box, DynArray<int>& out) const {
    out.NValues = 0;
    if (parts_) QueryIndex(&root_, parts_->ordered.get(), box, out);
}

}  // namespace voxel

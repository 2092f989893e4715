/*
 * Builds a binary tree of axis-aligned boxes by median split and answers segment queries against
 * it. Boxes wait in two parallel queues until Build merges them with those already built, reorders
 * them so that each leaf covers one contiguous run, and copies boxes and nodes into a single
 * allocation. A query finds the nodes right behind the boxes and walks them with its own small
 * stack. Build and Clear replace or free that allocation, so neither may run while a query does.
 */
#include "scene/mesh/aux_mesh_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace scene {

namespace {

// Moved in and out of the raw buffer with memcpy, so it has to stay trivially copyable.
struct Box {
    float min[3], max[3];
    int face;
};

// An inner node names its two children; a leaf a run of boxes.
struct Node {
    float min[3], max[3];
    int first;  // leaf: first box; inner: left child (right is first + 1)
    int count;  // leaf: boxes; inner: 0
};

constexpr int kLeafBoxes = 4;

Box* Boxes(void* buffer) { return static_cast<Box*>(buffer); }

void Grow(Node& n, const Box& b) {
    for (int k = 0; k < 3; ++k) n.min[k] = std::min(n.min[k], b.min[k]), n.max[k] = std::max(n.max[k], b.max[k]);
}

void BuildNode(std::vector<Node>& nodes, int at, Box* boxes, int first, int count) {
    // The bounds start inverted, so the first box passed to Grow replaces them whatever its
    // position.
    Node n{{3.4e38f, 3.4e38f, 3.4e38f}, {-3.4e38f, -3.4e38f, -3.4e38f}, first, count};
    for (int i = first; i < first + count; ++i) Grow(n, boxes[i]);
    nodes[size_t(at)] = n;
    if (count <= kLeafBoxes) return;
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (n.max[k] - n.min[k] > n.max[axis] - n.min[axis]) axis = k;
    // Only counts of 5 or more get here, so both halves hold boxes and the recursion ends: 5
    // splits into 2 and 3, both leaves.
    const int half = count / 2;
    // Sorting by min + max, twice the centre, avoids a division. A partial sort is enough, since
    // only the side of the median matters, not the order within it.
    std::nth_element(boxes + first, boxes + first + half, boxes + first + count, [axis](const Box& a, const Box& b) {
        return a.min[axis] + a.max[axis] < b.min[axis] + b.max[axis];
    });
    // Both children are appended before either subtree, which keeps the right one at left + 1. The
    // parent is reached by index because push_back may move the nodes.
    const int left = int(nodes.size());
    nodes.push_back(Node{});
    nodes.push_back(Node{});
    nodes[size_t(at)].first = left;
    nodes[size_t(at)].count = 0;
    BuildNode(nodes, left, boxes, first, half);
    BuildNode(nodes, left + 1, boxes, first + half, count - half);
}

// Whether the segment o + d t, t in [0, 1], meets the box (boxes of no
// thickness included).
bool Crosses(const float min[3], const float max[3], const float o[3], const float d[3]) {
    float t0 = 0.0f, t1 = 1.0f;
    for (int k = 0; k < 3; ++k) {
        // The padding grows with the coordinates, as float rounding does: about 0.00001 near the
        // origin and 0.002 for a slab around 100.
        const float pad = 1e-5f * (1.0f + std::fabs(min[k]) + std::fabs(max[k]));
        const float lo = min[k] - pad, hi = max[k] + pad;
        // A segment parallel to the slab cannot be divided by d; it is either inside for its whole
        // length or misses the box.
        if (d[k] == 0.0f) {
            if (o[k] < lo || o[k] > hi) return false;
            continue;
        }
        float a = (lo - o[k]) / d[k], b = (hi - o[k]) / d[k];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

}  // namespace

AuxMeshCache::~AuxMeshCache() { Clear(); }

void AuxMeshCache::Clear() {
    if (Buffer) ::operator delete(Buffer);
    Buffer = nullptr;
    BufferCount = BufferCapacity = 0;
    for (int32_t& w : CachedWords) w = 0;
    PendingFaces.NValues = 0;
    pendingBoxes.NValues = 0;
}

void AuxMeshCache::AddBox(const comms::cVec3& min, const comms::cVec3& max, int face) {
    PendingFaces.Add(face);
    pendingBoxes.Add(PendingBox{{min.x, min.y, min.z}, {max.x, max.y, max.z}});
}

void AuxMeshCache::Build() {
    if (PendingFaces.NValues == 0) return;
    const int count = BufferCount + PendingFaces.NValues;
    std::vector<Box> boxes(static_cast<size_t>(count));
    if (Buffer) std::memcpy(boxes.data(), Buffer, sizeof(Box) * size_t(BufferCount));
    for (int i = 0; i < PendingFaces.NValues; ++i) {
        Box& b = boxes[size_t(BufferCount + i)];
        std::memcpy(b.min, pendingBoxes[i].min, sizeof b.min);
        std::memcpy(b.max, pendingBoxes[i].max, sizeof b.max);
        b.face = PendingFaces[i];
    }
    std::vector<Node> nodes(1);
    nodes.reserve(size_t(count) / 2 + 2);
    BuildNode(nodes, 0, boxes.data(), 0, count);
    void* buffer = ::operator new(sizeof(Box) * size_t(count) + sizeof(Node) * nodes.size(), std::nothrow);
    if (!buffer) return;  // the queue stays for a later build
    std::memcpy(buffer, boxes.data(), sizeof(Box) * size_t(count));
    // The nodes follow exactly count boxes, which is where a query looks for them by way of
    // BufferCount.
    std::memcpy(Boxes(buffer) + count, nodes.data(), sizeof(Node) * nodes.size());
    if (Buffer) ::operator delete(Buffer);
    Buffer = buffer;
    BufferCount = BufferCapacity = count;
    CachedWords[0] = int32_t(nodes.size());
    PendingFaces.Free();
    pendingBoxes.Free();
}

void AuxMeshCache::CollectFacesAlongSegment(const comms::cVec3& point, const comms::cVec3& normal, float depthIn, float depthOut,
                                SmallArray64& result) const {
    result.Clear();
    if (!Buffer || BufferCount == 0) return;
    const Box* boxes = Boxes(Buffer);
    const Node* nodes = reinterpret_cast<const Node*>(boxes + BufferCount);
    const comms::cVec3 start = point - normal * depthIn;
    // Scaled so that t from 0 to 1 covers the whole segment: depths 2 and 3 start 2 normals behind
    // the point and run 5 normals forward.
    const comms::cVec3 along = normal * (depthIn + depthOut);
    const float o[3] = {start.x, start.y, start.z}, d[3] = {along.x, along.y, along.z};
    // An inner node pops one entry and pushes two, so the stack grows by at most one per level.
    // Halving keeps any int count of boxes to about 30 levels, well within 128.
    int stack[128];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node& n = nodes[stack[--top]];
        if (!Crosses(n.min, n.max, o, d)) continue;
        if (n.count > 0) {
            for (int i = n.first; i < n.first + n.count; ++i)
                if (Crosses(boxes[i].min, boxes[i].max, o, d)) result.Add(intptr_t(boxes[i].face));
        } else if (top + 2 <= 128) {
            stack[top++] = n.first;
            stack[top++] = n.first + 1;
        }
    }
}

}  // namespace scene

/*
 * Supplies a bucketed priority queue and two point grids. The queue threads nodes from its own
 * blocks into one list per bucket, and popped nodes return to a free stack for reuse. The grids
 * turn a point into integer cell numbers through QuantizePoint, for filing and lookup alike, so
 * equal positions always reach the same cell.
 */
#include "retopo/auto/retopo_grids.h"

#include <cmath>

#include "comms/core/log.h"
#include "retopo/auto/cross_field_engine.h"

namespace retopo {

int DistanceBucketQueue::BucketOf(float key) {
    const float scaled = key * kBucketsPerUnit;
    if (!(scaled >= 0)) return -1;
    // The largest float below 2^31: the cap keeps the conversion to int in range, infinity
    // included.
    if (scaled >= 2147483520.0f) return 2147483520;
    return int(std::floor(scaled));
}

void DistanceBucketQueue::Push(int32_t payload, float key) {
    int i = BucketOf(key);
    if (i < 0) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            comms::LogMessage("Retopology distance queue: a key below 0 (%g) was filed as 0.", double(key));
        }
        key = 0;
        i = 0;
    }
    // Pop leaves lowest_ at the bucket it last reached, so a smaller key must pull it back or it
    // would be missed.
    if (i < lowest_) lowest_ = i;
    if (freeNodes_.count == 0) {
        Node* block = new Node[kNodesPerBlock];
        blocks_.Add(block);
        // The block's first node on top, so that a fresh block is used in order.
        for (int k = kNodesPerBlock - 1; k >= 0; --k) freeNodes_.Add(&block[k]);
    }
    Node* node = freeNodes_[--freeNodes_.count];
    node->payload = payload;
    node->key = key;
    if (i >= buckets_.Count()) buckets_.AddCopies(nullptr, i + 1 - buckets_.Count());
    node->next = buckets_[i];
    buckets_[i] = node;
}

const DistanceBucketQueue::Node* DistanceBucketQueue::Pop() {
    const int count = buckets_.Count();
    while (lowest_ < count && !buckets_[lowest_]) ++lowest_;
    if (lowest_ >= count) return nullptr;
    Node* node = buckets_[lowest_];
    buckets_[lowest_] = node->next;
    // The node goes on top of the free stack, so the very next Push overwrites it.
    freeNodes_.Add(node);
    return node;
}

void DistanceBucketQueue::Free() {
    for (int i = 0; i < blocks_.count; ++i) delete[] blocks_[i];
    blocks_.Free();
    freeNodes_.Free();
    buckets_.Free();
    lowest_ = 0;
}

float NormalDiscountedDistance2(const comms::cVec3& p, const comms::cVec3& q, const comms::cVec3& n) {
    const comms::cVec3 d = p - q;
    const float t = d.Dot(n);
    // An offset of 10 along n and 3 across it gives 3 * 3 + 3 * 3 = 18 instead of 109.
    const comms::cVec3 e = d - n * (0.7f * t);
    return e.x * e.x + e.y * e.y + e.z * e.z;
}

GridKey QuantizePoint(const comms::cVec3& v, float s) {
    return GridKey{unihash_detail::RoundHalfDown(v.x * s), unihash_detail::RoundHalfDown(v.y * s),
                   unihash_detail::RoundHalfDown(v.z * s)};
}

VertexWeldGrid::Key VertexWeldGrid::KeyOf(const comms::cVec3& p) {
    const GridKey k = QuantizePoint(p, kCellsPerUnit);
    return Key(uint32_t(k.a), uint32_t(k.b), uint32_t(k.c));
}

// Points match by cell, not by distance: x = 0.0039 falls in cell 0 and x = 0.0040 in cell 1.
int VertexWeldGrid::Find(const comms::cVec3& p) const {
    const int32_t* v = table.Get(KeyOf(p), 0);
    return v ? *v : -1;
}

void VertexWeldGrid::File(const comms::cVec3& p, int vertex) { table.Add(KeyOf(p), vertex); }

FaceCentroidGrid::Key FaceCentroidGrid::KeyOf(const comms::cVec3& p) {
    const GridKey k = QuantizePoint(p, kCellsPerUnit);
    return Key(uint32_t(k.a), uint32_t(k.b), uint32_t(k.c));
}

void FaceCentroidGrid::File(const comms::cVec3& centroid, int face) {
    table.Add(KeyOf(centroid), Entry{centroid.x, centroid.y, centroid.z, face});
}

// Adds to what the table already holds, and the centroids must be set beforehand.
void FaceCentroidGrid::FileFaces(const CrossFieldQuadrangulator& engine) {
    for (int f = 0; f < engine.faces.count; ++f) File(engine.faces[f].centroid, f);
}

}  // namespace retopo

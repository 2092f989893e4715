#pragma once
// Small pieces the stages of the automatic retopology share: a bucketed
// queue for growing regions over faces by distance, a distance that mostly
// ignores offsets along a normal, and the integer cell keys under which
// points are filed (the vertex welding grid and the grid of face centroids
// searched around the guide strokes).

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/unihash.h"
#include "comms/core/list.h"
#include "comms/core/math.h"

namespace retopo {

struct CrossFieldQuadrangulator;

// Payloads filed by non-negative keys in buckets 0.2 wide; the lowest
// non-empty bucket comes out first, within a bucket the last pushed.
class DistanceBucketQueue {
public:
    static constexpr int kNodesPerBlock = 512;
    static constexpr float kBucketsPerUnit = 5.0f;

    struct Node {
        int32_t payload;
        float key;
        Node* next;
    };

    DistanceBucketQueue() = default;
    ~DistanceBucketQueue() { Free(); }
    DistanceBucketQueue(const DistanceBucketQueue&) = delete;
    DistanceBucketQueue& operator=(const DistanceBucketQueue&) = delete;

    // A negative key (or not a number) is filed in bucket 0.
    void Push(int32_t payload, float key);
    // The node of the lowest non-empty bucket, readable until the next
    // push; null when the queue is empty.
    const Node* Pop();
    // Frees every block and the bucket and free-node storage.
    void Free();

    // The bucket of a key: floor(key * 5) in single precision.
    static int BucketOf(float key);

    int BlockCount() const { return blocks_.count; }
    int BucketCount() const { return buckets_.Count(); }

private:
    comms::cList<Node*> blocks_;
    comms::cList<Node*> freeNodes_;
    DynArray<Node*> buckets_;
    int lowest_ = 0;
};

// |d'|^2 with d = p - q and d' = d - 0.7 (d . n) n: 70 % of the offset along
// the unit direction n is left out.
float NormalDiscountedDistance2(const comms::cVec3& p, const comms::cVec3& q, const comms::cVec3& n);

struct GridKey {
    int32_t a, b, c;
    bool operator==(const GridKey&) const = default;
};

// The cell of v at s cells per unit: per coordinate the nearest integer
// (ties to even) to float(c * s) - 0.49999999999, which is floor(c * s) for
// a product that is not an integer. Filing and lookup both use it.
GridKey QuantizePoint(const comms::cVec3& v, float s);

// Vertices welded by their position on a grid of 1/256: a new vertex goes to
// the end of its cell's chain, a lookup takes the first.
class VertexWeldGrid {
public:
    static constexpr float kCellsPerUnit = 256.0f;
    using Key = UniKey3Weighted<4096u, 16777216u>;
    using Table = UniHash<Key, int32_t, 1024>;

    static Key KeyOf(const comms::cVec3& p);
    // The vertex filed in p's cell, -1 when none.
    int Find(const comms::cVec3& p) const;
    void File(const comms::cVec3& p, int vertex);

    Table table;
};

// Every face of the working mesh filed by its centroid on a grid of 4 units.
class FaceCentroidGrid {
public:
    static constexpr float kCellsPerUnit = 0.25f;
    static constexpr uint32_t kBuckets = 100001;
    using Key = UniKey3Shifted;
    struct Entry {
        float x, y, z;
        int32_t face;
    };
    using Table = UniHash<Key, Entry, 8192>;

    FaceCentroidGrid() : table(kBuckets) {}

    static Key KeyOf(const comms::cVec3& p);
    // Files every face of the engine under its centroid.
    void FileFaces(const CrossFieldQuadrangulator& engine);
    void File(const comms::cVec3& centroid, int face);
    // visit(face, squared distance from sample) for every face filed in the
    // 27 cells around the sample's cell.
    template <class F>
    void ForEachNear(const comms::cVec3& sample, F&& visit) const {
        const GridKey k = QuantizePoint(sample, kCellsPerUnit);
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const Key key(uint32_t(k.a + dx), uint32_t(k.b + dy), uint32_t(k.c + dz));
                    for (int n = 0;; ++n) {
                        const Entry* e = table.Get(key, n);
                        if (!e) break;
                        visit(e->face, sample.DistanceSq(comms::cVec3(e->x, e->y, e->z)));
                    }
                }
    }

    Table table;
};

}  // namespace retopo

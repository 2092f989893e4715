#pragma once
// The mesh simplifier's bucketed priority queue of collapse candidates and the
// quadric of face normals from which a candidate's cost is computed.

namespace app {

// The first fields of every record that can be queued; the links live inside
// the simplifier's candidate records, so the queue allocates nothing.
struct CollapseQueueNode {
    int key = -1;  // -1 while not queued
    CollapseQueueNode* prev = nullptr;
    CollapseQueueNode* next = nullptr;
};

class CollapseQueue {
public:
    static constexpr int kBucketCount = 16000;

    // Bucket of a cost: a doubling lowers the key by 200; cost 1 is key 1000;
    // costs of 0 or less (and the tiniest ones) go to the top bucket, NaN to 0.
    static int KeyOfCost(float cost);

    // (Re)queues the node at the head of its cost's bucket.
    void Push(CollapseQueueNode* node, float cost);
    // Unlinks a queued node; a node that is not queued is left alone.
    void Remove(CollapseQueueNode* node);
    // The node with the highest key (the cheapest), last pushed first within a
    // bucket; null when empty. take removes it as well.
    CollapseQueueNode* Top(bool take);

private:
    int top_ = 0;
    CollapseQueueNode* buckets_[kBucketCount] = {};
};

// Upper triangle of a symmetric 3x3 matrix of summed normal outer products.
struct NormalQuadric {
    double xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;

    // Adds the outer product of the unit normal times twice the area.
    void AddTriangle(const float a[3], const float b[3], const float c[3]);
    float Evaluate(float x, float y, float z) const;
};

}  // namespace app

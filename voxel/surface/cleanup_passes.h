#pragma once
// The queue of the shortest-first collapse passes, shared by the passes and
// open to the tests: edges wait in buckets by the logarithm of their length
// and come out shortest bucket first, the newest entry of a bucket first.

#include <cstdint>
#include <vector>

#include "voxel/surface/edit_mesh.h"

namespace voxel {

// The bucket of a length: the integer part (toward zero) of 20 log2(length),
// -200 for 0. Lengths that are negative, NaN or infinite get the bucket
// kNeverTakenKey, like every length of 2^50 and more.
int CollapseLengthKey(float length);
constexpr int kNeverTakenKey = 1000;

struct CollapseEntry {
    VertexId a = 0, b = 0;
    float length = 0;
    int key = 0;
};

class CollapseQueue {
public:
    // Empties the queue, keeping its storage.
    void Clear();
    // Queues the edge a-b under the bucket of its length; entries of the
    // bucket kNeverTakenKey and above are dropped (never taken).
    void Push(VertexId a, VertexId b, float length);
    // The next entry: the smallest bucket first, in it the newest entry;
    // false when the queue is empty.
    bool Pop(CollapseEntry& out);
    bool Empty() const { return queued_ == 0; }

private:
    struct Slot {
        CollapseEntry entry;
        int next;
    };
    static constexpr int kLowestKey = -3000;  // below the bucket of the smallest float
    std::vector<Slot> slots_;
    std::vector<int> heads_ = std::vector<int>(size_t(kNeverTakenKey - kLowestKey), -1);
    std::vector<int> free_;
    int lowest_ = kNeverTakenKey - kLowestKey;  // no bucket below this one holds an entry
    int queued_ = 0;
};

// What one run over the queue did.
struct CollapseQueueRun {
    int taken = 0;      // entries taken out
    int requeued = 0;   // entries queued again under a changed length
    int collapsed = 0;  // edges collapsed
};

// Takes the queue's entries in order: an entry whose edge still has its
// length's bucket is collapsed (with flatOnly only where its two faces lie
// flat to each other); one whose length moved to another bucket is queued
// again under its present length. Entries whose edge no longer exists are
// dropped.
CollapseQueueRun RunCollapseQueue(SurfaceEditMesh& mesh, CollapseQueue& queue, bool flatOnly);

}  // namespace voxel

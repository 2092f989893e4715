#pragma once
// Search structure of boxes around faces, kept with the paint model: boxes
// with a face index are queued, the index is built once from the queue, and
// a query gives the faces whose boxes a segment crosses. The built index is
// read-only, so queries may run on several threads at once.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"

namespace scene {

class AuxMeshCache {
public:
    AuxMeshCache() = default;
    AuxMeshCache(const AuxMeshCache&) = delete;
    AuxMeshCache& operator=(const AuxMeshCache&) = delete;
    ~AuxMeshCache();

    // Frees the buffer, zeroes the cached words and empties the queue.
    void Clear();

    // Queues a box (min and max corners) with its face.
    void AddBox(const comms::cVec3& min, const comms::cVec3& max, int face);
    // Builds the index from the queued boxes (and those of an earlier build)
    // and empties the queue; a call with nothing queued changes nothing.
    void Build();
    // Empties result, then adds the face of every box crossed by the segment
    // from point - normal x depthIn of length (depthIn + depthOut) x |normal|.
    // Only reads the index: the bakers' threads call it at the same time,
    // each with its own list.
    void CollectFacesAlongSegment(const comms::cVec3& point, const comms::cVec3& normal, float depthIn,
                                  float depthOut, SmallArray64& result) const;

    void* Buffer = nullptr;  // owned, from ::operator new: the boxes, then the nodes
    int BufferCount = 0;     // boxes in the built index
    int BufferCapacity = 0;
    int32_t CachedWords[4] = {0, 0, 0, 0};  // node count, 0, 0, 0
    DynArray<int> PendingFaces;  // faces whose boxes wait for the next build

private:
    struct PendingBox {
        float min[3], max[3];
    };
    DynArray<PendingBox> pendingBoxes;  // one per entry of PendingFaces
};

}  // namespace scene

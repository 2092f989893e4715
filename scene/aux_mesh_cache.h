#pragma once
// Search structure of boxes around faces, kept with the paint model. Only its
// storage and its emptying live here; building and querying belong to the
// code that fills it.

#include <cstdint>

#include "ClassEngine/dynarray.h"

namespace scene {

class AuxMeshCache {
public:
    AuxMeshCache() = default;
    AuxMeshCache(const AuxMeshCache&) = delete;
    AuxMeshCache& operator=(const AuxMeshCache&) = delete;
    ~AuxMeshCache();

    // Frees the buffer, zeroes the cached words and empties both index lists.
    void Clear();

    void* Buffer = nullptr;  // owned, from ::operator new
    int BufferCount = 0;
    int BufferCapacity = 0;
    int32_t CachedWords[4] = {0, 0, 0, 0};
    DynArray<int> PendingFaces;  // faces whose boxes wait for the next build
    DynArray<int> Results;       // the last query's faces
};

}  // namespace scene

#include "scene/aux_mesh_cache.h"

namespace scene {

AuxMeshCache::~AuxMeshCache() { Clear(); }

void AuxMeshCache::Clear() {
    if (Buffer) ::operator delete(Buffer);
    Buffer = nullptr;
    BufferCount = BufferCapacity = 0;
    for (int32_t& w : CachedWords) w = 0;
    PendingFaces.NValues = 0;
    Results.NValues = 0;
}

}  // namespace scene

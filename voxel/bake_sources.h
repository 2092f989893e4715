#pragma once
// What the texture bake and the detail projection read of the voxel
// volumes: a ray cast into the current volume's surface, the surface colour
// and the field gradient at a hit, and the surface caches around a run.

#include <cstdint>

#include "comms/core/math.h"

namespace voxel {

class VolumeObject;

struct VoxelRayHit {
    comms::cVec3 point{0, 0, 0};
    comms::cVec3 normal{0, 0, 0};
    VolumeObject* volume = nullptr;
};

// The nearest surface of the current volume on the ray within reach; safe on
// the bake's worker threads. Not built yet (voxel/pending.cpp): no hit.
bool CastRayIntoVoxels(const comms::cVec3& origin, const comms::cVec3& direction, float reach, VoxelRayHit& hit);
// The packed surface colour at a hit and its specular level (0..255). Not
// built yet: grey 0xFF808080, specular 0.
uint32_t VoxelColorAt(const VoxelRayHit& hit, const comms::cVec3& normal, int* specular);
// The field gradient of the hit's volume at a point. Not built yet: zero.
comms::cVec3 VoxelGradientAt(const VoxelRayHit& hit, const comms::cVec3& point, float step);
// Brings every volume's surface polygons up to date before a run, and frees
// the ray-cast surface cache and the volumes' temporary data after it. Not
// built yet: nothing.
void UpdateAllVoxelSurfaces();
void ReleaseVoxelSurfaceCache();
void ReleaseVolumeTempData();

}  // namespace voxel

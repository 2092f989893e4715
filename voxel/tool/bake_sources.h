#pragma once
// What the texture bake and the detail projection read of the voxel
// volumes: a ray cast into the current volume's surface, the surface colour
// and the field gradient at a hit, and the surface caches around a run.

#include <cstdint>

#include "comms/core/math.h"

namespace voxel {

class VolumeObject;

struct CellMesh;

struct VoxelRayHit {
    comms::cVec3 point{0, 0, 0};
    comms::cVec3 normal{0, 0, 0};
    VolumeObject* volume = nullptr;
    // The cell-mesh triangle hit, when the ray went through the triangle
    // index: its mesh, first index-list entry and barycentric u, v.
    const CellMesh* mesh = nullptr;
    int corner = 0;
    float u = 0, v = 0;
};

// The nearest surface on the ray (ahead or behind) within reach: through the
// world triangle index when it is built, else the field search of the
// current volume; safe on the bake's worker threads (voxel/brush/bake_surface.h).
bool CastRayIntoVoxels(const comms::cVec3& origin, const comms::cVec3& direction, float reach, VoxelRayHit& hit);
// The packed surface colour at a hit, blended over the shown volumes, and
// its specular level (0..255).
uint32_t VoxelColorAt(const VoxelRayHit& hit, const comms::cVec3& normal, int* specular);
// The unit gradient of the shown volumes' blurred field at a point (into the
// matter); the hit's normal where the field is flat.
comms::cVec3 VoxelGradientAt(const VoxelRayHit& hit, const comms::cVec3& point, float step);
// Builds the world triangle index before a run (smoothed once), and after it
// empties the index and puts the unsmoothed vertices back.
void PrepareVoxelSurfaceCache();
void ReleaseVoxelSurfaceCache();
// Brings every volume's surface polygons up to date before a run
// (voxel/render/frame_step.cpp); after it the bake materials and proxies of
// the shown volumes are released (voxel/render/bake_materials.h).
void UpdateAllVoxelSurfaces();
void ReleaseVolumeTempData();

}  // namespace voxel

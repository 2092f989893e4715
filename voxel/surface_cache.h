#pragma once
// The surface colour cache a volume may own: painted triangle meshes with
// their colour layers, baked back onto a rebuilt surface.

#include "comms/core/math.h"

namespace voxel {

class SurfaceCache;
class VolumeObject;

// Deletes a volume's cache; null is ignored.
void DeleteSurfaceCache(SurfaceCache* cache);

// Smooths the volume's surface cache around a point (volume space) with the
// radius and strength. Absent: nothing.
void SmoothSurfaceCache(VolumeObject* volume, const comms::cVec3& point, float radius, float strength);

}  // namespace voxel

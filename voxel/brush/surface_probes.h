#pragma once
// Where the voxel surface is: points moved onto it and the surface normal
// blended over the shown volumes. They read samples only; the world-space
// ones go through VisibleInstances. Searches along lines are members of
// VolumeObject (FindSurfaceOnLine, FindSurfaceAlongGradient).

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"

namespace voxel {

class VolumeObject;

// The point (volume lattice units) moved onto the volume's surface by at
// most 9 gradient steps; a point on the surface, or in a region without
// gradient, comes back unchanged.
comms::cVec3 ProjectPointToSurface(const comms::cVec3& p, VolumeObject& volume);
// Every point of the list replaced by its projection.
void ProjectPointsToSurface(DynArray<comms::cVec3>& points, VolumeObject& volume);
// The unit normal at a world point, each shown instance weighted by
// (sample / 32768)^64; zero where no instance holds matter.
comms::cVec3 BlendedSurfaceNormal(const comms::cVec3& p);

}  // namespace voxel

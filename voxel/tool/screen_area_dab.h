#pragma once
// The screen-area dab's screen scale (ScreenAreaDab, voxel/tool/area_dab.h, runs
// the screen-shape cut pass of voxel/core/region_passes.h over every cell).

#include <cstdint>

#include "comms/core/math.h"

namespace voxel {

// The world length of one pixel at the point, from the camera's up step;
// false when the point lies behind the camera or the step stays on one
// pixel.
bool ScreenAreaScale(const comms::cVec3& point, float& scale);

class VolumeObject;
// Whether one of the cell's 26 neighbours is hidden (mark 0x40).
bool HasHiddenNeighbour(VolumeObject& volume, int32_t x, int32_t y, int32_t z);

}  // namespace voxel

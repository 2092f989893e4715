#pragma once
// The screen-area dab's per-cell job and the parameters it reads: written
// by ScreenAreaDab (voxel/area_dab.h) before the parallel run, only read
// during it.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"
#include "voxel/volume.h"

namespace voxel {

struct ScreenAreaJobParams {
    DynArray<CellKey> cells;  // every cell of the source, indexed by the job
    VolumeObject* source = nullptr;
    VolumeObject* target = nullptr;  // null or the source: the matter is only taken away
    float rect[4] = {0, 0, 0, 0};    // window rectangle x, y, width, height
    int32_t cellExtent = 9;          // lattice points of a cell box on each axis
    uint8_t notInverted = 1;         // Ctrl XOR the mode's invert flag is false
    uint8_t removeFromSource = 1;
    uint8_t hasAmount = 0;
    uint8_t reverse = 0;
    float screenScale = 0;  // world length of one pixel at the picked point
};
extern ScreenAreaJobParams ScreenAreaJob;

// One cell of the job list: where the screen area (inverted while the
// action is) covers its samples, the matter moves into the target (each
// target sample at least what moved) and, with removeFromSource, leaves the
// source (each sample at most 65535 minus the area's weight).
void ScreenAreaCellJob(int index);

// The world length of one pixel at the point, from the camera's up step;
// false when the point lies behind the camera or the step stays on one
// pixel.
bool ScreenAreaScale(const comms::cVec3& point, float& scale);

}  // namespace voxel

#pragma once
// Which texels of a Ptex plane are taken: one per Ptex plane, owned by its
// render target.

#include <cstdint>

#include "ClassEngine/bitarray.h"

namespace scene {

struct PtexPlaneOccupancy {
    BitArray Cells;            // bit x + y * rtSizeX: 1 = taken
    int32_t FreeCount = 0;     // texels whose bit is 0 (not raised when a rectangle is given back)
    int32_t StartRowHint = 0;  // row of the last successful single placement

    PtexPlaneOccupancy(int sizeX, int sizeY) : FreeCount(sizeX * sizeY) {}
};

}  // namespace scene

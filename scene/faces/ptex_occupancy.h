#pragma once
// Ptex planes: square atlases of per-face texel rectangles. A plane is a
// render target named "PtexPlane%d", usually with a texture set of the same
// name and a material "PtexMtl%d"; its occupancy record says which texels
// are taken. Every rectangle is placed with a border of one texel on each
// side.

#include <cstdint>

#include "ClassEngine/bitarray.h"

namespace scene {

struct PtexPlaneOccupancy {
    BitArray Cells;            // bit x + y * rtSizeX: 1 = taken
    int32_t FreeCount = 0;     // texels whose bit is 0 (not raised when a rectangle is given back)
    int32_t StartRowHint = 0;  // row of the last successful single placement

    PtexPlaneOccupancy(int sizeX, int sizeY) : FreeCount(sizeX * sizeY) {}
};

// Texels of one face's rectangle, without border.
struct PtexTileSize {
    int32_t Width;
    int32_t Height;
};

// Where a face's texels lie in a Ptex plane.
struct PtexTilePlacement {
    float UMin;   // (x + 1) / rtSizeX, x the bordered rectangle's left cell
    float VMin;   // (y + 1) / rtSizeY
    float UMax;   // edge after the face's last texel column
    float VMax;   // edge after the face's last texel row
    int32_t RenderTarget;
    int32_t Material;
    int32_t UVSet;
    int32_t Width;   // texel columns without border
    int32_t Height;  // texel rows without border
};
static_assert(sizeof(PtexTilePlacement) == 36);

// The plane side chosen by the PtexTextureSize option: 256 << index.
int PtexPlaneSize();

}  // namespace scene

#pragma once
// The voxel engine's debug lists, drawn over every frame until Escape is held.
// Points, coloured boxes and world lines are the scratch lists of
// screen_overlays.h; a missing colour (a colour list shorter than its
// element list) draws in 0xFFFF00FF.

#include <cstdint>
#include <string>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"
#include "voxel/core/screen_overlays.h"

namespace voxel {

struct DebugSphere {
    comms::cVec3 centre;
    float radius = 0;
    uint32_t colour = 0;
};
struct DebugCell {
    int32_t x, y, z;
};
struct DebugLabel {
    comms::cVec3 position;
    std::string text;
    uint32_t colour = 0xFFFFFFFFu;
    uint8_t width = 0, height = 0;
};

extern DynArray<ScratchBox> DebugBoxes;  // drawn as translucent boxes, no colour
extern DynArray<DebugSphere> DebugSpheres;
extern DynArray<comms::cVec3> DebugScreenPoints;  // x, y in window pixels
extern DynArray<uint32_t> DebugScreenPointColours;
extern DynArray<comms::cVec3> DebugScreenLines;  // two points a line, x, y in pixels
extern DynArray<uint32_t> DebugScreenLineColours;
extern DynArray<DebugCell> DebugCells;
extern DynArray<DebugLabel> DebugLabels;

// Draws every list that holds something, in the order points, boxes,
// coloured boxes, spheres, screen points, screen lines, world lines, cells,
// labels (the labels only while Ctrl and Alt are held); while Escape is held
// each drawn list is emptied after it is drawn, the labels whether drawn or
// not.
void DrawVoxelDebugOverlay();

}  // namespace voxel

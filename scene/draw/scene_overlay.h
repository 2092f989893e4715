#pragma once
// What lies over the model in the 3D view: the ground grid in measurement
// units, the coloured axes with their letters, the translucent symmetry
// planes and the frame of the navigation zone. Drawn every frame after the
// model; main thread only.

#include <cstdint>

#include "comms/core/math.h"

namespace scene {

// The grid step of the last drawn grid (scene units), read by the measuring
// tools.
extern float CurrentGridStep;
// Grid steps are multiplied by the scene scale while set.
extern bool WorldUnitsMode;

// A step brought into [30, 150) scene units by halving and fifths (or
// doubling and fives), as the automatic grid density does.
float AutomaticGridStep(float step);

struct OverlayGrid {
    int lines = 0;     // lines each side of the origin
    float step = 0;    // between the main lines
    int sub = 0;       // subdivisions between two main lines
};
// The grid the options ask for at `units` display units per scene unit
// (scale: the scene scale, used in world-units mode); false when there is
// no grid to draw (units not above 0, or not finite).
bool ComputeOverlayGrid(float units, float scale, OverlayGrid* out);
// Queues the grid's lines into the 3D line batch; the z = 0 and x = 0 lines
// give way to the shown axes. Gives the axis length (the grid's extent).
float QueueOverlayGrid(const OverlayGrid& grid);
// Queues the axes (from the origin to +-length) that the options show.
void QueueOverlayAxes(float length);
// Queues the symmetry planes of the axes in mask, spanning box (minimum x,
// y, z, maximum x, y, z) at the plane positions, transformed by m.
void QueueSymmetryPlanes(int mask, const comms::cVec3& position, const float box[6], const comms::cMat4& m);

// The frame of the navigation zone while "DisplayNaviZone" is on and the
// view's dock space exists: the dock space inset by "NaviZoneWidth", moved
// right by the tool panel's width and down by 28 pixels (left, top, width,
// height), in white with alpha trunc("NaviZoneOpacity" x 255).
bool NavigationFrame(float rect[4], uint32_t* colour);

// The whole overlay: grid, axes, symmetry planes and the navigation frame,
// as the options and the symmetry menu set them. The tools draw their own
// overlays after it.
void DrawSceneOverlay();

}  // namespace scene

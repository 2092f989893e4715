#pragma once
// How the current voxel brush picks and places its dabs: asked by the stroke
// driver and the voxel brush engine.

namespace paint {

// The brush starts its dabs in empty space (not on the surface): the current
// brush extension's answer, or voxel modes 8 and 43, mode 14 with secondary
// mode 9, and modes 34, 35 and 37 while the stroke mode is 20.
bool VoxelModePicksEmptySpace();
// The brush works as an airbrush: the extension's answer, or voxel modes 0,
// 1, 6, 45, 47 and 48, or any mode on a current volume in surface mode while
// the Shift latch holds.
bool VoxelModeIsAirbrush();
// The brush draws on a plane: the extension's own answer while one is set;
// otherwise modes 9 and 10, and the "DrawOnPlane" option in modes 34-37 or
// while a mask shape is selected for a mode that does not work on the
// surface.
bool VoxelModeDrawsOnPlane();

}  // namespace paint

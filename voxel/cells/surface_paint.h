#pragma once
// The paint room's operations on the voxel surfaces (ApplyDabToVoxelSurfaces
// and PaintVisibleVoxelSurfaces are declared with the tool's services). The
// vertex record handed to the operations is the texel record of the paint
// engine: the vertex's layer colour and specular in a scratch sample, its
// freeze value in a scratch texel; what the operation leaves there is
// written back, the freeze also into the normal's length.

#include "scene/mesh/surface_frames.h"

namespace voxel {

// The screen-area operation over the window rectangle {x, y, width,
// height}: every vertex of a visible volume (ghosts as they allow) whose
// rounded lattice point projects into the area shape, weighted by the
// shape's mask.
void ApplyAreaToVoxelSurfaces(scene::SurfaceOperation op, float x, float y, float width, float height,
                              float areaParam);
// The hide tool: the vertices under the area shape (or, without one, within
// the pen radius of the pick point) are hidden (freeze 1), or shown again
// with unhide. The number of vertices changed.
int HideOnVoxelSurfaces(bool unhide);

}  // namespace voxel

#pragma once
// Staleness of the boxes of the spatial grid's cells.

namespace scene {

// Set whenever the box of a grid cell is invalidated, never reset: while it
// is set, the cursor pick rebuilds the box of every cell whose valid flag is
// clear before it casts its ray.
extern bool CellBoundsStale;

}  // namespace scene

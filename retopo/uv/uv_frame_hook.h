#pragma once
// The pieces of the UV tool's per-frame hook (UV_map_Tool::RunFrameHook)
// that follow the state from frame to frame: the current group's fallback,
// the tidying of the path points, and the UV brush and tweak.

#include <cstdint>

#include "comms/core/math.h"

namespace retopo {

class ClusteredMesh;
class UV_map_Tool;

// The UV brush's pull for the milliseconds since its last frame (at most
// 500 count): dt times "PEN_DEPTH" over 1500, times the pen pressure while
// the depth follows it.
float UVBrushStrength(uint32_t elapsedMs);
// A hidden current group gives way to the next shown group after it, else
// the nearest shown one before it; true when the current group changed.
bool FallBackToVisibleGroup(ClusteredMesh& mesh);
// With dropDuplicates, the first path point that repeats the one before it
// goes (after a selection undo step); a path naming a vertex that is gone
// is emptied.
void TidyPathPoints(ClusteredMesh& mesh, bool dropDuplicates);
// One frame of the UV brush at the pointer (window pixels) with the left
// button held or not: Ctrl pulls (Shift with it pushes), Shift alone relaxes,
// neither drags the brush set by the pointer's UV movement. Released, the
// brush set empties.
void UVBrushStep(UV_map_Tool& tool, uint32_t elapsedMs, const comms::cVec2& pointer, const comms::cVec2& previous,
                 bool held, bool shift, bool ctrl);
// Moves each brush-set UV vertex by d times its weight, and under symmetry
// its mirror partner by the link's 2x2 map of d.
void DragUVBrushSet(ClusteredMesh& mesh, const comms::cVec2& d);

}  // namespace retopo

#pragma once
// What the UV tool asks of the retopology tool and its editor: the global
// retopology tool, the merge option of coarse meshes, the screen distance of
// two points and the quads-only switch of new faces.

#include "comms/core/math.h"

namespace retopo {

class UV_map_Tool;

// The global retopology tool (retopo/tool/retopo_room_tool.cpp).
UV_map_Tool* GetRetopoTool();

// The merge option "MergeCoarsedMesh": exported meshes are fitted so that
// their limit surface is the drawn one (retopo/tool/retopo_merges.cpp).
bool MergeCoarsedMeshOn();

// The pixel distance of the screen projections of two points, or 100000
// when their clip depths differ by more than 20 (retopo/uv/screen_picks.cpp).
float ScreenDistance(const comms::cVec3& a, const comms::cVec3& b);

// New faces of the retopology tool are quads only (the panel's
// "QuadsOnly"); false at start.
extern bool QuadsOnly;

}  // namespace retopo

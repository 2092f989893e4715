#pragma once
// What the UV tool asks of the retopology tool and its editor: the global
// retopology tool, the gizmo of a reference mesh being placed, the store
// slots of the UV layout, the option that lets drawn strokes be continued,
// and the screen distance of two points.

#include "comms/core/math.h"

namespace retopo {

class UV_map_Tool;

// The global retopology tool. Absent: the global UV tool.
UV_map_Tool* GetRetopoTool();

// The program-wide gizmo of a reference mesh: whether one exists, whether a
// handle of it is in use, and its deletion. Absent: none.


// The merge option "MergeCoarsedMesh": exported meshes are fitted so that
// their limit surface is the drawn one. Absent: off.
bool MergeCoarsedMeshOn();


// The pixel distance of the screen projections of two points, or 100000
// when their clip depths differ by more than 20 (retopo/uv/screen_picks.cpp).
float ScreenDistance(const comms::cVec3& a, const comms::cVec3& b);

// New faces of the retopology tool are quads only (the panel's
// "QuadsOnly"); false at start.
extern bool QuadsOnly;

}  // namespace retopo

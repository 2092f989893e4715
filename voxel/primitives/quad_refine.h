#pragma once
// Refining a quad mesh before it is merged into a volume: every quad split
// into a grid whose cells are about a given world length, with an extra
// loop a tenth of a segment beside every sharp edge so creases survive the
// volume's smoothing. Shared edges are split once, so the result stays
// welded.

#include "comms/core/math.h"

namespace comms {
class PolyMesh;
}

namespace voxel {

// In place, with the mesh placed in the world by m and the target edge
// length step (world units). A mesh holding any polygon that is not a quad,
// or a step that is not positive, is left unchanged.
void RefineQuadMesh(comms::PolyMesh& mesh, const comms::cMat4& m, float step);

}  // namespace voxel

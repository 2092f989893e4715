#pragma once
// Surface-mode vertex passes over the cell meshes of a dab, run on the task
// pool. The pass state is process-wide: one pass at a time, valid while the
// launch runs.

#include <cstdint>

#include "voxel/cells/cell_walk.h"

namespace voxel {

class VolumeObject;
struct CellMesh;

// A vertex and its 16-bit mask.
using MaskedVertexFunction = void (*)(CellVertex* vertex, uint16_t mask);

struct SurfaceMeshPass {
    VolumeObject* volume = nullptr;
    CellMesh** const* meshes = nullptr;  // one mesh slot per cell of the dab; a slot may be empty
    int32_t count = 0;
    float direction[3] = {0, 0, 0};  // the pen's direction (world space)

    // Every vertex facing the pen (every vertex while paint::IgnoreBackfaces
    // is off) goes through the callback with (snapshot, current, the
    // snapshot's mask); moved vertices get their normals rebuilt.
    void RunWithReference(CellWalkFunctionC callback);
    // The same with (current, snapshot, working copy).
    void Run(CellWalkFunctionB callback);
    // Every vertex facing the direction as given (world or volume space, as
    // the caller's normals are) goes through the callback with its mask;
    // the facing test uses the saved (pre-edit) normals in the voxel tool's
    // modes 50 to 52 with sub-mode 6. Nothing else is changed.
    void RunWithMask(MaskedVertexFunction callback);
};

}  // namespace voxel

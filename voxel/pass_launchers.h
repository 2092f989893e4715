#pragma once
// Surface-mode vertex passes over the cell meshes of a dab, run on the task
// pool. The pass state is process-wide: one pass at a time, valid while the
// launch runs.

#include <cstdint>

#include "voxel/cell_walk.h"

namespace voxel {

class VolumeObject;
struct CellMesh;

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
};

}  // namespace voxel

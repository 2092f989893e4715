// Launchers of the surface-mode vertex passes.
#include "voxel/pass_launchers.h"

#include "paint/modificators.h"
#include "voxel/parallel.h"
#include "voxel/volume.h"

namespace voxel {

namespace {

// The loop's lambda captures nothing and finds its pass here, so two launches must not overlap or
// nest.
const SurfaceMeshPass* CurrentPass = nullptr;

template <void (*Body)(CellMesh*)>
void RunOverSlots(const SurfaceMeshPass& pass) {
    if (pass.count <= 0 || !pass.meshes) return;
    CurrentPass = &pass;
    ParallelForRange(0, pass.count, [](int i) {
        CellMesh** slot = CurrentPass->meshes[i];
        if (slot && *slot) Body(*slot);
    });
    CurrentPass = nullptr;
}

// Fills the shared walk state before the loop starts. The direction is converted in a local copy,
// so the pass keeps its world-space value and can be run again.
void Publish(const SurfaceMeshPass& pass) {
    comms::cVec3 d(pass.direction[0], pass.direction[1], pass.direction[2]);
    if (pass.volume) pass.volume->WorldDirToVolume(d);
    CellVertexWalk& walk = CurrentCellWalk;
    walk.cells = nullptr;
    walk.viewDirection[0] = d.x, walk.viewDirection[1] = d.y, walk.viewDirection[2] = d.z;
    walk.frontFacesOnly = paint::IgnoreBackfaces;
}

}  // namespace

void SurfaceMeshPass::RunWithReference(CellWalkFunctionC callback) {
    Publish(*this);
    // The loop body receives only a mesh pointer, so the callback must already be in the shared
    // walk when the loop starts.
    CurrentCellWalk.functionC = callback;
    RunOverSlots<CellVertexWalkMeshC>(*this);
}

void SurfaceMeshPass::Run(CellWalkFunctionB callback) {
    Publish(*this);
    CurrentCellWalk.functionB = callback;
    RunOverSlots<CellVertexWalkMeshB>(*this);
}

}  // namespace voxel

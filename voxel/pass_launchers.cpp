// Launchers of the surface-mode vertex passes.
#include "voxel/pass_launchers.h"

#include <tbb/parallel_for.h>

#include "paint/modificators.h"
#include "voxel/volume.h"

namespace voxel {

namespace {

const SurfaceMeshPass* CurrentPass = nullptr;

template <void (*Body)(CellMesh*)>
void RunOverSlots(const SurfaceMeshPass& pass) {
    if (pass.count <= 0 || !pass.meshes) return;
    CurrentPass = &pass;
    tbb::task_group_context context;
    tbb::parallel_for(
        tbb::blocked_range<int>(0, pass.count),
        [](const tbb::blocked_range<int>& r) {
            for (int i = r.begin(); i != r.end(); ++i) {
                CellMesh** slot = CurrentPass->meshes[i];
                if (slot && *slot) Body(*slot);
            }
        },
        context);
    CurrentPass = nullptr;
}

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
    CurrentCellWalk.functionC = callback;
    RunOverSlots<CellVertexWalkMeshC>(*this);
}

void SurfaceMeshPass::Run(CellWalkFunctionB callback) {
    Publish(*this);
    CurrentCellWalk.functionB = callback;
    RunOverSlots<CellVertexWalkMeshB>(*this);
}

}  // namespace voxel

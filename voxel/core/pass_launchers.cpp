// Launchers of the surface-mode vertex passes.
#include "voxel/core/pass_launchers.h"

#include "paint/strokes/modificators.h"
#include "voxel/core/parallel.h"
#include "voxel/core/parallel.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

// Runs a vertex callback over the filled mesh slots of a pass in parallel. Run and
// RunWithReference publish the direction and callback in CurrentCellWalk, then RunOverSlots hands
// each mesh to the matching walk; RunWithMask fills its own Masked record and visits the vertices
// itself. The loop bodies capture nothing and read these globals, so the state must be set before
// the loop starts and stay unchanged until it returns.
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

void Publish(const SurfaceMeshPass& pass) {
    comms::cVec3 d(pass.direction[0], pass.direction[1], pass.direction[2]);
    // Without a volume the direction is used as given.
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

namespace {

struct MaskedPass {
    const SurfaceMeshPass* pass = nullptr;
    MaskedVertexFunction callback = nullptr;
    bool cull = true;
    bool savedNormals = false;
    float direction[3] = {0, 0, 0};
} Masked;

void RunMaskedMesh(CellMesh* mesh) {
    const MaskedPass& m = Masked;
    const int n = mesh->vertices.Count();
    CellVertex* v = mesh->vertices.Data();
    // Saved normals are paired with vertices by index, so they are used only when both arrays have
    // the same length.
    const CellVertex* normals = m.savedNormals && mesh->referenceVertices.Count() == n ? mesh->referenceVertices.Data() : v;
    for (int k = 0; k < n; ++k) {
        const float* q = normals[k].normal;
        // The direction points away from the viewer: (0, 0, -1) against a normal (0, 0, 1) gives
        // -1 and passes. A side-on vertex gives 0 and passes too.
        if (m.cull && m.direction[0] * q[0] + m.direction[1] * q[1] + m.direction[2] * q[2] > 0) continue;
        m.callback(&v[k], v[k].freeze);
    }
}

}  // namespace

void SurfaceMeshPass::RunWithMask(MaskedVertexFunction callback) {
    if (!callback || count <= 0 || !meshes) return;
    Masked.pass = this;
    Masked.callback = callback;
    Masked.cull = paint::IgnoreBackfaces;
    const int mode = VoxelToolMode();
    Masked.savedNormals = mode >= 50 && mode <= 52 && VoxelToolSubMode() == 6;
    for (int i = 0; i < 3; ++i) Masked.direction[i] = direction[i];
    ParallelForRange(0, count, [](int i) {
        CellMesh** slot = Masked.pass->meshes[i];
        if (slot && *slot) RunMaskedMesh(*slot);
    });
    Masked.pass = nullptr;
    Masked.callback = nullptr;
}

void SurfaceMeshPass::Run(CellWalkFunctionB callback) {
    Publish(*this);
    CurrentCellWalk.functionB = callback;
    RunOverSlots<CellVertexWalkMeshB>(*this);
}

}  // namespace voxel

// The surface command that removes the self-intersections of a volume's
// surface: the whole surface goes into one working mesh, its collision
// repair fuses the colliding sheets and drops the inner shells, and the
// result is written back into the cell meshes.
#include "voxel/surface/edit_mesh.h"
#include "voxel/extensions/surface_cache.h"
#include "voxel/tool/tool_services.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_menu.h"

namespace voxel {

namespace {

// The surface cache holds colours of the voxel surface; once the cell
// meshes are edited it no longer matches them and goes (a surface-mode
// volume's meshes already carry their colours, so nothing is written back).
void DropSurfaceCacheForEdit(VolumeObject& volume) {
    if (!volume.surfaceCache) return;
    DeleteSurfaceCache(volume.surfaceCache);
    volume.surfaceCache = nullptr;
    volume.surfaceCacheScale = 1.0f;
}

}  // namespace

void RemoveSurfaceSelfIntersections(VolumeObject& volume) {
    DropSurfaceCacheForEdit(volume);
    volume.surfaceMode = 1;
    volume.AssignVertexIds();
    SurfaceEditMesh mesh;
    mesh.BuildWholeVolume(volume);
    mesh.BuildFaceTree();
    mesh.RepairSelfIntersections(true, true);
    // The write-back: normals for the new corners, the removed faces
    // dropped from their cells.
    RecomputeVolumeNormals(volume);
    CompactVolumeTriangles(volume);
    mesh.Destroy();
    volume.octreeRebuild = 1;
    volume.changedMark = 1;
}

void RemoveSurfaceSelfIntersections() {
    RunSurfaceCommandGuarded([] { RemoveSurfaceSelfIntersections(*CurrentVolume); });
}

}  // namespace voxel

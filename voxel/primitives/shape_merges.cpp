// The sphere and box merges that the script commands call: a closed mesh of
// the shape in its own unit space merged into the volume through the given
// placement.
#include <algorithm>
#include <cmath>

#include "comms/io/polymesh.h"
#include "scene/mesh/primitive_meshes.h"
#include "voxel/core/volume.h"
#include "voxel/primitives/geometric_prims.h"
#include "voxel/tool/command_services.h"

namespace voxel {

namespace {

// Subdivisions are capped so that a huge radius cannot build a mesh that
// fills memory; the cap is far above what a visible detail needs.
constexpr int kMaxSphereSubdivisions = 512;
constexpr int kMaxBoxSegments = 2048;

// The mesh scaled about the origin.
void ScalePositions(comms::PolyMesh& mesh, float s) {
    for (int i = 0; i < mesh.positions.count; ++i) mesh.positions[i] = mesh.positions[i] * s;
}

}  // namespace

void BuildUnitSphereMesh(comms::PolyMesh& mesh, int subdivisions) {
    scene::MakeGeoSphereMesh(mesh, 0, std::clamp(subdivisions, 0, kMaxSphereSubdivisions));
    // The builder's sphere is not of unit radius: bring every vertex onto it.
    for (int i = 0; i < mesh.positions.count; ++i) {
        const float l = mesh.positions[i].Length();
        if (l > 0) mesh.positions[i] = mesh.positions[i] * (1.0f / l);
    }
}

void MergeSphereIntoVolume(VolumeObject* volume, float radius, const comms::cMat4& transform) {
    MergeSphereMesh(volume, radius, transform, 0);
}

void MergeSphereMesh(VolumeObject* volume, float radius, const comms::cMat4& transform, int operation) {
    if (!volume || !(radius > 0) || !std::isfinite(radius)) return;
    float r = radius;
    volume->WorldLengthToVolume(r);
    const float detail = GetPrimDetailsLevel();
    const float n = detail * r + 1;
    comms::PolyMesh mesh;
    BuildUnitSphereMesh(mesh, std::isfinite(n) ? int(std::min(n, float(kMaxSphereSubdivisions))) : 1);
    EnsureDefaultObjectEntries(mesh);
    volume->MergeMesh(mesh, transform, operation, false, false, 0, -1);
}

void MergeBoxIntoVolume(VolumeObject* volume, int nx, int ny, int nz, const comms::cMat4& transform,
                        bool mergeSwitch) {
    if (!volume) return;
    auto segments = [](int n) { return std::clamp(n, 1, kMaxBoxSegments); };
    comms::PolyMesh mesh;
    scene::MakeBoxMeshDivided(segments(nx), segments(ny), segments(nz), mesh);
    // The builder's cube spans -0.5..0.5; the placement scales a -1..1 cube.
    ScalePositions(mesh, 2);
    EnsureDefaultObjectEntries(mesh);
    volume->MergeMesh(mesh, transform, mergeSwitch ? 1 : 0, false, false, 0, -1);
}

}  // namespace voxel

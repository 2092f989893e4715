#pragma once
// The volumes as a quad mesh: one quad across every lattice edge whose two
// samples lie on different sides of the surface, relaxed and projected back
// onto the surface twice, one object per volume instance.

#include "comms/core/math.h"

namespace comms {
class PolyMesh;
}

namespace voxel {

struct CubeFaceMesh;

// Appends every volume instance with a surface to out: an object named after
// the volume, a material named after its surface shader (shared by name).
void ExportVolumesAsQuadMesh(comms::PolyMesh& out);
// Appends the builder's quads through m as one object; a mirroring m
// reverses them.
void AppendQuadsToPolyMesh(const CubeFaceMesh& builder, comms::PolyMesh& out, const char* objectName,
                           const char* materialName, const comms::cMat4& m);
// Moves every vertex to the mean of the centroids of its quads.
void RelaxQuads(CubeFaceMesh& builder);

}  // namespace voxel

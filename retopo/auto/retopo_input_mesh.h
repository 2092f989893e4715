#pragma once
// The triangle mesh that the automatic retopology works on, extracted from
// the voxel surface, with the connected piece of surface of each vertex.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "voxel/core/extracted_mesh.h"

namespace scene {
class HalfEdgeMesh;
}

namespace retopo {

struct RetopoInputMesh {
    voxel::ExtractedMesh mesh;    // positions and three corners per triangle
    DynArray<int32_t> components;  // per vertex; -1 for a vertex no triangle uses

    // Numbers the pieces joined through shared edges 0, 1, ... in the order
    // of their lowest-numbered triangle (the voxel room's code).
    void LabelComponents();
    // The same over edges, a half-edge mesh built from these triangles
    // (positions aside, as BuildFromTriangles makes it).
    void LabelComponents(scene::HalfEdgeMesh& edges);
};

}  // namespace retopo

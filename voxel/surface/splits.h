#pragma once
// Triangle splits at edge midpoints, the refinement of the working mesh. A
// midpoint vertex is made once per edge (edgeSplitVertices maps the edge to
// it) and shared by the triangles on both sides, also across cell meshes,
// each of which gets its own copy. The split triangle keeps its place in the
// index array; the further ones are appended. All keep its orientation.

#include "voxel/surface/edit_mesh.h"

namespace voxel {

// Splits the triangle of the directed edge a->b at each edge whose two ends
// carry splitMark (into 2, 3 or 4; none split leaves it as it is) and marks
// its corners relaxMark; a kept end next to a new midpoint copy becomes a
// plain vertex. Its faces get quality 0. False when refused: a = b, no such
// edge, both ends boundary.
bool SplitMarkedTriangle(SurfaceEditMesh& mesh, VertexId a, VertexId b);

// Splits the triangle of a->b into four when all three corners carry
// splitMark; quality a quarter of the old one.
bool SplitTriangleInFour(SurfaceEditMesh& mesh, VertexId a, VertexId b);

// Splits the triangle of a->b at the midpoint of a-b when both carry
// splitMark; quality 0.65 of the old one. a, b and a newly copied midpoint
// get relaxMark.
bool SplitTriangleInTwo(SurfaceEditMesh& mesh, VertexId a, VertexId b);

}  // namespace voxel

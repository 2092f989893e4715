#pragma once
// Edge flips of the working mesh: the edge shared by two triangles of one
// cell mesh is replaced by the other diagonal of their quadrilateral. The
// two triangles keep their places in the cell mesh's index array and their
// face records; only their corners change, with edgeFaces and the valences
// following.

#include "voxel/surface/edit_mesh.h"

namespace voxel {

// Flips the edge (p, q); true when flipped, false (nothing changed) when
// refused: an edge with a boundary or kept end pair, a boundary corner, a
// missing or non-manifold side, two cell meshes, a diagonal that exists
// already or a flip that folds a triangle over. With valenceMode the flip
// must bring the four valences closer to 6 (excess weighs double) and the
// new diagonal be at most about 1.22 times the old edge; otherwise with
// delaunayMode the edge must not be Delaunay (opposite angles below pi).
bool FlipEdge(SurfaceEditMesh& mesh, VertexId p, VertexId q, bool valenceMode, bool delaunayMode);

// Flips, at most once per triangle, the first edge longer than factor times
// 1.3 times the triangle's mean edge length (fast lengths).
void FlipLongEdges(SurfaceEditMesh& mesh, float factor);

}  // namespace voxel

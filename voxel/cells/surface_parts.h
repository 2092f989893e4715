#pragma once
// The connected pieces of a surface-mode volume's cell meshes.

#include <cstdint>

#include "voxel/surface/edit_mesh.h"

namespace voxel {

class VolumeObject;
class VoxTreeBranch;

// Labels every vertex id of the volume's cell meshes (ids assigned) with the
// number of its connected piece (SurfaceEditMesh::LabelComponents over the
// whole volume); the number of pieces.
int LabelSurfacePieces(VolumeObject& volume, ComponentTable& labels);
// Copies the cells of the source into the target (created there, backed up
// with backup): the sign flags and uniform value of every cell and, for a
// cell with a triangle of the piece (any piece for -1), the samples, the
// mesh, ids and colour layers, whose triangles of other pieces are cleared
// to (0, 0, 0). The source's colour, cell size, placement and surface mode
// go to the target.
void CopySurfacePiece(VolumeObject& source, VolumeObject& target, const ComponentTable& labels, bool backup,
                      int piece);
// Backs up every cell, writes an undo step and makes one new layer after
// the branch per piece; the source keeps all its pieces. The number of
// layers made.
int DecomposeVolumeSurface(VolumeObject& volume, VoxTreeBranch* branch);

}  // namespace voxel

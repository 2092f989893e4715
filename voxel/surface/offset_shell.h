#pragma once
// Thickness for a piece of surface: an offset copy of the working mesh,
// facing the other way, joined to it by side walls along the open border.

#include "voxel/surface/edit_mesh.h"

namespace voxel {

// Adds to the cell meshes a copy of every triangle of the working mesh,
// moved by distance times the vertex record normals (not normalised) and
// facing away from the source, and side walls along the open edges, so that
// the two sheets close into one shell. For a distance of 0 or less the
// source triangles are the ones reversed. Only the cell meshes and the
// vertex records change: the new triangles are not in the working mesh's
// tables, so the caller writes the cells back and builds again before
// using the engine on them. False, with nothing changed, when a cell mesh
// could go past its 16-bit local index range.
bool AddOffsetShell(SurfaceEditMesh& mesh, float distance);

// The same over the whole surface of a volume: the working mesh built over
// every meshed cell, the shell added, the cells written back (normals
// recomputed, degenerate triangles dropped). False, the volume unchanged,
// for a distance that is not finite or a cell that cannot take the copies.
bool AddOffsetShellToVolume(VolumeObject& volume, float distance);

}  // namespace voxel

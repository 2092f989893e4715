#pragma once
// Operations on a PolyMesh that need the application's services: welding of
// near-coincident corners, baking the colour textures into vertex colours,
// and the mesh boolean. The record's own operations are PolyMesh members.

#include "ClassEngine/bitarray.h"
#include "comms/io/polymesh.h"

namespace scene {

// Corners whose positions lie within one cell (1/scale) of an earlier
// corner's take that corner's vertex index (the first vertex seen in a
// neighbourhood wins). Vertices in skip are neither rewritten nor stored.
// Positions are not removed.
void WeldCloseVertices(comms::PolyMesh& mesh, float scale, const BitArray* skip = nullptr);

// Fills an empty vertex-colour list from the materials' colour textures
// sampled at (u, 1 - v); vertices without a sample stay mid grey
// 0xFF808080. Nothing happens when the mesh has colours or no textures.
void BakeTextureColors(comms::PolyMesh& mesh);

// Appends to target (empty) the boolean of a and b: mode 0 union, 1 a minus
// b, other modes the intersection. False when the boolean engine gave up;
// true otherwise, also when the two meshes have no extent.
bool BuildBoolean(comms::PolyMesh& target, const comms::PolyMesh& a, const comms::PolyMesh& b, int mode);

}  // namespace scene

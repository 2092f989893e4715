#pragma once
// The limit surface of a subdivision control mesh: limit tangents at a
// vertex, and the fixed table of limit weights per valence that moves a
// vertex onto its limit position, (self P + edge * the edge neighbours +
// diagonal * the opposite corners of its quads) / the sum of the weights.
// Borders and hard edges (the two sides use different normal indices)
// follow the border row (P prev + 4 P + P next) / 6; vertices where more
// than two such edges meet are corners and stay.
//
// The scene's normals and positions are moved by PaintScene members
// (ComputeLimitNormals, MoveToLimitPositions).

#include "comms/core/math.h"
#include "comms/io/polymesh.h"
#include "scene/mesh/poly_half_edge_mesh.h"

namespace scene {

struct LimitWeights {
    float self, edge, diagonal;
};
// Rows for valence 2 .. 31 (index valence - 2).
extern const LimitWeights kLimitWeights[30];
inline constexpr int kMinLimitValence = 2, kMaxLimitValence = 31;

// The limit tangent at the origin of h, in the direction of h.
comms::cVec3 LimitTangent(const PolyHalfEdge* h);

// Replaces the positions by control positions whose limit positions are
// the current ones (one sparse solve for the three coordinates). When the
// solve fails the positions stay.
void FitCoarseMesh(comms::PolyMesh& mesh);

}  // namespace scene

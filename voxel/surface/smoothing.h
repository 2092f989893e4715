#pragma once
// Vertex-moving passes over a working mesh. They move the cell copies of
// the vertices and keep the vertex records in step: while a pass runs the
// record's position holds the vertex's neighbour sum, and when it returns it
// holds the vertex's position again. A boundary vertex never moves.
//
// Neighbours come from the directed edges: every edge a->b adds b to a's sum,
// so an interior vertex meets each neighbour once. A neighbour's position is
// read from its first cell copy; one without a copy adds nothing.

#include "voxel/surface/edit_mesh.h"

namespace voxel {

// Evens out the vertices marked relaxMark (neither boundary nor kept):
// p' = w p + (1 - w) (sum + 6 p) / (n + 6), w the copy's freeze weight, n the
// neighbour count. Clears relaxMark on the vertices it considered.
void Relax(SurfaceEditMesh& mesh);

// One Laplacian step of the member vertices, in parallel over the cell
// copies. Plain: p' = w p + (1 - w) (f m + (1 - f) p), m the neighbour mean
// (the sum over the build's valence). Tangent-preserving: the part of the
// move along the copy's normal is scaled by 1 - strength, and the freeze
// weight is not applied. f is the dab falloff at p with useFalloff, else 1.
// Moved copies get a zero normal (the write-back recomputes it); a copy with
// a zero normal does not move. Main thread only, one call at a time.
void Smooth(SurfaceEditMesh& mesh, float strength, bool tangentPreserving, bool useFalloff);

// The per-entry work of Smooth over entries [begin, end) of its entry array.
void SmoothVertexJob(int begin, int end);
void SmoothVertexTangentJob(int begin, int end);

// One step of the member vertices towards the area-weighted mean of the
// centroids of their triangles, optionally tangent-preserving and weighted
// by the dab falloff.
void SmoothByFaceCentroids(SurfaceEditMesh& mesh, bool tangentPreserving, bool useFalloff);

// Moves every member vertex fully to the mean of its neighbours.
void SmoothToNeighbourMean(SurfaceEditMesh& mesh);

}  // namespace voxel

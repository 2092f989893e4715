#pragma once
// Vertex-moving passes over the working mesh: the relaxation of the
// vertices an edit marked, the Laplacian smoothing of a clay dab (in
// parallel), the area-weighted smoothing towards the face centroids and the
// full step to the neighbour mean. They move the cell copies of the vertices
// and leave each moved vertex's record position equal to its copies (the
// record's position is the neighbour sum while they run). Neighbours come
// from the directed edges; a neighbour's position is read from its first
// cell copy.

#include "voxel/surface/edit_mesh.h"

namespace voxel {

// Relaxes the vertices with relaxMark (not boundary or kept) with a fixed
// weight: p' = w p + (1 - w) (sum + 6 p) / (n + 6), w the copy's pin
// weight; their records take the new values and lose the mark.
void Relax(SurfaceEditMesh& mesh);
// One Laplacian step of the member vertices (not boundary): towards the
// neighbour mean, with tangentPreserving keeping only 1 - strength of the
// move along the normal, with useFalloff weighted by the dab falloff. Moved
// copies are left with a zero normal.
void Smooth(SurfaceEditMesh& mesh, float strength, bool tangentPreserving, bool useFalloff);
// One area-weighted step towards the centroids of the incident triangles.
void SmoothByFaceCentroids(SurfaceEditMesh& mesh, bool tangentPreserving, bool useFalloff);
// One full step to the neighbour mean (no pin weight, no falloff).
void SmoothToNeighbourMean(SurfaceEditMesh& mesh);

// The per-entry work of Smooth over [begin, end) of its entry array.
void SmoothVertexJob(int begin, int end);
void SmoothVertexTangentJob(int begin, int end);

}  // namespace voxel

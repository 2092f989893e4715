#pragma once
// Retopology vertices that ride on the voxel surface: each marked vertex of
// the retopology mesh is tied to the nearest point of a cell-mesh triangle
// (barycentric position and offset along the normal) and moved back there
// after every sculpting step. The ties are recomputed only when the
// retopology mesh's vertex count, the volumes' cell sets or the shown
// instances change.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"
#include "voxel/tool/spatial.h"

namespace retopo {
class ClusteredMesh;
}

namespace voxel {

struct BoxTreeNode;

// One tie: the closest-point result of the query, its `user` word the
// retopology vertex and `best` the distance.
using RetopoSurfaceHit = ClosestPointResult;

// The ties of the last run (their order varies from run to run) and the
// vertex count they were made for (-1: none).
extern DynArray<RetopoSurfaceHit> RetopoSurfaceHits;
extern int32_t RetopoHitsVertexCount;

// Improves hit with the triangles of the leaves of a box tree whose leaf
// words are (branch, cell slot index), entering a node only when the sphere
// (p, hit.best) meets its box.
void NearestSurfaceTriangle(const comms::cVec3& p, const BoxTreeNode& node, RetopoSurfaceHit& hit);

// Ties every vertex of a shown face of mesh to the nearest triangle of
// the shown instances (VisibleInstances); fills RetopoSurfaceHits.
void CollectRetopoSurfaceHits(const retopo::ClusteredMesh& mesh);
void CollectRetopoSurfaceHits();

// Recomputes the ties when needed (see above); frees them while the option
// "AutoUpdateRetopoPounts" is off or the tool is outside the retopology
// modes 16, 17 and 21.
void RefreshRetopoSurfaceHits();
// Refreshes, then moves every tied vertex onto its triangle at its
// barycentric position and offset, and marks the mesh changed.
void UpdateRetopoPointsFromSurface();
// The same on a given mesh and mode (the two above read the retopology
// tool's mesh and the voxel tool's mode).
void RefreshRetopoSurfaceHits(retopo::ClusteredMesh* mesh, int mode);
void UpdateRetopoPointsFromSurface(retopo::ClusteredMesh* mesh, int mode);

}  // namespace voxel

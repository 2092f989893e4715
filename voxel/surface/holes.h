#pragma once
// Holes of the working mesh: the fairing of a new patch. The corner angles,
// the two loop fillers and the closing of every hole are operations of
// SurfaceEditMesh (holes.cpp); the fillers only produce id triples, which
// AddTriangles puts into the cell meshes.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/unihash.h"
#include "voxel/surface/edit_primitives.h"

namespace voxel {

// Loop number -> the loop's vertex ids, appended in loop order at the end of
// the key's chain.
using LoopTable = UniHash<int32_t, VertexId>;

// Fairs a patch of new triangles: the vertices without fixedMark move over
// trunc(500 s + 1) passes to the mean of their fan neighbours (mode 0) or
// the area-weighted mean of their fan centroids (mode 1), plus s times the
// curvature the rim imposes along the fan normal. Other modes move nothing.
void FairPatch(SurfaceEditMesh& mesh, const DynArray<VertexTriple>& triangles, float s, int mode);

}  // namespace voxel

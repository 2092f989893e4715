#pragma once
// The parallel mirror-edge pass: a loop over a shared list of edges whose
// items append the mirror of their entry to the same list.

#include "ClassEngine/dynarray.h"
#include "retopo/uv/clustered_mesh.h"

namespace retopo {

// The list and the mesh of the pass; the caller sets both before the loop.
extern DynArray<IntPair> MirrorTaskEdges;
extern ClusteredMesh* MirrorTaskMesh;

// One item: appends the mirror of entry i unless the list holds it.
void MirrorEdgeTask(int i);

}  // namespace retopo

#pragma once
// The parallel mirror-edge pass (a loop over a shared list of edges whose
// items append the mirror of their entry to the same list) and the edge
// loop walk.

#include "ClassEngine/dynarray.h"
#include "retopo/mesh/clustered_mesh.h"

namespace retopo {

// The list and the mesh of the pass; the caller sets both before the loop.
extern DynArray<IntPair> MirrorTaskEdges;
extern ClusteredMesh* MirrorTaskMesh;

// One item: appends the mirror of entry i unless the list holds it.
void MirrorEdgeTask(int i);

// Appends (a, b) and the loop continuing it straight through regular
// vertices both ways, up to maxSteps each (retopo/mesh/loop_walks.cpp). A
// direction stops at a pole, at a seam unless alongSeams, or where it closes
// on itself; when one reaches a selected edge only the directions that did
// are kept. With symmetry on the mirrors of the listed edges follow.
void WalkEdgeLoop(ClusteredMesh& mesh, int a, int b, DynArray<IntPair>& out, int maxSteps, bool alongSeams);

}  // namespace retopo

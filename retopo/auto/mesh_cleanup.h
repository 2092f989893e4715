#pragma once
// The automatic retopology's mesh routines that other rooms run on a
// polygon mesh in place (not built yet: retopo/pending.cpp).

namespace comms {
class PolyMesh;
}

namespace retopo {

// The two clean-up passes of an imported model, each with a size threshold.
// Absent: the mesh is left as it is.
void CleanUpMeshFirstPass(comms::PolyMesh& mesh, int threshold);
void CleanUpMeshSecondPass(comms::PolyMesh& mesh, int threshold);
// Prepares a polygon mesh for reduction (the voxel room's placement mesh).
// Absent: the mesh is left as it is.
void PrepareMeshForReduction(comms::PolyMesh& mesh, int mode, int limit);
// The automatic quad retopology of the current volume: the intermediate
// face count in thousands, the wanted polygon count, the modulation of the
// marked dense areas and the added smoothing. Absent: nothing.
void RunAutoRetopology(float intermediateKFaces, int polycount, float density, int smoothing);

}  // namespace retopo

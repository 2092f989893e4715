#pragma once
// The automatic retopology's mesh routines that other rooms run on a
// polygon mesh in place.

namespace comms {
class PolyMesh;
}

namespace retopo {

// The two clean-up passes of an imported model before it is voxelised
// (retopo/auto/mesh_repair.cpp): the first removes every edge-connected
// piece of at most maxPolygons polygons (a piece of two or more counts one
// more than its polygons) and compacts the polygon list; the second closes
// every border loop of fewer than maxLoop vertices with a fan of triangles
// around a new vertex at the loop's mean.
void CleanUpMeshFirstPass(comms::PolyMesh& mesh, int maxPolygons);
void CleanUpMeshSecondPass(comms::PolyMesh& mesh, int maxLoop);
// The edge-loop friendly automatic quad retopology of the current volume
// (retopo/auto/edge_loop_retopology.cpp): the intermediate face count in
// thousands, the wanted polygon count, the modulation of the marked dense
// areas and the added smoothing. The result becomes a new retopology group.
void RunAutoRetopology(float intermediateKFaces, int polycount, float density, int smoothing);

}  // namespace retopo

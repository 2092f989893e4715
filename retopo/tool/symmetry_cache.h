#pragma once
// What other rooms ask of the topological symmetry tool
// (retopo/tool/topo_symm_tool.h).

namespace retopo {

// Drops the per-vertex frames, so that they are rebuilt for the scene's new
// vertex count.
void DiscardSymmetryCache();
// The topological symmetry has paired the model's two halves.
bool TopoSymmetryReady();
// Mirrors the current layer's paint: the halves swap (exchange), list 1
// copies the blue faces onto the red ones, list 0 the red onto the blue.
void MirrorCurrentLayer(int pairList, bool exchange);
// The clone tool's pen copy through the topological symmetry: the stroke of
// this frame is copied from the other half.
void TopoSymmPenCopyStep();

}  // namespace retopo

#include "comms/core/math.h"

namespace retopo {

// The topological symmetry of the paint model as a local mapping: the pens'
// mirror pass asks it for the linear map at the mirrored dab.
struct TopoSymmFrame {
    float rows[4][4] = {};
    // Fills the rows with the mirror map of the face under the pointer; false
    // when the face is not a paired quad pair that can be mapped (then
    // nothing is mirrored).
    bool Prepare();
    // Rows: the images of the unit X, Y and Z axes at p.
    comms::cMat3 LocalLinearMap(const comms::cVec3& p) const;
};

}  // namespace retopo

#pragma once
// The symmetry tool's per-vertex cache, rebuilt on its next use after it was
// discarded (not built yet: retopo/pending.cpp).

namespace retopo {

// Drops the cache, so that it is rebuilt for the scene's new vertex count.
// Absent: there is no cache.
void DiscardSymmetryCache();
// The topological symmetry has paired the model's two halves.
bool TopoSymmetryReady();
// Mirrors the current layer's paint through pair list 0 or 1: the halves
// swap (exchange) or one is copied onto the other.
void MirrorCurrentLayer(int pairList, bool exchange);
// The clone tool's pen copy through the topological symmetry: the stroke of
// this frame is copied onto the other half. Absent: nothing is copied.
void TopoSymmPenCopyStep();

}  // namespace retopo

#include "comms/core/math.h"

namespace retopo {

// The symmetry of the retopology mesh as a local mapping: the pens' mirror
// pass asks it for the linear map at the mirrored dab.
struct TopoSymmFrame {
    float rows[4][4] = {};
    // Fills the record with the current mapping; false when no mapping is
    // available (then nothing is mirrored). Absent: false.
    bool Prepare();
    // Rows: the images of the unit X, Y and Z axes at p. Absent: identity.
    comms::cMat3 LocalLinearMap(const comms::cVec3& p) const;
};

}  // namespace retopo

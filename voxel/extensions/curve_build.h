#pragma once
// What one geometry build of a curve knows about the curve before it picks
// the kind of geometry: the tube is made in curve_build.cpp, the ribbon of
// a stroke curve and the cushion inside a closed loop by their own builders.

#include "comms/core/math.h"

namespace comms {
class PolyMesh;
}

namespace voxel {

class CurveSet;
class SplineCurve;

struct CurveBuildFrame {
    int knots = 0;    // n
    int visits = 0;   // m: n + 1 on a closed or filled curve
    float length = 0;
    float paramTotal = 0;
    float averageRadius = 0;  // clamped to 0.01 .. 1
    float maxRadius = 0;      // the longest point radius vector
    float lengthRel = 0;      // the sum of 2 x distance / (r_k + r_(k-1))
    float volInv = 1;         // one world unit in volume units
    bool surfaceMode = false;
    bool allSmooth = true;
    int samples = 0;    // along the curve
    int ringSize = 8;   // vertices round the curve
    float angleStep = 0;
    comms::cVec3 centroid{0, 0, 0};
    comms::cVec3 planeNormal{0, 0, 1};
};

// The ribbon swept from the pen's cross-section along a stroke curve, and
// the closed cushion filling a loop: not built yet (they leave the mesh
// empty).
void BuildRibbonMesh(SplineCurve& curve, CurveSet& set, const CurveBuildFrame& frame, comms::PolyMesh& out);
void BuildCushionMesh(SplineCurve& curve, CurveSet& set, const CurveBuildFrame& frame, comms::PolyMesh& out);

// The tube along the curve with its profile.
void BuildTubeMesh(SplineCurve& curve, const CurveSet& set, const CurveBuildFrame& frame, comms::PolyMesh& out);

}  // namespace voxel

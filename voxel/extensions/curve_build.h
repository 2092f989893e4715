#pragma once
// What one geometry build of a curve knows about the curve before it picks
// the kind of geometry: the tube is made in curve_build.cpp, the ribbon of
// a stroke curve and the cushion inside a closed loop by their own builders.

#include <vector>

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

// The ribbon swept from the pen's cross-section along a stroke curve (its
// profile type becomes round).
void BuildRibbonMesh(SplineCurve& curve, CurveSet& set, const CurveBuildFrame& frame, comms::PolyMesh& out);
// The closed cushion filling a loop of three or more knots: 16 n rim
// samples, 2 n rings relaxed with the rim held, and outside preview quality
// two subdivisions, which replace the mesh: the mesh to keep is returned
// (out freed when replaced).
comms::PolyMesh* BuildCushionMesh(SplineCurve& curve, CurveSet& set, const CurveBuildFrame& frame,
                                  comms::PolyMesh* out);
// The curve's profile mesh (y along the curve over 0..1, x and z across)
// bent along the curve and repeated, at most kMaxBentVertices vertices.
constexpr int kMaxBentVertices = 5000000;
void BuildBentMesh(SplineCurve& curve, CurveSet& set, const CurveBuildFrame& frame, comms::PolyMesh& out);

// The curve's centre line from its knots (closed curves and filled ones
// visit knot 0 again), parameterised by distance over the spacing radii;
// params gets each visit's curve parameter. False when the knots have no
// length.
bool BuildCentreLine(SplineCurve& curve, const CurveSet& set, std::vector<float>& params);

// The tube along the curve with its profile.
void BuildTubeMesh(SplineCurve& curve, const CurveSet& set, const CurveBuildFrame& frame, comms::PolyMesh& out);

}  // namespace voxel

#pragma once
// The pick surface: a plane through the points the user picked in the
// viewport, bent by a bilinear height term when allowed, or a plane through
// one picked point and a direction. One program-wide record, refitted on the
// main thread between operations; the distance queries only read it, so the
// voxel walkers call them from their workers while it does not change.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"

namespace voxel {

struct PickSurfaceRecord {
    float sign = 1.0f;           // factor of the signed distance
    uint8_t curved = 0;          // the bilinear height term is in use
    uint8_t curveOption = 0;     // input: allow the height term
    comms::cVec3 point{0, 0, 0};      // the picked point (point-and-direction form)
    comms::cVec3 direction{0, 0, 1};  // unit direction of that form
    int32_t selectedPoint = -1;  // picked point selected for dragging, -1 none
    comms::cVec3 centre{0, 0, 0};
    comms::cVec3 normal{0, 0, 1};
    comms::cVec3 firstAxis{1, 0, 0};
    comms::cVec3 secondAxis{0, 1, 0};
    DynArray<float> coefficients;  // c0 .. c3 of the height function, 0 to 4
    // Input of the fit: the picked points (world), and the direction picked
    // with the last one.
    DynArray<comms::cVec3> points;
    comms::cVec3 lastDirection{0, 0, 1};
    bool pointsMoved = false;  // a picked point was dragged since the last fit
};

extern PickSurfaceRecord PickSurface;
// The pick-plane kind: 0 "PlaneBased", 1 "TriangleBased", 2 "QuadBased",
// 3 "PolyBasePoints".
extern int PickPlaneKind;
// The active tool's surface query, set by the tool's input step: the fit
// takes its direction from the pick and may bend the plane.
extern bool PickSurfaceToolQuery;
// The fill operations measure against the pick surface.
extern bool PickSurfaceInUse;
// The depth-level limit of the fills and its level (window depth).
extern bool DepthLevelLimit;
extern float DepthLevel;
// The inverse flag of the operation that samples the pattern distance.
extern bool PickSurfaceInverse;

// ---- queries (read only)
// A picked point is selected or the curve option is set.
bool PickSurfaceBusy();
// The centre when curved, else the point.
comms::cVec3 PickSurfaceOrigin();
// The normal when curved, else the direction.
comms::cVec3 PickSurfaceAxis();
// h(p) - normal . (p - centre), without the sign.
float PickSurfaceHeightDistance(const comms::cVec3& p);
float PickSurfaceSignedDistance(const comms::cVec3& p);

// ---- the fit
// Refits the record from its points in the space that m maps world points
// into (the current volume's space). A system without inverse leaves zero
// coefficients and the camera's axes as the frame.
void FitPickSurface(const comms::cMat4& m);
// The unit normal of the fitted surface at p.
comms::cVec3 PickSurfaceNormal(const comms::cVec3& p);
// Queues the surface as an n x n grid of lines of half-size k times the
// largest centre-to-point distance, and draws the batches.
void DrawPickSurface(float k, int n, uint32_t colour);
// Distances sampled by the fills and by the pattern operations.
float PickSurfaceFillDistance(const comms::cVec3& p);
float PickSurfacePatternDistance(const comms::cVec3& p);

}  // namespace voxel

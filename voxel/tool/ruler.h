#pragma once
// The measuring frame of the voxel tool: the ruler of mode 14 (straight
// distances, optionally along an axis or in a plane, and polylines on the
// model) and the size estimates that keep "EstimatedPolycount" in step with
// the merge object's transform and size the sketch planes of mode 32.

#include <string>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"

namespace voxel {

// Ruler sub-modes (CurrentVoxSubMode in mode 14): 0 no alignment, 1-3 along
// X, Y, Z, 4-6 in the XY, YZ and XZ planes, 7 a polyline drawn while the
// button is held, 8 the same restarted at every press, 9 a path across the
// surface.
struct RulerState {
    bool started = false;
    bool previousLeft = false;
    int previousSubMode = 0;
    comms::cVec3 start{0, 0, 0};   // world
    DynArray<comms::cVec3> points;  // world
};
extern RulerState Ruler;

// One frame's input of the ruler.
struct RulerInput {
    int subMode = 0;
    bool hit = false;                 // the pick found a point
    comms::cVec3 hitPoint{0, 0, 0};   // world
    bool left = false;                // the left button
    bool interfaceHoldsInput = false;
    bool escape = false;
    float unitFactor = 1;
};

// What one frame measured and what it draws.
struct RulerOutput {
    bool measured = false;
    float length = 0, height = 0;
    std::string text;  // empty: no hint
    comms::cVec3 corner{0, 0, 0};  // start + D
    DynArray<comms::cVec3> segments;  // polyline segments, two points each
    bool drawLines = false;           // the measured line's passes
    int linePasses = 0;
    bool drawMarkers = false;
};

// The difference vector with the components the sub-mode leaves out set to 0.
comms::cVec3 RulerVector(int subMode, const comms::cVec3& difference);
// Runs the ruler for one frame; the screen projection decides the 3-pixel
// rule of the polylines.
RulerOutput RulerFrame(const RulerInput& in);
// The ruler frame of the voxel tool's frame step: RulerFrame over the
// frame's pick, its hint and its drawing.
void RunRulerFrame(int subMode, bool hit, const comms::cVec3& hitPoint, bool left);
// The ruler's unit factor: the two measurement scales over the scene's
// model scale; 1 when the scale is 0.
float RulerUnitFactor();

// ---- size estimates

// A reference image of the sketch planes (mode 32): the image size, its
// crop (x, y, width, height in image pixels), its world size, origin and
// two in-plane axes.
struct SketchPlaneRecord {
    bool hasImage = false;
    float width = 0, height = 0;
    float crop[4] = {0, 0, 0, 0};
    float worldWidth = 0, worldHeight = 0;
    comms::cVec3 origin{0, 0, 0};
    comms::cVec3 axisU{1, 0, 0}, axisV{0, 1, 0};
};
extern SketchPlaneRecord SketchPlanes[3];
// The areas of the box of the three sketch planes: 2 YZ, 2 XZ, 2 XY of its
// extents, or all 0 unless every extent is positive and below 10000.
void SketchPlaneAreas(const SketchPlaneRecord planes[3], float areas[3]);
// The estimated polygon count of the merge object under the transform taken
// into the volume's space (the identity in mode 32).
int EstimatePolycount(const comms::cMat4& toVolume, const float areas[3]);
// The "AutoScale" request: at the next estimate the box handle's matrix is
// scaled by sqrt(4 n / estimate) (n the merge object's vertex count). An
// estimate of 0 or less skips the scaling; the request is cleared either way.
extern bool AutoScaleRequested;
// The frame's estimate step: "EstimatedPolycount", then a pending
// "AutoScale". The matrix is scaled in place; false when it was not.
bool ApplyAutoScale(comms::cMat4& matrix, int vertexCount, int estimate);
void RunSizeEstimates();
// The bit-pattern square root of the estimate.
float FastSqrtFromBits(float x);

// The path across the shown volumes between two screen points (window
// pixels, y down): the surface points under the segment, one per ruler
// spacing, appended (world); stretches over empty space give none.
void TraceSurfacePath(const float from[2], const float to[2], DynArray<comms::cVec3>& out);

}  // namespace voxel

#pragma once
// The screen-shape operations on a surface-mode volume's cell meshes: the
// vertices a screen shape covers marked (their freeze weight raised, lowered
// or intersected, or collected into a merged surface mesh), or moved along a
// direction. Both run once per symmetry copy on the tool-input thread.

#include "comms/core/math.h"

namespace voxel {

class MergedSurfaceMesh;

// While on, screen weights count only surface the viewer sees (the depth
// image's coverage) and facing the view (on at start).
extern bool ScreenShapeFrontOnly;
// The inverse of the pixels per unit at the focus point, set by each
// operation for the shape distance.
extern float ScreenShapePixelScale;
// The direction mode of the screen move (0 average normal, 1 view, 2-4 the
// world axes, 5 vertex normal, 6 stroke-start normal).
extern int AreaExtrudeDir;

// The marking's combine of an old weight with a new one w (16.16): 0 the
// larger, 1 the smaller of the old and 65536 - 2w (at least 0), 2 the
// smaller of both; other modes keep the old weight.
int ScreenMarkCombine(int mode, int old, int w);

// The stored values of the marking, per symmetry copy.
struct MarkSurfaceRecord {
    comms::cVec3* outPoint = nullptr;   // the first copy's weighted centre
    comms::cVec3 direction{0, 0, 1};    // world space
    MergedSurfaceMesh* mesh = nullptr;  // collecting target, or null
    comms::cMat4* outMatrix = nullptr;  // the first copy's mean as a translation
    int unused = 0;
    int combine = 0;
    bool writeFreeze = true;
    int copies = 0;
};
extern MarkSurfaceRecord MarkSurfaceValues;
// Turns the direction into the current volume's space and runs the marking
// once per symmetry copy.
void MarkSurfaceAllCopies(const MarkSurfaceRecord& record);
void MarkSurfaceCopy(const comms::cMat4& copy);

// The stored values of the move (world direction, depth).
struct MoveSurfaceRecord {
    comms::cVec3 direction{0, 0, 1};
    float depth = 0;
};
extern MoveSurfaceRecord MoveSurfaceValues;
// Stores the values and runs the move once per symmetry copy.
void MoveSurfaceAllCopies(const comms::cVec3& direction, float depth);
void MoveSurfaceCopy(const comms::cMat4& copy);

}  // namespace voxel

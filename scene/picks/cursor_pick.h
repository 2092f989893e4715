#pragma once
// The paint room's pick of the point under the pointer (PaintScene::
// PickAtCursor) and the state it shares with the stroke code and the view.

#include "comms/core/math.h"

namespace scene {

class PaintScene;

// What the pick reads of the stroke state of the tool framework and the
// stroke engine (paint::ReadPickStrokeState).
struct PickStrokeState {
    bool penDown = false;
    float pressure = 1.0f;    // pen pressure factor
    int projectionMode = 0;   // the straight-line lock acts only in mode 0
    int strokeMode = 0;       // 4 and 5 segment strokes, 6 radius dragged from the start
    float anchor[2] = {0, 0};  // where the current stroke started (view pixels)
    float brushRadius = 0;    // world units
};

// Averaged surface normal of the last pick.
extern comms::cVec3 PickNormal;
// The stroke plane: its start point, current point and the normal at the
// start (read by the stroke engine's plane-stroke start).
extern comms::cVec3 StrokePlaneStart;
extern comms::cVec3 StrokePlaneCurrent;
extern comms::cVec3 StrokePlaneNormal;

// Rebuilds the box of every fine cell whose valid flag is clear from the
// corners of its faces (moved positions where the stroke engine has them,
// times DisplayScale), then every invalid coarse box from its fine cells.
void RefreshInvalidCellBoxes(PaintScene& scene);

}  // namespace scene

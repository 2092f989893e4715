#pragma once
// The queue of pen points of the current stroke: the frame step records the
// pen's surface point once per frame while the pen is down and takes from it
// the point where the next dab goes. While the left button is held and
// StrokeTrailing is set, the dab point trails the newest pen point at a fixed
// screen distance, which smooths the stroke. Main thread only.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"

namespace paint {

struct QueuedStrokePoint {
    comms::cVec3 Position{0, 0, 0};   // the pen's point on the surface
    comms::cVec3 Direction{0, 0, 0};  // the pen's direction there
    float PenValue1 = 0, PenValue2 = 0;
    uint8_t PenDown = 0;  // taken with the pen down
    uint8_t Extra = 0;
    uint8_t Unused[2] = {0, 0};
};
static_assert(sizeof(QueuedStrokePoint) == 36);

// Oldest first.
extern DynArray<QueuedStrokePoint> StrokePointQueue;
// Set by the voxel surface code while its stroke trails the pen.
extern bool StrokeTrailing;

// Appends a record (the frame step, once per frame while painting).
void PushStrokePoint(const QueuedStrokePoint& point);
// More than 3 records, or at least one while trailing is not active.
bool HasStrokePoints();
// Takes the point of the next dab; false when the queue is empty.
bool TakeStrokePoint(QueuedStrokePoint& out);
// TakeStrokePoint with the trailing distance given (model units) and whether
// trailing is active.
bool TakeStrokePointTrailing(QueuedStrokePoint& out, bool trailing, float distance);
// The trailing distance at a point: 8 pixels in model units, from the screen
// length of the camera's third axis there; 0 when that length is not positive.
float StrokeTrailingDistance(const comms::cVec3& point);
// Draws a 3D line in the pen colour through the queued points.
void DrawStrokePointQueue();

}  // namespace paint

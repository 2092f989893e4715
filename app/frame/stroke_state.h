#pragma once
// State of the stroke stretch of the frame step: the pressure factors and
// their history, the stroke-scale reference of the radius lock, the saved
// radius and angle of a drag-radius stroke, the smooth-stroke records, the
// remembered panel-shape answers, and the per-frame callback list that modal
// dialogs with a live preview use. Main thread only.

#include <cstdint>
#include <vector>

#include "paint/strokes/frame_stroke.h"
#include "comms/core/math.h"

namespace app {

// Pen-up timeout: without pressure and stroke for longer, the pen is up.
constexpr uint32_t kPenUpTimeoutMs = 400;

// Stroke modes with a meaning in this stretch.
constexpr int kStrokeModeSegment = 4, kStrokeModeSegmentChain = 5, kStrokeModeDragRadius = 6,
              kStrokeModeInversePressure = 8;

struct StrokeStepState {
    // Pressure factor and ratio of this frame and the two previous factors.
    float pressureFactor = 1, pressureRatio = 1;
    float previousFactors[2] = {1, 1};
    float previousRatio = 1;
    float effectiveRadius = 0;
    // The pressure steps ran in an earlier frame.
    bool ranBefore = false;
    // Last tick with pressure from the pen or an active stroke.
    uint32_t lastPenActivity = 0;

    // Stroke-scale reference of the radius lock: hit point and view-projection.
    bool referenceTaken = false;
    float referencePoint[3] = {0, 0, 0};
    comms::cMat4 referenceMatrix = comms::cMat4::Identity;

    // A drag-radius stroke runs; the radius and angle it started with.
    bool dragRadiusStroke = false;
    float savedRadius = 0, savedAngle = 0;

    // Smooth-stroke records and the next one to release.
    std::vector<paint::SmoothStrokeRecord> smoothRecords;
    size_t smoothNext = 0;

    // Remembered panel-shape answers of the active tool.
    bool panelShapesTaken = false;
    int panelShapes[3] = {0, 0, 0};

    // Edge detection: stroke-active flag and left button of the last frame.
    bool previousStrokeActive = false;
    bool previousLeft = false;
    // A segment was completed in this frame.
    bool segmentCompleted = false;
    // This frame saw the left button come up on a running stroke: the pen
    // paints the stroke's last segment, to where the button came up, before
    // it lifts.
    bool releaseFrame = false;
};

StrokeStepState& StrokeStep();
// Back to the start state; the per-frame callback list is emptied too.
void ResetStrokeStepForTesting();
// Random integers in 0..32767 for the radius jitter (null restores rand).
void SetStrokeStepRandomSource(int (*source)());

// The stroke stretch: pivot, pressure and radius, stroke end and labels, tool
// input and panels, grids and the pivot cross.
void RunStrokeStep();

// The dabs a frame of a plain stroke places at the cursor hit: one, two more
// in the first frame of a stroke, one more while no stroke runs.
int FrameDabCount(bool strokeActive, bool wasActive);
// The dabs of a frame whose input may have gone on past the stroke's edges
// (a slow frame takes all input since the last one at once): in the frame of
// the press, when the stroke began at the press point, one at the pointer,
// which joins the press to it; in the frame of the release, one, so that its
// segment (from the last frame's point to where the button came up) stays
// for the pen to paint; otherwise FrameDabCount.
int StrokeFrameDabs(bool strokeActive, bool wasActive, bool startedAtPress, bool released);
// The radius lock of the stretch keeps the pen's size on screen: with the
// lock on (locked), the radius follows the screen scale at the hit point from
// the last reference to now; every frame with a hit renews the reference. A
// negative radius becomes 0.
float LockPenRadius(float radius, bool hit, const float point[3], bool locked);
// Screen scale at a world point: 1 / w of the point under the view-projection
// (row vectors), or for an orthographic matrix the length of its 3 by 3 part.
float ScreenScale(const float point[3], const comms::cMat4& viewProjection);
// Drag-radius stroke: the radius from the pointer drag (view pixels) and the
// screen length of a step of 0.1 along the camera's first axis at the start;
// the current radius when nothing was dragged or the length is unknown.
float DragRadius(float dragPixels, float stepPixels, float currentRadius);

// Per-frame callbacks: plain functions run in registration order after the
// active tool's overlay. A modal dialog with a live preview appends its
// preview callback before it shows and drops the last entry when it returns.
using FrameCallback = void (*)();
void AppendFrameCallback(FrameCallback callback);
void DropLastFrameCallback();
void RunFrameCallbacks();

}  // namespace app

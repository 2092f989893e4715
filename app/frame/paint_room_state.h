#pragma once
// State of the paint-room stretches of the frame step: the stroke flags and
// their histories, the paint colours, the pen symmetry, the pick requests, the
// cursor kind, the viewport sampler states, the idle clock and the remembered
// values that detect changes from one frame to the next. Main thread only.

#include <cstdint>

#include "app/startup/app_main.h"

namespace app {

// Frames kept by the stroke-active, pen-down and right-button histories. The
// paint-room stretch shifts them at its end, so from then on (in the stroke
// stretch and the next frame's paint-room stretch) entry 0 is this frame's
// value and entry 1 the frame before.
constexpr int kStrokeHistoryFrames = 4;

// Pen radius and depth that the pen starts with.
constexpr float kInitialPenRadius = 5.0f;
constexpr float kInitialPenDepth = 0.5f;

// Cursor kinds of the viewport widget kit's cursor widget.
constexpr int kCursorNone = -1;     // no surface under the pointer
constexpr int kCursorHidden = -2;   // no cursor drawn (CapsLock, "HidePenConstantly")
constexpr int kCursorBlocked = 6;   // hidden layer or hidden face
constexpr int kCursorPen = 9;       // the pen over the surface

// Colour modes of the pen's colour list.
constexpr int kColorModePrimary = 0;        // "USE_1ST_COLOR"
constexpr int kColorModeOneOf = 1;          // "USE_ONEOF_COLORS"
constexpr int kColorModeRandomBlend = 2;    // "USE_RANDOM_COLOR"
constexpr int kColorModeStrokeDistance = 3;

// Symmetry menu choices.
constexpr int kSymmetryNone = 0, kSymmetryX = 1, kSymmetryY = 2, kSymmetryZ = 3, kSymmetryReset = 4;

// The one-shot pick requests, in the order the pick commands raise them.
constexpr int kPickColor = 0;   // "Pick_color"
constexpr int kPickDepth = 1;   // pen depth from the relief under the brush
constexpr int kPickLayer = 2;   // "Pick_layer"
constexpr int kPickRequests = 3;

// Sampler state choices of the viewport textures.
constexpr int kSamplerPoint = 0, kSamplerLinear = 1;

// Alt and Tab: the plane follows the pointer only 1500 ms after Alt.
constexpr uint32_t kAltQuietMs = 1500;

struct PaintRoomState {
    // Stroke-active flag: set by the scene input while the left button is held
    // on the scene; cleared at the end of the paint-room stretch when neither
    // a synthetic stroke runs nor the left button is down.
    bool strokeActive = false;
    bool strokeActiveHistory[kStrokeHistoryFrames] = {};
    bool penDownHistory[kStrokeHistoryFrames] = {};
    bool rightButtonHistory[kStrokeHistoryFrames] = {};

    // Input snapshot of this frame, as the stroke code reads it.
    bool strokeActiveSnapshot = false;
    bool uiCaptures = false;
    bool invertActive = false;
    bool shiftSmoothing = false;       // Shift held and the straight-line lock not armed
    bool symmetryPlaneFollows = false;  // Tab moves the symmetry plane this frame
    bool pickNow[kPickRequests] = {};  // the requests taken this frame

    // Paint colours: the second of the two current values the stroke code
    // paints with, picked every frame from the pen's two colours
    // (GeneralPen::Color and Color2) by the colour mode; the first is the
    // pens' own paint::CurrentColor. The colour mode is the pen's colour list
    // itself (paint::ColorChoice), which the texel callbacks and the voxel dab
    // colour read as well.
    float current2[4] = {0, 0, 0, 1};

    // Pen symmetry: the menu's mode, the mirror mask and the plane position
    // are the stroke engine's own (paint::SymmetryMode, SymmetryFlags and
    // SymmetryCentre), which painting and sculpting both mirror on; this
    // stretch keeps the mask in line with the mode. Only the plane's view
    // switch is kept here.
    bool showSymmetryPlane = false;  // "SHOW_SYMM_PLANE"

    // One-shot pick requests raised by the pick commands and the countdown
    // the voxel pick reads; the input snapshot moves the requests into pickNow
    // (dropped with Ctrl) and clears them.
    bool pickRequest[kPickRequests] = {};
    int pickCountdown = 0;

    // Cursor kind of the cursor widget.
    int cursorKind = kCursorNone;

    // Sampler states (point, linear), made on the first frame.
    int samplers[2] = {-1, -1};
    uint32_t samplersGeneration = 0;  // the renderer the samplers were made by (0: not made)

    // Remembered room, to see a change of room.
    int room = 0;
    bool roomTaken = false;

    // Last Alt press (ten seconds before the first frame until taken).
    uint32_t lastAltPress = 0;
    bool altTaken = false;

    // Radius and depth seen last frame, for the depth slider's link.
    float rememberedRadius = kInitialPenRadius;
    float rememberedDepth = kInitialPenDepth;

    // Idle clock of the throttle.
    IdleClock idle;
    int idleSleeps = 0;
    uint32_t lastInputTick = 0;  // the widget kit's input tick at the last frame

    // Camera axes copied for the stroke code (right, up, forward).
    float cameraAxes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

PaintRoomState& PaintRoom();
void ResetPaintRoomStateForTesting();

// The paint-room stretch of the frame step (tools, cursor, colours, hints,
// symmetry, idle throttle, tablet keep-alive), run after the rebuild check.
void RunPaintRoomStep();
// The idle throttle of the frame step: an idle frame (IdleShouldSleep) asks
// for its pause (IdlePauseMs), which the next frame takes first, until the
// pause ends or a message arrives. Also run by the steps that end before the
// paint room.
void RunIdleThrottle();
// The radius/depth link of the stretch: with the lock toggle beside the depth
// slider on (linked), a new pen radius scales the pen depth so that radius
// times depth stays; the radius and depth are remembered for the next frame.
void LinkPenDepthToRadius(bool linked);
// Source of the random integers 0..32767 of the colour modes (null restores
// the default).
void SetPaintRoomRandomSource(int (*source)());

}  // namespace app

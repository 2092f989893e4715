#pragma once
// Stroke shapes and spline strokes: the area shapes of the pen bar
// (rectangle, square, lasso, contour, ellipse, circle, spline) and the
// pressure mode "PENPRESS_CURVES_EX", which lays a pressure stroke along an
// editable spline. The points live in StrokePointList (paint/pens/spline_points.h);
// here are the handlers that edit them, their per-frame drawing, the
// finishing of a shape into the current tool's DoDab, the replay of a
// spline through the frame step, the per-frame stroke-shape step of the tool
// base, and the "SCUN" undo step with the points' text form.
//
// Window positions are pixels with y down from the window's top edge.
// Main thread only.

#include <cstdint>
#include <vector>

#include "comms/core/math.h"
#include "paint/pens/spline_points.h"
#include "paint/tools/stroke_helpers.h"
#include "scene/file/undo_store.h"

class BinStream;

namespace ui {
class One2DCurve;
}

namespace paint {

class BasicTool;

// ShapeMode values.
constexpr int kShapeNone = 0, kShapeSquare = 1, kShapeRectangle = 11, kShapeLasso = 2, kShapeContour = 3,
              kShapeEllipse = 4, kShapeCircle = 14, kShapeSpline = 5;
// StrokeMode of "PENPRESS_CURVES_EX".
constexpr int kStrokeModeSplineEx = 20;

// Key codes the shape keys answer (virtual-key codes).
constexpr int kKeyBackspace = 8, kKeyEnter = 13, kKeyEscape = 27, kKeySpace = 32, kKeyPeriod = 190;

// Distances of the handlers, in pixels.
constexpr float kContourStepSq = 6.0f;      // a contour point every sqrt(6) px
constexpr float kClickStepSq = 4.0f;        // lasso and spline clicks 2 px apart
constexpr float kEditReach = 8.0f;          // a point under the pointer in edit mode
constexpr float kSegmentReach = 7.0f;       // the curve under the pointer
constexpr float kRightClickReach = 60.0f;   // the point a right click cycles
constexpr float kDeleteReach = 20.0f;       // the point "." removes
constexpr float kLassoCloseSq = 9.0f;       // a lasso closes within 3 px of its first point

// Colours of the helpers (ARGB).
constexpr uint32_t kShapeLineColour = 0x8000FF00;
constexpr uint32_t kControlPolygonColour = 0x20FFFFFF;
constexpr uint32_t kPointMarkerColour = 0xFF00FFFF;
constexpr uint32_t kCurveMarkerColour = 0xFF00FF00;
constexpr uint32_t kRadiusCircleColour = 0x6000FFFF;
constexpr float kTransformControlSize = 128.0f;

// The maximum raw pen pressure.
constexpr int kMaxPenPressure = 650;

struct StrokeShapeState {
    bool present = false;                 // a shape is being built
    float rect[4] = {0, 0, 0, 0};         // x, y, width, height
    float centre[2] = {0, 0};             // ellipse and circle
    float radii[2] = {0, 0};
    bool addMode = true, editMode = false, transformMode = false;
    bool closedSpline = false;            // "Closed_spline"
    bool constantRadius = false;          // "Hide_radius_preview"
    bool hideLines = false;               // "Hide_lines_helper"
    int draggedPoint = -1;
    int pressPicked = -1;                 // the point found under the last press
    float press[2] = {0, 0};
    float dragRef[2] = {0, 0};
    int handleUnder = -1, draggedHandle = -1;
    comms::cMat3 transform = comms::cMat3::Identity;
    float transformCentre[2] = {0, 0};
    float transformPointer[2] = {0, 0};
    bool pointsDialogOpen = false;
    bool contourInProgress = false;
    bool previousButton = false, previousButtonTaken = false;

    // The per-frame step.
    bool moveDrag = false;
    bool movedDuringDrag = false;
    float lastPointer[2] = {0, 0};
    bool lastPointerTaken = false;
    uint32_t lastLeftTime = 0;
    float applyArea[4] = {0, 0, 0, 0};
};
StrokeShapeState& ShapeState();
// Back to the start state: the state, the list, the pressure profile and the
// pointer override (tests and scene reset).
void ResetStrokeShapes();

// The pressure profile of "PENPRESS_CURVES_EX" strokes over 0..1.
ui::One2DCurve& PressureFlowGraph();
// The profile's value at x: linear between its points in x order, the end
// values outside; 1 without points.
float PressureProfileAt(float x);

// ShapeMode 5 or StrokeMode 20.
bool InSplineMode();

// The pointer in window pixels. Tests may fix it (null returns to the real
// pointer), standing in for the person at the mouse.
void ShapePointer(float out[2]);
// Where a shape that begins now starts: the pointer of the press not taken
// yet (a frame that took the press with later moves sees the pointer past
// it), else the pointer.
void ShapeStartPointer(float out[2]);
void SetShapePointerForTests(const float* pointer);
// The pointer lies over the free area of the 3D view.
bool PointerOverViewport(const float p[2]);

// ---- input handlers (true: handled, the frame starts no stroke for it) ----
bool StrokeShapePress();
bool StrokeShapeDoubleClick();
bool StrokeShapeRelease();
bool StrokeShapeMove();
bool SplinePointRightClick();
bool StrokeShapeKey(int key);

// The per-frame drawing and dragging of shapes and splines; lines go through
// DrawStrokeLine with the transform and colour.
void DrawStrokeHelpers(PointTransform transform, uint32_t colour);

// ---- finishing ----
// The rectangle goes to the stroke engine and the current tool's DoDab (or
// the reference-picture painter); the list is emptied. With askTool a tool
// that handles shapes itself gets nothing. pushUndo records the points first.
void FinishShape(bool askTool, bool pushUndo);
void ApplySplineStroke();

// The samples of one segment redistributed to equal arc length (the count
// kept, the first sample kept); 3D measures the surface positions.
// maxIntervals caps the intervals the step is computed from (0: none).
void RedistributeEqualArc(std::vector<StrokePoint>& samples, bool threeD, int maxIntervals, bool constantRadius,
                          float penRadius);

// The samples a "PENPRESS_CURVES_EX" replay lays its dabs on (the control
// points gain radii and normals): in screen mode every dab spacing pixels
// (4 for a spacing below 1) at equal arc length, on the surface every
// spacing x pen radius with normals. screenMode and maxRadius (at least
// 0.01) are optional outputs.
std::vector<StrokePoint> ReplaySamples(bool* screenMode, float* maxRadius);

// One call of the frame step in the replay of a spline.
struct ReplayDab {
    int point = 0;           // the sample replayed
    float x = 0, y = 0;      // pointer (screen mode)
    bool penDown = false;
    int pressure = 0;        // raw pen pressure
    float radiusFactor = 1;
    int extraRuns = 0;       // frame steps before it at a segment start (2 or 3)
    bool liftBefore = false; // a segment start lifted the pen
};
// The dabs of the replay of n samples (k = -2 .. n - 1).
std::vector<ReplayDab> PlanSplineReplay(const std::vector<StrokePoint>& samples, bool threeD, bool liftBetween,
                                        bool firstPointFlag, float maxRadius);

// The smoothed surface normal near a point (scene units); depth counts
// retries.
comms::cVec3 EstimateSurfaceNormal(const comms::cVec3& position, float radius, int depth);

// ---- text form and undo ----
void WriteSplineText(BinStream& stream);
void ReadSplineText(BinStream& stream);
// The "SCUN" step with the points as they are now.
void WriteSplineUndo();
constexpr uint32_t kSplineUndoTag = uint32_t('S') << 24 | uint32_t('C') << 16 | uint32_t('U') << 8 | 'N';

class SelCurveUndo : public scene::BasicUndoMaker {
public:
    uint32_t GetTag() override;
    void Apply(BinStream& stream) override;
};
// Adds the undo makers of the tool framework.
void AddToolUndoMakers();

// ---- the per-frame stroke-shape step ----
// Mean x and y of the points; (0, 0) for an empty list.
void SplineCentroid(float out[2]);
void StrokeShapeStep();
// The frame step's hooks after the tool input: the scene redraw when the
// tool asks for it, the shape step and the stroke-mode check.
void ToolFrameHooks();
// Moves the stroke-mode selection to an entry the current tool allows.
void CheckStrokeMode();

// The current flat paint receiver, when there is one, fills the area as a
// mask shape in place of the active tool (paint/pens/paint_receiver.cpp).
bool ReferencePainterTakesArea(const float rect[4]);


}  // namespace paint

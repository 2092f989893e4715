#pragma once
// What the frame step's stroke stretch hands to and asks of the stroke
// engine: the pen values of the frame, the dab at the cursor hit, the stroke
// hit, the smooth-stroke records, the segment clicks and the area operation
// mode.

#include "paint/strokes/stroke_state.h"

namespace paint {

// The pen shape's radius controls.
struct PenShapeRadius {
    float minRadiusFraction = 0;  // radius at zero pressure, as a fraction
    float radiusJitter = 0;       // no jitter when 0 or less
    bool jitterFollowsPressure = false;
};

// What the stroke engine reads of the pen in this frame.
struct PenFrame {
    bool penDown = false;
    float pressureFactor = 1;  // 0..1
    float previousFactors[2] = {1, 1};
    float pressureRatio = 1;    // 0..1
    float effectiveRadius = 0;  // world units
};

// One recorded point of a smoothed stroke.
struct SmoothStrokeRecord {
    float hit[3] = {0, 0, 0};      // the cursor hit point
    float lastDab[3] = {0, 0, 0};  // the stroke engine's last dab point
    float radius = 0;              // effective radius
    float depth = 0;               // pen depth
    bool strokeActive = false;
    bool strokeActiveCopy = false;  // the stroke code's copy of the flag
};

// The chosen area operation mode (0 none): the screen-shape mode of the
// pen-pressure selector. And the click counter of the segment stroke modes
// 4 and 5.
inline int& AreaOperationMode = ShapeMode;
extern int SegmentClicks;

// The current pen shape's radius controls; false when no pen shape is
// current.
bool GetPenShapeRadius(PenShapeRadius* out);
// Hands the pen values of this frame to the stroke engine (pen down,
// pressure factor, effective radius).
void PublishPen(const PenFrame& pen);
// One dab at the application scene's cursor hit, with the frame's seed,
// camera axes and effective radius.
void ApplyFrameDab();
// Stores the cursor hit for the stroke: the pen axis becomes the mean corner
// normal of the face under the pen.
void StoreStrokeHit();
// The stroke engine's last dab point; false before the first dab.
bool LastDabPoint(float out[3]);
// The frame's stroke geometry: the curve of the current segment.
void UpdateStrokeGeometry();
// The frame's pen-normal refresh for tools that average the pen normal: the
// faces under the dab are gathered and their normal becomes the pen normal
// (a zero normal keeps the previous one).
void RefreshPenNormal();

// The stroke point queue holds points for a dab (HasStrokePoints).
bool StrokeHasPendingPoints();
// The pen cursor at a hit point, with the active tool's four cursor switches
// (pattern, pen preview, opacity, depth profile).
void StrokePreview(const float point[3], float radius, const bool switches[4]);
// The pick commands of the frame step (paint/transform/pick_plane_ops.cpp),
// served with a surface point under the pointer and Ctrl up: the colour
// under the brush from every layer, the pen depth from the current layer's
// relief (false on the base layer or where nothing stands out) and the
// topmost painted layer under the brush made current.
void PickColor();
bool PickDepth(float* depth);
void PickLayer();
// The length of the stroke under way: the path of its dab centres from its
// first dab on the model (display units); the radius limit of stroke mode 8.
// False outside a stroke.
bool StrokeLength(float* out);
// The stroke's two distances that colour mode 3 of the frame's paint colour
// reads (display units): the first is the straight distance from the first
// dab centre to the latest one, the second the path length between them.
// Both 0, and false, outside a stroke.
bool StrokeDistances(float* first, float* second);
// The pen option "SMOOTH_STROKE" (off at start) and its amount (0).
bool SmoothStrokeOn();
float SmoothStrokeAmount();
void SetSmoothStroke(bool on, float amount);
// True when the smoothing releases record `next` of the list in this frame:
// the drawn point trails the pointer, a record being released once the
// newest hit lies farther from it than SmoothStrokeAmount() / 4 dab radii;
// with the left button up every record left is released.
bool SmoothStrokeReleases(const SmoothStrokeRecord* records, int count, int next);
// ---- the stroke state that the stroke shapes and the spline replay set ----
// The stroke centre: the stroke's current screen point becomes (x, y) (view
// pixels, y from the bottom) and the surface under it is picked into the
// paint model's cursor hit (no hit where the ray misses the model).
void SetStrokeCentre(float x, float y);
// The far plane of a shape operation (FarPlaneDepth) from the cursor hit: its
// screen depth plus DepthLimit times the scene scale.
void SetReferenceDepthFromPick();
// The line-stroke count of stroke modes 4 and 5 (SegmentClicks) back to 0,
// so that the next click starts a new line.
void ClearLineStrokeState();
// The segment break of the spline replay (Stroke.SegmentBreak); the previous
// dab made the current one (position, normal, radius, pressure), so that the
// next dab starts a new line, and the carried dab distance (Stroke.DabPhase)
// set to 0 with clearDistance.
void SetStrokeSegmentBreak(bool on);
void ResetPreviousDab(bool clearDistance);
// The frame in which the button goes down, or one whose pointer meets no
// model: the next dab on the model starts a path of its own where it lands,
// joined to nothing the last stroke (or a hover elsewhere) left behind.
void BeginStrokePath();
// The per-dab radius factor: the frame's dabs take the effective radius times
// it (1 outside a spline replay, which sets each point's share of the
// largest radius).
float& DabRadiusFactor();

// Makes the point the paint model's valid cursor hit, cast again onto the
// model along the view first when asked.
void SetCursorHit(const float point[3], bool recast);
// Replays the queued stroke points (TakeStrokePoint): each is cast onto the
// paint model and a dab applied there.
void FeedStroke();
// Begins the stroke of the frame in which the button went down where it went
// down: the surface under the press point (view pixels, y from the bottom)
// is picked as the pointer is and takes the stroke's `dabs` start dabs; the
// stroke's anchor is the press point. The pointer's own pick is restored,
// so that the frame's next dab joins the press to where the frame's later
// input moved the pointer. False, with nothing changed, when the pick there
// meets neither a face of the model nor a voxel surface, or the pointer is
// held by a replay.
bool StartStrokeAtPress(const float press[2], int dabs);
// Ends the stroke of the frame in which the button came up where it came up:
// the frame's `dabs` last dabs are placed from the surface under the release
// point (view pixels, y from the bottom), so that a pointer moved on within
// the same frame draws nothing towards where it went. A release off the
// model ends the path there. The pointer's own pick is restored. False, with
// nothing changed, when the pointer is held by a replay or the release lies
// in the texture view.
bool EndStrokeAtRelease(const float release[2], int dabs);
// The pick the pointer would have at a view point (view pixels, y from the
// bottom), made as the frame's own is; the pointer's pick stays. False when
// the pointer is held by a replay or the point is not finite.
bool PickAtViewPoint(const float at[2], scene::SurfacePick& out);
// The current stroke's start point (its first dab centre, display units)
// and anchor (the pointer there, view pixels, y from the bottom; also
// StrokeAnchor); false outside a stroke. RecastStrokeStart makes the start
// the cursor hit again, cast onto the model.
bool StrokeStart(float point[3], float anchor[2]);
void RecastStrokeStart();
// Forgets the stroke under way (tests).
void ResetRunningStroke();
// The set of cells the stroke touched is cleared: the cells of the vertices
// it met lose their cached boxes and the table of moved vertices empties;
// the plain stroke finish (the stroke engine's stroke end, which writes the
// stroke's undo step).
void ClearTouchedCells();
void FinishPlainStroke();
// Clears the segment stroke's pending points (the brush dab list) and its
// carried dab value (the voxel brush's stroke accumulator); the frame step
// calls it outside strokes and the segment stroke modes.
void ClearSegmentPending();

}  // namespace paint

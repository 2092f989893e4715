#pragma once
// The per-frame part of the curve and text modes (33 and 39) of the voxel
// tool: the selected curve's profile follows the tool's settings, the
// symmetric copies are baked when symmetry is switched off, the point gizmo
// moves, scales and turns the selected point (or the whole curve), and the
// relative scale and rotation sliders act once and snap back.

#include "comms/core/math.h"

namespace voxel {

class CurveSet;

struct CurveFrameState {
    int rememberedCurve = -1;
    bool symmetryStarted = false;
    int previousSymmetry = 0;
    // The point gizmo.
    bool gizmoOn = false;
    int gizmoPoint = -1;
    comms::cVec3 gizmoPosition{0, 0, 0};
    comms::cVec3 gizmoAngles{0, 0, 0}, previousAngles{0, 0, 0};
    comms::cVec3 gizmoScale{1, 1, 1}, previousScale{1, 1, 1};
    // The point's own frame, taken when the gizmo comes onto a point: its
    // tangent, its up vector and their cross product, the last two turned
    // by the knot's twist; rows x, y, z, no translation. The scale gizmo
    // works in it while single points are edited.
    comms::cMat4 gizmoMatrix = comms::cMat4::Identity;
    // A drag past its threshold: the pointer position of the last step.
    bool dragMoving = false;
    float lastDragMouse[2] = {0, 0};
    // The two relative sliders' previous values.
    float previousOverallScale = 1, previousOverallRotation = 0;
    // The text set attaches the text mesh to a selected curve only once it
    // was attached.
    bool keepTextMesh = false;
};
extern CurveFrameState CurveFrame;

// The pixels the pointer must move from the press before a drag moves
// anything: 8 while extrusion is on, else 3.
float CurveDragThreshold(bool extrude);
bool CurveDragStarted(const float press[2], const float now[2], bool extrude);

// Steps of the curve frame, each on the mode's curve set.
// The selected curve kept valid; its profile in step with "ProfileType",
// "ProfileParam" and "CurveFilledInside" (mode 39: profile 0).
void SyncSelectedCurveProfile(CurveSet& set, int mode, bool isMainSet, CurveSet* mainSet);
// "SplOverallScale" and "SplOverallRotation" applied by their change to the
// selected curve (the selected point, or every knot under
// "ApplyToWholeCurve"), once; while the button is up both snap back to 1 and
// 0. A previous scale of 0 skips the scaling (no infinite or NaN scale).
void ApplyRelativeCurveSliders(CurveSet& set, bool leftDown);
// The point gizmo: on the selected point, following it the first frame and
// moving, scaling and turning it afterwards (the whole selected curve under
// "ApplyToWholeCurve"); off without a selection or during a drag. A
// previous gizmo scale of 0 skips the whole-curve scaling.
void RunCurvePointGizmo(CurveSet& set, bool dragging);
// The frame of the selected point (see CurveFrameState::gizmoMatrix); the
// identity when its knot carries no usable tangent.
comms::cMat4 CurvePointFrame(const CurveSet& set);
// The pointer drag of a selected point (left, middle or right button held
// and a drag state set by the press): nothing until the pointer moved
// CurveDragThreshold pixels from the press; then the point moves by the
// drag offset from its press position (X, Y and Z held constrain it), or,
// with "Extrude::1" on, a new curve is extruded from it and its new end
// point follows. A picked segment (the anchor set by the press) drags the
// current point and, with Shift other than "CurvInvertShiftAction" or with
// "Rotate::1", everything beyond it: the right button scales about the
// anchor, the middle button moves, "Rotate::1" turns about the anchor (with
// Shift other than "CurvInvertShiftAction": twists about the segment by the
// anchor's own drag), else "Move::1", "Extrude::1" (a turn) and "Scale::1"
// combine. mouse is the pointer (window pixels, as the press stored).
void RunCurveDrag(CurveSet& set, const float mouse[2], bool left, bool middle, bool right);
// The release after a drag: drag state 3 clears the selected point; the
// drag ends; the gizmo takes the selected point's position, and a release 3
// pixels or more from the press clears the selection (a click keeps it).
void FinishCurveDrag(CurveSet& set, const float mouse[2]);

// The symmetry question of mode 33: when symmetry was switched off while
// curves exist, "SYMM_DISABLED" offers to bake the symmetric copies.
void CheckCurveSymmetryOff(CurveSet& set);
// The whole frame of modes 33 and 39.
void RunCurveFrame();

// The text tool's frame for mode 39 with the mesh asked for: the text
// picture and "Temp/text.obj" are rebuilt when the text, the font or the
// thickness changed; true when the mesh file was written anew.
bool TextToolFrame(float thickness);

}  // namespace voxel

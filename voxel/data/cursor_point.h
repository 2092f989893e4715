#pragma once
// Where the mouse points in 3D for the voxel tool: the point on a volume
// surface under the cursor, or while a stroke is dragged in a plane mode, the
// point on a plane through the last surface point. The brushes, the previews
// and the pivot rules of the frame read the state kept here.

#include "comms/core/math.h"
#include "comms/widgets/picking.h"

namespace scene {
struct SurfacePick;
}

namespace voxel {

class VolumeObject;

// The voxel tool's cursor state.
struct VoxelCursorState {
    comms::cVec3 point{0, 0, 0};   // world space
    comms::cVec3 normal{0, 0, 1};  // unit, pointing into the solid
    bool onSurface = false;
    VolumeObject* hitVolume = nullptr;  // none in the plane case
    bool rayMissed = false;
    // The last surface point and whether there is one.
    comms::cVec3 anchor{0, 0, 0};
    bool anchorValid = false;
    // The last surface point picked while the left button has been held,
    // and whether the held stroke has had one (cleared as the button is up).
    comms::cVec3 strokePoint{0, 0, 0};
    bool strokeOnSurface = false;
    // The current pick ray (start, unit direction, tolerance 0.001).
    comms::cSeg ray;
    // The window point of the last pick and whether there was one.
    float screen[2] = {0, 0};
    bool screenValid = false;
    // No entry of the frame shows the current volume directly.
    bool currentNotShown = false;
    // The drawing plane of a Branch stroke that began on a surface: through
    // the press point, facing along drawNormal (unit). While it is valid and
    // the left button is held the brush point is on it; the button's release
    // ends it. drawArmed: the next pick with the left button held is the
    // stroke's first.
    comms::cVec3 drawPoint{0, 0, 0};
    comms::cVec3 drawNormal{0, 0, 1};
    bool drawPlaneValid = false;
    bool drawArmed = true;
};
extern VoxelCursorState VoxelCursor;

// The tool's pick plane ("vo_FirstPick.x" .. "vo_FirstDir.z"), the step the
// plane point moves along its direction after a right-button pick, and what
// the right button does in the pick-plane modes ("WhatToDoWithRMB").
extern comms::cVec3 FirstPick;
extern comms::cVec3 FirstDir;
extern float AutoMoveForward;
// The plane direction was set by the user (a right-button pick that sets it,
// or an axis command), not left at its start value.
extern bool FirstDirPicked;
enum RightButtonPick {
    kPickPlanePoint = 0,
    kPickOnlyPlanePoint = 1,
    kPickPointAndDir = 2,
    kPickPointAndDirLocal = 3,
    kRightButtonNavigate = 4,
};
extern int WhatToDoWithRMB;

// The mode tables the pick consults.
// A stroke of the mode is dragged in the plane through the anchor.
bool IsPlaneDragMode(int mode);
// The point a plane drag takes under the pointer position (x, y as the tool's
// pick takes them): on the plane through the cursor's anchor that faces the
// view (with Ctrl along the surface normal through it). False without an
// anchor or when the ray misses the plane.
bool DragPlanePointAt(float x, float y, comms::cVec3& point);
// The point of the shown volumes' surfaces under the pointer position (x, y
// as the tool's pick takes them), picked now, whatever the buttons held and
// the cursor state of the last frame; false where the ray meets none.
bool SurfacePointAt(float x, float y, comms::cVec3& point);
// The mode moves the pick plane with the right button.
bool IsPickPlaneMode(int mode);
// A stroke of the mode that begins on a surface runs on the drawing plane
// its press sets up (Branch; not the Rasp file, which files the surface).
bool IsDrawingPlaneMode(int mode);
// The normal of the drawing plane a Branch stroke sets up at its press, by
// the pick-plane kind: "PlaneBased" takes the picked plane direction, or the
// view direction while none has been picked; the kinds
// of picked base points take the normal of the plane through the first
// three (facing the view), the view direction while fewer are picked.
comms::cVec3 DrawingPlaneNormal(const comms::cVec3& view);
// The mode places things on the surface: the pick plane follows the point.
bool IsSurfacePlacementMode(int mode);
// Ctrl held in the mode leaves a plane drag free (it constrains otherwise).
bool CtrlFreesPlaneDrag(int mode);
// While the left button is held the mode keeps its point (no new pick).
bool KeepsPointWhileDragging(int mode);

// The paint scene's cursor record takes the voxel tool's pick of the same
// call when it found a surface (point, no face, hit), or the answer a tool
// gave in its place; false otherwise. inward: the normal into the solid.
bool ReportVoxelPick(scene::SurfacePick& record, comms::cVec3* inward = nullptr);
// The pick of the last PickAt call found a surface point.
bool VoxelPickFound();
// A tool that picks on its own answers the call in place of the surface:
// the point (world) with the normal into the solid, taken as a surface hit
// by the next ReportVoxelPick (the cursor state itself is left alone).
void AnswerVoxelPick(const comms::cVec3& point, const comms::cVec3& normal);

// The pick itself is VoxelSculptTool::PickSurfacePoint; its ray-missed flag
// is read and cleared through VoxelPickMissed and ClearVoxelPickMiss
// (voxel/render/voxel_frame.h).

}  // namespace voxel

#pragma once
// The voxel tool's small operation entry points: each publishes its
// parameters and runs its operation once per symmetry copy of the current
// volume, and the drawing of the picked points with their fitted surface.

#include <cstdint>

#include "comms/core/math.h"

namespace voxel {

class VolumeObject;
class MergedSurfaceMesh;

// ---- the pose selection stroke (published for PoseSelectionPass)

struct PoseStrokeParams {
    comms::cVec3 pointP{0, 0, 0};    // the current pen point (volume space)
    comms::cVec3 pointQ{0, 0, 0};    // the stroke's anchor (volume space)
    comms::cVec3 direction{0, 0, 1};  // unit, volume space
    MergedSurfaceMesh* mesh = nullptr;
    comms::cMat4* frame = nullptr;   // receives the gizmo frame
    int shape = 0;                   // "TRN_MODE"
    int mode = 0;                    // value mode 0..3
    VolumeObject* volume = nullptr;  // the operation's volume
    int passes = 0;                  // passes run so far
    comms::cVec3 result{0, 0, 0};    // the weighted centre of the first pass
};
extern PoseStrokeParams PoseStroke;
// The pose stroke's limits: vertex visits and cells of one stroke.
extern int64_t PoseIterationLimit;  // 80,000,000
extern int64_t PoseCellBudget;      // 10,000,000
// The brush strength of the pose value modes 2 and 3 (0.5 at start).
extern float PoseBrushStrength;
// Raised when a stroke changes a selection weight.
extern bool PoseSelectionChanged;
// A selection weight W (16.16) after a vertex's falloff value h by the value
// mode: 0 max(W, h), 1 min(W, max(0, 65536 - 2h)), 2 min(65536, G + h k),
// 3 max(0, G - h k), G the weight the vertex's normal shows; other modes keep W.
int32_t PoseWeightByMode(int mode, int32_t w, int32_t h, float g, float k);
// One symmetry copy of the pose selection stroke (the copy's matrix T).
void PoseSelectionPass(const comms::cMat4& copy);

// Converts both points and the direction to the volume's space, publishes
// them with the mesh, frame, shape and mode, runs the pose selection once per
// symmetry copy and gives back (in result) the weighted centre it found.
comms::cVec3 RunSurfaceRegionOp(VolumeObject* volume, comms::cVec3& result, const comms::cVec3& pointA,
                                const comms::cVec3& pointB, const comms::cVec3& direction, MergedSurfaceMesh* mesh,
                                comms::cMat4* frame, int shape, int mode);

// The transpose selection of mode 16 on the volume from start to end
// (world), seen from the camera position: RunSurfaceRegionOp with the
// volume's merged mesh, the selection shape subMode ("TRN_MODE") and the
// modifiers (Ctrl + 2 x Shift) as the value mode. The selection's weighted
// centre (world); the start point when no pass ran.
comms::cVec3 TransposeAlong(VolumeObject& volume, const comms::cVec3& start, const comms::cVec3& end,
                            const comms::cVec3& camera, int subMode, int modifiers);

// ---- the two-point operation

struct TwoPointOpParams {
    comms::cVec3 pointA{0, 0, 0}, pointB{0, 0, 0};  // world space
    float size = 0;
    void* extra = nullptr;
    bool carveSide = false;  // the side bit of the carve field
    VolumeObject* volume = nullptr;
};
extern TwoPointOpParams TwoPointOp;
// One symmetry copy of the two-point operation on the stored volume (the
// current one when none is stored): both points through the copy into the
// volume's space, the stroke curve set up again, then a uniting segment dab
// of the stored size as radius at both ends. The carve side (the side bit
// only the carve field reads) and the pointer parameter are carried; the
// segment field reads neither.
void TwoPointOpCopy(const comms::cMat4& copy);
// Publishes the segment and runs the two-point operation per symmetry copy.
void RunTwoPointOp(VolumeObject* volume, const comms::cVec3& pointA, const comms::cVec3& pointB, float size,
                   void* extra, bool carveSide);

// ---- the point operation

struct PointOpParams {
    comms::cVec3 point{0, 0, 0}, direction{0, 0, 1};  // world space
    VolumeObject* volume = nullptr;
};
extern PointOpParams PointOp;
// The tool's point-selection mode: non-zero adds each copy of the point
// operation's point to the picked points of the pick surface.
extern int PointSelectionMode;
// Publishes the point and, while the point-selection mode is on, adds every
// symmetry copy of it to the picked points.
void RunPointOp(VolumeObject* volume, const comms::cVec3& point, const comms::cVec3& direction);

// ---- the picked points

// The voxel tool's pick under the pointer (world space), kept by its
// per-frame pick.
extern comms::cVec3 VoxelPickPoint;
extern comms::cVec3 VoxelPickNormal;
// The brush-cursor query at the pick: 0 without the cursor key; with it,
// the Shift state (latched while the left button is held). No ring is drawn
// (the volume has none); the flag is carried, not read.
int DrawBrushCursorIfAllowed(int flag);
// Opens the shader parameter editor of the current volume. Always false.
bool EditCurrentVolumeShader();
// The fitted surface is drawn with the points.
extern bool PickSurfaceShown;
// The picked point under the pointer (within 8 pixels), -1 none.
int PickedPointUnderCursor();
// The right-button press over a picked point: the point under the cursor
// is selected for dragging (true); false, with nothing changed, when no
// picked point is shown there.
bool SelectPickedPointUnderCursor();
// Draws the picked points (a selected one follows the pick while the right
// button is held) and, while one is dragged or the surface is shown, the
// fitted surface.
void DrawPickedPoints();

}  // namespace voxel

#pragma once
// The cut of a surface-mode volume's cell meshes by the stroke's screen
// area, and the screen-area field it cuts along.

#include "comms/core/math.h"

namespace voxel {

class VolumeObject;

// The brush's Shift flag of the screen operations: while set the field is
// negated (the cut keeps the area and takes the rest).
extern bool BrushShiftFlag;

// The volume-to-world matrix the field takes volume points through.
void SetScreenAreaFieldMatrix(const comms::cMat4& volumeToWorld);
// The screen-area field at a volume point: the point projected to the
// window, the signed distance in pixels inside the current area shape
// (limited by the far plane while that is on, and while "DrawOnPlane" is on
// and the outline has a shape by a quarter of the outline's plane field);
// above 5 well inside, below -5 away from the area; negated with
// BrushShiftFlag.
float ScreenAreaField(const comms::cVec3& volumePoint);

// True when the current area shape is drawn from the stroke's points
// (lasso, contour, spline) and they made no outline (fewer than three): such
// an area holds nothing and the area operations leave every volume alone.
bool ScreenAreaIsEmpty();

// Builds the signed outline field that ScreenAreaField reads for shapes
// drawn from the stroke's points (without it their inside distance, 0
// outside the outline) and refreshes the outline's shape; the release
// frees it. The cut and the hole closing do both themselves.
void PrepareScreenAreaField();
void ReleaseScreenAreaField();

// The cut of one volume, its field matrix set: every cell loses its samples;
// a cell with a vertex where the field is above -5 takes part (backed up,
// marked): its triangles well inside the area go, those near the outline go
// to the boolean with a cutter polygonised from the field, the rest stay.
// When the boolean fails, or leaves nothing where no triangle lay wholly
// outside, or a coordinate does not fit the scaled integer range, the cells
// that took part get their meshes back from their backup snapshots and
// "BooleanFailure" is shown; false then. True when the result went back
// into the cells (or nothing took part).
bool CutSurfaceCells(VolumeObject& volume);
// The cut through the brush engine (once per symmetry copy) on the volume,
// with its volume-to-world matrix; CurrentVolume is the volume for the run
// and comes back afterwards.
bool CutSurfaceByScreenArea(VolumeObject& volume, const comms::cMat4& matrix);

}  // namespace voxel

#pragma once
// What the voxel tool's cursor pick does beyond picking the surface: in the
// cloth mode it picks the placed cloth mesh, and in the curve stroke modes
// (34 spline stroke, 35 free spline, 36 tube, 37 muscle) it feeds the picked
// point into the stroke set, or merges the finished stroke when the pen is
// up.

namespace voxel {

// The smoothed pen pressure of the curve strokes: it follows a rising
// pressure at once and a falling one by 1/64 per pick; 0 between strokes.
extern float CurveStrokePressure;

// Mode 40 with a placed merge object shown: the point under the window
// point on that mesh becomes the cursor point (1); 2 when nothing of it is
// under the point, which leaves no cursor point; 0 in every other case,
// where the volumes are picked.
int PickMergeObjectAt(float x, float y);

// The curve stroke step after the surface pick; 0 when nothing was done.
int FeedCurveStroke();

}  // namespace voxel

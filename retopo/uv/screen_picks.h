#pragma once
// Screen-space measures of the retopology picks: the pixel distance of two
// projected points with a depth test, and the side test of a box against a
// screen line.

#include "comms/core/math.h"

namespace retopo {

// The pixel distance of the projections, or 100000 unless noDepthTest when
// b lies deeper than a by more than the option "ViewBias" (at least 1.5).
float ScreenDistanceViewBias(const comms::cVec3& a, const comms::cVec3& b, bool noDepthTest);
// Some corner of the box (minimum then maximum corner, widened by 1) lies
// on each side of the screen line (x0, y0) -> (x1, y1).
bool BoxStraddlesScreenLine(const float box[6], float x0, float y0, float x1, float y1);

}  // namespace retopo

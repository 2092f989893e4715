#pragma once
// Outlines of pictures by marching squares at the middle grey: traced in
// pixel units, or padded, simplified and fitted into a rectangle.

#include <cstdint>

#include "paint/pens/spline_points.h"

namespace paint {

// The outlines of the area where min(alpha, green) is at least 128, padded
// by two empty cells, simplified, then every point of the list scaled and
// centred into rect {x, y, width, height}. Points are appended.
void TraceFittedOutline(const uint32_t* pixels, int width, int height, StrokePointList_t& out, const float rect[4]);

bool NearlyEqual(float a, float b);

}  // namespace paint

#pragma once
// Small helpers of the stroke shapes: scene units per screen pixel at the
// pick point, the size label of rectangles and circles, and the random
// bright colour of the spline replay's guide lines.

#include <cstdint>
#include <vector>
#include <string>

namespace paint {

// Scene units per screen pixel at the current pick point: 1 when the camera
// is at distance 0 from it (or there is no camera), else the measure scale
// over the scene scale and the eye's distance to the pick point.
float GetUnitsPerPixel();

// The label's lines: "%d x %d pix", and in the orthographic view with a
// positive units-per-pixel the size in units with the unit name (else
// empty).
std::string SizeLabelPixels(float width, float height);
std::string SizeLabelUnits(float width, float height);
// Draws the label at (x, y) in the 12-pixel font with a one-pixel black
// outline; the second line 18 pixels lower.
void DrawSizeLabel(float x, float y, float width, float height);

// A random unit vector (x, y, z) as the packed colour (127x + 128, 127y +
// 128, 127z + 128, 255): x in byte 0.
uint32_t RandomBrightColour();
uint32_t BrightColourOf(float x, float y, float z);

// The curve tool's current curve points: their number and the direction
// vector of point i (false when it has none); no points while the active
// tool is no curve tool (paint/curves/curve_edit.cpp).
int CurvePointCount();
bool CurvePointDirection(int i, float out[3]);
// A copy of the current stroke curve points (StrokePointList, one record of
// 11 floats each) and putting such a copy back in place of the list; a copy
// whose length is no multiple of 11 loses its broken tail.
std::vector<float> CopyCurvePoints();
void RestoreCurvePoints(const std::vector<float>& points);

// The normalised sum of the direction vectors of the curve tool's current
// curve points; (0, 0, 0) when they sum to nothing.
void CurveDirectionAverage(float out[3]);

// Maps a 2D point in place.
using PointTransform = void (*)(float* x, float* y);
// Queues a stroke-shape line from `from` to `to` in a colour at depth 0 in
// the render facade's 2D line batch, both ends mapped by the transform first
// (none when null).
void DrawStrokeLine(PointTransform transform, const float from[2], const float to[2], uint32_t colour);

}  // namespace paint

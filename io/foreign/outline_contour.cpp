/*
 * Adds sharp points to a stroke list, then scales and centres the finished list in a rectangle;
 * points appended after fitting stay unscaled.
 */
#include "io/foreign/outline_contour.h"

#include <cmath>

namespace io {

void AppendOutlinePoint(paint::StrokePointList_t& list, double x, double y, bool breakAfter) {
    paint::StrokePoint p = paint::MakeStrokePoint(float(x), float(y));
    p.Sharp = 1;
    if (breakAfter) p.LastPoint = 1;
    list.Add(p);
}

void FitOutlinePoints(paint::StrokePointList_t& list, const float target[4]) {
    float minX = 3.4028235e38f, minY = 3.4028235e38f, maxX = -3.4028235e38f, maxY = -3.4028235e38f;
    for (const paint::StrokePoint& p : list) {
        minX = std::fmin(minX, p.pt2D[0]), maxX = std::fmax(maxX, p.pt2D[0]);
        minY = std::fmin(minY, p.pt2D[1]), maxY = std::fmax(maxY, p.pt2D[1]);
    }
    // An empty list also returns here, its minimum still above its maximum, and neither span can
    // divide by zero below.
    if (!(maxX > minX) || !(maxY > minY)) return;
    const float left = target[0], top = target[1], width = target[2], height = target[3];
    float s = width / (maxX - minX);
    // The tighter axis decides: 10 by 20 points in a 100 by 100 target first give 10, but 20 * 10
    // exceeds 100, so 5.
    if ((maxY - minY) * s > height) s = height / (maxY - minY);
    // Near the float limit the halves are taken apart, so the centre stays finite.
    float cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    if (!std::isfinite(cx)) cx = minX / 2 + maxX / 2;
    if (!std::isfinite(cy)) cy = minY / 2 + maxY / 2;
    for (paint::StrokePoint& p : list) {
        p.pt2D[0] = (p.pt2D[0] - cx) * s + left + width / 2;
        p.pt2D[1] = (p.pt2D[1] - cy) * s + top + height / 2;
    }
}

}  // namespace io

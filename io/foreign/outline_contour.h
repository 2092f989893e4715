#pragma once
// Outlines of vector drawings (EPS and SVG files) on their way into the
// spline stroke: contours of 2D points, turned into sharp stroke points and
// fitted into a target rectangle of the view.

#include <cstdint>
#include <vector>

#include "paint/pens/spline_points.h"

namespace io {

struct OutlinePoint {
    double x, y;
    bool operator==(const OutlinePoint& o) const { return x == o.x && y == o.y; }
};

struct OutlineContour {
    std::vector<OutlinePoint> points;
    std::vector<OutlinePoint> extra;  // kept empty
    uint8_t closed = 0;               // a close-path ended the contour
    uint8_t curveRun = 0;             // the contour collects curve samples
};

// Appends a sharp stroke point at (x, y); breakAfter ends the stroke there.
void AppendOutlinePoint(paint::StrokePointList_t& list, double x, double y, bool breakAfter);

// Scales every point of the list by one factor and centres it in target
// {left, top, width, height}; nothing unless the points span both axes.
void FitOutlinePoints(paint::StrokePointList_t& list, const float target[4]);

}  // namespace io

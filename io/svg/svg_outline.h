#pragma once
// The outlines of an SVG document for the spline stroke: the render
// callbacks collect every shape's contours, mapped through the transforms of
// its groups; curves and arcs are flattened into points.

#include <array>
#include <vector>

#include "io/foreign/outline_contour.h"
#include "io/svg/svg_document.h"

namespace io {

struct SvgImportState {
    double tolerance = 0.5;    // flattening tolerance of cubics, document units
    double resolution = 100;   // document units per inch
    double current[2] = {0, 0};  // last point given, untransformed
    OutlineContour contour;
    std::vector<OutlineContour> elementContours;
    std::vector<std::vector<OutlineContour>> shapes;
    double fontSize = 0;
    svg::ViewBox viewBox;
    double transform[6] = {1, 0, 0, 1, 0, 0};
    std::vector<std::array<double, 6>> stack{{1, 0, 0, 1, 0, 0}};
};

// The callback table that fills an SvgImportState given as the closure.
const svg::RenderCallbacks& SvgOutlineCallbacks();
// A length in document units.
double SvgLengthToUnits(const svg::Length& length, const SvgImportState& state);
// The current transform becomes m followed by the top of the stack.
void ApplySvgTransform(SvgImportState& state, const double m[6]);

}  // namespace io

#pragma once
// The five pen pressure curves (radius, depth, opacity, specular, smoothing)
// with their edited flags. An edited curve is the user's own; a curve that is
// not edited follows the current tool's default range.

#include <memory>
#include <vector>

namespace ui {
class One2DCurve;
}

namespace paint {

class BasicTool;

enum PressureCurveId { kRadiusCurve, kDepthCurve, kOpacityCurve, kSpecularCurve, kSmoothingCurve, kPressureCurveCount };

// Kind of the two fixed end points of a curve.
constexpr int kCurveEndPoint = 4;

struct CurvePoint {
    float x = 0, y = 0;
    int kind = 0;
};

struct PressureCurve {
    const char* captionKey = "";
    std::vector<CurvePoint> points;
    bool edited = false;
    // The smooth curve through the points and the points it was made from
    // (remade when they differ).
    mutable std::shared_ptr<ui::One2DCurve> shape;
    mutable std::vector<CurvePoint> shapeOf;
};

PressureCurve& GetPressureCurve(int id);  // id 0..4

// Every point inside the square -0.01..1.01 on both axes, first and last
// points fixed end points.
bool IsPressureCurveValid(const PressureCurve& curve);
// Invalid curves lose their edited flag; every curve that is not edited is
// rebuilt from the tool's default range: (0, start) and (1, end).
void ResetPressureCurves(BasicTool& tool);
// Clears the five edited flags (tool switches).
void ClearPressureCurveEdits();
// The curve's value at pressure p (0..1): the smooth curve through the points
// in their order read as a function of p, the end values outside; 0 without
// points.
float EvaluatePressureCurve(const PressureCurve& curve, float p);
// The radius curve at p when the user edited it (and it is valid); false
// otherwise, when the pen shape's own pressure rule applies.
bool CustomRadiusCurve(float p, float* out);

}  // namespace paint

#pragma once
// Pen state that the pen bar edits and the pen presets keep, besides the pen
// values of "GeneralPen", the stroke and shape modes (stroke_state.h), the
// pressure toggles (brush_dabs.h), the pressure curves (pressure_curves.h),
// the spline modes and options (stroke_shapes.h) and the ignore-back-faces
// switch (modificators.h).
//
// Main thread only.

namespace paint {

// The edit options of the area shapes: the border width, and the depth
// limit with its switch.
extern float EditBorderWidth;
extern bool EditDepthLimitOn;
extern float EditDepthLimit;

// The stroke interpolation switch and its value (8 at start).
extern bool StrokeInterpolation;
extern float StrokeInterpValue;

// The pen's specular opacity (1 at start) and whether it paints its colour
// (on at start).
extern float SpecularOpacity;
extern bool UseColor;

}  // namespace paint

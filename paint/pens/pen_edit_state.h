#pragma once
// Pen state that the pen bar edits and the pen presets keep, besides the pen
// values of "GeneralPen", the stroke and shape modes (stroke_state.h), the
// pressure toggles (brush_dabs.h), the pressure curves (pressure_curves.h),
// the spline modes and options (stroke_shapes.h), the ignore-back-faces
// switch (modificators.h) and the area shapes' border width and far plane
// (selection_shapes.h).
//
// Main thread only.

namespace paint {

// The stroke interpolation switch and its value (8 at start).
extern bool StrokeInterpolation;
extern float StrokeInterpValue;

// The pen's specular opacity (1 at start). Whether the pens paint the
// current colour is UseCurrentColor (texel_paint.h).
extern float SpecularOpacity;

}  // namespace paint

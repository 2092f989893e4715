/*
 * Holds the stroke interpolation and specular opacity values, defined once.
 */
#include "paint/pens/pen_edit_state.h"

namespace paint {

bool StrokeInterpolation = false;
float StrokeInterpValue = 8.0f;

float SpecularOpacity = 1.0f;

}  // namespace paint

#include "paint/pens/pen_edit_state.h"

namespace paint {

float EditBorderWidth = 0.0f;
bool EditDepthLimitOn = false;
float EditDepthLimit = 0.0f;

bool StrokeInterpolation = false;
float StrokeInterpValue = 8.0f;

float SpecularOpacity = 1.0f;
bool UseColor = true;

}  // namespace paint

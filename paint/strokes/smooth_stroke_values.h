#pragma once
// The two values behind the pen option "SMOOTH_STROKE" (the switch, off at
// start, and its amount, 8 at start), for the pen bar's check box and slider
// that edit them in place (paint/strokes/frame_stroke.cpp).

namespace paint {

bool& SmoothStrokeFlag();
float& SmoothStrokeValue();

}  // namespace paint

#pragma once
// The falloff curve of the pen's "GeneralPen::Falloff" setting.

namespace ui {

// max(0, 1 - s)^(16 falloff^2), s being the square of a normalised distance;
// 1 while the falloff is 0. Reads the option without a lock (parallel passes
// call it).
float PenFalloffCurve(float s);

}  // namespace ui

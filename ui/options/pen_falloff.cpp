/*
 * Weights a squared distance by falloff: s 0.5 at falloff 0.5 gives 0.0625.
 */
#include "ui/options/pen_falloff.h"

#include <cmath>

#include "ui/options/option_values.h"

namespace ui {

float PenFalloffCurve(float s) {
    const float f = opt::GeneralPen.Falloff;
    if (f == 0.0f) return 1.0f;
    return std::pow(std::fmax(0.0f, 1.0f - s), 16.0f * f * f);
}

}  // namespace ui

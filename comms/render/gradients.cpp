#include "comms/render/gradients.h"

namespace comms {

void DrawGradientSegment(const cVec2&, const cVec2&, float, float, float, int, const cColor&, const cColor&) {}
void DrawGradientDot(const cVec2&, float, float, float, const cColor&, const cColor&) {}
void DrawGradientRoundRect(const cBounds2&, float, float, float, const cColor&, const cColor&) {}
void DrawGradientCapsule(const cBounds2&, float, float, int, const cColor&, const cColor&) {}
void DrawGradientCorner(const cBounds2&, float, float, const cColor&, const cColor&) {}

}  // namespace comms

#pragma once
// Soft rounded shapes of the themes: one screen quad per segment shaded by
// "RadialGradientUI" from the pixel's distance to the segment, cut by a
// scissor box at clipped ends.

#include "comms/core/geometry.h"
#include "comms/core/math.h"

namespace comms {

// Segment flags.
enum GradientSegmentFlags : int {
    SegConcaveStart = 0x001,
    SegClipStart = 0x002,
    SegFlatStart = 0x004,
    SegConcaveEnd = 0x008,
    SegClipEnd = 0x010,
    SegFlatEnd = 0x020,
    SegNoPlusSide = 0x040,
    SegNoPlusSideHalf = 0x080,
    SegNoMinusSide = 0x100,
    SegNoMinusSideHalf = 0x200,
};

void DrawGradientSegment(const cVec2& p, const cVec2& q, float radius, float gradRadius, float power, int flags,
                         const cColor& centre, const cColor& bound);
void DrawGradientDot(const cVec2& p, float radius, float gradRadius, float power, const cColor& centre,
                     const cColor& bound);
// gradRadius 0 means the radius.
void DrawGradientRoundRect(const cBounds2& rect, float radius, float gradRadius, float power, const cColor& centre,
                           const cColor& bound);
void DrawGradientCapsule(const cBounds2& rect, float gradRadius, float power, int flags, const cColor& centre,
                         const cColor& bound);
void DrawGradientCorner(const cBounds2& rect, float gradRadius, float power, const cColor& centre,
                        const cColor& bound);

}  // namespace comms

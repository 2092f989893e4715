/*
 * Inline value helpers for colours and boxes: each takes its input by value or const reference and
 * returns a new result, so they share no state and can be called in any order.
 */
#pragma once
// Small helpers shared by the two themes' element drawing.

#include <cmath>

#include "comms/core/geometry.h"
#include "comms/core/math.h"
#include "comms/theme/painter.h"
#include "comms/widgets/theme_request.h"

namespace comms::theme_draw {

inline cColor Bytes(int r, int g, int b, int a = 255) {
    constexpr float k = 1.0f / 255.0f;
    return {float(r) * k, float(g) * k, float(b) * k, float(a) * k};
}
inline cColor WithAlpha(cColor c, float a) {
    c.a = a;
    return c;
}
// Scales the alpha it finds, so 0.5 faded by 0.5 gives 0.25, where WithAlpha would set 0.5.
inline cColor Faded(cColor c, float f) {
    c.a *= f;
    return c;
}
inline cColor Lerp(const cColor& a, const cColor& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
inline float Round(float x) { return std::floor(x + 0.5f); }
inline cBounds2 Inset(const cBounds2& r, float d) { return {r.x0 + d, r.y0 + d, r.x1 - d, r.y1 - d}; }
inline cVec2 Centre(const cBounds2& r) { return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}; }
inline bool Inside(const cBounds2& r, const cVec2& p) { return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1; }

// The box of the rectangle's four corners under the transform.
inline cBounds2 TransformedBox(const cBounds2& r, const cMat4& m) {
    // All four corners are needed, as under a rotation any of them can be the extreme one.
    const cVec2 c[4] = {m.TransformPoint2({r.x0, r.y0}), m.TransformPoint2({r.x1, r.y0}),
                        m.TransformPoint2({r.x1, r.y1}), m.TransformPoint2({r.x0, r.y1})};
    cBounds2 b{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const cVec2& p : c) {
        b.x0 = std::fmin(b.x0, p.x), b.y0 = std::fmin(b.y0, p.y);
        b.x1 = std::fmax(b.x1, p.x), b.y1 = std::fmax(b.y1, p.y);
    }
    return b;
}

}  // namespace comms::theme_draw

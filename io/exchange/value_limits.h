#pragma once
// Limits of accumulated values shared with the paint object exchange.

#include <cmath>

namespace io {

// A value that is not above 0 (NaN included) becomes 0, one above 1e30
// becomes 1e30; returns the new value.
inline float ClampNonNegative(float& v) {
    if (!(v > 0.0f)) v = 0.0f;
    else if (v > 1e30f) v = 1e30f;
    return v;
}

}  // namespace io

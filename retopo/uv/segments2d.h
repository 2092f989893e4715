#pragma once
// The crossing test of two 2D segments.

namespace retopo {

// Crossing of segment a1-a2 with b1-b2: false when they are parallel, else
// true only when both parameters t (along a) and u (along b) of the 2x2 solve
// lie in [0, 0.9999999999].
inline bool SegmentsCross2D(float a1x, float a1y, float a2x, float a2y, float b1x, float b1y, float b2x,
                            float b2y) {
    const double rx = double(a2x) - a1x, ry = double(a2y) - a1y;
    const double sx = double(b2x) - b1x, sy = double(b2y) - b1y;
    double det = rx * sy - ry * sx;
    if (det == 0.0) return false;
    const double qx = double(b1x) - a1x, qy = double(b1y) - a1y;
    // t = tn / det and u = un / det, compared without dividing.
    double tn = qx * sy - qy * sx, un = qx * ry - qy * rx;
    if (det < 0.0) {
        det = -det;
        tn = -tn;
        un = -un;
    }
    const double hi = 0.9999999999 * det;
    return tn >= 0.0 && tn <= hi && un >= 0.0 && un <= hi;
}

}  // namespace retopo

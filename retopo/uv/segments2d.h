#pragma once
// The crossing test of two 2D segments, with and without the crossing point.

#include "comms/core/math.h"

namespace retopo {

// The 2x2 solve of segment a1-a2 against b1-b2 in double precision:
// parameters t = tn / det along a and u = un / det along b, det made
// positive; det = 0 for parallel segments. Both tests accept t and u in
// [0, 0.9999999999], so a crossing at a1 or b1 counts and one at a2 or b2 does
// not: consecutive segments of a polyline do not both report their shared
// point.
struct SegmentSolve2D {
    double det = 0, tn = 0, un = 0;
    SegmentSolve2D(float a1x, float a1y, float a2x, float a2y, float b1x, float b1y, float b2x, float b2y) {
        const double rx = double(a2x) - a1x, ry = double(a2y) - a1y;
        const double sx = double(b2x) - b1x, sy = double(b2y) - b1y;
        det = rx * sy - ry * sx;
        const double qx = double(b1x) - a1x, qy = double(b1y) - a1y;
        tn = qx * sy - qy * sx;
        un = qx * ry - qy * rx;
        if (det < 0.0) {
            det = -det;
            tn = -tn;
            un = -un;
        }
    }
    static bool InRange(double numerator, double det) {
        return numerator >= 0.0 && numerator <= 0.9999999999 * det;
    }
};

// Crossing of segment a1-a2 with b1-b2: false when they are parallel, else
// true only when both parameters lie in [0, 0.9999999999].
inline bool SegmentsCross2D(float a1x, float a1y, float a2x, float a2y, float b1x, float b1y, float b2x,
                            float b2y) {
    const SegmentSolve2D q(a1x, a1y, a2x, a2y, b1x, b1y, b2x, b2y);
    if (q.det == 0.0) return false;
    return SegmentSolve2D::InRange(q.tn, q.det) && SegmentSolve2D::InRange(q.un, q.det);
}

// The same test for P0-P1 and Q0-Q1 that also gives the parameters (s from P0
// to P1, t from Q0 to Q1, each stored once computed) and, on a crossing, the
// point Q0 + t (Q1 - Q0).
inline bool IntersectSegments2D(float p0x, float p0y, float p1x, float p1y, float q0x, float q0y, float q1x,
                                float q1y, comms::cVec2& out, float& s, float& t) {
    const SegmentSolve2D q(p0x, p0y, p1x, p1y, q0x, q0y, q1x, q1y);
    if (q.det == 0.0) return false;
    s = float(q.tn / q.det);
    if (!SegmentSolve2D::InRange(q.tn, q.det)) return false;
    t = float(q.un / q.det);
    if (!SegmentSolve2D::InRange(q.un, q.det)) return false;
    const double tt = q.un / q.det;
    out = comms::cVec2(float(q0x + tt * (double(q1x) - q0x)), float(q0y + tt * (double(q1y) - q0y)));
    return true;
}

}  // namespace retopo

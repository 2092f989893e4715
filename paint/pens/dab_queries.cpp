// The voxel brushes' questions about the current brush step.
#include "paint/pens/dab_queries.h"

#include <algorithm>
#include <cmath>

#include "paint/pens/dab_terms.h"
#include "paint/pens/general_pen.h"
#include "paint/strokes/stroke_geometry.h"
#include "voxel/settings/tool_settings.h"

namespace paint {

using comms::cVec3;
using comms::cVec4;
using namespace dabterms;

namespace {

// Computes what the dabs of the current brush step do to one point P: move it, or give it a depth
// or displacement. Each query reads the shared terms once, walks DabList.Dabs, rejects dabs or
// segments that do not reach P, and multiplies the tip sample or stroke profile by the remaining
// factors. The queries differ in how they combine dabs: warps and blends cover earlier results and
// so depend on dab order, sums add up, and most swept queries keep the largest value. Results go
// only to the caller, but the dab list has to be filled before the call.
enum class Warp { NoisyRidge, Ripple, Crease, ByTip, Flatten };

// The stroke-profile envelope over the stroke coordinates, clamped to 0..1.
float Envelope(float m, float o, float& bAbs) {
    // The factor 1.4142 puts the envelope's zero at |m| or |o| of about 0.707. Across the stroke
    // it stays at 1 up to |o| = 0.5 and is about 0.31 at 0.6; along the stroke it falls from the
    // centre on, to 0.25 at m = 0.5.
    const float a = std::fabs(1.4142f * m);
    bAbs = std::fabs(1.4142f * o);
    const float across = std::fmax(0.0f, 1.0f - bAbs * bAbs);
    const float along = std::fmax(0.0f, 1.0f - a * a);
    const float b = std::fmin(4.0f * across * across, along * along);
    return std::clamp(b, 0.0f, 1.0f);
}

// The phase of the noisy ridge at P: three times the fractional part of
// (P.x + P.y + P.z) * 1345.77.
float RidgePhase(const cVec3& p) {
    const double w = (double(p.x) + double(p.y) + double(p.z)) * 1345.77;
    // Subtracting just under one half before rounding to nearest acts as a floor, for negative w
    // too. P = (1, 0, 0) gives w = 1345.77, so the phase is 3 * 0.77 = 2.31.
    const double j = std::nearbyint(w - 0.49999999999);
    return float(3.0 * (w - j));
}

// Moves the xyz of target by weight w toward a point built from P and each dab in turn, leaving
// target.w alone. Both references bring start values in, which remain in the result as far as the
// dabs do not cover them.
void WarpQuery(Warp kind, const cVec3& p, cVec4& target, cVec3& direction, float strength) {
    const Terms t = Terms::Read();
    const float noise = voxel::NoiseDegree;
    const float phase = kind == Warp::NoisyRidge ? RidgePhase(p) : 0.0f;
    cVec3 x(target.x, target.y, target.z);
    for (const BrushDab& d : DabList.Dabs) {
        const cVec3 v = p - d.Center;
        // The tests are negated so that NaN skips the dab: with radius 0 and P at its centre, n is
        // 0 / 0 and the dab ends at the k test.
        if (!(v.LengthSq() <= d.RadiusSq)) continue;
        const bool needsTangent = kind == Warp::NoisyRidge || kind == Warp::Ripple || kind == Warp::Crease;
        if (needsTangent && d.Tangent.IsNearZero()) continue;
        const float R = d.Radius;
        const float n = d.Normal.Dot(v) / R, k = 1.0f - n * n;
        if (!(k > 0)) continue;
        // The footprint narrows with height above or below the dab plane: R = 10 and a height of 5
        // give n = 0.5, k = 0.75 and rk = 7.5.
        const float rk = R * k;
        const float m = d.Tangent.Dot(v) / rk, o = d.Side.Dot(v) / rk;
        const float mo = m * m + o * o;
        if (!(mo < 1)) continue;
        const float q = Across(d, v);

        float w = 0, pull = 0;
        cVec3 disp(0, 0, 0);
        bool displaces = true;
        switch (kind) {
            case Warp::NoisyRidge: {
                float a = NoisyRidgeProfile(m, o, phase);
                // At NoiseDegree 0 this yields 1, envelope included, so e * e below is what brings
                // the weight to 0 at the footprint's edge.
                a = a * noise + 1.0f - noise;
                a *= Falloff(t, q * q);
                const float e = 1.0f - mo * mo;
                w = e * e * a;
                pull = d.PressureCurved;
                break;
            }
            case Warp::Ripple:
                w = RippleProfile(m, o) * Falloff(t, q * q);
                pull = d.PressureCurved;
                break;
            case Warp::Crease:
                w = CreaseProfile(m, o) * Falloff(t, q * q);
                pull = d.PressureCurved;
                break;
            case Warp::ByTip: {
                const float a = d.TipX.Dot(v) / rk, b = d.TipY.Dot(v) / rk;
                w = TipDepth(d, a, b) * Cross(t, d, q) * Falloff(t, q * q);
                pull = d.DepthByPressure;
                break;
            }
            case Warp::Flatten: {
                const float a = d.TipX.Dot(v) / rk, b = d.TipY.Dot(v) / rk;
                w = TipDepth(d, a, b) * Strip(t, d, q, Along(d, v)) * Cross(t, d, q) * Falloff(t, q * q);
                // Strength scales the pull toward the dab plane here; for the other kinds it
                // scales the displacement along the normal.
                pull = d.DepthByPressure * strength;
                displaces = false;
                break;
            }
        }
        if (displaces) {
            disp = d.Normal * strength;
            if (t.depthVariation) {
                const float dp = kind == Warp::ByTip ? d.DepthByPressure : d.DepthByPressure * d.DepthByPressure;
                disp *= (1.0f + d.Tangent.Dot(v) * d.RadiusSlope) * dp;
                // m and o already carry 1 / R; the strip divides them once more.
                disp *= Strip(t, d, o / R, m / R + d.StripCoord);
            }
        }
        const float h = v.Dot(d.Normal);
        // A pull of 1 drops P onto the dab plane and 0.5 halves its height h. The point starts
        // from P, not from x, so the pulls of overlapping dabs do not add up.
        const cVec3 want = p - d.Normal * (h * pull) + disp;
        x = x * (1.0f - w) + want * w;
        direction = direction * (1.0f - w) + d.Normal * w;
    }
    target.x = x.x, target.y = x.y, target.z = x.z;
    if (direction.LengthSq() > 0) direction.Normalize();
}

// Tip coordinates over the k-scaled footprint: true when P lies in it.
struct TipHit {
    cVec3 v;
    float q;
    float e;  // tip sample
};
bool TipFootprint(const BrushDab& d, const cVec3& p, TipHit& hit) {
    hit.v = p - d.Center;
    if (!(hit.v.LengthSq() <= d.RadiusSq)) return false;
    const float R = d.Radius;
    const float n = d.Normal.Dot(hit.v) / R, k = 1.0f - n * n;
    if (!(k > 0)) return false;
    const float a = d.TipX.Dot(hit.v) / (R * k), b = d.TipY.Dot(hit.v) / (R * k);
    if (!(a * a + b * b < 1)) return false;
    hit.q = Across(d, hit.v);
    hit.e = TipDepth(d, a, b);
    return true;
}

// The tip sample with the strip, cross-profile and falloff factors.
float TipWeight(const Terms& t, const BrushDab& d, const TipHit& h) {
    // Lean is left to the callers because they use it differently: BlendTipDepth scales the depth
    // by it, BlendTipVector the blend weight, and PenPushVectorAtPoints does without.
    return h.e * Strip(t, d, h.q, Along(d, h.v)) * Cross(t, d, h.q) * Falloff(t, h.q * h.q);
}

// Depth and Normal take the same path through SweptSegment. Vector also needs a tangent and a
// radius above 0.00001, and Column tests its reach from the axis along the normal instead of from
// the segment point.
enum class Swept { Depth, Normal, Vector, Column };

// One segment from dab i - 1 to dab i of a swept query: L and the
// interpolated normal; false when the segment does not act on P.
bool SweptSegment(Swept kind, const Terms& t, const BrushDab& di, const BrushDab& dp, const cVec3& p, float& L,
                  cVec3& normal) {
    if (kind == Swept::Vector && di.Tangent.IsNearZero()) return false;
    float s = 0;
    const cVec3 d = ConeSegmentOffset(p, di.Center, dp.Center, di.Radius, dp.Radius, s);
    const float u = 1.0f - s;
    // s weights dab i - 1 and u dab i: radii 6 and 10 with s = 0.25 give 9. Amplitude, pressure
    // and the returned normal mix the same way, while the tip axes and the strip come from dab i
    // alone.
    const float rt = u * di.Radius + s * dp.Radius;
    if (kind == Swept::Vector ? !(rt > 0.00001f) : !(rt > 0)) return false;
    const float nd = di.Normal.Dot(d);
    const cVec3 reach = kind == Swept::Column ? d - di.Normal * nd : d;
    if (!(reach.LengthSq() <= rt * rt)) return false;
    float n = nd / rt, k, a, b;
    if (kind == Swept::Column) {
        a = di.TipX.Dot(d) / rt;
        b = di.TipY.Dot(d) / rt;
        // Halving n extends the column to 2 * rt along the normal. k does not narrow the footprint
        // here but fades the weight: at a height of rt it is 0.75.
        n *= 0.5f;
        k = 1.0f - n * n;
    } else {
        k = 1.0f - n * n;
        a = di.TipX.Dot(d) / (rt * k);
        b = di.TipY.Dot(d) / (rt * k);
    }
    if (!(k > 0) || !(a * a + b * b < 1)) return false;
    float w = TipDepth(di, a, b);
    if (kind == Swept::Column) w *= k;
    const cVec3 alongFrom = kind == Swept::Column ? p - di.Center : d;
    w *= Strip(t, di, di.Side.Dot(d) / rt, di.Tangent.Dot(alongFrom) / di.Radius + di.StripCoord);
    const float rho = (kind == Swept::Vector || kind == Swept::Column) ? d.Length() / rt : d.Length() / di.Radius;
    w *= Falloff(t, rho * rho);
    if (t.depthVariation) w *= u * di.DepthByPressure + s * dp.DepthByPressure;
    L = (u * di.DepthAmp + s * dp.DepthAmp) * w;
    normal = di.Normal * u + dp.Normal * s;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- profiles

float CreaseProfile(float m, float o) {
    float b;
    return Envelope(m, o, b);
}

float RippleProfile(float m, float o) {
    float b;
    const float e = Envelope(m, o, b);
    // The factor swings between 0 and 1, so the grooves go down to nothing; the first lies at b =
    // 0.224, which is |o| of about 0.16.
    return e * (0.5f + 0.5f * std::cos(14.0f * b));
}

float NoisyRidgeProfile(float m, float o, float phase) {
    float b;
    const float e = Envelope(m, o, b);
    return e * (0.8f + 0.2f * std::cos((2.0f + phase) * b + phase));
}

// ---------------------------------------------------------------- warp family

void WarpNoisyRidge(const cVec3& p, cVec4& target, cVec3& direction, float strength) {
    WarpQuery(Warp::NoisyRidge, p, target, direction, strength);
}
void WarpRipple(const cVec3& p, cVec4& target, cVec3& direction, float strength) {
    WarpQuery(Warp::Ripple, p, target, direction, strength);
}
void WarpCrease(const cVec3& p, cVec4& target, cVec3& direction, float strength) {
    WarpQuery(Warp::Crease, p, target, direction, strength);
}
void WarpByTip(const cVec3& p, cVec4& target, cVec3& direction, float strength) {
    WarpQuery(Warp::ByTip, p, target, direction, strength);
}
void FlattenByTip(const cVec3& p, cVec4& target, cVec3& direction, float strength) {
    WarpQuery(Warp::Flatten, p, target, direction, strength);
}

// ---------------------------------------------------------------- tip sums and blends

cVec3 SumTipDisplacement(const cVec3& p) {
    const Terms t = Terms::Read();
    cVec3 s(0, 0, 0);
    TipHit h;
    for (const BrushDab& d : DabList.Dabs) {
        if (!TipFootprint(d, p, h)) continue;
        const float w = TipWeight(t, d, h) * Lean(t, d, h.v);
        s += d.Normal * (w * d.DepthAmp);
    }
    return s * SpacingFactor();
}

float BlendTipDepth(const cVec3& p, float x) {
    const Terms t = Terms::Read();
    TipHit h;
    for (const BrushDab& d : DabList.Dabs) {
        if (!TipFootprint(d, p, h)) continue;
        const float e = TipWeight(t, d, h);
        // The value closes in on the dab's depth instead of piling up: from 0, with depth 2, Lean
        // 1 and e = 0.5, two dabs give 1 and then 1.5.
        x = x * (1.0f - e) + e * Lean(t, d, h.v) * d.DepthAmp;
    }
    return x;
}

cVec3 BlendTipVector(const cVec3& p, const cVec3& start) {
    const Terms t = Terms::Read();
    cVec3 x = start;
    TipHit h;
    for (const BrushDab& d : DabList.Dabs) {
        if (!TipFootprint(d, p, h)) continue;
        const float g = TipWeight(t, d, h) * Lean(t, d, h.v);
        x = x * (1.0f - g) + d.Normal * (g * d.DepthAmp);
    }
    return x;
}

// ---------------------------------------------------------------- swept queries

float SweptTipDepth(const cVec3& p) {
    const Terms t = Terms::Read();
    const DabArray& dabs = DabList.Dabs;
    float best = 0;
    // A segment needs two dabs, so a list with fewer answers 0, as does one where no L is
    // positive.
    for (int i = 1; i < dabs.Count(); ++i) {
        float L;
        cVec3 n;
        if (SweptSegment(Swept::Depth, t, dabs[i], dabs[i - 1], p, L, n)) best = std::max(best, L);
    }
    return best;
}

namespace {
cVec3 LargestSweptNormal(Swept kind, const cVec3& p) {
    const Terms t = Terms::Read();
    const DabArray& dabs = DabList.Dabs;
    float best = 0;
    cVec3 result(0, 0, 0);
    for (int i = 1; i < dabs.Count(); ++i) {
        // Both stay unset when SweptSegment returns false, so L may be compared only after it
        // succeeds.
        float L;
        cVec3 n;
        // Only a strictly larger L replaces the segment kept.
        if (SweptSegment(kind, t, dabs[i], dabs[i - 1], p, L, n) && L > best) {
            best = L;
            result = n * L;
        }
    }
    return result;
}
}  // namespace

cVec3 SweptTipNormal(const cVec3& p) { return LargestSweptNormal(Swept::Normal, p); }
cVec3 PenPushVectorOnSegments(const cVec3& p) { return LargestSweptNormal(Swept::Normal, p); }

cVec3 PenPushVectorAtPoints(const cVec3& p) {
    const Terms t = Terms::Read();
    float best = 0;
    cVec3 result(0, 0, 0);
    TipHit h;
    for (const BrushDab& d : DabList.Dabs) {
        if (!TipFootprint(d, p, h)) continue;
        float w = TipWeight(t, d, h);
        if (t.depthVariation) w *= d.DepthByPressure;
        const float L = d.DepthAmp * w;
        if (L > best) {
            best = L;
            result = d.Normal * L;
        }
    }
    return result;
}
cVec3 SweptColumnNormal(const cVec3& p) { return LargestSweptNormal(Swept::Column, p); }

cVec3 SweptTipVector(const cVec3& p, const cVec3& start) {
    const Terms t = Terms::Read();
    const DabArray& dabs = DabList.Dabs;
    cVec3 x = start;
    for (int i = 1; i < dabs.Count(); ++i) {
        float L;
        cVec3 n;
        if (!SweptSegment(Swept::Vector, t, dabs[i], dabs[i - 1], p, L, n)) continue;
        cVec3 u = n * L;
        u.Normalize();
        // For positive L, x is replaced whole once L exceeds its length along u. With x = (0, 0,
        // 2), a segment along z needs L above 2, but one along the x axis wins with any positive
        // L, so segment order matters.
        if (L > u.Dot(x)) x = u * L;
    }
    return x;
}

// ---------------------------------------------------------------- column sum

cVec3 SumColumnDisplacement(const cVec3& p) {
    const Terms t = Terms::Read();
    cVec3 s(0, 0, 0);
    for (const BrushDab& d : DabList.Dabs) {
        const cVec3 v = p - d.Center;
        const float h = d.Normal.Dot(v);
        if (!((v - d.Normal * h).LengthSq() <= d.RadiusSq)) continue;
        const float R = d.Radius;
        const float a = d.TipX.Dot(v) / R, b = d.TipY.Dot(v) / R;
        // a and b are divided by R alone, so the column keeps its width and k only fades the
        // weight. If DabAxialReach() is 2 and R is 10, a height of 10 gives k = 0.75 and a height
        // of 20 ends the column.
        const float n = h / (R * DabAxialReach()), k = 1.0f - n * n;
        if (!(k > 0) || !(a * a + b * b < 1)) continue;
        const float q = Across(d, v);
        const float w = TipDepth(d, a, b) * k * Strip(t, d, q, Along(d, v)) * Cross(t, d, q) * Falloff(t, q * q) *
                        Lean(t, d, v);
        s += d.Normal * (w * d.DepthAmp);
    }
    return s * SpacingFactor();
}

}  // namespace paint

// The clay brushes' questions: where a surface-mode vertex goes under the
// current brush step.
#include <algorithm>
#include <cmath>

#include "paint/pens/dab_queries.h"
#include "paint/pens/dab_terms.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/brush/brush_dab.h"

namespace paint {

using comms::cVec3;
using namespace dabterms;

namespace {

// The facing term: phi = -8 (V . N) clamped to 0..1, then phi (2 - phi);
// the factor is its square.
inline float Facing(const cVec3& vertexNormal, const cVec3& dabNormal) {
    // Only surfaces turned against the pressing direction count: a dot product of -0.0625 gives
    // phi 0.5, then 0.75 and a factor of 0.5625; -0.125 or less gives 1, and 0 or more gives 0.
    float phi = std::clamp(-8.0f * vertexNormal.Dot(dabNormal), 0.0f, 1.0f);
    phi = phi * (2.0f - phi);
    return phi * phi;
}

// The brush patterns at a point, taken once per call at the first acting dab.
struct PatternOnce {
    float value = 1;
    bool taken = false;
    float At(const cVec3& x) {
        // The first point asked for fixes the value; later calls ignore their argument, even when
        // the vertex has moved since. One instance per query keeps parallel queries apart.
        if (!taken) {
            value = voxel::EvalBrushPatterns(x, &Stroke.PenNormal);
            taken = true;
        }
        return value;
    }
};

// How a clay query weighs one dab.
struct ClayRule {
    bool running;    // v from the position moved so far, else from P
    bool reach115;   // the axial term is divided by the dab axial reach
    bool divideByK;  // the tip coordinates are divided by k
    int kPower;      // k^0, k^1 or k^2 in the weight
    bool facing;     // the facing term in the weight
    int firstDab;    // 0, or 1 for the queries that use the previous dab
};

// What a query's move sees of one acting dab.
struct ClayDab {
    const BrushDab& d;
    const BrushDab* prev;  // the previous dab (firstDab 1 only)
    cVec3 v;               // offset from the dab centre
    float w;               // weight before the lean
    float wl;              // weight with the lean
};

// Runs the dabs in list order, skips those whose column does not hold the point and hands the rest
// to move, even at weight 0. With rule.running each dab measures from where the earlier ones left
// the vertex, so the order matters.
template <class Move>
cVec3 ClayEach(const ClayRule& rule, const cVec3& p, const cVec3& normal, Move move) {
    const Terms t = Terms::Read();
    PatternOnce pattern;
    cVec3 out = p;
    const DabArray& dabs = DabList.Dabs;
    for (int i = rule.firstDab; i < dabs.Count(); ++i) {
        const BrushDab& d = dabs[i];
        const float R = d.Radius;
        const cVec3 v = (rule.running ? out : p) - d.Center;
        float n = d.Normal.Dot(v) / R;
        // For R = 2 this lengthens the reach along the normal from 2 to 2.3 units on either side.
        if (rule.reach115) n /= DabAxialReach();
        const float k = 1.0f - n * n;
        if (!(k > 0)) continue;
        float a = d.TipX.Dot(v) / R, b = d.TipY.Dot(v) / R;
        // Narrows the column towards its ends: at n = 0.5, k is 0.75 and the in-plane offset must
        // stay below 0.75 R. It has to come before the disc test and TipDepth.
        if (rule.divideByK) a /= k, b /= k;
        if (!(a * a + b * b < 1)) continue;
        float w = TipDepth(d, a, b);
        if (rule.kPower >= 1) w *= k;
        if (rule.kPower >= 2) w *= k;
        if (rule.facing) w *= Facing(normal, d.Normal);
        w = std::max(w, 0.0f);
        const float q = Across(d, v);
        w *= Strip(t, d, q, Along(d, v)) * Cross(t, d, q) * Falloff(t, q * q);
        w *= pattern.At(rule.running ? out : p);
        // prev is null for dab 0, so only a rule with firstDab 1 may use it.
        const ClayDab c{d, i > 0 ? &dabs[i - 1] : nullptr, v, w, w * Lean(t, d, v)};
        move(out, c);
    }
    return out;
}

}  // namespace

cVec3 ClayLive(const cVec3& p, const cVec3&, const cVec3& vn, float x) {
    return ClayEach({true, true, false, 2, true, 0}, p, vn, [&](cVec3& o, const ClayDab& c) {
        // h is the height over the plane through the dab centre, and the share f of it is removed
        // while the push is added: h = 0.4, f = 0.5 and a push of 0.1 move the vertex by -0.1.
        const float h = (o - c.d.Center).Dot(c.d.Normal);
        const float f = std::max(0.0f, std::fabs(c.w) * c.d.PressureCurved);
        o += c.d.Normal * (c.wl * c.d.DepthAmp * x - h * f);
    });
}

// A positive x draws the vertex towards the dab centre, a negative one drives it away. Offsets are
// taken from p, so the pulls of several dabs simply add up.
cVec3 ClayWrinkle(const cVec3& p, const cVec3&, const cVec3& vn, float x) {
    return ClayEach({false, true, false, 0, true, 0}, p, vn,
                    [&](cVec3& o, const ClayDab& c) { o -= c.v * (0.1f * x * c.w); });
}

// There is no facing term here, so vn has no influence and surfaces turned either way move alike.
cVec3 ClayTube(const cVec3& p, const cVec3&, const cVec3& vn, float x) {
    return ClayEach({false, true, true, 1, false, 0}, p, vn,
                    [&](cVec3& o, const ClayDab& c) { o += c.d.Normal * (c.wl * c.d.DepthAmp * x); });
}

cVec3 ClayCrease(const cVec3& p, const cVec3&, const cVec3& vn, float x) {
    return ClayEach({true, false, false, 1, true, 0}, p, vn, [&](cVec3& o, const ClayDab& c) {
        // The offset without its part along the stroke, or the whole offset when Tangent is zero.
        // Both signs of x pull it in; only the move along the normal changes direction.
        const cVec3 across = c.v - c.d.Tangent * c.d.Tangent.Dot(c.v);
        const float g = c.wl * c.d.DepthAmp * std::fabs(x);
        if (x > 0) o -= (c.d.Normal + across) * g;
        else o += (c.d.Normal - across) * g;
    });
}

// Starts at dab 1 because the move is the step from the previous centre, so a list with a single
// dab moves nothing. The sign of x has no effect.
cVec3 ClaySmudge(const cVec3& p, const cVec3&, const cVec3& vn, float x) {
    return ClayEach({false, true, true, 1, false, 1}, p, vn, [&](cVec3& o, const ClayDab& c) {
        o += (c.d.Center - c.prev->Center) * (std::fabs(x) * c.wl);
    });
}

// The cross product turns the vertex about the dab's axis, further the farther out it lies; the
// sign of x sets the sense.
cVec3 ClaySwirl(const cVec3& p, const cVec3&, const cVec3& vn, float x) {
    return ClayEach({false, true, false, 1, true, 0}, p, vn, [&](cVec3& o, const ClayDab& c) {
        o += cVec3::Cross(c.v, c.d.Normal) * (x * c.d.DepthAmp * c.wl * 0.3f);
    });
}

cVec3 ClayInflate(const cVec3& p, const cVec3&, const cVec3& vn, float x, bool useFalloff) {
    return ClayEach({false, true, false, 0, true, 0}, p, vn, [&](cVec3& o, const ClayDab& c) {
        // Without useFalloff a dab that gets past the reach tests gives the full x times DepthAmp,
        // whatever its weight.
        const float w = useFalloff ? c.wl : 1.0f;
        o -= vn * (x * c.d.DepthAmp * w);
    });
}

cVec3 ClayFlatten(const cVec3& p, const cVec3&, const cVec3& vn, float x, bool pullfaces) {
    const cVec3 out = ClayEach({false, false, false, 1, true, 0}, p, vn, [&](cVec3& o, const ClayDab& c) {
        // The plane lies 0.2 x behind the dab centre. With x and wl at 1, a vertex 0.5 in front of
        // it gets g = 0.05, so one dab closes a tenth of the distance.
        const cVec3 plane = c.d.Center - c.d.Normal * (0.2f * x);
        const float g = 0.1f * (o - plane).Dot(c.d.Normal) / c.d.Normal.FastLength();
        o -= c.d.Normal * (g * x * c.wl);
    });
    // Without pullfaces a vertex only moves to the side its normal points to.
    if (!pullfaces && vn.Dot(out - p) < 0) return p;
    return out;
}

cVec3 ClayRipple(const cVec3& p, const cVec3&, const cVec3& vn, float x, float frecuency) {
    const float f = frecuency > kMinClayFrequency ? frecuency : kMinClayFrequency;
    return ClayEach({false, true, false, 1, true, 0}, p, vn, [&](cVec3& o, const ClayDab& c) {
        // The distance over f is taken as radians, so waves repeat every 2 pi f world units. Sine
        // plus cosine peaks near 1.414, which caps the factor at about 0.42.
        const float rho = (p - c.d.Center).Length() / f;
        o += c.d.Normal * (x * c.d.DepthAmp * c.wl * 0.3f * (std::sin(rho) + std::cos(rho)));
    });
}

cVec3 ClayBuild(const cVec3& p, const cVec3&, const cVec3& vn, float x) {
    return ClayEach({false, true, false, 1, true, 0}, p, vn,
                    [&](cVec3& o, const ClayDab& c) { o += c.d.Normal * (0.5f * c.wl * x); });
}

// Only the first dab's sphere picks vertices, and the line from the first to the last centre is
// the move. With one dab that line is zero and p comes back unchanged.
cVec3 ClaySnake(const cVec3& p, const cVec3&, const cVec3&, float, float sharpness) {
    const DabArray& dabs = DabList.Dabs;
    if (dabs.Empty()) return p;
    const BrushDab& first = dabs[0];
    if (!((p - first.Center).LengthSq() <= first.RadiusSq)) return p;
    const cVec3 chord = dabs[dabs.Count() - 1].Center - first.Center;
    const float rho = (p - first.Center).FastLength() / first.Radius;
    if (!(rho < 0.999f)) return p;
    if (rho < 1.0f - sharpness) return p + chord;
    const float t = std::max(0.0f, (rho - 0.15f) / (1.0f - 0.15f));
    const float t3 = t * t * t;
    // Falls from 1 to 0 with zero slope at both ends: rho = 0.575 gives t = 0.5 and w = 0.6875,
    // and the vertex follows 0.473 of the chord.
    const float w = 3.0f * t3 * t - 4.0f * t3 + 1.0f;
    return p + chord * (w * w);
}

// Treats consecutive dabs as swept cones and tests the anchor, not p, so earlier moves do not
// change which segments act. A single dab makes no segment.
cVec3 ClayExtrude(const cVec3& p, const cVec3& anchor, const cVec3& vn, float x, int dir) {
    const Terms t = Terms::Read();
    const DabArray& dabs = DabList.Dabs;
    PatternOnce pattern;
    cVec3 out = p;
    for (int i = 1; i < dabs.Count(); ++i) {
        const BrushDab& di = dabs[i];
        const BrushDab& dp = dabs[i - 1];
        float s = 0;
        const cVec3 d = ConeSegmentOffset(anchor, di.Center, dp.Center, di.Radius, dp.Radius, s);
        // s is 0 at di and 1 at dp: radii 2 and 4 with s = 0.25 give 2.5.
        const float rt = (1.0f - s) * di.Radius + s * dp.Radius;
        if (!(rt > 0) || !(d.LengthSq() <= rt * rt)) continue;
        const float u = di.Normal.Dot(d) / rt;
        if (!(u < 1)) continue;
        const float a = di.TipX.Dot(d) / rt, b = di.TipY.Dot(d) / rt;
        if (!(a * a + b * b < 1)) continue;
        const float k = 1.0f - u * u;
        float w = Facing(vn, di.Normal) * k * TipDepth(di, a, b);
        w *= Strip(t, di, di.Side.Dot(d) / rt, Along(di, d));
        const float rho = d.Length() / rt;
        w *= Falloff(t, rho * rho);
        if (t.depthVariation) w *= (1.0f - s) * di.DepthByPressure + s * dp.DepthByPressure;
        const float m = pattern.At(anchor);
        cVec3 D;
        switch (dir) {
            case 0: D = vn * -1.0f; break;
            case 1: D = Stroke.ViewDir * -1.0f; break;
            case 2: D.Set(1, 0, 0); break;
            case 3: D.Set(0, 1, 0); break;
            case 4: D.Set(0, 0, 1); break;
            default: D = di.Normal; break;
        }
        const float target = di.DepthAmp * x * w * m;
        const float height = (out - anchor).Dot(D);
        // Overlapping segments do not add up, the larger height along D wins: from height 0.3 a
        // target of 0.5 adds 0.2, and a following target of 0.4 does nothing.
        if (std::fabs(target) > std::fabs(height)) out += D * (target - height);
    }
    return out;
}

// ---------------------------------------------------------------- general brush

cVec3 ClayGeneralBlend(const cVec3& p, const cVec3& anchor, const cVec3& vn, float s, bool useFalloff,
                       bool initialPos, const ClayBlendFactors& fin, float frecuency, bool pullfaces) {
    ClayBlendFactors f = fin;
    f.clay = std::fabs(f.clay), f.grow = std::fabs(f.grow), f.crease = std::fabs(f.crease);
    f.thumb = std::fabs(f.thumb), f.inflate = std::fabs(f.inflate), f.wrinkle = std::fabs(f.wrinkle);
    f.flat = std::fabs(f.flat);
    // With these factors the weighted sum at the end would be zero too; the result is not the
    // unmoved position.
    if (f.clay == 0 && f.grow == 0 && f.crease == 0 && f.thumb == 0 && f.inflate == 0 && f.wrinkle == 0 &&
        f.flat == 0 && f.nrot == 0 && f.wave == 0 && f.build == 0 && f.extrude == 0)
        return cVec3(0, 0, 0);

    const Terms t = Terms::Read();
    const float freq = frecuency > kMinClayFrequency ? frecuency : kMinClayFrequency;
    const float deep = ui::opt::GeneralPen.DeepDegree;
    const cVec3 x = initialPos ? anchor : p;
    const cVec3 thumbStep = Stroke.CurPoint - Stroke.PrevPoint;
    // One result per effect. Clay, flat, wrinkle, inflate, nrot and wave build up over the dabs;
    // grow, crease, thumb and build are set afresh, so the last acting dab decides them.
    cVec3 rClay = p, rFlat = p, rWrinkle = p, rGrow = p, rCrease = p, rInflate = p, rThumb = p, rNrot = p,
          rWave = p, rBuild = p, rExtrude = p;
    const float sClay = f.clayPositive ? s : -s, sGrow = f.growPositive ? s : -s;
    const float sCrease = f.creasePositive ? s : -s, sInflate = f.inflatePositive ? s : -s;
    const float sWrinkle = f.wrinklePositive ? s : -s;
    const float j = std::fabs(0.05f * s);
    PatternOnce pattern;

    for (const BrushDab& d : DabList.Dabs) {
        const float R = d.Radius;
        cVec3 v = x - d.Center;
        const float a = d.TipX.Dot(v) / R, b = d.TipY.Dot(v) / R;
        // The axial reach is divided in twice, so a dab acts out to 1.3225 radii along its normal.
        const float n = d.Normal.Dot(v) / (R * DabAxialReach() * DabAxialReach()), k = 1.0f - n * n;
        if (!(k > 0) || !(a * a + b * b < 1)) continue;
        const float m = pattern.At(p);
        float w = std::max(0.0f, k * k * TipDepth(d, a, b) * Facing(vn, d.Normal));
        const float q = Across(d, v);
        w *= Strip(t, d, q, Along(d, v)) * Cross(t, d, q) * Falloff(t, q * q);
        w *= m;
        float wl = w * Lean(t, d, v);
        const float pull = std::max(0.0f, std::fabs(w) * d.DepthByPressure * 0.5f);
        const cVec3& N = d.Normal;

        if (f.clay > 0) {
            const float h = (rClay - d.Center).Dot(N);
            rClay += N * (wl * d.DepthAmp * sClay - h * pull);
        }
        if (f.flat > 0) {
            const cVec3 plane = d.Center - N * (0.2f * s);
            const float g = (p - plane).Dot(N) / N.FastLength();
            if (pullfaces || g > 0) rFlat -= N * (0.1f * g * s * wl);
        }
        if (f.wrinkle > 0) rWrinkle -= v * (0.005f * sWrinkle * w);
        if (f.grow > 0) {
            const float g = sGrow * wl * d.DepthAmp * 0.1f;
            rGrow = sGrow > 0 ? p + N * g : p - N * g;
        }
        if (f.crease > 0) {
            v = v - d.Tangent * d.Tangent.Dot(v);  // later effects see the across part
            const float g = wl * d.DepthAmp * j;
            rCrease = sCrease > 0 ? p - (N + v) * g : p + (N - v) * g;
        }
        // Effects that need the weighted wl must stay above this block. With inflate at 0 the
        // later ones keep their weight whatever useFalloff says.
        if (f.inflate > 0) {
            if (!useFalloff) wl = 1;  // for this and the later effects of the dab
            rInflate -= vn * (0.1f * sInflate * d.DepthAmp * wl);
        }
        if (f.thumb > 0) rThumb = p + thumbStep * (4.0f * j * wl);
        if (f.nrot != 0) rNrot += cVec3::Cross(v, N) * (s * d.DepthAmp * wl * 0.01f);
        if (f.wave != 0) {
            const float rho = (p - d.Center).Length() / freq;
            rWave += N * (s * d.DepthAmp * wl * 0.3f * (std::sin(rho) + std::cos(rho)));
        }
        if (f.build != 0) {
            cVec3 e = p - d.Center;
            const float h = e.Dot(N);
            // For s > 0, wl = 1 leaves the vertex 0.05 above the plane through the dab centre; wl
            // = 0.5 with h = 0.4 leaves it at 0.225.
            e -= N * (wl * h);
            rBuild = s > 0 ? d.Center + e + N * (0.05f * wl) : d.Center + e - N * (0.05f * wl);
        }
        if (f.extrude != 0) {
            const cVec3 e = rExtrude - x;
            const cVec3 l = vn * (deep * s);
            // The offset is set, not added, and is the same for each dab, so many dabs give the
            // same point as one.
            if (l.LengthSq() > 0.99f * e.LengthSq()) rExtrude = x - l;
        }
    }
    // A sum of positions, which is a point in place only when the factors add up to 1: two effects
    // at 0.5 give the midpoint of their results.
    return rExtrude * f.extrude + rBuild * f.build + rWave * f.wave + rNrot * f.nrot + rFlat * f.flat +
           rThumb * f.thumb + rInflate * f.inflate + rGrow * f.grow + rWrinkle * f.wrinkle + rCrease * f.crease +
           rClay * f.clay;
}

}  // namespace paint

// Whole-stroke sampling: the dab list of a stroke sampled at one point, so
// that a texel painted by a whole-stroke operation gets one value however
// many dabs cross it. Only reads the list, the pens and the settings.
#include <algorithm>
#include <cmath>

#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "ui/options/option_values.h"
#include "ui/options/pen_falloff.h"

namespace paint {

using comms::cVec3;

void ClosestOnDabSegment(const cVec3& p, const cVec3& a, const cVec3& b, float ra, float rb, cVec3* o, float* t) {
    const cVec3 d = b - a;
    const float len = d.Length();
    if (!(len > 0)) {
        *o = p - a;
        *t = 0.5f;
        return;
    }
    if (len <= std::fabs(ra - rb)) {
        if (rb > ra) {
            *o = p - b;
            *t = 1.0f;
        } else {
            *o = p - a;
            *t = 0.0f;
        }
        return;
    }
    // The sphere of the sweep nearest to p: with slope k of the radius along
    // the axis, its centre lies k y / sqrt(1 - k^2) beyond p's projection x.
    const cVec3 e = d / len;
    const cVec3 q = p - a;
    const float x = q.Dot(e);
    const float y = (q - e * x).Length();
    const float k = (rb - ra) / len;
    const float s = x + k * y / std::sqrt(1 - k * k);
    const float param = std::clamp(s / len, 0.0f, 1.0f);
    *t = param;
    *o = p - (a + d * param);
}

namespace {

enum class Sampler { Sample, ColorDepth, Color };

// The pen-side part of one dab at an offset (steps 1-8 of the sampling).
struct DabHit {
    float c[4], f[4];
    float a = 0, E = 0, Dw = 0;
    float u = 0, v = 0, s = 0;
};

struct Scalars {
    float opacityAmp, specularByPressure, opacityByPressure, depthByPressure, depthAmp;
};

Scalars ScalarsOf(const BrushDab& d) {
    return {d.OpacityAmp, d.SpecularByPressure, d.OpacityByPressure, d.DepthByPressure, d.DepthAmp};
}
Scalars Blend(const Scalars& a, const Scalars& b, float t) {
    auto mix = [t](float x, float y) { return (1 - t) * x + t * y; };
    return {mix(a.opacityAmp, b.opacityAmp), mix(a.specularByPressure, b.specularByPressure),
            mix(a.opacityByPressure, b.opacityByPressure), mix(a.depthByPressure, b.depthByPressure),
            mix(a.depthAmp, b.depthAmp)};
}

// The falloff argument of a sampler and mode.
// By segments the whole-stroke sample measures against the reach of the
// sweep, the 2D colour sampler against the dab's own radius.
float FalloffArgument(Sampler which, bool segments, const DabHit& h, float distance, float reach, float radius) {
    if (segments) {
        const float r = which == Sampler::Color ? radius : reach;
        return (distance / r) * (distance / r);
    }
    return which == Sampler::Sample ? h.u * h.u + h.v * h.v : h.s * h.s;
}

// The dab's contribution at offset o with reach R; false when it reaches
// nothing. stripOffset is the along-stroke offset of the strip coordinate.
bool EvaluateDab(const BrushDabList& list, const BrushDab& d, const cVec3& o, float R, const cVec3& stripOffset,
                 const Scalars& k, Sampler which, bool segments, DabHit& h) {
    h.u = d.TipX.Dot(o) / R;
    h.v = d.TipY.Dot(o) / R;
    const float n = d.Normal.Dot(o) / R;
    const float e = 1 - n * n;
    if (!(e > 0)) return false;
    h.u /= e;
    h.v /= e;
    if (!(h.u * h.u + h.v * h.v < 1)) return false;
    // 1. The tip.
    if (d.Tip) {
        d.Tip->ColorAndSpecular(h.u, h.v, h.c, h.f, d.TipLevel);
    } else {
        h.c[0] = h.c[1] = h.c[2] = h.c[3] = 1;
        h.f[0] = h.f[1] = 1;
        h.f[2] = h.f[3] = 0;
    }
    // 2. Across the stroke, over the dab's own radius (the reach of a
    // segment only bounds the lens).
    h.s = d.Side.IsNearZero() ? o.Length() / d.Radius : d.Side.Dot(o) / d.Radius;
    // 3. The strip.
    if (CurrentStripIndex > 0 && CurrentStrip) {
        float c2[4], f2[4];
        const float aspect = list.StripAspect > 0 && std::isfinite(list.StripAspect) ? list.StripAspect : 1.0f;
        const float along = segments ? stripOffset.Dot(d.Tangent) / d.Radius : d.Tangent.Dot(o) / R + d.StripCoord;
        CurrentStrip->ColorAndSpecular(h.s, along / aspect, c2, f2, d.StripLevel);
        for (int i = 0; i < 4; ++i) {
            h.c[i] *= c2[i];
            h.f[i] *= f2[i];
        }
    }
    // 4. The dab's colour.
    const int tinted = which == Sampler::ColorDepth ? 3 : 4;
    for (int i = 0; i < tinted; ++i) h.c[i] *= d.Color[i];
    // 5. The weight.
    float g = e;
    if (!segments && CurrentPenIndex == 4 && d.Tip) g = d.Tip->Depth(h.s, 0, d.TipLevel);
    if (ui::opt::GeneralPen.Falloff > 0) g *= ui::PenFalloffCurve(FalloffArgument(which, segments, h, o.Length(), R, d.Radius));
    // 6.
    h.c[3] *= g;
    h.f[0] *= g;
    h.f[2] *= g;
    if (AllowSpecularVariation) h.f[2] *= k.specularByPressure;
    // 7.
    h.a = h.c[3];
    h.E = h.a * k.opacityAmp;
    if (AllowOpacityVariation) h.E *= k.opacityByPressure;
    // 8.
    h.Dw = h.a;
    if (AllowDepthVariation) {
        if (segments) {
            h.f[0] *= k.depthAmp * k.depthByPressure;
        } else {
            h.f[0] *= k.depthByPressure * (d.Tangent.Dot(o) * d.RadiusSlope + 1);
            if (which == Sampler::Sample) h.f[0] = std::max(0.0f, h.f[0]);
        }
        h.Dw = h.a * k.depthByPressure * k.depthAmp;
    }
    return true;
}

// x = (x W + value a) / (W + a), only when a > 0.
inline void Average(float& x, float value, float W, float a) {
    if (a > 0) x = (x * W + value * a) / (W + a);
}

void Accumulate(Sampler which, bool segments, const DabHit& h, float depthAmp, float* colour, float* factors) {
    const float W = colour[3], a = h.a;
    if (which == Sampler::Color && !segments) {
        const float keep = (1 - a) * W;
        const float den = keep + a;
        if (den != 0)
            for (int i = 0; i < 3; ++i) colour[i] = (colour[i] * keep + h.c[i] * a) / den;
        colour[3] = (1 - a) * W + h.E;
        return;
    }
    for (int i = 0; i < 3; ++i) Average(colour[i], h.c[i], W, a);
    if (factors) {
        Average(factors[1], h.f[1], W, a);
        Average(factors[2], h.f[2], W, a);
    }
    if (segments) {
        colour[3] = std::max(W, h.E);
        if (factors) factors[0] = std::max(factors[0], h.f[0]);
    } else if (which == Sampler::ColorDepth) {
        colour[3] = W + h.E;
        factors[0] += h.f[0] * depthAmp;
    } else {
        colour[3] = (1 - h.E) * W + h.E;
        factors[0] = factors[0] * std::max(0.0f, 1 - h.Dw) + h.f[0] * depthAmp;
    }
}

void SampleList(const BrushDabList& list, Sampler which, const cVec3& p, float* colour, float* factors) {
    if (list.MaskShapeSet) {
        colour[0] = colour[1] = colour[2] = colour[3] = 1;
        if (factors) {
            factors[0] = factors[1] = 1;
            factors[2] = factors[3] = 0;
        }
        return;
    }
    const int n = list.Dabs.Count();
    const bool segments = list.ToolFlag && which != Sampler::ColorDepth;
    DabHit h;
    if (!segments) {
        for (int i = 0; i < n; ++i) {
            const BrushDab& d = list.Dabs[i];
            const cVec3 o = p - d.Center;
            if (!(o.LengthSq() <= d.RadiusSq) || !(d.Radius > 0)) continue;
            if (!EvaluateDab(list, d, o, d.Radius, o, ScalarsOf(d), which, false, h)) continue;
            Accumulate(which, false, h, d.DepthAmp, colour, factors);
        }
        return;
    }
    const bool mixed = MixedPenCount() >= 2;
    for (int i = 1; i < n; ++i) {
        const BrushDab& d = list.Dabs[i];
        const BrushDab& prev = list.Dabs[i - 1];
        cVec3 o = p - d.Center;
        float t = 0;
        if (!mixed) ClosestOnDabSegment(p, d.Center, prev.Center, d.Radius, prev.Radius, &o, &t);
        const float m = (1 - t) * d.Radius + t * prev.Radius;
        if (!(m > 0) || !(o.LengthSq() <= m * m) || !(d.Radius > 0)) continue;
        const Scalars k = Blend(ScalarsOf(d), ScalarsOf(prev), t);
        if (!EvaluateDab(list, d, o, m, p - d.Center, k, which, true, h)) continue;
        Accumulate(which, true, h, k.depthAmp, colour, factors);
    }
}

}  // namespace

void BrushDabList::StrokeListSample(const cVec3& p, float colour[4], float factors[4]) const {
    SampleList(*this, Sampler::Sample, p, colour, factors);
}

void BrushDabList::StrokeListColorDepth(const cVec3& p, float colour[4], float factors[4]) const {
    SampleList(*this, Sampler::ColorDepth, p, colour, factors);
}

void BrushDabList::StrokeListColor(const cVec3& p, float colour[4]) const {
    SampleList(*this, Sampler::Color, p, colour, nullptr);
}

}  // namespace paint

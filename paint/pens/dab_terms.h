#pragma once
// The terms the dab queries share: the pen-tip sample, the strip, cross
// profile, falloff and lean factors, read from a snapshot of the brush
// globals taken once per query call.

#include <cmath>

#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "ui/options/option_values.h"
#include "ui/options/pen_falloff.h"

namespace paint::dabterms {

struct Terms {
    float falloff = 0;
    BasicPenShape* strip = nullptr;  // null while no strip applies
    float stripAspectInv = 1;
    bool cross = false;
    bool depthVariation = false;

    static Terms Read() {
        Terms t;
        t.falloff = ui::opt::GeneralPen.Falloff;
        if (CurrentStripIndex > 0) t.strip = CurrentStrip;
        // The strip aspect divides only while it is a usable number.
        const float a = DabList.StripAspect;
        t.stripAspectInv = (a > 0 && std::isfinite(a)) ? 1.0f / a : 1.0f;
        t.cross = CurrentPenIndex == 4;
        t.depthVariation = AllowDepthVariation;
        return t;
    }
};

// The dab's tip shape at tip coordinates (a dab without a shape stamps 1).
inline float TipDepth(const BrushDab& d, float a, float b) { return d.Tip ? d.Tip->Depth(a, b, d.TipLevel) : 1.0f; }

// The strip pen at (x, along / aspect).
inline float Strip(const Terms& t, const BrushDab& d, float x, float along) {
    return t.strip ? t.strip->Depth(x, along * t.stripAspectInv, d.StripLevel) : 1.0f;
}

inline float Cross(const Terms& t, const BrushDab& d, float q) { return t.cross ? TipDepth(d, q, 0) : 1.0f; }

inline float Falloff(const Terms& t, float q2) { return t.falloff > 0 ? ui::PenFalloffCurve(q2) : 1.0f; }

inline float Lean(const Terms& t, const BrushDab& d, const comms::cVec3& v) {
    return t.depthVariation ? (1.0f + d.Tangent.Dot(v) * d.RadiusSlope) * d.DepthByPressure : 1.0f;
}

// The across-stroke distance in radii (the distance itself without a side axis).
inline float Across(const BrushDab& d, const comms::cVec3& v) {
    return d.Side.IsNearZero() ? v.Length() / d.Radius : d.Side.Dot(v) / d.Radius;
}

// The along-stroke strip coordinate of an offset v (before the aspect).
inline float Along(const BrushDab& d, const comms::cVec3& v) { return d.Tangent.Dot(v) / d.Radius + d.StripCoord; }

// The spacing factor of the sums: 1 / Spacing with the pen's UseSpacing, else 0.25.
inline float SpacingFactor() {
    const BasicPenShape* pen = CurrentPen;
    if (pen && pen->UseSpacing && pen->Spacing > 0) return 1.0f / pen->Spacing;
    return 0.25f;
}

}  // namespace paint::dabterms

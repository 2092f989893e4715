// Box tests of the current stroke: which boxes (octree nodes, cells) the
// spheres of the stroke's points reach.
#include "paint/strokes/stroke_state.h"

#include "paint/pens/brush_dabs.h"

namespace paint {

namespace {

// Levels of eighths a box is refined on when a sphere only partly covers
// its bounding sphere.
constexpr int kRefineLevels = 2;

bool Touches(const BrushPathView& stroke, const comms::cVec3& mn, const comms::cVec3& mx, int level) {
    const comms::cVec3 centre = (mn + mx) * 0.5f;
    const float half = (mx - mn).Length() * 0.5f;
    bool partly = false;
    for (const BrushPathPoint& p : stroke) {
        const float d = p.Position.Distance(centre);
        if (!(d < half + p.Radius)) continue;
        // The box's bounding sphere lies inside this point's sphere, or the
        // box is small enough to take as its sphere.
        if (level == 0 || d + half <= p.Radius) return true;
        partly = true;
    }
    if (!partly) return false;
    for (int c = 0; c < 8; ++c) {
        comms::cVec3 a, b;
        for (int k = 0; k < 3; ++k) {
            const bool upper = (c >> k) & 1;
            a[k] = upper ? centre[k] : mn[k];
            b[k] = upper ? mx[k] : centre[k];
        }
        if (Touches(stroke, a, b, level - 1)) return true;
    }
    return false;
}

}  // namespace

bool StrokeTouchesBox(const BrushPathView& stroke, const comms::cVec3& boxMin, const comms::cVec3& boxMax) {
    return Touches(stroke, boxMin, boxMax, kRefineLevels);
}

bool StrokeTouchesBoxTransformed(const BrushPathView&, const comms::cVec3& boxMin, const comms::cVec3& boxMax,
                                 const comms::cMat4& m, float scale) {
    // The path is the dab list's own: its test answers.
    return DabList.TransformedBoxNearDabs(boxMin, boxMax, m, scale);
}

}  // namespace paint

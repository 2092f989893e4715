// The field functions of the sample brushes: sphere, segment and the two
// carves under the pen footprint. Each reads only the published BrushDab
// values and the current pen, so the CPU dab's workers call them freely.
#include <cmath>

#include "comms/core/math.h"
#include "paint/pens/general_pen.h"
#include "paint/pens/pen_shape.h"
#include "voxel/brush/brush_dab.h"

namespace voxel {

BrushDabParams BrushDab;
CellPassParams CellPass;
bool UseAltSegmentField = false;

namespace {

inline float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Parameter of the point along the shape's segment, clamped to its ends.
inline float SegmentParameter(const comms::cVec3& d) {
    const BrushDabParams& b = BrushDab;
    return Clamp01(d.Dot(b.shapeAxis) / b.shapeLength);
}

// The pen's depth at pen-local (u, v); a plain disc without a pen.
inline float PenDepth(float u, float v) {
    paint::BasicPenShape* pen = paint::CurrentPen;
    return pen ? pen->Depth(u, v, 0) : 1.0f;
}

// Steps shared by both carves.
struct CarveTerms {
    bool outside;  // nothing of the pen reaches the point
    float height;  // K, above the carve plane
    float offset;  // O
    float depth;   // D
    float wall;    // S
};

// With byMagnitude the depth counts by its size: the pen capsule publishes
// it negated when it subtracts, the type already telling the side.
CarveTerms Carve(float x, float y, float z, bool byMagnitude = false) {
    const BrushDabParams& b = BrushDab;
    const comms::cVec3 p(x, y, z);
    CarveTerms t{};
    const comms::cVec3 d = p - b.shapeStart;
    const float h = SegmentParameter(d);
    comms::cVec3 n = b.startDirection + b.directionChange * h;
    n.FastNormalize();
    const comms::cVec3 d1 = d - b.shapeAxis * (h * b.shapeLength);
    t.height = n.Dot(d1);
    const comms::cVec3 d2 = d1 - n * t.height;
    const float r = b.startRadius + b.radiusChange * h;
    const float u = b.penFrame[0].Dot(d2) / r, v = b.penFrame[2].Dot(d2) / r;
    const float q = u * u + v * v;
    float w = 0;
    if (q < 1) {
        w = PenDepth(u, v) * r;
        const float f = b.penFalloff;
        if (b.penProfileMode <= 6 && f > 0) w *= std::pow(std::fmax(0.0f, 1 - q), f * f * 8);
    }
    t.offset = EvalBrushPatterns(p, nullptr) * w - r * q * 0.1f;
    // Also catches a point that names no pen coordinate (r of 0).
    t.outside = !(t.offset > 0);
    const float depth = b.startDepth + b.depthChange * h;
    t.depth = byMagnitude ? std::fabs(depth) : std::fmax(0.0f, depth);
    t.wall = r * (1 - std::sqrt(q)) / b.falloff + 0.5f;
    return t;
}

}  // namespace

float SphereField(float x, float y, float z) {
    const BrushDabParams& b = BrushDab;
    const float dx = x - b.sphereCentre.x, dy = y - b.sphereCentre.y, dz = z - b.sphereCentre.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    return (1 - d2 / b.sphereRadiusSq) / b.sphereFalloffScale / 2 + 0.5f;
}

float SegmentField(float x, float y, float z) {
    const BrushDabParams& b = BrushDab;
    const comms::cVec3 p(x, y, z);
    const float h = SegmentParameter(p - b.shapeStart);
    const comms::cVec3 q = b.shapeStart + b.shapeAxis * (h * b.shapeLength);
    const float e2 = p.DistanceSq(q);
    float dist = e2;
    if (e2 > 0) {
        float g = comms::BitsFloat(0x5F3759DF - (comms::FloatBits(e2) >> 1));
        g = g * (1.5f - 0.5f * e2 * g * g);
        dist = 1 / g;
    }
    return (b.startRadius + b.radiusChange * h - dist) / b.sphereFalloffScale + 0.5f;
}

float CarveFieldOffset(float x, float y, float z) {
    const CarveTerms t = Carve(x, y, z);
    if (t.outside) return 0;
    const float slab = t.offset * t.depth + float(BrushDab.modeValue);
    return std::fmin(t.wall, (slab - std::fabs(t.height)) / BrushDab.falloff + 0.5f);
}

namespace {

// The bounded carve's value from its terms; the reference surface bounds it
// when the carve wrapper forces the CPU.
float BoundedValue(const CarveTerms& t, float x, float y, float z, bool useReference) {
    if (t.outside) return 0;
    const BrushDabParams& b = BrushDab;
    const float o2 = t.offset * t.depth;
    const bool subtract = b.shapeKind != 0;
    const float low = subtract ? t.height + 2 : t.height + o2;
    const float high = subtract ? o2 - t.height : 2 - t.height;
    float r;
    if (useReference) {
        float s = ReferenceSurfaceDistance(x, y, z);
        if (!subtract) s = -s;
        r = std::fmin(s, subtract ? high : low);
    } else {
        r = std::fmin(low, high);
    }
    return std::fmin(r / b.falloff + 0.5f, t.wall);
}

// The pen capsule's shape: the bounded carve of the pen footprint swept
// along the capsule, matter raised against the dab direction by the depth
// (or cut to that depth along it when subtracting).
float PenCapsuleValue(float x, float y, float z) { return BoundedValue(Carve(x, y, z, true), x, y, z, false); }

}  // namespace

// The reference surface bounds the cut only where the user picked it: the
// plane the fit falls back to without points (the camera's sideways axis
// through the last point) would file one side of the volume and not the
// other.
float CarveFieldBounded(float x, float y, float z) {
    return BoundedValue(Carve(x, y, z), x, y, z, BrushDab.forceCpu != 0 && ReferenceSurfaceChosen());
}

// The pen capsule's plain function; with the pen's texture the capsule runs
// the drag functions instead (the dispatch picks them).
float PlainCapsuleField(float x, float y, float z) { return PenCapsuleValue(x, y, z); }
// The alternative segment dab: the plain segment/cone shape.
float AltSegmentField(float x, float y, float z) { return SegmentField(x, y, z); }

bool PenProfileIsMonotone() {
    float falloff = 0;
    paint::GetPenParam("GeneralPen::Falloff", &falloff);
    if (falloff > 0.15f) return false;
    float before = 1;
    for (int i = 0; i < 10; ++i) {
        const float depth = PenDepth(float(i) * 0.1f, 0);
        if (depth > before) return false;
        before = depth;
    }
    return true;
}

}  // namespace voxel

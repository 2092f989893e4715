// The per-vertex brush functions of the surface-mode dabs.
#include "voxel/brush/surface_brushes.h"

#include <cmath>

#include "paint/pens/brush_dabs.h"
#include "paint/pens/dab_queries.h"
#include "paint/pens/general_pen.h"
#include "paint/pens/pen_shape.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/settings/tool_settings.h"

namespace voxel {

using comms::cVec3;
using comms::cVec4;

// Moves one mesh vertex per call, by a rule chosen from the brush kind. The selector at the end
// maps a kind to a function; that function reads the shared SurfaceBrush parameters, which must be
// set beforehand, and weights its move by tip, pattern and freeze. Extrusion, normal and target
// rules measure from a rest or start position, and several carry a result between dabs in the
// vertex's accumulator. Clay rules work on the current position instead, either over the stroke's
// dab records or from the single dab held in the parameters.
SurfaceBrushParams SurfaceBrush;
int ExtrudeDir = 0;
float FlattenStepValue = 0;
bool DontLiftEdges = false;
float SurfaceSmoothAmount = 0;

// Refreshes just these three fields; side, strength, signedDepth and the dab's geometry keep
// whatever was set before.
void LoadSurfacePenValues() {
    SurfaceBrushParams& p = SurfaceBrush;
    paint::GetPenParam("GeneralPen::DeepDegree", &p.deepDegree);
    paint::GetPenParam("GeneralPen::PenRadius", &p.penRadius);
    paint::GetPenParam("GeneralPen::Falloff", &p.falloff);
}

namespace {

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// A pen falloff of zero or less switches the extra fade off by giving a factor of 1.
inline float Falloff(float q) {
    const float f = SurfaceBrush.falloff;
    return f > 0 ? SurfaceBrushFalloff(q, f) : 1.0f;
}

// The vertex's accumulator, or a zeroed stand-in for meshes that keep none.
struct Accum {
    float local[4] = {0, 0, 0, 0};
    float* a;
    // With no storage, a points into this same object, so an Accum must not be copied: the copy
    // would still refer to the original's array. What is written to the local array ends with the
    // call, so such a mesh starts from zero at each dab.
    explicit Accum(float* p) : a(p ? p : local) {}
    cVec3 Vector() const { return {a[0], a[1], a[2]}; }
    void SetVector(const cVec3& v) { a[0] = v.x, a[1] = v.y, a[2] = v.z; }
    float& Weight() { return a[3]; }
};

float PatternWithPen(const cVec3& p) { return EvalBrushPatterns(p, &SurfaceBrush.penDirection); }

// ---- target members

using WarpQuery = void (*)(const cVec3&, cVec4&, cVec3&, float);

// The accumulator holds the target position built up by earlier dabs. The query moves that target
// in place, pattern and freeze pull it back towards the rest position, and the faded result is
// what the next dab starts from. The vertex then follows the target only if that takes it further
// to the brush's side.
void TargetMember(SurfaceBrushVertex& v, uint16_t freeze, WarpQuery query, float factor) {
    const SurfaceBrushParams& p = SurfaceBrush;
    const float m = FreezeFactor(freeze);
    Accum acc(v.accum);
    cVec4 target(acc.a[0], acc.a[1], acc.a[2], acc.a[3]);
    // An all-zero vector means no dab has reached this vertex yet, so its target begins at the
    // rest position.
    if (target.x == 0 && target.y == 0 && target.z == 0) target.Set(v.restPos.x, v.restPos.y, v.restPos.z, acc.a[3]);
    cVec3 axis(0, 0, 0);
    query(v.restPos, target, axis, p.deepDegree * p.penRadius * p.side * factor);
    cVec3 t(target.x, target.y, target.z);
    const float c = PatternWithPen(v.restPos) * m;
    if (c < 0.999f) t = v.restPos * (1 - c) + t * c;
    acc.SetVector(t);
    acc.a[3] = target.w;
    // A fully frozen vertex stays where it is. With a factor of 0 the blend
    // makes the target the reference position, and the rule below would snap
    // the vertex back there: the reference is the surface from before the
    // edit, so that would undo the sculpting the freeze protects.
    if (m <= 0) return;
    // C is how far the target lies from rest along the brush axis, s how far the vertex already
    // lies.
    const float C = (t - v.restPos).Dot(p.brushAxis);
    const float s = (v.pos - v.restPos).Dot(p.brushAxis);
    // Keeps the division by C below away from zero; the limit is a displacement of about 0.003.
    const bool near = C * C <= 0.00001f;
    if (p.side > 0) {
        // A target further out wins outright. One that reaches more than half the present height
        // only slides the vertex sideways onto its line, at unchanged height: with s = 1 and C =
        // 0.8 the offset is scaled by 1.25, and 0.8 * 1.25 is 1 again. With C = 0.4 the vertex
        // stays put.
        if (C > s)
            v.pos = t;
        else if (!near && C > s / 2)
            v.pos = v.restPos + (t - v.restPos) * (s / C);
    } else if (p.side < 0) {
        // The same rule with the signs turned for a brush working the other way; a side of 0 moves
        // nothing.
        if (C < s)
            v.pos = t;
        else if (!near && C < s / 2)
            v.pos = v.restPos + (t - v.restPos) * (s / C);
    }
}

// ---- dab-record clay members

const paint::DabArray& Records() { return paint::DabList.Dabs; }

float RecordDepthFactor(const paint::BrushDab& b) { return paint::AllowDepthVariation ? b.DepthByPressure : 1.0f; }
float RecordFlatten(const paint::BrushDab& b) { return b.SmoothByPressure < 1 ? b.SmoothByPressure : 1.0f; }

paint::BasicPenShape* RecordPen(const paint::BrushDab& b) { return b.Tip ? b.Tip : paint::CurrentPen; }

// Kinds 81 and 83: ownAxes measures from the current position with the
// record's own side axes.
void DabPlaneMember(SurfaceBrushVertex& v, uint16_t freeze, bool ownAxes) {
    // Records are applied in order, each to the position the previous one left, so overlapping
    // dabs add up. The weights come from a point fixed before the loop and do not drift as the
    // vertex moves.
    const SurfaceBrushParams& p = SurfaceBrush;
    const float m = FreezeFactor(freeze);
    if (m <= 0) return;
    const cVec3 from = ownAxes ? v.pos : v.restPos;
    const float pattern = EvalBrushPatterns(v.restPos, nullptr);
    cVec3 pos = v.pos;
    bool moved = false;
    for (const paint::BrushDab& b : Records()) {
        paint::BasicPenShape* pen = RecordPen(b);
        if (!pen || !(b.Radius > 0)) continue;
        // Record normals run against the surface normals here, so a positive product means the
        // vertex faces away from the dab.
        if (b.Normal.Dot(v.normal) > 0) continue;
        const float R = b.Radius;
        const float k = RecordDepthFactor(b);
        const float depth = p.strength * R * k;
        const float f = ownAxes ? (k < 1 ? k : 1.0f) * 0.15f : RecordFlatten(b);
        const cVec3 D = from - b.Center;
        float u = D.Length() / R;
        // Without this cap the fade below would grow again outside the rim: u = 2 would give 9
        // instead of 0.
        if (u > 1) u = 1;
        const float q = (1 - u * u) * (1 - u * u);
        const cVec3& e1 = ownAxes ? b.TipX : p.penFrame[0];
        const cVec3& e3 = ownAxes ? b.TipY : p.penFrame[2];
        const float x = Clamp(e1.Dot(D) / R, -1, 1), y = Clamp(e3.Dot(D) / R, -1, 1);
        const float W = pen->Depth(x, y, 0) * q * Falloff(u * u);
        const float Q = pattern * m * W;
        if (Q == 0) continue;
        cVec3 V = pos - b.Center;
        const float h = V.Dot(b.Normal);
        // Takes a share of the height over the dab plane away, then pushes against the normal.
        // With h = 2, Q = 0.5, f = 1 and depth = 1 the height becomes 2 - 1 - 0.5 = 0.5.
        V = V - b.Normal * (Q * f * h) - b.Normal * (Q * depth);
        pos = b.Center + V;
        moved = true;
    }
    if (moved) v.pos = pos;
}

// The cross profile of the stroke clay at normalised distance u, along-stroke
// coordinate w, with the variant's factor; 0 outside.
float StrokeProfile(float u, float w, float strokeLengthSq) {
    if (!(u < 1)) return 0;
    // By Pythagoras this is the squared distance across the stroke, so the profile is a band along
    // the stroke and not a disc. For u = 0.6, w = 0 and length 1, h is 0.36, the clamped term is 1
    // and the squared result is about 0.76. Rounding can take the difference just below zero,
    // hence the lower clamp.
    float h = (u * u - w * w) / strokeLengthSq;
    if (h > 1) h = 1;
    if (h < 0) h = 0;
    float p = Clamp(2 * (1 - h), 0, 1);
    p = (1 - u * u * u * u) * p;
    p *= p;
    const SurfaceBrushParams& s = SurfaceBrush;
    if (s.profileVariant == 1) {
        // Gives ridges parallel to the stroke, with grooves where the cosine is zero, at about
        // 0.17, 0.52 and 0.87 across.
        const float c = std::cos(std::sqrt(h) * 9);
        p *= c * c;
    } else if (s.profileVariant == 2) {
        // Drawn anew for each vertex and record; a NoiseDegree of 0.3 leaves at least 0.7 of the
        // profile.
        p *= 1 - NoiseDegree + NoiseDegree * float(comms::RandomIntInRange(0, 32768)) / 32768.0f;
    }
    return p * Falloff(h);
}

}  // namespace

// ---------------------------------------------------------------------------
// Extrusion members

void ExtrudeGrowVertex(SurfaceBrushVertex& v, uint16_t freeze) {
    const SurfaceBrushParams& p = SurfaceBrush;
    Accum acc(v.accum);
    cVec3 q = p.sharp ? paint::SweptTipVector(v.restPos, acc.Vector()) : paint::BlendTipVector(v.restPos, acc.Vector());
    // Stored before pattern and freeze are applied, so these do not compound from dab to dab.
    acc.SetVector(q);
    q = q * (PatternWithPen(v.restPos) * FreezeFactor(freeze));
    const cVec3 D = q * p.signedDepth;
    // Replaces the displacement only when the new one is at least about as long as the present
    // one, so a weaker dab cannot pull the vertex back. The 0.99 on squared lengths lets nearly
    // equal ones through.
    if (D.LengthSq() > 0.99f * (v.restPos - v.pos).LengthSq()) v.pos = v.restPos - D;
}

// Shares the accumulated tip vector with the growing rule but sets the position without comparing
// lengths, so the displacement may also shrink.
void ExtrudeSetVertex(SurfaceBrushVertex& v, uint16_t freeze) {
    const SurfaceBrushParams& p = SurfaceBrush;
    Accum acc(v.accum);
    cVec3 q = p.sharp ? paint::SweptTipVector(v.restPos, acc.Vector()) : paint::BlendTipVector(v.restPos, acc.Vector());
    acc.SetVector(q);
    const float m = FreezeFactor(freeze);
    // A fully frozen vertex stays where it is: with a factor of 0 the set
    // rule would put it back on its reference position (the surface from
    // before the edit) and undo the sculpting the freeze protects.
    if (m <= 0) return;
    q = q * (PatternWithPen(v.restPos) * m);
    v.pos = v.restPos - q * p.signedDepth;
}

void ExtrudeFromStartVertex(SurfaceBrushVertex& v, uint16_t freeze) {
    const SurfaceBrushParams& p = SurfaceBrush;
    const float d = p.signedDepth;
    const float pm = PatternWithPen(v.restPos) * FreezeFactor(freeze);
    if (p.sharp) {
        Accum acc(v.accum);
        cVec3 q = paint::SweptTipNormal(v.restPos);
        acc.SetVector(q);
        const cVec3 D = q * (pm * d);
        // The push runs against D, so a positive product means the vertex sits on the wrong side
        // of its start and is reset even by a shorter push.
        if (D.LengthSq() > 0.99f * (v.startPos - v.pos).LengthSq() || (v.pos - v.startPos).Dot(D) > 0)
            v.pos = v.startPos - D;
        return;
    }
    cVec3 q = paint::BlendTipVector(v.restPos, cVec3(0, 0, 0));
    // The vector's length serves as the blend weight and its direction as the push. A zero vector
    // skips the division and gives g = 0, which leaves the vertex in place.
    const float w = q.Length();
    if (w > 0) q = q * (1 / w);
    const float g = pm * w;
    v.pos = (v.startPos - q * d) * g + v.pos * (1 - g);
}

// ---------------------------------------------------------------------------
// Normal members

void InflateGrowVertex(SurfaceBrushVertex& v, uint16_t freeze) {
    // Same growing rule as the extrusion, but along the vertex normal, with a scalar depth kept in
    // the accumulator's fourth value.
    const SurfaceBrushParams& p = SurfaceBrush;
    Accum acc(v.accum);
    const float b = p.sharp ? paint::SweptTipDepth(v.restPos) : paint::BlendTipDepth(v.restPos, acc.Weight());
    acc.Weight() = b;
    const float r = PatternWithPen(v.restPos) * FreezeFactor(freeze) * b;
    const cVec3 D = v.normal * (r * p.signedDepth);
    if (D.LengthSq() > 0.99f * (v.restPos - v.pos).LengthSq()) v.pos = v.restPos + D;
}

void InflateFromStartVertex(SurfaceBrushVertex& v, uint16_t freeze) {
    const SurfaceBrushParams& p = SurfaceBrush;
    const float d = p.signedDepth;
    const cVec3 n = v.normal;
    const float pm = PatternWithPen(v.restPos) * FreezeFactor(freeze);
    Accum acc(v.accum);
    if (p.sharp) {
        const float c = paint::SweptTipDepth(v.restPos);
        acc.Weight() = c;
        const float s = pm * c;
        const float w = s * d;
        if (s == 0) return;
        // Leaves a vertex that is already past the wanted height, for either sign of d. With w =
        // 0.5 a vertex at 0.6 stays; with w = -0.5 so does one at -0.6.
        if (((v.pos - v.startPos).Dot(n) > w) != (d < 0)) return;
        v.pos = v.startPos + n * w;
        // The next call on this vertex needs a normal filled in again, since a zero one gives no
        // displacement.
        v.normal.Set(0, 0, 0);
        return;
    }
    const float c = acc.Weight();
    const float b = paint::BlendTipDepth(v.restPos, c);
    const float e = b > c ? b : c;
    acc.Weight() = e;
    // Blends by just the coverage this dab adds. Going from c = 0.5 to e = 0.75 gives 1 - 0.25 /
    // 0.5 = 0.5, half of the remaining way, which ends at 0.75 in all. Full coverage would divide
    // by zero, so it uses e itself.
    const float g = pm * (c < 1 ? 1 - (1 - e) / (1 - c) : e);
    v.pos = v.pos * (1 - g) + (v.startPos + n * d) * g;
    if (g != 0) v.normal.Set(0, 0, 0);
}

// ---------------------------------------------------------------------------
// Target members

void CreaseTargetVertex(SurfaceBrushVertex& v, uint16_t freeze) { TargetMember(v, freeze, paint::WarpCrease, 1); }
void RippleTargetVertex(SurfaceBrushVertex& v, uint16_t freeze) { TargetMember(v, freeze, paint::WarpRipple, 0.35f); }
void NoiseTargetVertex(SurfaceBrushVertex& v, uint16_t freeze) { TargetMember(v, freeze, paint::WarpNoisyRidge, 1); }
void ShapeTargetVertex(SurfaceBrushVertex& v, uint16_t freeze) { TargetMember(v, freeze, paint::WarpByTip, 1); }

// Builds its target as the other target members do, but the query also supplies the axis that the
// final test measures along.
void FlattenTargetVertex(SurfaceBrushVertex& v, uint16_t freeze) {
    const float m = FreezeFactor(freeze);
    Accum acc(v.accum);
    cVec4 target(acc.a[0], acc.a[1], acc.a[2], acc.a[3]);
    if (target.x == 0 && target.y == 0 && target.z == 0) target.Set(v.restPos.x, v.restPos.y, v.restPos.z, acc.a[3]);
    cVec3 axis(0, 0, 0);
    paint::FlattenByTip(v.restPos, target, axis, 1 - FlattenStepValue);
    cVec3 t(target.x, target.y, target.z);
    const float c = PatternWithPen(v.restPos) * m;
    if (c < 0.999f) t = v.restPos * (1 - c) + t * c;
    acc.SetVector(t);
    acc.a[3] = target.w;
    // A fully frozen vertex stays where it is (as in the target members: the
    // snap to the reference position would undo protected sculpting).
    if (m <= 0) return;
    // One-way: a vertex higher along the axis than its target comes down to it, and lower ones are
    // not raised.
    if ((v.pos - v.restPos).Dot(axis) > (t - v.restPos).Dot(axis)) v.pos = t;
}

// ---------------------------------------------------------------------------
// Dab-record clay members and the default member

void DabPlaneClayVertex(SurfaceBrushVertex& v, uint16_t freeze) { DabPlaneMember(v, freeze, false); }
void DabPlaneOwnAxesVertex(SurfaceBrushVertex& v, uint16_t freeze) { DabPlaneMember(v, freeze, true); }

void StrokeClayVertex(SurfaceBrushVertex& v, uint16_t freeze) {
    const SurfaceBrushParams& p = SurfaceBrush;
    const float m = FreezeFactor(freeze);
    if (m <= 0) return;
    const float g = PatternWithPen(v.restPos) * m;
    cVec3 pos = v.pos;
    bool moved = false;
    for (const paint::BrushDab& b : Records()) {
        if (!(b.Radius > 0)) continue;
        const float R = b.Radius;
        const float depth = p.strength * R * RecordDepthFactor(b);
        const float f = RecordFlatten(b);
        const cVec3 D = v.restPos - b.Center;
        const float u = D.Length() / R;
        if (!(u < 1)) continue;
        const float w = b.Tangent.Dot(D) / R;
        const float profile = StrokeProfile(u, w, 1);
        // Ramps in over a narrow angle instead of cutting off hard: 0 for perpendicular normals, 1
        // once their product reaches -1/15.
        const float facing = Clamp(-b.Normal.Dot(v.normal) * 15, 0, 1);
        const cVec3 U = b.Center - b.Normal * (depth * g);
        const float X = b.Normal.Dot(pos - U);
        // Moves vertices from one side of the raised plane only, those with X below 0 for a
        // positive side and above 0 for a negative one. With X = -0.4 and a combined weight of
        // 0.5, the remaining distance is -0.2.
        if (X * p.side < 0) {
            pos -= b.Normal * (X * profile * facing * f * m);
            moved = true;
        }
    }
    if (moved) v.pos = pos;
}

// Adds to the current position with no accumulator or limit, so repeated calls keep building up.
void DefaultDisplaceVertex(SurfaceBrushVertex& v, uint16_t freeze) {
    const cVec3 D = paint::SumTipDisplacement(v.restPos);
    v.pos -= D * (PatternWithPen(v.restPos) * FreezeFactor(freeze) * SurfaceBrush.signedDepth);
}

// ---------------------------------------------------------------------------
// Single-dab members

namespace {

// The pen-shape weight at the rest position, without the freeze factor.
float PenShapeWeight(const SurfaceBrushVertex& v) {
    const SurfaceBrushParams& p = SurfaceBrush;
    const cVec3 D = v.restPos - p.dabCentre;
    // A missing radius counts as 1 to keep the divisions defined.
    const float R = p.dabRadius > 0 ? p.dabRadius : 1;
    float u = D.Length() / R;
    if (u > 1) u = 1;
    const float x = Clamp(p.penFrame[0].Dot(D) / R, -1, 1), y = Clamp(p.penFrame[2].Dot(D) / R, -1, 1);
    const float depth = paint::CurrentPen ? paint::CurrentPen->Depth(x, y, 0) : 1.0f;
    return depth * (1 - u * u) * (1 - u * u) * Falloff(u * u) * EvalBrushPatterns(v.restPos, nullptr);
}

}  // namespace

// Single-dab form of the plane clay; strength is a distance here and is not multiplied by the
// radius.
void PenShapeClayVertex(SurfaceBrushVertex& v, uint16_t freeze) {
    const SurfaceBrushParams& p = SurfaceBrush;
    if (p.meanNormal.Dot(v.normal) > 0) return;
    const float W = PenShapeWeight(v) * FreezeFactor(freeze);
    if (W == 0) return;
    cVec3 V = v.pos - p.dabCentre;
    const float h = V.Dot(p.meanNormal);
    V = V - p.meanNormal * (W * p.flattenFraction * h) - p.meanNormal * (W * p.strength);
    v.pos = p.dabCentre + V;
}

void SingleStrokeClayVertex(SurfaceBrushVertex& v, uint16_t freeze) {
    const SurfaceBrushParams& p = SurfaceBrush;
    const float R = p.dabRadius > 0 ? p.dabRadius : 1;
    const cVec3 D = v.restPos - p.dabCentre;
    const float u = D.Length() / R;
    if (!(u < 1)) return;
    const float w = p.strokeDirection.Dot(D) / R;
    const float len = p.strokeLength != 0 ? p.strokeLength : 1;
    // A longer strokeLength widens the band: at 0.8 across, length 2 turns h from 0.64 into 0.16.
    // The u test above still ends it at the radius.
    float h = (u * u - w * w) / (len * len);
    if (h > 1) h = 1;
    if (h < 0) h = 0;
    float profile = (1 - u * u * u * u) * Clamp(2 * (1 - h), 0, 1);
    profile = profile * profile * Falloff(h);
    const float g = PatternWithPen(v.restPos) * FreezeFactor(freeze);
    const float facing = Clamp(-p.meanNormal.Dot(v.normal) * 15, 0, 1);
    const cVec3 U = p.dabCentre - p.meanNormal * (p.strength * g);
    const float X = p.meanNormal.Dot(v.pos - U);
    if (X * p.side < 0) v.pos -= p.meanNormal * (X * profile * facing * p.flattenFraction);
}

void PenShapeFlattenVertex(SurfaceBrushVertex& v, uint16_t freeze) {
    const SurfaceBrushParams& p = SurfaceBrush;
    const float W = PenShapeWeight(v) * FreezeFactor(freeze);
    if (W == 0) return;
    float h = (v.pos - p.dabCentre).Dot(p.meanNormal);
    if (p.pushStrength != 0) {
        const float R = p.dabRadius > 0 ? p.dabRadius : 1;
        // The push is full at or behind the plane and fades in front of it, to about 0.37 at a
        // fifth of the radius.
        float e = std::exp(-5 * h / R);
        if (e > 1) e = 1;
        v.pos += p.meanNormal * (e * W * p.pushStrength);
        return;
    }
    // Vertices behind the plane get a height of 0 and stay, so only those in front are flattened.
    if (DontLiftEdges && h < 0) h = 0;
    v.pos -= p.meanNormal * (W * p.flattenFraction * h);
}

// ---------------------------------------------------------------------------

CellWalkFunction SurfaceBrushForKind(int kind, bool alt) {
    // The alt flag matters for kinds 1 to 3 alone, where it swaps tip vectors for vertex normals;
    // kinds 1 and 2 then share one function. Kind 4 and any unlisted number take the default.
    switch (kind) {
        case 1:
            return alt ? InflateGrowVertex : ExtrudeGrowVertex;
        case 2:
            return alt ? InflateGrowVertex : ExtrudeSetVertex;
        case 3:
            return alt ? InflateFromStartVertex : ExtrudeFromStartVertex;
        case 5:
            return CreaseTargetVertex;
        case 6:
            return RippleTargetVertex;
        case 7:
            return NoiseTargetVertex;
        case 8:
            return ShapeTargetVertex;
        case 9:
            return FlattenTargetVertex;
        case 10:
            return InflateGrowVertex;
        case 81:
            return DabPlaneClayVertex;
        case 82:
            return StrokeClayVertex;
        case 83:
            return DabPlaneOwnAxesVertex;
        default:
            return DefaultDisplaceVertex;
    }
}

}  // namespace voxel

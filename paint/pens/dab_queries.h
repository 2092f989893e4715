#pragma once
// Per-sample and per-vertex questions about the current brush step, asked of
// the global dab list (paint/pens/brush_dabs.h): how far the dabs push a point,
// where they pull it, how deep they cut at it (the voxel brushes), and where
// the clay brushes of surface mode move a vertex.
//
// Every query only reads the list, the pen settings and the brush globals,
// keeps its accumulators in locals and allocates nothing: the parallel
// passes of the brush engines call them at once.

#include "comms/core/math.h"

namespace paint {

// ---- voxel brushes ----

// Warp queries: target (its fourth value untouched) is blended toward the
// positions the dabs want for P, direction toward the dab normals and then
// normalised (left as it came when no dab reaches P).
void WarpNoisyRidge(const comms::cVec3& p, comms::cVec4& target, comms::cVec3& direction, float strength);
void WarpRipple(const comms::cVec3& p, comms::cVec4& target, comms::cVec3& direction, float strength);
void WarpCrease(const comms::cVec3& p, comms::cVec4& target, comms::cVec3& direction, float strength);
void WarpByTip(const comms::cVec3& p, comms::cVec4& target, comms::cVec3& direction, float strength);
void FlattenByTip(const comms::cVec3& p, comms::cVec4& target, comms::cVec3& direction, float strength);

// The warp profiles over the stroke coordinates (m along, o across).
float CreaseProfile(float m, float o);
float RippleProfile(float m, float o);
float NoisyRidgeProfile(float m, float o, float phase);

// Summed displacement of P by all dabs (times the spacing factor).
comms::cVec3 SumTipDisplacement(const comms::cVec3& p);
// start blended toward the dabs' depth (scalar) or their normal times depth.
float BlendTipDepth(const comms::cVec3& p, float start);
comms::cVec3 BlendTipVector(const comms::cVec3& p, const comms::cVec3& start);
// The same questions over the swept volume between consecutive dabs.
float SweptTipDepth(const comms::cVec3& p);
comms::cVec3 SweptTipNormal(const comms::cVec3& p);
comms::cVec3 SweptTipVector(const comms::cVec3& p, const comms::cVec3& start);
// Column variants of the volume core's displacement sampling.
comms::cVec3 SumColumnDisplacement(const comms::cVec3& p);
comms::cVec3 SweptColumnNormal(const comms::cVec3& p);

// ---- clay brushes ----
// Each: (P the vertex, A its anchor, V its normal as stored, x the strength)
// -> the new position.
comms::cVec3 ClayLive(const comms::cVec3& p, const comms::cVec3& a, const comms::cVec3& v, float x);
// sharpness: the brush's SnakeShrpness (0.5 by default).
comms::cVec3 ClaySnake(const comms::cVec3& p, const comms::cVec3& a, const comms::cVec3& v, float x,
                       float sharpness);
comms::cVec3 ClayWrinkle(const comms::cVec3& p, const comms::cVec3& a, const comms::cVec3& v, float x);
comms::cVec3 ClayTube(const comms::cVec3& p, const comms::cVec3& a, const comms::cVec3& v, float x);
comms::cVec3 ClayCrease(const comms::cVec3& p, const comms::cVec3& a, const comms::cVec3& v, float x);
comms::cVec3 ClaySmudge(const comms::cVec3& p, const comms::cVec3& a, const comms::cVec3& v, float x);
comms::cVec3 ClaySwirl(const comms::cVec3& p, const comms::cVec3& a, const comms::cVec3& v, float x);
comms::cVec3 ClayInflate(const comms::cVec3& p, const comms::cVec3& a, const comms::cVec3& v, float x,
                         bool useFalloff);
comms::cVec3 ClayFlatten(const comms::cVec3& p, const comms::cVec3& a, const comms::cVec3& v, float x,
                         bool pullfaces);
// frecuency: the wave length; a value below a small positive floor is taken
// as the floor.
comms::cVec3 ClayRipple(const comms::cVec3& p, const comms::cVec3& a, const comms::cVec3& v, float x,
                        float frecuency);
comms::cVec3 ClayBuild(const comms::cVec3& p, const comms::cVec3& a, const comms::cVec3& v, float x);
// dir: 0 -V, 1 the negated view direction, 2 X, 3 Y, 4 Z, 5 the dab normal.
comms::cVec3 ClayExtrude(const comms::cVec3& p, const comms::cVec3& a, const comms::cVec3& v, float x, int dir);

// The general brush's blend of eleven clay effects. Factors f_clay .. f_flat
// are taken as absolute values, f_nrot .. f_extrude as they are; the sign
// flags say whether clay, grow, creasing, inflating and wrinkling were >= 0.
struct ClayBlendFactors {
    float clay = 0, grow = 0, crease = 0, thumb = 0, inflate = 0, wrinkle = 0, flat = 0;
    float nrot = 0, wave = 0, build = 0, extrude = 0;
    bool clayPositive = true, growPositive = true, creasePositive = true, inflatePositive = true,
         wrinklePositive = true;
};
// The factor-weighted sum of the candidates (not a position by itself);
// (0, 0, 0) when every factor is 0. deepDegree is "GeneralPen::DeepDegree";
// pullfaces the brush's setting.
comms::cVec3 ClayGeneralBlend(const comms::cVec3& p, const comms::cVec3& a, const comms::cVec3& v, float s,
                              bool useFalloff, bool initialPos, const ClayBlendFactors& f, float frecuency,
                              bool pullfaces);

// The smallest wave length the ripple and wave effects divide by.
constexpr float kMinClayFrequency = 1e-4f;

}  // namespace paint

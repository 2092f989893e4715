#pragma once
// Pieces shared by the per-sample operations of the pen tools (colour,
// height, eraser, smudge, clone): the pen disc and facing tests, the pen
// shape's strength, the mask picture, the stroke's dab list and the paint
// channel switches. They only read shared state, so the parallel passes may
// call them.

#include "comms/core/math.h"

namespace paint {

struct PaintChannels {
    bool depth = true, colour = true, specular = true;
};
// The pen bar's depth, colour and specular switches.
PaintChannels PenChannelsOn();

// (u, v) lies inside the pen's unit disc.
inline bool InPenDisc(float u, float v) { return u * u + v * v < 1.0f; }
// Back-face skipping is on and the normal faces away from the view.
bool FacesAwayFromView(const comms::cVec3& normal);
// The current pen shape's strength at pen-local (u, v); 1 without a pen.
float PenShapeDepth(float u, float v);
// The mask picture's factor at a world point (1 without a mask picture).
float PenMaskFactor(const comms::cVec3& world, const comms::cVec3& normal);
// The weight of the stroke's dab list at a world point.
float DabListWeight(const comms::cVec3& world);
// The second pen shape (the strip, while one is chosen) at a sample's strip
// coordinates: its strength and its colour's alpha; 1 while none is in use.
float SecondShapeDepth(float stripS, float stripT);
float SecondShapeAlpha(float stripS, float stripT);
// The start of the pen tools' pen panels: the stroke options and the switches
// of the depth, colour and specular channels.
void AddStrokeAndChannelToggles();
// The ratio c / b of a sample's attenuated and reference dab strengths; 0
// when b is not positive.
inline float DabRatio(float b, float c) { return b > 0 ? c / b : 0.0f; }
inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace paint

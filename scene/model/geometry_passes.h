#pragma once
// Small helpers of the paint model's geometry passes (geometry_passes.cpp).

#include <cstdint>

#include "comms/core/math.h"

namespace scene {

class PaintScene;

// The tangent frame across one quad: each corner's tangent, normal (from
// the normal array) and bitangent, blended bilinearly over the face, plus
// the face's patch size. Setup answers false (and the frame stays flat)
// for a face without four corners.
struct FaceFrame {
    comms::cVec3 Tangent[4], Normal[4], Bitangent[4];  // corners (0, 0), (1, 0), (1, 1), (0, 1)
    int Width = 1, Height = 1;

    bool Setup(const PaintScene& scene, int face);
    // At patch point (x, y): a = (x + 0.5) / W, b = (y + 0.5) / H, so a point
    // outside the patch (a neighbour's, in the margin of the face) gets the
    // frame carried on past the face's edge. Not normalised.
    void Evaluate(float x, float y, comms::cVec3* tangent, comms::cVec3* normal, comms::cVec3* bitangent) const;
};

// Set while the tangent-space normal-map command writes its map: a point
// carried into a neighbouring face is encoded in that face's own frame at
// its own patch position, instead of the frame of the face being drawn.
extern bool NormalMapFramesFromOwner;

// A face's accumulated paint amount made safe: 0 when not above 0 (NaN
// included), 1e30 above 1e30. Returns the result.
float ClampPaintAmount(float& amount);

// Set by the caller before a run of ShadeTwoLights calls.
extern comms::cVec3 ShadeLightDirection1;
extern comms::cVec3 ShadeLightDirection2;
extern comms::cVec3 ShadeViewDirection;
// Normalises n in place and writes the opaque grey diffuse and specular
// terms of the two lights.
void ShadeTwoLights(comms::cVec3& n, float specular, uint32_t& diffuse, uint32_t& specularOut);

}  // namespace scene

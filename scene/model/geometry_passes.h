#pragma once
// Small helpers of the paint model's geometry passes (geometry_passes.cpp).

#include <cstdint>

#include "comms/core/math.h"

namespace scene {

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

#pragma once
// The record of a pick on the surface of the paint model.

#include <cstdint>

#include "comms/core/math.h"

namespace scene {

struct SurfacePick {
    comms::cVec3 Point;     // hit position (display units)
    float U = 0.0f;         // texture coordinate of the hit
    float V = 0.0f;
    int Face = -1;          // hit face, -1 none
    uint8_t Hit = 0;        // something was hit
    uint8_t TextureHit = 0; // the hit was found in texture space
    void* Object = nullptr; // picked object, null for the paint model

    SurfacePick() : Point(0.0f, 0.0f, 0.0f) {}
};

}  // namespace scene

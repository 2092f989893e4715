#pragma once
// One micro-vertex of a face patch: a surface sample of the composite buffer
// that the layers of the face are painted into and that the renderer and the
// ray casts read. A face's buffer holds Width x Height of them, row after row
// (micro-vertex (i, j) at index j * Width + i).

#include <cstdint>

#include "comms/core/math.h"

namespace scene {

struct PatchMicroVertex {
    comms::cVec3 Position;    // vertex units
    comms::cVec3 Normal;      // after the normal-map layers
    uint32_t Color;           // packed composite colour
    uint32_t Color2;          // second packed composite value
    float Freeze;             // 0 free .. 1 frozen
    float Weight;             // composite weight
    comms::cVec3 BaseNormal;  // before the normal-map layers
};
static_assert(sizeof(PatchMicroVertex) == 52);

}  // namespace scene

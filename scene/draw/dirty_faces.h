#pragma once
// The vertex of the dirty-face render passes and the process-wide state of
// those passes (shaders and batch meshes, made on first use).

#include <cstdint>

#include "comms/core/math.h"

namespace scene {

struct PatchMicroVertex;

// One vertex of the texture-space quads: texture coordinate, colour (blue,
// green, red, coverage), packed shaded normal with the colour's alpha, and
// the second colour.
struct RenderPassVertex {
    float U, V;
    uint8_t Color[4];
    uint8_t Specular[4];
    uint32_t Color2;
};
static_assert(sizeof(RenderPassVertex) == 20);

// Fills a vertex at uv from a composited texel; without a texel the vertex
// is transparent with a flat normal.
void FillRenderPassVertex(RenderPassVertex& v, const comms::cVec2& uv, const PatchMicroVertex* texel);

// Forgets the shaders, the vertex format and the batch meshes (after the
// renderer was replaced); the next update makes them again.
void ResetDirtyFaceRenderer();

}  // namespace scene

#pragma once
// Transfers between pictures and the paint model's layer data that the
// texture import commands call.

namespace comms {
class cImage;
}

namespace scene {

class PaintScene;

// The green channel of an RGBA picture (rows top-down), times its alpha,
// into the specular data of the current layer: a texel store takes the
// picture resized to it; a paint model without one samples it over the quad
// faces of the current texture set (every face unless currentTargetOnly),
// raising each texel's opacity to the picture's alpha.
void ImportSpecularImage(PaintScene& scene, comms::cImage& image, bool currentTargetOnly = true);
// The faces' second texture coordinates are sampled in place of the first
// ("UV_SOURCE").
extern bool UVSource;

}  // namespace scene

#pragma once
// The vertex colours a model file carries (PLY, OBJ with colour lines, FBX),
// brought into the colour layer when the model is opened: each texture set's
// faces are drawn with their corners' colours into a picture of the set's
// texture size, which goes into the layer as a colour map does.

#include <cstdint>
#include <vector>

#include "scene/model/paint_scene.h"

namespace scene {

// One triangle of a face in its texture set: texture coordinates and the
// packed colours (0xAARRGGBB) of its corners.
struct ColouredTriangle {
    float u[3], v[3];
    uint32_t colour[3];
};

// Per texture set (render target index), the triangles of its faces.
using ColouredTriangles = std::vector<std::vector<ColouredTriangle>>;

// The scene's faces as triangle fans with the colours of their corners'
// vertices (colours indexed by vertex); nothing when the colours do not
// name every vertex.
ColouredTriangles TakeColouredTriangles(const PaintScene& scene, const std::vector<uint32_t>& colours);

// The triangles drawn into a width x height picture, bottom row first (row
// y holds v from y / height to (y + 1) / height), each texel the colour
// at its centre; texels no triangle covers take the colour of a covered
// neighbour up to `spread` texels away (so that filtering at the charts'
// edges finds no foreign colour), the rest 0xFF808080.
std::vector<uint32_t> DrawColouredTriangles(const std::vector<ColouredTriangle>& triangles, int width, int height,
                                            int spread);

}  // namespace scene

#pragma once
// Paint maps as Ptex files: one Ptex face per quad of the model's Ptex face
// layout (a polygon's n x n grid of scene faces), no UVs, the quad mesh in
// the meta data. Kinds: 0 colour (8-bit RGBA), 1 specular (8-bit), 2
// displacement (float), 3 absolute position (float x3), 4 vector
// displacement (float x3). Both directions read the "FlipPtexQuads" option.

#include <cstdint>

namespace scene {
class PaintScene;
}

namespace io {

// Writes the kind's map of every Ptex face; a file that cannot be written
// leaves a log line. False when nothing was written.
bool cMeshPtex_Encode(scene::PaintScene& scene, const char* path, int kind);
// Reads the file's faces into the current layer, matched by face id; faces
// are resized to the file's resolution first. A missing or damaged file
// changes nothing (false, with a log line).
bool cMeshPtex_Decode(scene::PaintScene& scene, const char* path, int kind);

// The texel block a sub-face of an n x n grid asks for when its Ptex face
// holds p x q texels.
inline int PtexBlockSide(int texels, int n) {
    const int side = n > 0 ? texels / n : texels;
    return side < 2 ? 2 : side;
}

}  // namespace io

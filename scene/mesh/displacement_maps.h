#pragma once
// Scalar displacement maps of a paint layer in the current texture set.

namespace scene {

class PaintScene;

// The map encodings of VDispParams::VMapType.
enum DisplacementEncoding { kGreyBased = 0, kZeroBased = 1, kZeroBasedNormalised = 2, kZeroBasedAbsolute = 3 };

// ".TIF" or ".EXR" in the upper-cased extension.
bool IsHighPrecisionImageName(const char* path);
// 16 for exactly ".TIF", else 32.
int DisplacementBitsForName(const char* path);

// The current layer's depth (the surface's distance from the base layer
// without a current layer) as a map: a ".TIF" path gives 16-bit samples,
// ".TIFF" and ".EXR" floats, anything else an 8-bit grey picture. Texels no
// face covers are border-filled. Answers the coefficient that takes the
// map's values back to depths: the unit factor times the largest depth (for
// 8-bit maps times the layer's depth transparency as well). No file is
// written when the buffers cannot be had.
float ExportLayerDisplacementMap(PaintScene& scene, const char* path, bool restrict, int encoding);

// Set while the model export writes its maps: no coefficient boxes.
extern bool QuietExport;

}  // namespace scene

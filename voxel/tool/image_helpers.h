#pragma once
// Numeric helpers of the voxel room on images and float grids: preview
// filters, a signed distance to a picture's mid-grey contour and its
// smoothing, a brush picture as a device texture, a
// falloff curve and a sign-and-scale selector.

#include <cstdint>

namespace voxel {

// A brush picture as the helpers read it: one of the three pixel arrays
// (32-bit packed, byte 0 first; 16-bit; 8-bit), width x height in rows.
struct BrushImage {
    int width = 0, height = 0;
    uint32_t* pixels32 = nullptr;
    uint16_t* pixels16 = nullptr;
    uint8_t* pixels8 = nullptr;
};

// Values of the distance grids.
constexpr float kGridUnset = 3.4028235e38f;
constexpr float kGridNoValue = -1000000.0f;

// Every 2 x 2 block (even corners) becomes its alpha-weighted mean colour,
// with the mean of the four alphas.
void BlockAverage2x2(BrushImage& image);
// Each inner pixel, in row order: twice itself less the alpha-weighted mean
// of its four neighbours (as they are at that moment).
void SharpenInPlace(BrushImage& image);
// The signed distance (in pixels, scaled by sx across rows and sy along
// columns) to where the green byte crosses 127.5; kGridNoValue where no
// crossing is in reach. out holds width x height floats.
void ImageCrossingDistance(const BrushImage& image, float* out, float sx, float sy);
float StepAway(float v);
// rounds times: each inner defined value (above -100000) becomes the mean of
// itself and its defined neighbours.
void SmoothDistanceGrid(float* values, int width, int height, int rounds);
// The picture as floats 0..1 (16-bit: the high byte, 32-bit: green, 8-bit:
// the value; inverted with invert) uploaded as brush texture `slot`
// (0 pen, 1 material, 2 mask); no picture uploads 16 x 16 of 1.
bool BrushImageToGpu(int slot, const BrushImage* image, bool invert);
// (The bilinear grid read and the sine step are SampleFloatImageBilinear
// and SineStep of voxel/core/region_passes.h.)
float ExpFalloff(float x);
float SignedScale(float x, int kind);

}  // namespace voxel

#pragma once
// Reading pattern pictures at texture coordinates (paint/strokes/picture_sampling.cpp)
// and where painted points fall on the pen's patterns.

#include "comms/core/math.h"
#include "paint/strokes/pattern_image.h"

namespace paint {

// The bilinear sample of a picture at (u, v) into out (four floats 0..255,
// packed-colour order). With defaultOutside, positions outside 0..1 give
// defaultColour while tiling is on; alphaWeighted keeps transparent pixels
// from pulling the colour of their neighbours. Grey pictures give (g, g, g,
// 255), a picture without pixels (1, 1, 1, 1).
void SampleTextureBilinear(const PatternImage& picture, float u, float v, bool alphaWeighted, bool defaultOutside,
                           const float defaultColour[4], float out[4]);
// u and v clamped to 0..1 (1 reads as 0), colour pixels only, no alpha
// weighting; (0, 0, 0, 0) without colour pixels.
void SampleTextureClamped(const PatternImage& picture, float u, float v, float out[4]);


// The two pattern placements of the pens: the material's and the mask's.
enum class PatternSlot : int { Material = 0, Mask = 1 };
// Where a point falls on a pattern: (u, v), and with cube projection a
// second pair with its blend weight (0: none).
struct PatternCoords {
    float uv[2] = {0, 0};
    float uv2[2] = {0, 0};
    float weight = 0;
};
// Projects a world point with its normal onto the slot's pattern (cube
// projection while CubeMapping is on; paint/strokes/pattern_transform.h).
void ProjectToPatternUV(PatternSlot slot, const comms::cVec3& world, const comms::cVec3& normal, PatternCoords& out);
// Projects a world point through the slot's pattern matrix (cube projection
// with a normal while CubeMapping is on).
void ProjectPointToPattern(PatternSlot slot, const comms::cVec3& world, const comms::cVec3* normal, float uv[2]);
// A texture pixel position through the texture view to the window and then
// the slot's pattern matrix (paint/pens/pen_pictures.cpp).
void TexturePixelToPattern(PatternSlot slot, float x, float y, float uv[2]);
// A material channel picture at the coordinates (four floats 0..255): the
// default outside the unit tile when the material keeps to one tile
// (TileControl, CubeMapping off) and restrict is set; otherwise the bilinear
// sample (tiling), blended with the second pair's by its weight.
// The sample at the primary coordinates mixed with the one at the second
// pair by its weight (the cube projection's blend).
void SampleTextureBlended(const PatternImage& picture, const PatternCoords& at, bool defaultOutside,
                          const float defaultColour[4], float out[4]);
void SampleMaterialChannel(const PatternImage& picture, const PatternCoords& at, bool restrict,
                           const float defaultColour[4], float out[4]);

// One read of a pen picture at a world point: its four channels (0..255)
// and its base levels (the material picture has only the first).
struct PenPictureRead {
    float channel[4] = {0, 0, 0, 0};
    float baseLevel[2] = {0, 0};
};
// The picture of the pen's mask receiver and of its material receiver,
// projected through their patterns (along the direction when one is given);
// false while the receiver's picture is not active. The mask gives its
// reference level as the first base level and 0 as the second; the material
// reads its depth picture (its switch on) with the picture's zero level.
// The inversion is the pens' InvMask (paint/pens/pen_pictures.cpp).
bool ReadPenMaskPicture(const comms::cVec3& world, const comms::cVec3* direction, PenPictureRead& out);
bool ReadPenMaterialPicture(const comms::cVec3& world, const comms::cVec3* direction, PenPictureRead& out);
// The paint settings take the mask picture's first base level (else the second):
// while masks extrude to both sides.
bool PenMaskUsesFirstBaseLevel();
// The pen inverts its mask.
bool PenMaskInverted();
// The mask picture or the material's depth picture is active, so that the
// pen pictures weigh the brushes.
bool PenPicturesActive();

}  // namespace paint

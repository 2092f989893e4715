#pragma once
// The material settings with which the surface renderer draws a volume's
// marching-cubes surface. The renderer creates the record on first use and
// fills it from the chosen material and the custom shader's variables.

#include <cstdint>

#include "paint/strokes/pattern_image.h"

namespace voxel {

// Material kinds, by the material that selects them.
enum ShadingMaterialKind : int32_t {
    kMaterialNone = 0,
    kMaterialCubicNormalmap = 1,
    kMaterialPicMat = 2,
    kMaterialPicMatRandom = 3,
    kMaterialPicMatCavity = 4,  // also "PicMatWax"
    kMaterialCubicTopSide = 5,
    kMaterialCubicTexture = 6,
    kMaterialBronze = 7,  // also "Bronze2"
    kMaterialCubicNormalmapBD = 8,
};

struct VolumeShadingRecord {
    // Texture slots of the surface shader (colour/specular, top and side
    // textures, tangent normal map, custom samplers); each releases its
    // picture and texture once when the record is deleted.
    paint::PatternImage samplers[8];
    float overallScale = 1.0f;            // "Overall_scale"
    uint32_t colorModulator = 0xff808080u;  // "Color_modulator" / "Color_Modulation"
    float bumpCoefficient = 1.0f;         // "Bump_coefficient"
    float specularity = 0.0f;             // "Specularity", "SpecularityForBaking"
    float materialFactor = 1.0f;          // 1/0.6 for the bronze materials
    int32_t materialKind = kMaterialNone;
    uint32_t cavityColor = 0;             // "Cavity_Color"
    int32_t extraSampler = -1;            // texture of "CustomSampler4", -1 none
    float cavityIntensity = 0.0f;         // "Cavity_Intensity"
    float saturationModulator = 1.0f;     // "SaturationModulator"
    float bakingLightnessModulator = 1.0f;  // "BakingLightnessModulator"
    uint32_t ambientColor = 0xFFFFFFFFu;  // mean colour of the fourth picture; white until known
};

}  // namespace voxel

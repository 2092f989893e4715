// The pen's mask and material pictures as the brushes and tools read them at
// world points and texture pixels, and the placement of the two patterns as
// the panels and the tool presets change it.
#include <cmath>

#include "paint/pens/material_overlay.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/pattern_transform.h"
#include "paint/strokes/picture_sampling.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"

namespace paint {

namespace {

constexpr int kDepthChannel = 0;

bool HasPicturePixels(const PatternImage* p) { return p && p->Width > 0 && p->Height > 0 && (p->Pixels || p->GreyPixels); }

// One picture read through the slot's pattern: along the direction (with the
// cube projection's blend partner) when one is given, else through the
// screen. defaultOutside keeps the material to one tile while TileControl
// asks for it.
void SampleThroughPattern(const PatternImage& picture, PatternSlot slot, const comms::cVec3& world,
                          const comms::cVec3* direction, bool defaultOutside, float out[4]) {
    static const float kNone[4] = {0, 0, 0, 0};
    if (direction) {
        PatternCoords at;
        ProjectToPatternUV(slot, world, *direction, at);
        SampleTextureBlended(picture, at, defaultOutside, kNone, out);
    } else {
        float uv[2] = {0, 0};
        ProjectPointToPattern(slot, world, nullptr, uv);
        SampleTextureBilinear(picture, uv[0], uv[1], true, defaultOutside, kNone, out);
    }
}

// The material picture the brushes weigh by: the depth picture while its
// switch is on.
const PatternImage* MaterialDepthPicture() {
    if (PenMaterial.StyleIndex == 0 || !PenMaterial.InUse[kDepthChannel]) return nullptr;
    const PatternImage* p = PenMaterial.Pictures[kDepthChannel];
    return HasPicturePixels(p) ? p : nullptr;
}

bool Finite(const float m[16]) {
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i])) return false;
    return true;
}

bool IsIdentity(const float m[16]) {
    for (int i = 0; i < 16; ++i)
        if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
    return true;
}

TexturePatternTransform& Placement(int which) { return which == 1 ? MaskPattern : MaterialPattern; }

}  // namespace

// ---- the pictures at world points

bool ReadPenMaskPicture(const comms::cVec3& world, const comms::cVec3* direction, PenPictureRead& out) {
    const PatternImage* mask = PenMask.Picture;
    if (!HasPicturePixels(mask)) return false;
    SampleThroughPattern(*mask, PatternSlot::Mask, world, direction, false, out.channel);
    // First: the mask's reference level (a two-sided mask is zero there);
    // second: none, the mask read as it stands.
    out.baseLevel[0] = PenMask.Reference;
    out.baseLevel[1] = 0;
    return true;
}

bool ReadPenMaterialPicture(const comms::cVec3& world, const comms::cVec3* direction, PenPictureRead& out) {
    const PatternImage* depth = MaterialDepthPicture();
    if (!depth) return false;
    SampleThroughPattern(*depth, PatternSlot::Material, world, direction, true, out.channel);
    out.baseLevel[0] = PenMaterial.Reference[kDepthChannel];
    out.baseLevel[1] = 0;
    return true;
}

bool PenMaskUsesFirstBaseLevel() { return ui::opt::ExtrudeMaskBothSides; }

bool PenMaskInverted() { return InvMask; }

bool PenPicturesActive() { return HasPicturePixels(PenMask.Picture) || MaterialDepthPicture() != nullptr; }

// The depth, colour and specular slots of a current material.
bool PenMaterialSlotActive() {
    return PenMaterial.StyleIndex != 0 && (PenMaterial.InUse[0] || PenMaterial.InUse[1] || PenMaterial.InUse[3]);
}

// ---- texture pixels

void TexturePixelToPattern(PatternSlot slot, float x, float y, float uv[2]) {
    // The texel goes to the window through the texture view, then through the
    // pattern's placement like any window pixel.
    ui::TexelToScreen(x, y);
    const comms::cMat4& m = PatternTransformOf(slot).ScreenToPattern;
    uv[0] = x * m.m[0] + y * m.m[4] + m.m[12];
    uv[1] = x * m.m[1] + y * m.m[5] + m.m[13];
}

// ---- the placements

void GetPatternTransform(float m[16]) {
    for (int i = 0; i < 16; ++i) m[i] = MaterialPattern.ScreenToPattern.m[i];
}

void SetPatternTransform(const float m[16]) {
    // A preset that never held a placement carries the identity; it and a
    // placement that maps the view onto a line keep the current one.
    if (!m || !Finite(m) || IsIdentity(m) || m[0] * m[5] - m[1] * m[4] == 0) return;
    for (int i = 0; i < 16; ++i) MaterialPattern.ScreenToPattern.m[i] = m[i];
}

int PatternMappingType() { return CubeMapping ? 1 : 0; }

void SetPatternMappingType(int type) { CubeMapping = type == 1; }

void ResetPenPatternTransform(int which) { Placement(which).Reset(); }

void ScalePenPatternTransform(int which, float sx, float sy) { Placement(which).ScaleAboutCentre(sx, sy); }

void SetCurrentMaterialOpacity(float opacity) {
    if (!std::isfinite(opacity)) return;
    OverlayOpacity = opacity < 0 ? 0.0f : opacity > 1 ? 1.0f : opacity;
}

}  // namespace paint

/*
 * Turns a volume's shader variables into the values a bake uses: a shading record, a specular
 * power and one packed colour. PrepareVolumesForBaking walks the instances of the layer tree and
 * hands each volume found to PrepareVolumeForBaking. That first has BuildBakeMaterial create or
 * update the shading record, then reads the variables again for the flat colour, because whether a
 * record exists decides how the colour is finished. Surface volumes without a linked volume also
 * get a resampled proxy. Pictures named by the shader are either loaded into the record's sampler
 * slots or reduced to an average colour.
 */
#include "voxel/render/bake_materials.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/services/small_services.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/pattern_image.h"
#include "voxel/core/shading_record.h"
#include "voxel/core/volume.h"
#include "voxel/render/shader_params.h"
#include "voxel/tool/bake_sources.h"
#include "voxel/tool/spatial.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

constexpr int kMethodType = 8;  // "method" of "SHPARAMTYPE"

// Starting values only: variables read after the method variable can still overwrite them. When
// white is false, the new record keeps its own default colour modulator. Two ids may share a kind
// and differ just in numbers, as PicMatCavity and PicMatWax do.
struct MaterialPreset {
    const char* id;
    int32_t kind;
    bool white;
    uint32_t cavityColour;
    float cavityIntensity;
    float specularity;
    float patternScale;
    float lightness;
};

// The material kinds a "method" variable chooses, with the values a new
// material of the kind starts from.
const MaterialPreset kPresets[] = {
    {"CubicNormalmap", kMaterialCubicNormalmap, false, 0, 0, 0, 1, 1},
    {"PicMat", kMaterialPicMat, true, 0, 0, 0, 1, 0.7f},
    {"PicMatRandom", kMaterialPicMatRandom, true, 0, 0, 0, 1, 0.7f},
    {"PicMatCavity", kMaterialPicMatCavity, true, 0x781d2721u, 25, 0, 1, 0.7f},
    {"PicMatWax", kMaterialPicMatCavity, true, 0x784a3436u, 25, 0, 1, 1},
    {"Bronze", kMaterialBronze, true, 0xff4c4834u, 25, 25, 5.0f / 3.0f, 1},
    {"Bronze2", kMaterialBronze, true, 0xff4c4834u, 0, 25, 5.0f / 3.0f, 1},
    {"CubicTopSide", kMaterialCubicTopSide, false, 0, 0, 0, 1, 1},
    {"CubicTexture", kMaterialCubicTexture, false, 0, 0, 0, 1, 1},
    {"CubicNormalmapBD", kMaterialCubicNormalmapBD, false, 0, 0, 0, 1, 1},
};

// The match is exact and case-sensitive. Null means the id names no preset, and the caller then
// keeps the record the volume already has.
const MaterialPreset* FindPreset(const char* id) {
    for (const MaterialPreset& p : kPresets)
        if (std::strcmp(p.id, id) == 0) return &p;
    return nullptr;
}

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Without replace, a picture already in the slot wins, so among variables that share a slot the
// first one to load is kept. With replace, the old picture is freed even if the new one then fails
// to load.
void LoadSlot(VolumeShadingRecord& m, int slot, const VolumeObject& v, int k, bool replace) {
    paint::PatternImage& image = m.samplers[slot];
    if (!replace && image.Pixels) return;
    image.Free();
    image.LoadFromFile(ShaderPicturePath(v.shaderParams.ShaderName.c_str(), k).c_str(), false);
}

// The variables recognised by their short name.
void ApplyShortName(VolumeShadingRecord& m, const VolumeObject& v, const ExShaderParam& p) {
    const char* s = p.ShortName.c_str();
    const float x = p.Value[0];
    // Specularity arrives in two scales: 0.5 becomes 1 through "Specularity" but 127.5 through
    // "SpecularityForBaking". If both are present, the later one in the list stands.
    if (Is(s, "Color&specular_texture") || Is(s, "TopTexture") || Is(s, "Texture")) LoadSlot(m, 0, v, 1, false);
    else if (Is(s, "SideTexture")) LoadSlot(m, 1, v, 2, false);
    else if (Is(s, "Tangent_normalmap")) LoadSlot(m, 1, v, 2, true);
    else if (Is(s, "Color_modulator") || Is(s, "Color_Modulation")) m.colorModulator = p.Color;
    else if (Is(s, "Overall_scale")) m.overallScale = x;
    else if (Is(s, "Specularity")) m.specularity = x * 2;
    else if (Is(s, "SpecularityForBaking")) m.specularity = x * 255;
    else if (Is(s, "Bump_coefficient")) m.bumpCoefficient = x;
    else if (Is(s, "Cavity_Intensity")) m.cavityIntensity = x * 1.5f;
    else if (Is(s, "Cavity_Color")) m.cavityColor = app::ScaleColour(p.Color, 210) | 0xFF000000u;
    else if (Is(s, "SaturationModulator")) m.saturationModulator = x;
    else if (Is(s, "BakingLightnessModulator")) m.bakingLightnessModulator = x;
}

// Byte 0 is the lowest eight bits and byte 3 the alpha.
uint8_t Byte(uint32_t c, int k) { return uint8_t(c >> (8 * k)); }

// The colour's saturation and value scaled by the modulators (capped), alpha
// made opaque.
uint32_t Modulated(uint32_t colour, float saturation, float lightness) {
    float c[3];
    for (int k = 0; k < 3; ++k) c[k] = float(Byte(colour, k)) / 255.0f;
    paint::RgbToHsv(c);
    // The cap keeps saturation in range: 0.8 with a modulator of 2 gives 1, not 1.6.
    c[1] = std::min(c[1] * saturation, 1.0f);
    c[2] = std::min(c[2] * lightness, 1.0f);
    paint::HsvToRgb(c);
    uint32_t out = 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
        const float b = std::clamp(c[k] * 255.0f, 0.0f, 255.0f);
        out |= uint32_t(std::lround(b)) << (8 * k);
    }
    return out;
}

uint32_t Opaque(uint32_t c) { return c | 0xFF000000u; }

}  // namespace

std::string ShaderPicturePath(const char* shaderName, int k) {
    std::string name = shaderName ? shaderName : "";
    const std::string with = "CustomSampler" + std::to_string(k) + ".dds";
    // The search resumes behind the inserted text. With k = 2, "a/mcubes" becomes
    // "Shaders/a/CustomSampler2.dds"; a name without the marker just gets the folder prefix.
    for (size_t at = name.find("mcubes"); at != std::string::npos; at = name.find("mcubes", at + with.size()))
        name.replace(at, 6, with);
    return "Shaders/" + name;
}

// Averages the pixels inside a centred disc, leaving out the corners and rim. A missing or
// unreadable picture gives opaque white.
uint32_t AverageImageColour(const char* path) {
    paint::PatternImage image;
    if (!path || !image.LoadFromFile(path, false) || !image.Pixels || image.Width <= 0 || image.Height <= 0)
        return 0xFFFFFFFFu;
    // The picture is taken as square: the disc sits at half its width.
    const int cx = image.Width / 2, cy = image.Width / 2;
    // A picture 256 wide has its centre at 128 and a radius of int(98.46) = 98.
    const int r = int(float(std::min(cx, cy)) / 1.3f);
    double sum[4] = {0, 0, 0, 0};
    int64_t count = 0;
    for (int i = 0; i < image.Height; ++i)
        for (int j = 0; j < image.Width; ++j) {
            const int64_t dx = j - cx, dy = i - cy;
            if (dx * dx + dy * dy >= int64_t(r) * r) continue;
            const uint32_t p = image.Pixels[int64_t(i) * image.Width + j];
            for (int k = 0; k < 4; ++k) sum[k] += Byte(p, k);
            ++count;
        }
    // At a width below 4 the radius truncates to 0 and no pixel passes the strict test, so this
    // guards the division.
    if (count == 0) return 0xFFFFFFFFu;
    uint32_t out = 0xFF000000u;
    for (int k = 0; k < 3; ++k) out |= uint32_t(std::lround(sum[k] / double(count))) << (8 * k);
    return out;
}

// Works through the variables in list order, so a method variable starts a fresh record and only
// it and the variables after it shape the result. Without a method variable an existing record is
// updated in place; with no record at all, nothing is built.
void BuildBakeMaterial(VolumeObject& v) {
    auto& params = v.shaderParams.ExParams;
    for (int i = 0; i < params.Count(); ++i) {
        const ExShaderParam* p = params[i];
        if (!p) continue;
        if (p->Type == kMethodType)
            if (const MaterialPreset* preset = FindPreset(p->ID.c_str())) {
                auto* m = new VolumeShadingRecord();
                m->materialKind = preset->kind;
                if (preset->white) m->colorModulator = 0xFFFFFFFFu;
                m->cavityColor = preset->cavityColour;
                m->cavityIntensity = preset->cavityIntensity;
                m->specularity = preset->specularity;
                m->materialFactor = preset->patternScale;
                m->bakingLightnessModulator = preset->lightness;
                delete v.shadingRecord;
                v.shadingRecord = m;
            }
        // Read again on each pass, since the block above may have deleted the previous record.
        VolumeShadingRecord* m = v.shadingRecord;
        if (!m) continue;
        ApplyShortName(*m, v, *p);
        if (m->materialKind == kMaterialCubicNormalmapBD && Is(p->ID.c_str(), "CustomSampler4")) {
            m->ambientColor = AverageImageColour(ShaderPicturePath(v.shaderParams.ShaderName.c_str(), 4).c_str());
            m->specularity = 2.0f;
        }
    }
    // Done after the loop because the colour and its two modulators may be listed in any order.
    if (VolumeShadingRecord* m = v.shadingRecord)
        m->colorModulator = Modulated(m->colorModulator, m->saturationModulator, m->bakingLightnessModulator);
}

// Clamped while still 64-bit, so the narrowing cannot overflow: 10,000 becomes 30,000 and
// 2,000,000 becomes 500,000.
int32_t BakeProxyTriangleCount(int64_t triangles) {
    return int32_t(std::clamp<int64_t>(triangles, 30000, 500000));
}

void PrepareVolumeForBaking(VolumeObject& v) {
    MakeRandomRotations();  // the bake's sampling frames, made once per run
    BuildBakeMaterial(v);
    uint32_t c = 0xFFFFFFFFu, t = 0xFFFFFFFFu, sub = 0;
    float rollOff = 0, opacity = 1.0f;
    v.bakeSpecularPower = 0;
    auto& params = v.shaderParams.ExParams;
    for (int i = 0; i < params.Count(); ++i) {
        const ExShaderParam* p = params[i];
        if (!p) continue;
        const char* id = p->ID.c_str();
        const float x = p->Value[0];
        if (Is(id, "ColorModulation") || Is(id, "DiffuseColor")) c = Opaque(p->Color);
        else if (Is(id, "Opacity")) opacity = x;
        else if (Is(id, "SpecularPower")) v.bakeSpecularPower = std::isfinite(x) ? int32_t(std::trunc(double(x) * 128 / 100)) : 0;
        else if (Is(id, "SubColor")) sub = Opaque(p->Color);
        else if (Is(id, "RollOff")) rollOff = x;
        else if (Is(id, "CustomSampler1")) {
            // The picture's average takes over as base colour and c restarts at white, dropping a
            // colour listed earlier; one listed later still tints the picture.
            t = AverageImageColour(ShaderPicturePath(v.shaderParams.ShaderName.c_str(), 1).c_str());
            c = 0xFFFFFFFFu;
        }
    }
    // Half the roll-off is the weight of the sub colour: a value of 1 mixes both equally. With no
    // SubColor variable, sub is 0 and the mix darkens.
    if (rollOff > 0) {
        const float r = rollOff / 2;
        uint32_t mixed = 0;
        for (int k = 0; k < 4; ++k) {
            const float b = std::clamp(float(Byte(c, k)) * (1 - r) + float(Byte(sub, k)) * r, 0.0f, 255.0f);
            mixed |= uint32_t(std::lround(b)) << (8 * k);
        }
        c = mixed;
    }
    // Only volumes without a shading record have the light divided out. At intensity 2 a channel
    // of 200 becomes 100; at 0.5 it would be 400 and is clamped to 255.
    if (!v.shadingRecord) {
        uint32_t dimmed = 0xFF000000u;
        const float intensity = LightIntensity > 0 ? LightIntensity : 1.0f;
        for (int k = 0; k < 3; ++k)
            dimmed |= uint32_t(std::clamp(std::lround(float(Byte(c, k)) / intensity), 0L, 255L)) << (8 * k);
        c = dimmed;
    }
    // Written as a negated test so that NaN also becomes 0 before the cast below.
    if (!(opacity >= 0)) opacity = 0;
    if (opacity > 1) opacity = 1;
    // Alpha comes from opacity alone, truncated: 0.5 gives 127. The mask discards whatever alpha
    // the colours carried.
    v.bakeColour = (uint32_t(opacity * 255) << 24) | (app::ModulateColour(t, c) & 0x00FFFFFFu);

    // The linked volume doubles as the marker that a proxy exists, so a later call does not build
    // a second one.
    if (v.surfaceMode && !v.linkedVolume) {
        auto* proxy = new VolumeObject();
        v.linkedVolume = proxy;
        const float s = VolumeObject::ResampleToTriangleCount(&v, BakeProxyTriangleCount(v.TriangleCount()), proxy, false, 0.0f);
        VolumeObject* const current = CurrentVolume;
        // The proxy is current just for the refresh; the saved pointer must be restored, as
        // CurrentVolume is shared state.
        CurrentVolume = proxy;
        proxy->RefreshSurface(true);
        CurrentVolume = current;
        // The factor returned by the resampling becomes the proxy's transform.
        proxy->SetTransform(comms::cMat4::UniformScaling(s));
    }
}

void ReleaseVolumeTempData() { ReleaseVisibleVolumeRenderData(); }

void PrepareVolumesForBaking() {
    InstanceList list;
    VoxLayerTree.CollectInstances(list, true, false);
    for (int i = 0; i < list.Count(); ++i)
        if (list[i].volume) PrepareVolumeForBaking(*list[i].volume);
}

}  // namespace voxel

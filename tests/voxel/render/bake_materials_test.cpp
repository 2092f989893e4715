// The bake material, flat colour and specular power a volume gets from its
// surface shader's variables before a texture bake, and the mean colour of
// a shader picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "comms/core/image.h"
#include "tests/support/temp_files.h"
#include "tests/voxel/voxel_fixture.h"
#include "ui/options/texture_files.h"
#include "voxel/core/shading_record.h"
#include "voxel/core/volume.h"
#include "voxel/render/bake_materials.h"
#include "voxel/render/shader_params.h"
#include "voxel/tool/bake_sources.h"

namespace voxel {
namespace {

// The Type of a variable that names a shading method. Only a volume with such a variable gets a
// new shadingRecord in these tests; type 0 variables supply numbers and colours.
constexpr int kMethod = 8;

class BakeMaterials : public testing::VoxelScene {
protected:
    // Appends a variable and returns the listed object itself, so callers set Color or Value
    // through the pointer after it is in the list. The order of calls matters, as later variables
    // override earlier ones.
    ExShaderParam* Add(VolumeObject& v, const char* id, int type = 0, const char* shortName = "") {
        auto* p = new ExShaderParam();
        p->ID.Set(id);
        p->ShortName.Set(shortName);
        p->Type = type;
        v.shaderParams.ExParams.Add(p);
        return p;
    }
    ExShaderParam* Value(VolumeObject& v, const char* id, float x) {
        ExShaderParam* p = Add(v, id);
        p->Value[0] = x;
        return p;
    }
};

// Specular power matches value * 128 / 100 with the fraction cut: 99 gives 126.72, stored as 126.
// Opacity is clamped to 0..1 before it becomes the alpha byte, so 1.5 gives 255 and 0.5 gives 127.
// A volume without an Opacity variable stays opaque.
TEST_F(BakeMaterials, ShaderValuesBecomeBakeValues) {
    struct Case {
        const char* id;
        float value;
        int specular;
        uint32_t alpha;
    } cases[] = {
        {"SpecularPower", 50, 64, 255}, {"SpecularPower", 99, 126, 255}, {"Opacity", 1.5f, 0, 255},
        {"Opacity", -0.2f, 0, 0},       {"Opacity", 0.5f, 0, 127},
    };
    for (const Case& c : cases) {
        VolumeObject v;
        Value(v, c.id, c.value);
        PrepareVolumeForBaking(v);
        EXPECT_EQ(v.bakeSpecularPower, c.specular) << c.id << " " << c.value;
        EXPECT_EQ(v.bakeColour >> 24, c.alpha) << c.id << " " << c.value;
        EXPECT_EQ(v.shadingRecord, nullptr) << "no method variable, no material";
    }
}

TEST_F(BakeMaterials, FlatColourMixesRollOffAndDividesByTheLightWithoutAMaterial) {
    VolumeObject v;
    Add(v, "DiffuseColor")->Color = 0x00C8C8C8u;
    Add(v, "SubColor")->Color = 0x00404040u;
    Value(v, "RollOff", 1.0f);  // half and half: 0x84 each, then / 2 = 0x42
    PrepareVolumeForBaking(v);
    // Modulated by the white of no picture: 255 * 0x42 / 256.
    EXPECT_EQ(v.bakeColour, 0xFF414141u);

    // With a material the colour is not divided.
    VolumeObject m;
    Add(m, "PicMat", kMethod);
    Add(m, "DiffuseColor")->Color = 0x00C8C8C8u;
    PrepareVolumeForBaking(m);
    ASSERT_NE(m.shadingRecord, nullptr);
    // Only the white modulation is left: 255 * 0xC8 / 256 = 199.2, cut to 0xC7.
    EXPECT_EQ(m.bakeColour, 0xFFC7C7C7u);
}

TEST_F(BakeMaterials, KindsPresetsAndShortNames) {
    VolumeObject v;
    Add(v, "PicMatCavity", kMethod);
    BuildBakeMaterial(v);
    ASSERT_NE(v.shadingRecord, nullptr);
    EXPECT_EQ(v.shadingRecord->materialKind, kMaterialPicMatCavity);
    EXPECT_FLOAT_EQ(v.shadingRecord->bakingLightnessModulator, 0.7f);
    EXPECT_EQ(v.shadingRecord->cavityColor, 0x781d2721u);
    // White times 0.7 in value.
    EXPECT_NEAR(double(v.shadingRecord->colorModulator & 0xFFu), 178.5, 1.0);
    // The lightness factor scales the colour channels only; alpha stays full.
    EXPECT_EQ(v.shadingRecord->colorModulator >> 24, 0xFFu);

    VolumeObject wax;
    Add(wax, "PicMatWax", kMethod);
    Add(wax, "", 0, "Cavity_Color")->Color = 0xff808080u;
    Add(wax, "", 0, "Specularity")->Value[0] = 10;
    BuildBakeMaterial(wax);
    ASSERT_NE(wax.shadingRecord, nullptr);
    EXPECT_FLOAT_EQ(wax.shadingRecord->bakingLightnessModulator, 1.0f);
    EXPECT_EQ(wax.shadingRecord->cavityColor, 0xff696969u);
    // The record holds twice the variable's value here, 10 becoming 20.
    EXPECT_FLOAT_EQ(wax.shadingRecord->specularity, 20.0f);
    EXPECT_EQ(wax.shadingRecord->colorModulator, 0xFFFFFFFFu);

    // A later lightness overrides the preset; the last method wins, and a
    // variable before it is applied to nothing new.
    VolumeObject two;
    Add(two, "Bronze", kMethod);
    Add(two, "Bronze2", kMethod);
    Add(two, "", 0, "BakingLightnessModulator")->Value[0] = 0.5f;
    BuildBakeMaterial(two);
    ASSERT_NE(two.shadingRecord, nullptr);
    // Bronze2 is the last method, yet the kind reads kMaterialBronze, so the intensity and factor
    // below are checked as well.
    EXPECT_EQ(two.shadingRecord->materialKind, kMaterialBronze);
    EXPECT_FLOAT_EQ(two.shadingRecord->cavityIntensity, 0.0f);
    EXPECT_FLOAT_EQ(two.shadingRecord->materialFactor, 5.0f / 3.0f);
    EXPECT_FLOAT_EQ(two.shadingRecord->bakingLightnessModulator, 0.5f);
    EXPECT_NEAR(double(two.shadingRecord->colorModulator & 0xFFu), 127.5, 1.0);

    // A second preparation updates the material it left.
    two.shaderParams.ExParams.DeleteAt(0);
    // Index 0 again, because the list closes up after the first delete. Both methods are now gone
    // and the lightness variable is the first entry.
    two.shaderParams.ExParams.DeleteAt(0);
    VolumeShadingRecord* kept = two.shadingRecord;
    two.shaderParams.ExParams[0]->Value[0] = 1.0f;
    Add(two, "", 0, "Overall_scale")->Value[0] = 3.0f;
    BuildBakeMaterial(two);
    // With no method variable left, the build neither drops the record nor allocates another; it
    // writes the new scale into the same object.
    EXPECT_EQ(two.shadingRecord, kept);
    EXPECT_FLOAT_EQ(kept->overallScale, 3.0f);
}

TEST_F(BakeMaterials, PicturePathsAndTheMeanColourOverADisc) {
    // The last part of the shader's name gives way to the sampler file, numbered by the second
    // argument.
    EXPECT_EQ(ShaderPicturePath("Custom/Wood/mcubes", 2), "Shaders/Custom/Wood/CustomSampler2.dds");
    const testing_support::TempDir scratch("bakemat");
    const std::string& dir = scratch.path;
    // 100 x 100: grey inside the disc of radius 38 about (50, 50), black
    // outside it.
    comms::cImage image;
    image.Create(comms::cImage::Rgba8, 100, 100, 1, 1);
    // Pixels are written as whole 32-bit words in rows of 100 without padding. Both colours are
    // grey, so the channel order cannot affect the result.
    auto* px = reinterpret_cast<uint32_t*>(image.data);
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j)
            px[i * 100 + j] = (j - 50) * (j - 50) + (i - 50) * (i - 50) < 38 * 38 ? 0xFFC8C8C8u : 0xFF000000u;
    const std::string path = dir + "/disc.png";
    ASSERT_TRUE(ui::SaveImageFile(image, path.c_str()));
    // The mean comes out as the exact grey only if the sampled disc stays within radius 38; black
    // pixels in it would darken the result.
    EXPECT_EQ(AverageImageColour(path.c_str()), 0xFFC8C8C8u);
    // A picture that cannot be loaded counts as opaque white, which leaves a colour multiplied by
    // it nearly unchanged.
    EXPECT_EQ(AverageImageColour((dir + "/missing.png").c_str()), 0xFFFFFFFFu);
}

TEST_F(BakeMaterials, ProxyBudgetAndThePreparationOfShownVolumes) {
    EXPECT_EQ(BakeProxyTriangleCount(10), 30000);
    EXPECT_EQ(BakeProxyTriangleCount(100000), 100000);
    // The budget is held between 30000 and 500000. The count has to stay 64-bit until it is
    // clamped: the low 32 bits of 2^40 are all zero, so a narrowed value would end at the lower
    // bound instead.
    EXPECT_EQ(BakeProxyTriangleCount(int64_t(1) << 40), 500000);
    VolumeObject* shown = NewVolume();
    VolumeObject* hidden = NewVolume();
    AddBranch(&VoxLayerTree, shown);
    // The last argument makes the branch invisible, which is what keeps its volume out of the
    // preparation.
    AddBranch(&VoxLayerTree, hidden, false, false);
    Add(*shown, "CubicTexture", kMethod);
    Add(*hidden, "CubicTexture", kMethod);
    PrepareVolumesForBaking();
    EXPECT_NE(shown->shadingRecord, nullptr);
    EXPECT_EQ(hidden->shadingRecord, nullptr);
    // Releasing clears the record pointer too, so a record fetched before this call must not be
    // used after it.
    ReleaseVolumeTempData();
    EXPECT_EQ(shown->shadingRecord, nullptr);
}

}  // namespace
}  // namespace voxel

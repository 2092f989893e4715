// The shader files the program ships (data/Shaders, copied beside the
// programs by the build) compile on the stand-in D3DX compiler and declare
// the samplers and standard constants the batches and drawing code rely on.

#include <algorithm>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "comms/render/batches.h"
#include "comms/render/shader_source.h"
#include "comms/render/vertexformat.h"
#include "tests/comms/render/dx/dx_fixture.h"

using namespace comms;

namespace {

// Points file access at the application's own data for the length of a test and puts the global
// folders back afterwards.
class ShippedShaders : public dx_testing::DXFixture {
protected:
    // The folders and the shader cache list are global, so they are saved and replaced before the
    // base fixture starts. Vertex formats are registered only once the renderer exists, and the
    // render system is reset so that it keeps no handles from an earlier renderer.
    void SetUp() override {
        savedFolder = cIO::GetProgramFolder().text;
        savedWrite = cIO::GetWriteFolder().text;
        cIO::DefaultSource()->SetFolder(cIO::FullPath(QUIL_APP_DIR).text);
        cIO::SetWriteFolder("");
        ShaderCacheList().Reset();
        DXFixture::SetUp();
        RegisterVertexFormats();
        RenderSystem::ResetForNewRenderer();
    }
    void TearDown() override {
        // Mirrors SetUp in reverse: the render system lets go of its state before the base fixture
        // takes the renderer down, and the folders are restored last.
        RenderSystem::ResetForNewRenderer();
        DXFixture::TearDown();
        ShaderCacheList().Reset();
        cIO::DefaultSource()->SetFolder(savedFolder.c_str());
        cIO::SetWriteFolder(savedWrite.c_str());
    }
    // The standard constant names the shader's two stages declare.
    std::vector<std::string> Standards(int shader) {
        std::vector<std::string> names;
        // Copied into strings, so the result stays usable if the shader list changes later.
        for (const dx::ShaderConstant& c : G().shaders[shader].standards) names.push_back(c.name.text);
        return names;
    }
    // Copies of the folder names, needed because the globals they come from are overwritten in
    // SetUp.
    std::string savedFolder, savedWrite;
};

struct Case {
    const char* name;
    // A pointer rather than a value, so the format's number is read when the row is used, after
    // registration has run.
    int* format;
    const char* defines;
    bool sampled;                // declares "s_Sampler0" in its pixel stage
    const char* positionConstant;  // the standard constant that places the vertices
};

}  // namespace

// Each row pairs a shader with the format and defines it is requested with. For example, Colored
// has to compile for VF_PosColor, list no samplers and declare g_ViewProjectionMatrix. The same
// file appears twice as RenderSystem, because its two defines build different variants.
TEST_F(ShippedShaders, EveryVariantCompilesWithTheNamesItsCallersUse) {
    const Case cases[] = {
        {"Colored", &VF_PosColor, "", false, "g_ViewProjectionMatrix"},
        {"LinesPointsUI", &VF_PosColor, "", false, "g_ViewportInvHeight"},
        {"RenderSystem", &VF_PosColorTex2, "#define SCREEN_SPACE", true, "g_ViewportInvHeight"},
        {"RenderSystem", &VF_PosColorTex2, "#define WORLD_SPACE", true, "g_ViewProjectionMatrix"},
        {"hud_smooth", &VF_PosColorTex2, "#define SCREEN_SPACE", true, "g_ViewportInvHeight"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.defines);
        // The defines are passed exactly as written in the row, since they are part of what
        // identifies a variant.
        int h = renderer->GetShader(c.name, *c.format, c.defines);
        ASSERT_GE(h, 0);
        EXPECT_TRUE(G().shaders[h].HasStages());
        if (c.sampled) {
            EXPECT_GE(renderer->GetShaderSampler(h, "s_Sampler0"), 0);
        } else {
            // An unsampled shader must list no sampler under any name, which is stricter than
            // looking for s_Sampler0 and missing it.
            EXPECT_EQ(G().shaders[h].samplerNames.count, 0);
        }
        std::vector<std::string> standards = Standards(h);
        // Only membership is tested, so the order in which a shader declares its standard
        // constants does not matter.
        EXPECT_NE(std::find(standards.begin(), standards.end(), c.positionConstant), standards.end());
        // Only standard constants: nothing the callers would have to set.
        EXPECT_EQ(G().shaders[h].constants.count, 0);
    }
}

// Guards against a define that has no effect: both variants would still compile, but they would
// then declare the same constants.
TEST_F(ShippedShaders, ScreenAndWorldVariantsPlaceVerticesDifferently) {
    int screen = renderer->GetShader("RenderSystem", VF_PosColorTex2, "#define SCREEN_SPACE");
    int world = renderer->GetShader("RenderSystem", VF_PosColorTex2, "#define WORLD_SPACE");
    ASSERT_GE(screen, 0);
    ASSERT_GE(world, 0);
    // Equal handles would mean that the lookup ignored the defines, and the comparison below would
    // be between a shader and itself.
    ASSERT_NE(screen, world);
    std::vector<std::string> s = Standards(screen), w = Standards(world);
    // Each variant is checked for the absence of the other's constant: no view projection in
    // screen space, no viewport size in world space.
    EXPECT_EQ(std::find(s.begin(), s.end(), "g_ViewProjectionMatrix"), s.end());
    EXPECT_EQ(std::find(w.begin(), w.end(), "g_ViewportInvWidth"), w.end());
}

TEST_F(ShippedShaders, FirstFlushLoadsAllBatchShadersWithoutErrors) {
    // With nothing queued, the flush draws nothing of interest here; it is called because the
    // first one loads the batch shaders.
    RenderSystem::Flush(false, false, false, false);
    int live = 0;
    // Counts records that hold compiled stages instead of trusting the list's length, which may
    // include entries without them.
    for (int i = 0; i < G().shaders.count; ++i)
        if (G().shaders[i].HasStages()) ++live;
    EXPECT_EQ(live, 4);  // LinesPointsUI, Colored and the two RenderSystem variants
    EXPECT_TRUE(recorder.boxes.empty());
    EXPECT_TRUE(dx_testing::g_boxes.empty());
    // A screen shader that does not exist falls back to the shipped "hud_smooth".
    int fallback = RenderSystem::GetScreenShader("NoSuchShader");
    ASSERT_GE(fallback, 0);
    // The name is read from the record, because a valid handle alone would not show which shader
    // was chosen.
    EXPECT_STREQ(G().shaders[fallback].name.text, "hud_smooth");
}

// Ties each interface shader to the exact names its callers look up, so renaming a constant in the
// HLSL fails here and not as a silent -1 at run time.
TEST_F(ShippedShaders, InterfaceShadersDeclareWhatTheirCallersSet) {
    struct UiCase {
        const char* name;
        int* format;
        const char* defines;
        std::vector<std::string> samplers, constants;
    };
    const std::vector<std::string> gradient = {"c_SegFrom", "c_SegTo", "c_CenterColor", "c_BoundColor", "c_SegRadius",
                                               "c_GradRadius", "c_Power", "c_CaveFrom", "c_CaveTo", "c_FlatFrom",
                                               "c_FlatTo", "c_HalfFrom", "c_HalfTo", "c_HalfFlat"};
    // Some constants exist only under a define: TexturedUI has c_Alpha in the rows with
    // OVERRIDE_ALPHA and no constants in the others. HORIZONTAL, by contrast, must leave the
    // gradient's list of 14 unchanged.
    const UiCase cases[] = {
        {"SolidUI", &VF_PosColor, "", {}, {}},
        {"Font", &VF_PosColorTex, "", {"s_Glyphs"}, {}},
        {"IconUI", &VF_PosTex, "", {"s_Decal"}, {"c_Disabled", "c_Hot", "c_Alpha"}},
        {"DitherUI", &VF_Pos, "", {}, {"c_Orig", "c_Color0", "c_Color1"}},
        {"RadialGradientUI", &VF_Pos, "", {}, gradient},
        {"RadialGradientUI", &VF_Pos, "#define HORIZONTAL", {}, gradient},
        {"TexturedUI", &VF_PosTex, "#define SRC_1D", {"s_Src"}, {}},
        {"TexturedUI", &VF_PosTex, "#define SRC_2D\n#define ALPHA_CHANNEL_AS_COLOR", {"s_Src"}, {}},
        {"TexturedUI", &VF_PosTex, "#define SRC_3D\n#define OVERRIDE_ALPHA\n#define ALPHA_CHANNEL_AS_COLOR", {"s_Src"},
         {"c_Alpha"}},
        {"TexturedUI", &VF_PosTex, "#define SRC_CUBE\n#define OVERRIDE_ALPHA\n", {"s_Src"}, {"c_Alpha"}},
    };
    for (const UiCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.defines);
        const int h = renderer->GetShader(c.name, *c.format, c.defines);
        ASSERT_GE(h, 0);
        EXPECT_TRUE(G().shaders[h].HasStages());
        // The equal count together with the lookup of each name makes the match exact: IconUI must
        // have one sampler and three constants, with no extra one that a caller would leave unset.
        EXPECT_EQ(G().shaders[h].samplerNames.count, int(c.samplers.size()));
        for (const std::string& s : c.samplers) EXPECT_GE(renderer->GetShaderSampler(h, s.c_str()), 0) << s;
        EXPECT_EQ(G().shaders[h].constants.count, int(c.constants.size()));
        for (const std::string& k : c.constants) EXPECT_GE(renderer->GetShaderConstant(h, k.c_str()), 0) << k;
        std::vector<std::string> standards = Standards(h);
        // Every row must declare both of these, whatever its format or defines.
        EXPECT_NE(std::find(standards.begin(), standards.end(), "g_WorldMatrix"), standards.end());
        EXPECT_NE(std::find(standards.begin(), standards.end(), "g_ViewportInvHeight"), standards.end());
    }
    EXPECT_TRUE(dx_testing::g_boxes.empty());
}

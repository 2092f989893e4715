/*
 * Checks what SetSceneShaderConstants and FreezePatternTexture hand to the renderer: constants,
 * sampler binds and texture loads. The fixture installs a camera and a light of known values, and
 * each test declares the names its shader has, makes the call and reads the records back. The
 * recorder answers -1 for an undeclared name, which is how one shader stands in for many. Inputs
 * are process-wide globals and loaded pictures are remembered between calls, so the draw state is
 * reset around each test.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comms/render/batches.h"
#include "comms/core/timer.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "paint/tools/tool_registry.h"
#include "scene/draw/scene_draw.h"
#include "tests/comms/render/recording_renderer.h"
#include "ui/options/option_values.h"
#include "voxel/tool/voxel_tool.h"

namespace scene {
namespace {

using comms::cVec3;

// A renderer whose shaders declare only the constants and samplers listed.
class DeclaringRenderer : public render_testing::RecordingRenderer {
public:
    // Grows through Declare and is emptied only by a direct clear(), so names declared earlier in
    // a test stay declared for its later calls.
    std::set<std::string> declared;
    int GetShaderConstant(int shader, const char* name) override {
        return declared.count(name) ? RecordingRenderer::GetShaderConstant(shader, name) : -1;
    }
    int GetShaderSampler(int shader, const char* name) override {
        return declared.count(name) ? RecordingRenderer::GetShaderSampler(shader, name) : -1;
    }
    // Samplers bound, by name.
    std::vector<std::pair<std::string, int>> Binds() const {
        std::vector<std::pair<std::string, int>> out;
        for (auto [sampler, texture] : textureBinds) out.push_back({HandleName(sampler), texture});
        return out;
    }
};

struct SceneConstants : ::testing::Test {
    DeclaringRenderer renderer;
    comms::cViewer camera;
    // Members are initialised in declaration order, so renderer has to stay above this line.
    int shader = renderer.GetShader("scene", 0, "");

    // The globals the constants come from, put back after each test.
    ui::opt::GeneralPenOptions savedPen = ui::opt::GeneralPen;
    float savedAmbient = ui::opt::LightAmbient;
    int savedFreezeMode = ui::opt::FreezeViewMode;
    bool savedFreezeVisible = paint::FreezeVisible;
    float savedLight[3] = {voxel::LightDirection[0], voxel::LightDirection[1], voxel::LightDirection[2]};

    void SetUp() override {
        ResetSceneDrawState();
        SceneViewMode = 0;
        // A camera looking along +x, right +y, up +z.
        camera.forward = cVec3(1, 0, 0), camera.right = cVec3(0, 1, 0), camera.up = cVec3(0, 0, 1);
        // The render system gets the address of a fixture member; TearDown passes null so that no
        // pointer outlives the camera.
        comms::cRender::SetCurrentCamera(&camera);
        SetLight(0, 0, 2);
    }
    void TearDown() override {
        comms::cRender::SetCurrentCamera(nullptr);
        ResetSceneDrawState();
        SceneViewMode = 0;
        ui::opt::GeneralPen = savedPen;
        ui::opt::LightAmbient = savedAmbient;
        ui::opt::FreezeViewMode = savedFreezeMode;
        paint::FreezeVisible = savedFreezeVisible;
        SetLight(savedLight[0], savedLight[1], savedLight[2]);
    }
    static void SetLight(float x, float y, float z) {
        voxel::LightDirection[0] = x, voxel::LightDirection[1] = y, voxel::LightDirection[2] = z;
    }
    void Declare(std::initializer_list<const char*> names) {
        for (const char* n : names) renderer.declared.insert(n);
    }
    std::vector<std::string> Written() const {
        std::vector<std::string> out;
        for (const render_testing::ConstantWrite& w : renderer.constants) out.push_back(w.name);
        return out;
    }
    // Tests that make the call twice without clearing the records count on getting the latest
    // write: FreezeMod reads 0 and then 1 in one test.
    std::vector<float> Value(const char* name) const { return renderer.Constant(name); }
};

TEST_F(SceneConstants, OnlyDeclaredConstantsAreSetInTheirOrder) {
    // With nothing declared the call must not even load a picture, so an absent sampler costs no
    // file access.
    SetSceneShaderConstants(shader, 1.0f);
    EXPECT_TRUE(renderer.constants.empty());
    EXPECT_TRUE(renderer.textureBinds.empty());
    EXPECT_TRUE(renderer.textureLoads.empty());

    // The set sorts these names, and they are given in yet another order, so the sequence checked
    // below can only come from the function itself.
    Declare({"FreezeInv", "VDir", "CurrColor", "LAmbient", "BackColor", "depK1"});
    ui::opt::GeneralPen.Color[0] = 0.1f, ui::opt::GeneralPen.Color[1] = 0.2f, ui::opt::GeneralPen.Color[2] = 0.3f;
    ui::opt::GeneralPen.Color[3] = 1.0f;
    SetSceneShaderConstants(shader, 1.0f);
    // "depK1" without "depK2" gets neither.
    EXPECT_EQ(Written(), (std::vector<std::string>{"CurrColor", "BackColor", "VDir", "LAmbient", "FreezeInv"}));
    // Components 0 and 2 change places on the way: pen (0.1, 0.2, 0.3, 1) arrives as (0.3, 0.2,
    // 0.1, 1).
    EXPECT_EQ(Value("CurrColor"), (std::vector<float>{0.3f, 0.2f, 0.1f, 1.0f}));
    EXPECT_EQ(Value("VDir"), (std::vector<float>{1, 0, 0}));
}

TEST_F(SceneConstants, LightInTheCameraFrame) {
    Declare({"LDir", "LDirNormalized", "LDir2", "LDirScreen", "LDirScreenNormalized", "LDiffuse", "VDirScreen"});
    // Light (0, 0, 2) in camera space points along the camera's forward axis.
    SetSceneShaderConstants(shader, 0.5f);
    // The second argument scales LDir: the unit vector (-1, 0, 0) times 0.5 is (-0.5, 0, 0),
    // whereas LDirNormalized keeps length 1 and the light's own length of 2 shows in neither.
    EXPECT_EQ(Value("LDir"), (std::vector<float>{-0.5f, 0, 0}));
    EXPECT_EQ(Value("LDirNormalized"), (std::vector<float>{-1, 0, 0}));
    EXPECT_EQ(Value("LDir2"), (std::vector<float>{0.1f, -0.25f, 0}));
    EXPECT_EQ(Value("LDirScreen"), (std::vector<float>{0, 0, -1}));
    EXPECT_EQ(Value("LDirScreenNormalized"), (std::vector<float>{0, 0, -1}));
    EXPECT_EQ(Value("LDiffuse"), (std::vector<float>{1.0f}));
    // The scene parameters' upper 3x3 turns the view direction to the screen.
    comms::cMat4 swap;
    swap.SetZero();
    // The matrix is symmetric, so forward (1, 0, 0) becomes (0, 1, 0) whether rows or columns are
    // taken as the axes.
    swap.m[1] = swap.m[4] = swap.m[10] = swap.m[15] = 1;  // x <-> y
    const comms::cMat4 saved = *comms::RenderSystem::GetSceneParams();
    comms::RenderSystem::SetSceneParams(swap);
    SetSceneShaderConstants(shader, 0.5f);
    comms::RenderSystem::SetSceneParams(saved);
    EXPECT_EQ(Value("VDirScreen"), (std::vector<float>{0, 1, 0}));
    // A longer light vector lights more brightly, in the same direction.
    SetLight(0, 0, 4);
    SetSceneShaderConstants(shader, 0.5f);
    // Doubling the light from 2 to 4 doubles LDiffuse from 1 to 2, while LDir stays put because
    // the length is divided out first.
    EXPECT_EQ(Value("LDiffuse"), (std::vector<float>{2.0f}));
    EXPECT_EQ(Value("LDir"), (std::vector<float>{-0.5f, 0, 0}));
}

TEST_F(SceneConstants, LowShadedModeAndFreezeMarking) {
    Declare({"LAmbient", "LDiffuse", "FreezeMod", "FreezeInv"});
    ui::opt::LightAmbient = 0.3f;
    SceneViewMode = 2;
    paint::FreezeVisible = false;
    SetSceneShaderConstants(shader, 1.0f);
    // Mode 2 lifts the ambient option of 0.3 to 0.4; mode 0 further down passes it on unchanged.
    EXPECT_FLOAT_EQ(Value("LAmbient")[0], 0.4f);
    EXPECT_EQ(Value("LDiffuse"), (std::vector<float>{1.0f}));  // |L| = 2, halved
    EXPECT_EQ(Value("FreezeMod"), (std::vector<float>{0.0f}));
    EXPECT_EQ(Value("FreezeInv"), (std::vector<float>{1000.0f}));
    SceneViewMode = 0;
    paint::FreezeVisible = true;
    SetSceneShaderConstants(shader, 1.0f);
    EXPECT_FLOAT_EQ(Value("LAmbient")[0], 0.3f);
    EXPECT_EQ(Value("FreezeMod"), (std::vector<float>{1.0f}));
    EXPECT_EQ(Value("FreezeInv"), (std::vector<float>{1.5f}));
}

TEST_F(SceneConstants, DepthFactorsFollowTheProjection) {
    Declare({"depK1", "depK2"});
    SetSceneShaderConstants(shader, 1.0f);
    EXPECT_EQ(Value("depK1"), (std::vector<float>{0.0f}));
    EXPECT_EQ(Value("depK2"), (std::vector<float>{1.0f}));
    camera.params.orthographic = true;
    camera.params.orthoScale = 4.0f;
    SetSceneShaderConstants(shader, 1.0f);
    // Perspective leaves depK1 at 0 and depK2 at 1; an orthographic camera zeroes depK2 instead
    // and takes depK1 from its scale, 0.125 at a scale of 4.
    EXPECT_EQ(Value("depK1"), (std::vector<float>{0.125f}));
    EXPECT_EQ(Value("depK2"), (std::vector<float>{0.0f}));
}

TEST_F(SceneConstants, CustomSamplersAreLookedForOncePerRun) {
    Declare({"CustomSampler5"});
    renderer.failTextureLoads = 1;  // its picture is missing
    SetSceneShaderConstants(shader, 1.0f);
    EXPECT_EQ(renderer.textureLoads, (std::vector<std::string>{"Shaders/CustomSampler5.dds"}));
    EXPECT_TRUE(renderer.Binds().empty());

    // Sampler 5 is still declared here, so its absence from the later loads shows that the failed
    // load was remembered, not that nobody asked.
    Declare({"CustomSampler2"});
    SetSceneShaderConstants(shader, 1.0f);
    SetSceneShaderConstants(shader, 1.0f);
    // Sampler 5's file is not looked for again; sampler 2's is loaded once
    // and bound every time.
    EXPECT_EQ(renderer.textureLoads,
              (std::vector<std::string>{"Shaders/CustomSampler5.dds", "Shaders/CustomSampler2.dds"}));
    ASSERT_EQ(renderer.Binds().size(), 2u);
    EXPECT_EQ(renderer.Binds()[0].first, "CustomSampler2");
    EXPECT_EQ(renderer.Binds()[1], renderer.Binds()[0]);
}

TEST_F(SceneConstants, ShadowMapIsBoundWhenThereIsOne) {
    Declare({"s_ShadowSampler", "ShadowTM"});
    const int saved = voxel::ShadowMapTexture;
    voxel::ShadowMapTexture = renderer.AddTexture(64, 64, 1, true);
    SetSceneShaderConstants(shader, 1.0f);
    EXPECT_EQ(renderer.Binds(), (std::vector<std::pair<std::string, int>>{{"s_ShadowSampler", voxel::ShadowMapTexture}}));
    EXPECT_EQ(Value("ShadowTM").size(), 16u);
    voxel::ShadowMapTexture = saved;
}

// Without a shadow map the sampler is still bound, to -1, so a map bound by
// an earlier pass does not stay on it; a shader without the sampler gets no
// bind either way.
TEST_F(SceneConstants, NoShadowMapBindsMinusOne) {
    const int saved = voxel::ShadowMapTexture;
    const int map = renderer.AddTexture(64, 64, 1, true);
    const struct {
        bool declared;
        int texture;
        std::vector<std::pair<std::string, int>> binds;
    } cases[] = {
        {true, map, {{"s_ShadowSampler", map}}},
        {true, -1, {{"s_ShadowSampler", -1}}},
        {false, map, {}},
        {false, -1, {}},
    };
    for (const auto& c : cases) {
        renderer.declared.clear();
        if (c.declared) Declare({"s_ShadowSampler"});
        renderer.textureBinds.clear();
        voxel::ShadowMapTexture = c.texture;
        SetSceneShaderConstants(shader, 1.0f);
        EXPECT_EQ(renderer.Binds(), c.binds) << c.declared << " " << c.texture;
    }
    // A pass with the map, then one without: the second binds -1 over it.
    Declare({"s_ShadowSampler"});
    renderer.textureBinds.clear();
    voxel::ShadowMapTexture = map;
    SetSceneShaderConstants(shader, 1.0f);
    voxel::ShadowMapTexture = -1;
    SetSceneShaderConstants(shader, 1.0f);
    EXPECT_EQ(renderer.Binds(),
              (std::vector<std::pair<std::string, int>>{{"s_ShadowSampler", map}, {"s_ShadowSampler", -1}}));
    voxel::ShadowMapTexture = saved;
}

TEST_F(SceneConstants, FreezePatternByModeModSix) {
    Declare({"s_Sampler2"});
    // FreezePatternTexture takes no shader, so this call comes first: it is the one place where
    // the test names the shader that declares s_Sampler2.
    SetSceneShaderConstants(shader, 1.0f);
    // 7 mod 6 is 1, the second picture. Handles count up from 0 in load order, so the result is 1;
    // mode 6 wraps to the first picture, handle 0.
    ui::opt::FreezeViewMode = 7;
    const int texture = FreezePatternTexture();
    // One request loads the whole set of six, not just the picture in use, so later mode changes
    // need no file.
    EXPECT_EQ(renderer.textureLoads,
              (std::vector<std::string>{"textures\\chess.dds", "textures\\black.dds", "textures\\white.dds",
                                        "textures\\dashes.dds", "textures\\dashes2.dds", "textures\\snow.dds"}));
    EXPECT_EQ(texture, 1);  // the second picture loaded
    EXPECT_EQ(renderer.Binds(), (std::vector<std::pair<std::string, int>>{{"s_Sampler2", texture}}));
    ui::opt::FreezeViewMode = 6;
    EXPECT_EQ(FreezePatternTexture(), texture - 1);
    EXPECT_EQ(renderer.textureLoads.size(), 6u);  // loaded once
    // Without the picture: -1, nothing bound.
    ResetSceneDrawState();
    renderer.textureBinds.clear();
    // Fails all six loads. The reset before it is needed, since otherwise the remembered handles
    // would be returned and nothing would be loaded.
    renderer.failTextureLoads = 6;
    EXPECT_EQ(FreezePatternTexture(), -1);
    EXPECT_TRUE(renderer.textureBinds.empty());
}

// The freeze pattern scrolls at the speed the options set
// ("FreezePScrollSpeed", 1 at start): one pattern width per 2500 ms at 1.
double g_now = 100.0;
double Now() { return g_now; }

TEST_F(SceneConstants, TheFreezePatternScrollsAtTheOptionsSpeed) {
    Declare({"ShiftT"});
    const float speed = ui::opt::FreezePScrollSpeed;
    // The scroll counts from its first frame in the process: the stand-in
    // clock goes on from the real one.
    g_now = comms::GetTime();
    comms::SetTimeSource(Now);
    std::vector<float> shifts;
    for (float option : {1.0f, 2.0f}) {
        ui::opt::FreezePScrollSpeed = option;
        renderer.constants.clear();
        SetSceneShaderConstants(shader, 1.0f);
        // Measured after the option is set and with the clock standing still, so a jump in the
        // shift caused by the new speed is not counted as scrolling.
        const float before = Value("ShiftT").at(0);
        // 1.25 s is half of the 2500 ms period: 0.5 pattern widths at speed 1, 1.0 at speed 2.
        g_now += 1.25;
        renderer.constants.clear();
        SetSceneShaderConstants(shader, 1.0f);
        shifts.push_back(Value("ShiftT").at(0) - before);
    }
    // TearDown restores neither the clock nor the scroll speed, so both go back here, ahead of the
    // checks.
    comms::SetTimeSource(nullptr);
    ui::opt::FreezePScrollSpeed = speed;
    EXPECT_NEAR(shifts[0], 0.5f, 1e-3f);
    EXPECT_NEAR(shifts[1], 1.0f, 1e-3f);
}

}  // namespace

}  // namespace scene

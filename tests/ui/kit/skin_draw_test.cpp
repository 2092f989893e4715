// Skinned elements through a renderer that records the quads: the nine
// pieces on the grid of eighths, texel for texel, with the size checks, the
// kinds that draw nothing, the skin files by kind and the brightness factor.
#include "ui/kit/skin_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "comms/render/batches.h"
#include "tests/comms/render/recording_renderer.h"
#include "ui/options/option_values.h"

namespace {

struct Quad {
    float x0, y0, x1, y1;  // y down
};

class SkinDraw : public ::testing::Test {
protected:
    void SetUp() override {
        comms::RenderSystem::ResetForNewRenderer();
        savedFont = ui::opt::FontColor1;
        savedDialogs = ui::opt::DialogsAdjustment;
    }
    void TearDown() override {
        ui::opt::FontColor1 = savedFont;
        ui::opt::DialogsAdjustment = savedDialogs;
        comms::RenderSystem::ResetForNewRenderer();
    }
    std::vector<Quad> Quads() {
        std::vector<Quad> out;
        for (const auto& d : renderer.draws) {
            if (d.stride != int(sizeof(comms::BatchVertex))) continue;
            for (int q = 0; q + 6 <= d.vertexCount; q += 6) {
                Quad r{1e30f, 1e30f, -1e30f, -1e30f};
                for (int i = q; i < q + 6; ++i) {
                    const auto& v = d.Vertex<comms::BatchVertex>(i);
                    r.x0 = std::min(r.x0, v.x), r.x1 = std::max(r.x1, v.x);
                    r.y0 = std::min(r.y0, -v.y), r.y1 = std::max(r.y1, -v.y);
                }
                out.push_back(r);
            }
        }
        renderer.draws.clear();
        return out;
    }
    static bool Covers(const std::vector<Quad>& quads, float x, float y) {
        for (const Quad& q : quads)
            if (x >= q.x0 && x < q.x1 && y >= q.y0 && y < q.y1) return true;
        return false;
    }
    bool Loaded(const std::string& name) const {
        return std::find(renderer.textureLoads.begin(), renderer.textureLoads.end(), name) !=
               renderer.textureLoads.end();
    }

    render_testing::RecordingRenderer renderer;
    uint32_t savedFont = 0;
    float savedDialogs = 1;
    const float full[4] = {0, 0, 1, 1};
};

TEST_F(SkinDraw, PiecesOfEighthsCopiedTexelForTexel) {
    const ui::TexFrame corner = ui::MakeTexFrame(32, 32, 6, 0, 2, 2, 7, 1);
    EXPECT_EQ(corner.originX, 24);
    EXPECT_EQ(corner.width, 8);
    EXPECT_EQ(corner.anchorX, 28);
    EXPECT_EQ(corner.anchorY, 4);

    // A 32 x 32 skin on (10.7, 20, 20.9, 40): drawn as x 10, width 20 (last
    // column 29); the corners reach 4 pixels outside every side, the element
    // is covered inside without a gap.
    const int skin = renderer.AddTexture(32, 32);
    const float rect[4] = {10.7f, 20, 20.9f, 40};
    ui::DrawSkinElement(rect, skin, full, 0xFFFFFFFFu, -1, 1, 1);
    const std::vector<Quad> q = Quads();
    ASSERT_FALSE(q.empty());
    float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
    for (const Quad& e : q) {
        x0 = std::min(x0, e.x0), x1 = std::max(x1, e.x1), y0 = std::min(y0, e.y0), y1 = std::max(y1, e.y1);
        // One texel to one pixel: no piece is larger than its part of the skin.
        EXPECT_LE(e.x1 - e.x0, 16.0f);
        EXPECT_LE(e.y1 - e.y0, 16.0f);
    }
    EXPECT_FLOAT_EQ(x0, 10 - 4);
    EXPECT_FLOAT_EQ(x1, 29 + 4);
    EXPECT_FLOAT_EQ(y0, 20 - 4);
    EXPECT_FLOAT_EQ(y1, 59 + 4);
    for (float y = 20.5f; y < 60; y += 1)
        for (float x = 10.5f; x < 30; x += 1) ASSERT_TRUE(Covers(q, x, y)) << x << "," << y;
}

TEST_F(SkinDraw, SizesAndKindsThatDrawNothing) {
    const int skin = renderer.AddTexture(32, 32);
    const int dot = renderer.AddTexture(1, 1), tiny = renderer.AddTexture(3, 3), odd = renderer.AddTexture(9, 5);
    struct Case {
        float w, h;
        int code;
        float region[4];
        bool draws;
    } cases[] = {
        {10000, 20, skin, {0, 0, 1, 1}, true},
        {10000.5f, 20, skin, {0, 0, 1, 1}, false},
        {-1, 20, skin, {0, 0, 1, 1}, false},
        {40, 20, -31, {0, 0, 1, 1}, false},
        {40, 20, -100, {0, 0, 1, 1}, false},
        {40, 20, skin, {0, 1, 1, -1}, false},  // mirrored: pieces of negative size
        {40, 20, 999, {0, 0, 1, 1}, false},    // a handle naming no texture
        {40, 20, dot, {0, 0, 1, 1}, false},    // pieces of no texel
        {40, 20, tiny, {0, 0, 1, 1}, true},    // the centre's one texel, tiled
        {40, 20, odd, {0, 0, 1, 1}, true},
        {0, 0, skin, {0, 0, 1, 1}, true},      // the corners still show round a point
    };
    for (const Case& c : cases) {
        const float rect[4] = {5, 5, c.w, c.h};
        ui::DrawSkinElement(rect, c.code, c.region, 0xFFFFFFFFu, -1, 1, 1);
        EXPECT_EQ(!Quads().empty(), c.draws) << c.w << " " << c.code;
    }
    // The viewport border draws its border only.
    const float rect[4] = {0, 0, 200, 100};
    ui::DrawSkinElement(rect, ui::kSkinViewportBorder, full, 0xFFFFFFFFu, -1, 1, 1);
    const std::vector<Quad> border = Quads();
    EXPECT_FALSE(border.empty());
    EXPECT_FALSE(Covers(border, 100, 50));
}

TEST_F(SkinDraw, SkinFilesByKindAndBrightness) {
    ui::opt::FontColor1 = 0xFFADADAD;  // light text: the light skins
    const float rect[4] = {0, 0, 64, 32};
    ui::DrawSkinElement(rect, ui::kSkinStandardButton, full, 0xFFFFFFFFu, -1, 1, 1);
    EXPECT_TRUE(Loaded("textures/light/stdbutton.tga"));
    EXPECT_TRUE(Loaded("textures\\grey3.dds"));
    ui::opt::FontColor1 = 0xFF7F7F7F;
    ui::DrawSkinElement(rect, -2, full, 0xFFFFFFFFu, -1, 1, 1);
    EXPECT_TRUE(Loaded("textures/dark/stdbutton2.tga"));
    // The dialog frame is brightened by its adjustment.
    ui::opt::DialogsAdjustment = 1.5f;
    ui::DrawSkinElement(rect, -11, full, 0xFFFFFFFFu, -1, 1, 1);
    EXPECT_TRUE(Loaded("textures/borders/dialogs.tga"));
    ASSERT_EQ(renderer.Constant("LightMod").size(), 1u);
    EXPECT_FLOAT_EQ(renderer.Constant("LightMod")[0], 1.5f);
    // Each file is asked for once.
    const size_t loads = renderer.textureLoads.size();
    ui::DrawSkinElement(rect, -11, full, 0xFFFFFFFFu, -1, 1, 1);
    EXPECT_EQ(renderer.textureLoads.size(), loads);
}

TEST_F(SkinDraw, MissingSkinsFallBackOnceAndForAll) {
    const float rect[4] = {0, 0, 64, 32};
    // The first element loads the overlay and the standard button.
    ui::DrawSkinElement(rect, ui::kSkinStandardButton, full, 0xFFFFFFFFu, -1, 1, 1);
    Quads();
    const size_t loads = renderer.textureLoads.size();
    // A missing quick panel skin: the standard button at half alpha, the
    // colour's other bytes kept; the file is not asked for again.
    for (int round = 0; round < 2; ++round) {
        renderer.failTextureLoads = 1;
        ui::DrawSkinElement(rect, -33, full, 0xFF102030u, -1, 1, 1);
        renderer.failTextureLoads = 0;
        bool drew = false;
        for (const auto& d : renderer.draws) {
            if (d.stride != int(sizeof(comms::BatchVertex))) continue;
            for (int i = 0; i < d.vertexCount; ++i) {
                const auto& v = d.Vertex<comms::BatchVertex>(i);
                EXPECT_EQ((std::vector<int>{v.color[0], v.color[1], v.color[2], v.color[3]}),
                          (std::vector<int>{0x10, 0x20, 0x30, 0x80}));
                drew = true;
            }
        }
        renderer.draws.clear();
        EXPECT_TRUE(drew);
    }
    EXPECT_EQ(renderer.textureLoads.size(), loads + 1);
    EXPECT_EQ(renderer.textureLoads.back(), "textures/borders/quickpanel.tga");
    // The hint frame falls back to the undocked frame first.
    renderer.failTextureLoads = 1;
    ui::DrawSkinElement(rect, -37, full, 0xFFFFFFFFu, -1, 1, 1);
    EXPECT_EQ(renderer.textureLoads.back(), "textures/borders/undocked.tga");
    EXPECT_FALSE(Quads().empty());
    // A missing viewport border draws nothing at all.
    renderer.failTextureLoads = 1;
    ui::DrawSkinElement(rect, ui::kSkinViewportBorder, full, 0xFFFFFFFFu, -1, 1, 1);
    EXPECT_TRUE(Quads().empty());
}

TEST_F(SkinDraw, ColourScaling) {
    EXPECT_EQ(ui::ModulateColor(0x80FF4020u, 256), 0x80FF4020u);
    EXPECT_EQ(ui::ModulateColor(0x80FF4020u, 128), 0x407F2010u);
    EXPECT_EQ(ui::ModulateColor(0x80FF4020u, 340), 0xAAFF552Au);  // clamped at 255
}

}  // namespace

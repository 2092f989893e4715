// The widget overlay slots the renderer fills: drawn as asked, or in the
// quarter-turned view under a turning world matrix that is put back after.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ClassEngine/hooks.h"
#include "comms/core/input.h"
#include "comms/render/fonts.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/settings.h"
#include "comms/widgets/widget_hooks.h"
#include "tests/comms/render/recording_renderer.h"

using namespace comms;
using render_testing::RecordedDraw;
using render_testing::RecordingRenderer;

namespace {

#pragma pack(push, 1)
struct CV {
    float x, y, z;
    uint8_t c[4];
};
struct TV {
    float x, y, z;
    uint8_t c[4];
    float u, v;
};
#pragma pack(pop)

// A one-glyph font ("A") put straight into the registry.
int TestFont() {
    static int font = -1;
    if (font >= 0) return font;
    FontEntry e;
    e.name = "Turned Test 1";
    e.data.ascent = 12, e.data.descent = 4, e.data.lineHeight = 16;
    FontGlyph g;
    g.code = 'A', g.width = 8, g.height = 10, g.xAdvance = 9, g.uRight = 0.1f, g.vTop = 0.1f;
    e.data.glyphs.Add(g);
    e.texture = 0;
    GetFontRegistry().Add(e);
    font = GetFontRegistry().count - 1;
    return font;
}

cMat4 Shift(float x, float y) { return cMat4::TranslationXYZ(x, y, 0); }

bool SameMatrix(const cMat4& a, const cMat4& b) {
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

cVec2 OnScreen(const RecordedDraw& d, float x, float y) { return d.world.TransformPoint2(cVec2(x, y)); }

class TurnedOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        r.AddTexture(64, 64);
        cRender::InstallWidgetDrawHooks();
        saved = g_Settings;
        g_Settings = &settings;
        hooks::Get().currentViewport = [](int out[4]) {
            out[0] = 0, out[1] = 0, out[2] = 800, out[3] = 600;
            return true;
        };
        hooks::Get().engineSettings = [](hooks::EngineSettings* s) {
            if (!g_Settings) return;
            s->homeButtonOnTheRight = g_Settings->HomeButtonOnTheRight;
            s->homeButtonOnTheLeft = g_Settings->HomeButtonOnTheLeft;
        };
        cRender::SetWorldMatrix(cMat4::Identity);
        cRender::SetScissorRect(cRender::kNoClipRect);
    }
    void TearDown() override {
        hooks::Get().currentViewport = nullptr;
        hooks::Get().engineSettings = nullptr;
        g_Settings = saved;
        cRender::SetWorldMatrix(cMat4::Identity);
    }
    // Each overlay slot once, turned or not.
    void DrawAll(bool turned) {
        widget_hooks::FillRect(cBounds2(10, 20, 110, 60), cColor(1, 0, 0, 1), turned);
        widget_hooks::DrawSoftBox(cBounds2(10, 20, 110, 60), 10, 8, 20, cColor(1, 1, 1, 1), cColor(1, 1, 1, 0), turned);
        widget_hooks::DrawText(TestFont(), "A", 30, 50, cColor(1, 1, 0, 1), 0, turned);
    }

    RecordingRenderer r;
    cSettings settings;
    cSettings* saved = nullptr;
};

}  // namespace

TEST_F(TurnedOverlay, UnturnedDrawsAsAskedUnderTheCurrentWorld) {
    const cMat4 base = Shift(3, 5);
    for (bool flags : {false, true}) {
        settings.HomeButtonOnTheRight = flags;  // turned = false ignores the setting
        cRender::SetWorldMatrix(base);
        r.Clear();
        DrawAll(false);
        ASSERT_GE(r.draws.size(), 3u);
        for (const RecordedDraw& d : r.draws) EXPECT_TRUE(SameMatrix(d.world, base));
        const CV& a = r.draws.front().Vertex<CV>(0);
        EXPECT_FLOAT_EQ(a.x, 10);
        EXPECT_FLOAT_EQ(a.y, 60);
        EXPECT_TRUE(SameMatrix(cRender::GetWorldMatrix(), base));
    }
}

TEST_F(TurnedOverlay, TurnedLandsWhereTheOrientedPointerReadsIt) {
    // Right-hand home button: the screen is 600 high, the turned view 600 wide.
    // Left-hand: the screen is 800 wide. Both set: the right one wins.
    struct Case {
        bool right, left;
    } cases[] = {{true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        settings.HomeButtonOnTheRight = c.right, settings.HomeButtonOnTheLeft = c.left;
        r.Clear();
        DrawAll(true);
        ASSERT_GE(r.draws.size(), 3u);
        const RecordedDraw& fill = r.draws.front();
        const RecordedDraw& text = r.draws.back();
        EXPECT_EQ(r.ShaderKey(text.shader), "Font|");
        // The vertices stay in view coordinates; the world matrix turns them.
        EXPECT_FLOAT_EQ(fill.Vertex<CV>(0).x, 10);
        EXPECT_FLOAT_EQ(fill.Vertex<CV>(0).y, 60);
        for (const RecordedDraw& d : r.draws) EXPECT_TRUE(SameMatrix(d.world, fill.world));
        for (const cVec2& p : {cVec2(10, 60), cVec2(110, 20), cVec2(0, 0)}) {
            const cVec2 back = cInput::OrientPoint(OnScreen(fill, p.x, p.y));
            EXPECT_NEAR(back.x, p.x, 1e-3);
            EXPECT_NEAR(back.y, p.y, 1e-3);
        }
        const TV& g = text.Vertex<TV>(0);
        const cVec2 back = cInput::OrientPoint(OnScreen(text, g.x, g.y));
        EXPECT_NEAR(back.x, g.x, 1e-3);
        EXPECT_NEAR(back.y, g.y, 1e-3);
        // The turned view's area (0, 0, 600, 800) fills the screen: its far
        // corner is the screen's opposite one.
        const cVec2 far = OnScreen(fill, 600, 800);
        const cVec2 near = OnScreen(fill, 0, 0);
        EXPECT_NEAR(std::fabs(far.x - near.x), 800, 1e-3);
        EXPECT_NEAR(std::fabs(far.y - near.y), 600, 1e-3);
        EXPECT_TRUE(SameMatrix(cRender::GetWorldMatrix(), cMat4::Identity));
    }
}

TEST_F(TurnedOverlay, TurnedSoftBoxClipsToTheTurnedBox) {
    // Right-hand turn: view (x, y) shows at (y, 600 - x), so the box
    // {10, 20, 110, 60} covers x 20..60, y 490..590 on the screen.
    settings.HomeButtonOnTheRight = true;
    widget_hooks::DrawSoftBox(cBounds2(10, 20, 110, 60), 10, 8, 20, cColor(1, 1, 1, 1), cColor(1, 1, 1, 0), true);
    ASSERT_EQ(r.draws.size(), 5u);  // four edge segments, then the inner fill
    cBounds2 all(1e30f, 1e30f, -1e30f, -1e30f);
    for (int i = 0; i < 4; ++i) {
        const RecordedDraw& d = r.draws[size_t(i)];
        EXPECT_FALSE(d.scissor.IsEmpty());
        all.x0 = std::fmin(all.x0, d.scissor.x0), all.y0 = std::fmin(all.y0, d.scissor.y0);
        all.x1 = std::fmax(all.x1, d.scissor.x1), all.y1 = std::fmax(all.y1, d.scissor.y1);
    }
    EXPECT_TRUE(cBounds2::NearlyEqual(all, cBounds2(20, 490, 60, 590), 0)) << all.x0 << " " << all.y0 << " " << all.x1
                                                                           << " " << all.y1;
    EXPECT_TRUE(cRender::GetScissorRect().IsEmpty());
}

TEST_F(TurnedOverlay, TurnedComposesWithAndRestoresTheCurrentWorld) {
    settings.HomeButtonOnTheLeft = true;
    const cMat4 base = Shift(3, 5);
    cRender::SetWorldMatrix(base);
    widget_hooks::FillRect(cBounds2(10, 20, 110, 60), cColor(1, 0, 0, 1), true);
    ASSERT_EQ(r.draws.size(), 1u);
    // Left-hand turn: view (x, y) shows at (800 - y, x), then the base shift.
    const cVec2 p = OnScreen(r.draws[0], 10, 60);
    EXPECT_NEAR(p.x, 800 - 60 + 3, 1e-3);
    EXPECT_NEAR(p.y, 10 + 5, 1e-3);
    EXPECT_TRUE(SameMatrix(cRender::GetWorldMatrix(), base));
    // Without a settings record there is nothing to turn by.
    g_Settings = nullptr;
    r.Clear();
    widget_hooks::FillRect(cBounds2(10, 20, 110, 60), cColor(1, 0, 0, 1), true);
    ASSERT_EQ(r.draws.size(), 1u);
    EXPECT_TRUE(SameMatrix(r.draws[0].world, base));
}

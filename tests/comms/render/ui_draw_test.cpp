// UI drawing primitives read back from the recorded draws.

#include "comms/render/ui_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "comms/render/lifetime.h"
#include "ClassEngine/hooks.h"
#include "comms/render/vertexformat.h"
#include "tests/comms/render/recording_renderer.h"

using namespace comms;
using render_testing::RecordingRenderer;

namespace {

#pragma pack(push, 1)
// Packed to 16 bytes, position then colour. The field order and packing must match the vertices
// the drawing code writes, because the tests read recorded vertices through this type.
struct CV {
    float x, y, z;
    uint8_t c[4];
};
// The textured counterpart, 20 bytes with u and v after the position.
struct TV {
    float x, y, z, u, v;
};
#pragma pack(pop)

const cColor kRed(1, 0, 0, 1), kBlue(0, 0, 1, 1);

// Constructing the recorder makes it the current renderer, so the tests draw without installing
// it, and each test starts with an empty recording.
class UiDraw : public ::testing::Test {
protected:
    // Needs at least one recorded draw, which is why tests assert the draw count first.
    const render_testing::RecordedDraw& Last() { return r.draws.back(); }
    RecordingRenderer r;
};

// Order and duplicates are lost in the set, so callers also check vertexCount to catch a dot drawn
// twice.
std::set<std::pair<int, int>> Points(const render_testing::RecordedDraw& d) {
    std::set<std::pair<int, int>> s;
    for (int i = 0; i < d.vertexCount; ++i) s.insert({int(d.Vertex<CV>(i).x), int(d.Vertex<CV>(i).y)});
    return s;
}

}  // namespace

TEST_F(UiDraw, FillRectsSkipsEmptyRectanglesGradientsDoNot) {
    // The middle rectangle is inverted in x (10 to 5). The other two leave eight vertices, and the
    // second quad's indices start at 4 with no gap for the skipped one.
    const cBounds2 rects[3] = {{0, 0, 10, 20}, {10, 10, 5, 20}, {30, 30, 40, 35}};
    FillRects(rects, 3, kRed);
    ASSERT_EQ(r.draws.size(), 1u);
    EXPECT_EQ(Last().vertexCount, 8);
    EXPECT_EQ(Last().indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(r.ShaderKey(Last().shader), "SolidUI|");
    EXPECT_EQ(Last().blendState, -1);  // not set
    EXPECT_EQ(Last().depthState, -1);
    const CV& a = Last().Vertex<CV>(0);
    EXPECT_FLOAT_EQ(a.x, 0);
    EXPECT_FLOAT_EQ(a.y, 20);  // A = (x0, y1)
    EXPECT_EQ(a.c[0], 255);
    EXPECT_EQ(a.c[2], 0);

    // When all rectangles are skipped there is no draw at all, not an empty one.
    FillRects(&rects[1], 1, kRed);
    EXPECT_EQ(r.draws.size(), 1u);
    FillGradientRects(&rects[1], 1, kRed, kBlue, 0);
    ASSERT_EQ(r.draws.size(), 2u);
    EXPECT_EQ(Last().vertexCount, 4);
    EXPECT_EQ(Last().blendState, GetUIBlendState());
}

TEST_F(UiDraw, GradientCornerColours) {
    const cColor first(1, 0, 0, 1), second(0, 0, 1, 1);
    // Expected red bytes of A, B, C, D per type on a 10 x 10 square: the
    // diagonal types put half-way colours on the other two corners.
    const int red[4][4] = {{255, 255, 0, 0}, {255, 0, 0, 255}, {255, 128, 0, 128}, {128, 255, 128, 0}};
    // The corners run A (x0, y1), B (x0, y0), C (x1, y0), D (x1, y1). Type 0 therefore blends
    // along x, type 1 along y, type 2 from A to C and type 3 from B to D.
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE(type);
        FillGradientRect(cBounds2(0, 0, 10, 10), first, second, type);
        for (int i = 0; i < 4; ++i) {
            const CV& v = Last().Vertex<CV>(i);
            EXPECT_EQ(v.c[0], red[type][i]) << i;
            // Red falls as blue rises. The tolerance is for the half-way corners, where both round
            // up to 128 and add up to 256.
            EXPECT_NEAR(int(v.c[0]) + int(v.c[2]), 255, 1) << i;
        }
    }
    // On a wide rectangle the colour is linear along the diagonal: B of type
    // 2 lies at t = |(B - A) . u| / L of the way from A to C.
    FillGradientRect(cBounds2(0, 0, 30, 10), first, second, 2);
    // This is 0.1, so B's blue is 25.5 rounded up to 26. D lies at 900 / 1000 = 0.9 of the way,
    // which leaves it the same amount of red.
    const float t = 100.0f / 1000.0f;  // (0, -10) . (30, -10) / |(30, -10)|^2
    EXPECT_EQ(Last().Vertex<CV>(1).c[2], uint8_t(t * 255 + 0.5f));
    EXPECT_EQ(Last().Vertex<CV>(3).c[0], uint8_t(t * 255 + 0.5f));
    // Undefined types draw nothing.
    const size_t n = r.draws.size();
    FillGradientRect(cBounds2(0, 0, 30, 10), first, second, 4);
    EXPECT_EQ(r.draws.size(), n);
}

TEST_F(UiDraw, CrossMarkStaysInsideItsCentredSquare) {
    // The square's side is the shorter one, 165, so it spans x from (330 - 165) / 2 = 82.5 to
    // 247.5. That side also makes the w / 165 scale exactly 1, and the margin is a plain 20.
    DrawCrossMark(cBounds2(0, 0, 330, 165), kRed);
    ASSERT_EQ(r.draws.size(), 1u);
    EXPECT_EQ(Last().vertexCount, 12);
    EXPECT_EQ(Last().indices.size(), 24u);
    for (int i = 0; i < 12; ++i) {
        const CV& v = Last().Vertex<CV>(i);
        EXPECT_GE(v.x, 82.5f - 1e-3f);
        EXPECT_LE(v.x, 247.5f + 1e-3f);
        EXPECT_GE(v.y, 0.0f);
        EXPECT_LE(v.y, 165.0f);
    }
    EXPECT_FLOAT_EQ(Last().Vertex<CV>(0).x, 82.5f + 40);  // TL: margin w * 20 / 165 plus the centring
    EXPECT_FLOAT_EQ(Last().Vertex<CV>(0).y, 145);
}

TEST_F(UiDraw, TextureVariantsAndFlip) {
    // The sizes select the sampler kind: height 1 is 1D, depth above 1 is 3D and depth 0 is a cube
    // map. The depth of -3 below fits none of them.
    const int t1d = r.AddTexture(64, 1), t2d = r.AddTexture(64, 64), t3d = r.AddTexture(8, 8, 4), cube = r.AddTexture(8, 8, 0);
    const int bad = r.AddTexture(8, 8, -3), rt = r.AddTexture(64, 64, 1, true);
    struct Case {
        int texture;
        float alpha;
        bool asColour;
        const char* defines;
    };
    // An alpha of -1 means no override. The 1D and cube rows ask for alpha as colour, yet their
    // defines leave it out. Strings are compared exactly, so the line break that ends the last row
    // matters.
    const Case cases[] = {
        {t1d, -1, true, "#define SRC_1D"},
        {t1d, 0.5f, true, "#define SRC_1D\n#define OVERRIDE_ALPHA"},
        {t2d, -1, false, "#define SRC_2D"},
        {t2d, -1, true, "#define SRC_2D\n#define ALPHA_CHANNEL_AS_COLOR"},
        {t2d, 0.5f, false, "#define SRC_2D\n#define OVERRIDE_ALPHA"},
        {t2d, 0.5f, true, "#define SRC_2D\n#define OVERRIDE_ALPHA\n#define ALPHA_CHANNEL_AS_COLOR"},
        {t3d, -1, true, "#define SRC_3D"},
        {t3d, 0.5f, true, "#define SRC_3D\n#define OVERRIDE_ALPHA\n#define ALPHA_CHANNEL_AS_COLOR"},
        {cube, -1, true, "#define SRC_CUBE"},
        {cube, 0.25f, true, "#define SRC_CUBE\n#define OVERRIDE_ALPHA\n"},
    };
    // Switched on beforehand so the loop can see that each draw is made without wireframe, and the
    // check after it that the setting is restored.
    cRender::SetWireframe(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defines);
        r.Clear();
        DrawTexture(cBounds2(0, 0, 10, 10), c.texture, c.alpha, c.asColour, -1, false);
        ASSERT_EQ(r.draws.size(), 1u);
        EXPECT_EQ(r.ShaderKey(Last().shader), std::string("TexturedUI|") + c.defines);
        EXPECT_FALSE(Last().wireframe);
        EXPECT_EQ(r.Constant("c_Alpha").empty(), c.alpha == -1);
        if (c.alpha != -1) {
            EXPECT_FLOAT_EQ(r.Constant("c_Alpha")[0], c.alpha);
        }
        ASSERT_FALSE(r.samplerStates.empty());
        EXPECT_EQ(RecordingRenderer::HandleName(r.textureBinds.back().first), "s_Src");
        // The sampler argument of -1 falls back to the UI sampler; further down, 7 is passed
        // through unchanged.
        EXPECT_EQ(r.samplerStates.back().second, GetUISamplerState());
    }
    EXPECT_TRUE(r.wireframe);
    r.Clear();
    DrawTexture(cBounds2(0, 0, 10, 10), bad, -1, false, -1, false);
    EXPECT_TRUE(r.draws.empty());

    // Bottom-left vertex: v = 0 normally, v = 1 on a Direct3D render texture.
    DrawTexture(cBounds2(0, 0, 10, 10), t2d, -1, false, 7, false);
    EXPECT_FLOAT_EQ(Last().Vertex<TV>(0).v, 0);
    EXPECT_EQ(r.samplerStates.back().second, 7);
    DrawTexture(cBounds2(0, 0, 10, 10), rt, -1, false, -1, false);
    EXPECT_FLOAT_EQ(Last().Vertex<TV>(0).y, 0);
    EXPECT_FLOAT_EQ(Last().Vertex<TV>(0).v, 1);
    // The same render texture now gives v = 0 at the bottom, so the flip depends on the renderer
    // kind as well as on the texture.
    r.kind = 1;  // OpenGL: no flip
    DrawTexture(cBounds2(0, 0, 10, 10), rt, -1, false, -1, false);
    EXPECT_FLOAT_EQ(Last().Vertex<TV>(0).v, 0);
}

TEST_F(UiDraw, TexturedQuadRotatesOnlyWithTheHomeButtonSetting) {
    // DrawTexturedQuad takes no shader or texture, so the caller sets the shader first, with a
    // vertex format that matches TV.
    cRender::SetShader(cRender::GetShader("TexturedUI", VF_PosTex, "#define SRC_2D"));
    DrawTexturedQuad(cBounds2(0, 0, 10, 10), false, true);
    EXPECT_FLOAT_EQ(Last().Vertex<TV>(0).u, 0);  // no setting: no rotation
    // With both flags set the right one wins: each vertex takes the coordinates of the next, and
    // vertex 3 wraps round to vertex 0's u of 0.
    hooks::Get().engineSettings = [](hooks::EngineSettings* s) { s->homeButtonOnTheRight = s->homeButtonOnTheLeft = true; };
    DrawTexturedQuad(cBounds2(0, 0, 10, 10), false, true);
    EXPECT_FLOAT_EQ(Last().Vertex<TV>(0).u, 1);  // vertex 0 takes vertex 1's (1, 0)
    EXPECT_FLOAT_EQ(Last().Vertex<TV>(0).v, 0);
    EXPECT_FLOAT_EQ(Last().Vertex<TV>(3).u, 0);
    // The left flag alone turns the other way, each vertex taking the coordinates of the one
    // before it.
    hooks::Get().engineSettings = [](hooks::EngineSettings* s) { s->homeButtonOnTheLeft = true; };
    DrawTexturedQuad(cBounds2(0, 0, 10, 10), false, true);
    EXPECT_FLOAT_EQ(Last().Vertex<TV>(0).u, 0);  // vertex 0 takes vertex 3's (0, 1)
    EXPECT_FLOAT_EQ(Last().Vertex<TV>(0).v, 1);
    // The left setting is still active here, so the false last argument alone prevents the
    // rotation.
    DrawTexturedQuad(cBounds2(0, 0, 10, 10), false, false);
    EXPECT_FLOAT_EQ(Last().Vertex<TV>(0).v, 0);
    // The hook is global and would otherwise carry over into later tests.
    hooks::Get().engineSettings = nullptr;
}

TEST_F(UiDraw, IconCellsAndStates) {
    // Cells of 16 on a 64 x 32 sheet give 4 columns and 2 rows, so icon 7 is 7 % 4 = 3 across and
    // 7 / 4 = 1 down. Its u runs from 48 / 64 to 1. Since v decreases down the sheet, row 1 runs
    // from 1 - 16 / 32 = 0.5 to 0.
    const int sheet = r.AddTexture(64, 32);
    DrawIcon(cBounds2(0, 0, 16, 16), sheet, 7, 2, 0.5f, 16, 16);
    ASSERT_EQ(r.draws.size(), 1u);
    EXPECT_EQ(r.ShaderKey(Last().shader), "IconUI|");
    // Column 3, row 1.
    EXPECT_FLOAT_EQ(Last().Vertex<TV>(0).u, 0.75f);
    EXPECT_FLOAT_EQ(Last().Vertex<TV>(2).u, 1.0f);
    EXPECT_FLOAT_EQ(Last().Vertex<TV>(0).v, 0.5f);  // top
    EXPECT_FLOAT_EQ(Last().Vertex<TV>(1).v, 0.0f);  // bottom
    EXPECT_EQ(RecordingRenderer::HandleName(r.textureBinds.back().first), "s_Decal");
    EXPECT_EQ(r.textureBinds.back().second, sheet);
    // State 2 is hot and state 1 disabled; each draw writes both constants, so nothing remains
    // from the icon before.
    EXPECT_FLOAT_EQ(r.Constant("c_Hot")[0], 1);
    EXPECT_FLOAT_EQ(r.Constant("c_Disabled")[0], 0);
    EXPECT_FLOAT_EQ(r.Constant("c_Alpha")[0], 0.5f);
    DrawIcon(cBounds2(0, 0, 16, 16), sheet, 0, 1, 1, 16, 16);
    EXPECT_FLOAT_EQ(r.Constant("c_Disabled")[0], 1);
    EXPECT_FLOAT_EQ(r.Constant("c_Hot")[0], 0);
    // Cells of no size, sheets of no size, cells wider than the sheet.
    r.Clear();
    DrawIcon(cBounds2(0, 0, 16, 16), sheet, 7, 0, 1, 0, 16);
    DrawIcon(cBounds2(0, 0, 16, 16), sheet, 7, 0, 1, 16, -2);
    // 64 / 128 gives no whole column, so an icon number could not be split into column and row.
    DrawIcon(cBounds2(0, 0, 16, 16), sheet, 7, 0, 1, 128, 16);
    DrawIcon(cBounds2(0, 0, 16, 16), 999, 7, 0, 1, 16, 16);
    EXPECT_TRUE(r.draws.empty());
}

TEST_F(UiDraw, DitherRect) {
    DrawDitherRect(cBounds2(0, 0, 10, 10), cVec2(2.6f, 3.4f), kRed, kBlue);
    ASSERT_EQ(r.draws.size(), 1u);
    EXPECT_EQ(r.ShaderKey(Last().shader), "DitherUI|");
    // The origin is rounded to whole pixels: 2.6 becomes 3, where truncation would give 2, and 3.4
    // becomes 3.
    EXPECT_EQ(r.Constant("c_Orig"), (std::vector<float>{3, 3}));
    EXPECT_EQ(r.Constant("c_Color1"), (std::vector<float>{0, 0, 1, 1}));
    DrawDitherRect(cBounds2(10, 0, 0, 10), cVec2(0, 0), kRed, kBlue);
    EXPECT_EQ(r.draws.size(), 1u);
}

TEST_F(UiDraw, BoundsFrameRadeonRuleIsCaseSensitive) {
    struct Case {
        const char* adapter;
        int kind;
        float rightTop;
    };
    // Only the upper-case spelling moves the end of the right edge from 10 to 9 on kind 2. Kind 1
    // gets 9 whatever the adapter is called.
    const Case cases[] = {{"Stand-in", 2, 10}, {"ATI RADEON X800", 2, 9}, {"ATI Radeon X800", 2, 10}, {"Stand-in", 1, 9}};
    // The adapter test is made once per renderer: one renderer for each case.
    std::vector<std::unique_ptr<RecordingRenderer>> renderers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapter);
        // Each new recorder becomes current on construction. All are kept until the loop ends, so
        // no two share an address and none can be mistaken for an earlier one.
        renderers.push_back(std::make_unique<RecordingRenderer>());
        RecordingRenderer& other = *renderers.back();
        other.adapter = cStr(c.adapter);
        other.kind = c.kind;
        DrawBoundsFrame(cBounds2(0, 0, 10, 10), kRed);
        // The second frame is the one examined, so the adapter answer must still hold after the
        // first call.
        DrawBoundsFrame(cBounds2(0, 0, 10, 10), kRed);
        ASSERT_EQ(other.draws.size(), 2u);
        const auto& d = other.draws[1];
        EXPECT_EQ(d.primitive, PrimLines);
        EXPECT_EQ(d.vertexCount, 8);
        EXPECT_FLOAT_EQ(d.Vertex<CV>(4).x, 9);
        EXPECT_FLOAT_EQ(d.Vertex<CV>(5).y, c.rightTop);
        EXPECT_FLOAT_EQ(d.Vertex<CV>(1).y, 9);
    }
    renderers.clear();
    // Done after the others are destroyed, so the fixture's recorder is current again.
    cRender::SetRenderer(&r);
}

TEST_F(UiDraw, DottedFrames) {
    DrawDottedFrame(cBounds2(0, 0, 4, 4), kRed);
    ASSERT_EQ(r.draws.size(), 1u);
    EXPECT_EQ(Last().primitive, PrimPoints);
    EXPECT_EQ(r.ShaderKey(Last().shader), "LinesPointsUI|");
    // Dots fall on edge pixels whose x + y is odd. A 4 x 4 frame has 12 edge pixels and so 6 dots;
    // the corners (0, 3) and (3, 0) belong to two edges but must appear once, which the count of 6
    // confirms.
    const std::set<std::pair<int, int>> expect = {{0, 3}, {2, 3}, {1, 0}, {0, 1}, {3, 0}, {3, 2}};
    EXPECT_EQ(Points(Last()), expect);
    EXPECT_EQ(Last().vertexCount, 6);
    // Odd by odd {0, 0, 5, 5}: X1 = Y1 = 4.
    DrawDottedFrame(cBounds2(0, 0, 5, 5), kRed);
    // The same parity on 16 edge pixels gives 8 dots, and no corner gets one because their sums
    // are 0, 4 and 8.
    const std::set<std::pair<int, int>> odd = {{1, 4}, {3, 4}, {1, 0}, {3, 0}, {0, 1}, {0, 3}, {4, 1}, {4, 3}};
    EXPECT_EQ(Points(Last()), odd);
    // All rectangles in one draw; empty and absurd ones add nothing.
    const cBounds2 rects[3] = {{0, 0, 4, 4}, {5, 5, 1, 1}, {0, 0, 1e30f, 1e30f}};
    // The second rectangle is inverted, and the third would need an unmanageable number of dots,
    // so only the first one's six remain.
    r.Clear();
    DrawDottedFrames(rects, 3, kRed);
    ASSERT_EQ(r.draws.size(), 1u);
    EXPECT_EQ(Last().vertexCount, 6);
    DrawDottedFrames(&rects[1], 1, kRed);
    EXPECT_EQ(r.draws.size(), 1u);
}

TEST_F(UiDraw, Lines) {
    DrawUILine2DXY(1, 2, 3, 4, kBlue);
    ASSERT_EQ(r.draws.size(), 1u);
    EXPECT_EQ(Last().primitive, PrimLines);
    EXPECT_EQ(Last().vertexCount, 2);
    // The second vertex holds the end point (3, 4): the arguments are two x, y pairs, start then
    // end.
    EXPECT_FLOAT_EQ(Last().Vertex<CV>(1).y, 4);
    EXPECT_EQ(Last().Vertex<CV>(1).c[2], 255);
}

// Pressure curves (validity, reset to the tool's ranges, evaluation) and the
// progress box (layout, title, redraw clock) and the stroke-shape helpers.

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/startup/app_main.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "paint/tools/basic_tool.h"
#include "ui/kit/curve.h"
#include "paint/tools/pressure_curves.h"
#include "paint/tools/progress_box.h"
#include "paint/tools/length_units.h"
#include "paint/tools/stroke_helpers.h"
#include "scene/model/paint_scene.h"
#include "app/services/char_decoding.h"
#include "tests/comms/render/recording_renderer.h"
#include "ui/options/option_values.h"
#include "tests/support/interface_font.h"
#include "ui/options/text_draw.h"
#include "ui/panels/panels.h"

namespace {

class RangeTool : public paint::BasicTool {
public:
    void GetRadiusCurveRange(float out[2]) override { out[0] = 0.2f, out[1] = 0.9f; }
    void GetOpacityCurveRange(float out[2]) override { out[0] = 1.0f, out[1] = 0.0f; }
};

paint::PressureCurve& Radius() { return paint::GetPressureCurve(paint::kRadiusCurve); }

void EditRadius(std::vector<paint::CurvePoint> pts) {
    Radius().points = std::move(pts);
    Radius().edited = true;
}

class PressureCurveTest : public ::testing::Test {
protected:
    void TearDown() override { paint::ClearPressureCurveEdits(); }
};

TEST_F(PressureCurveTest, ResetRebuildsUneditedCurvesFromTheToolRanges) {
    RangeTool tool;
    paint::ResetPressureCurves(tool);
    ASSERT_EQ(Radius().points.size(), 2u);
    EXPECT_FLOAT_EQ(Radius().points[0].y, 0.2f);
    EXPECT_FLOAT_EQ(Radius().points[1].y, 0.9f);
    EXPECT_EQ(Radius().points[0].kind, paint::kCurveEndPoint);
    EXPECT_STREQ(paint::GetPressureCurve(paint::kSpecularCurve).captionKey, "SpecCurve");
    const paint::PressureCurve& opacity = paint::GetPressureCurve(paint::kOpacityCurve);
    EXPECT_FLOAT_EQ(opacity.points[0].y, 1.0f);
    EXPECT_FLOAT_EQ(opacity.points[1].y, 0.0f);
}

TEST_F(PressureCurveTest, EditedCurvesSurviveOnlyWhileValid) {
    RangeTool tool;
    struct Case {
        float middleY;
        int firstKind;
        bool kept;
    } cases[] = {
        {1.005f, 4, true},   // inside the tolerance
        {1.02f, 4, false},   // beyond it
        {-0.011f, 4, false},
        {0.5f, 0, false},    // first point not fixed
    };
    for (const Case& c : cases) {
        EditRadius({{0, 0.1f, c.firstKind}, {0.5f, c.middleY, 0}, {1, 1, 4}});
        paint::ResetPressureCurves(tool);
        EXPECT_EQ(Radius().edited, c.kept) << c.middleY;
        EXPECT_EQ(Radius().points.size(), c.kept ? 3u : 2u) << c.middleY;
    }
    EditRadius({});
    EXPECT_FALSE(paint::IsPressureCurveValid(Radius()));
}

TEST_F(PressureCurveTest, EvaluationFollowsTheCurveAndIsFlatOutside) {
    paint::PressureCurve c;
    EXPECT_FLOAT_EQ(paint::EvaluatePressureCurve(c, 0.5f), 0.0f);
    c.points = {{0, 0.2f, 4}, {0.5f, 0.4f, 0}, {1, 1, 4}};
    EXPECT_FLOAT_EQ(paint::EvaluatePressureCurve(c, -1), 0.2f);
    EXPECT_FLOAT_EQ(paint::EvaluatePressureCurve(c, 0), 0.2f);
    EXPECT_NEAR(paint::EvaluatePressureCurve(c, 0.5f), 0.4f, 2e-3f);
    EXPECT_NEAR(paint::EvaluatePressureCurve(c, 2), 1.0f, 1e-6f);
    // The smooth curve, not the straight line between the points.
    ui::One2DCurve same;
    for (const paint::CurvePoint& p : c.points) same.AddPoint(p.x, p.y, p.kind);
    EXPECT_FLOAT_EQ(paint::EvaluatePressureCurve(c, 0.25f), same.GetValue(0.25f));
    EXPECT_GT(std::fabs(paint::EvaluatePressureCurve(c, 0.25f) - 0.3f), 1e-3f);
    // Edited points are picked up.
    c.points[1].y = 0.6f;
    EXPECT_NEAR(paint::EvaluatePressureCurve(c, 0.5f), 0.6f, 2e-3f);
}

TEST_F(PressureCurveTest, TheFrameStepsReadAndClearTheRadiusCurve) {
    auto custom = &paint::CustomRadiusCurve;
    float v = 0;
    Radius().edited = false;
    EXPECT_FALSE(custom(0.5f, &v));
    EditRadius({{0, 0, 4}, {1, 0.5f, 4}});
    ASSERT_TRUE(custom(0.5f, &v));
    EXPECT_NEAR(v, 0.25f, 1e-3f);
    paint::ClearPressureCurveEdits();
    EXPECT_FALSE(Radius().edited);
    EXPECT_FALSE(custom(0.5f, &v));
}

// ---- progress box ----

uint32_t g_now = 0;

// The GPU device of the progress box: counts the frames the box begins after
// its turn of the modal loop (with the box's running flag set).
struct FrameCounter : render_testing::RecordingRenderer {
    int begun = 0;
    bool runningAtBegin = false;
    bool suspendedAtEnd = false;
    void BeginFrame() override {
        ++begun;
        runningAtBegin = paint::ProgressBoxRunning();
    }
    void EndFrame() override { suspendedAtEnd = app::Frame().suspend; }
};

class ProgressBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 1000;
        paint::SetProgressClockForTests([] { return g_now; });
        paint::ResetProgressBoxForTests();
    }
    void TearDown() override {
        comms::cRender::SetInFrame(false);
        paint::SetProgressClockForTests(nullptr);
        paint::ResetProgressBoxForTests();
    }
    // One call outside a frame being drawn, as the long operations make it.
    void Show(int done, int total, const char* caption) {
        comms::cRender::SetInFrame(false);
        paint::ShowProgress(done, total, caption);
    }
    FrameCounter device;
};

TEST_F(ProgressBoxTest, TitleAndBarFollowDoneOverTotal) {
    EXPECT_EQ(paint::ProgressTitle(5, 0), "0%");
    EXPECT_EQ(paint::ProgressTitle(7, 5), "140%");
    EXPECT_EQ(paint::ProgressTitle(1, 3), "33%");

    const paint::ProgressBoxLayout none = paint::LayoutProgressBox(5, 0, false, 0, 16, 800, 600);
    EXPECT_FALSE(none.hasBar);
    EXPECT_FLOAT_EQ(none.box[2], 260);  // 160 wide, at least 260
    EXPECT_FLOAT_EQ(none.box[3], 31);

    const paint::ProgressBoxLayout full = paint::LayoutProgressBox(7, 5, false, 0, 16, 800, 600);
    ASSERT_TRUE(full.hasBar);
    EXPECT_FLOAT_EQ(full.bar[2], 260 - 16);
    EXPECT_FLOAT_EQ(full.bar[3], 12);
    EXPECT_FLOAT_EQ(full.bar[1], full.box[1] + 12);

    const paint::ProgressBoxLayout tiny = paint::LayoutProgressBox(0, 100, false, 0, 16, 800, 600);
    EXPECT_FLOAT_EQ(tiny.bar[2], 10);  // at least 10
    const paint::ProgressBoxLayout half = paint::LayoutProgressBox(1, 3, false, 0, 16, 800, 600);
    EXPECT_FLOAT_EQ(half.bar[2], 81);  // 244 / 3 = 81.33, rounded down
}

TEST_F(ProgressBoxTest, CaptionSizesTheBoxAndIsCentred) {
    const paint::ProgressBoxLayout narrow = paint::LayoutProgressBox(1, 2, true, 200, 16, 800, 600);
    EXPECT_FLOAT_EQ(narrow.box[2], 260);  // 232 is below the minimum
    EXPECT_FLOAT_EQ(narrow.box[3], 20 + 16 + 7 + 1);
    EXPECT_FLOAT_EQ(narrow.box[0], 270);
    EXPECT_FLOAT_EQ(narrow.captionX, 270 + 30);
    EXPECT_FLOAT_EQ(narrow.captionY, narrow.box[1] + 4);
    EXPECT_FLOAT_EQ(narrow.bar[1], narrow.box[1] + 16 + 7 + 2);
    const paint::ProgressBoxLayout wide = paint::LayoutProgressBox(1, 2, true, 400, 16, 800, 600);
    EXPECT_FLOAT_EQ(wide.box[2], 432);
}

TEST_F(ProgressBoxTest, RedrawsAtMostEvery500Ms) {
    Show(1, 10, nullptr);  // starts the clock
    EXPECT_EQ(device.begun, 0);
    g_now += 500;
    Show(2, 10, nullptr);
    EXPECT_EQ(device.begun, 1);
    EXPECT_TRUE(device.runningAtBegin);
    // The box's frame is presented and none is left open: the next box of
    // the same work draws again.
    EXPECT_FALSE(comms::cRender::IsInFrame());
    g_now += 499;
    Show(3, 10, nullptr);
    EXPECT_EQ(device.begun, 1);
    g_now += 1;
    Show(4, 10, "Baking");
    EXPECT_EQ(device.begun, 2);
    EXPECT_FALSE(paint::ProgressBoxRunning());

    // While a frame is drawn the clock restarts but nothing is drawn.
    g_now += 500;
    comms::cRender::SetInFrame(true);
    paint::ShowProgress(5, 10, nullptr);
    EXPECT_EQ(device.begun, 2);
    g_now += 499;
    Show(6, 10, nullptr);
    EXPECT_EQ(device.begun, 2);
    g_now += 1;
    Show(7, 10, nullptr);
    EXPECT_EQ(device.begun, 3);
}

// Long work calls the box again and again with nothing in between: each
// redraw draws, not only the first.
// The box is the standard button under the 3D-controls overlay: the overlay
// picture while that option is on, the plain grey one otherwise.
TEST_F(ProgressBoxTest, TheBoxTakesTheControlsOverlay) {
    const bool saved = ui::opt::ControlsIn3D;
    const struct {
        bool in3D;
        const char* overlay;
    } cases[] = {{true, "textures\\vista.dds"}, {false, "textures\\grey3.dds"}};
    for (const auto& c : cases) {
        comms::RenderSystem::ResetForNewRenderer();
        device.textureLoads.clear();
        ui::opt::ControlsIn3D = c.in3D;
        paint::DrawProgressBox(paint::LayoutProgressBox(1, 2, false, 0, 16, 800, 600), "");
        const auto& loads = device.textureLoads;
        EXPECT_NE(std::find(loads.begin(), loads.end(), c.overlay), loads.end()) << c.overlay;
        if (c.in3D) EXPECT_EQ(std::find(loads.begin(), loads.end(), "textures\\grey3.dds"), loads.end());
    }
    ui::opt::ControlsIn3D = saved;
    comms::RenderSystem::ResetForNewRenderer();
}

TEST_F(ProgressBoxTest, EveryRedrawOfOneRunDraws) {
    paint::ShowProgress(0, 0, "Stage");
    for (int i = 1; i <= 3; ++i) {
        g_now += 500;
        paint::ShowProgress(0, 0, "Stage");
        EXPECT_EQ(device.begun, i);
        EXPECT_FALSE(comms::cRender::IsInFrame());
        // Its frame presented, the box turns the loop with the program's
        // frames suspended: they would draw over the box, and on a quiet
        // interface first rest until the user moved.
        EXPECT_TRUE(device.suspendedAtEnd);
        EXPECT_FALSE(app::Frame().suspend);
    }
}

}  // namespace

// ---- stroke helpers ----

namespace {

class StrokeHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedScale = scene::AppScene.DisplayScale;
        scene::AppScene.DisplayScale = 2.0f;
        scene::AppScene.PenHit.Point = comms::cVec3(0, 0, 0);
        comms::RenderSystem::ScreenLines().count = 0;
    }
    void TearDown() override {
        comms::cRender::SetCurrentCamera(nullptr);
        ui::OrthographicView = false;
        scene::AppScene.DisplayScale = savedScale;
        paint::GeneralPen::MeasureScale = 1.0f;
        comms::RenderSystem::ScreenLines().count = 0;
    }
    // The current camera with its eye at (0, 0, z).
    void EyeAt(float z) {
        camera.params.eye = comms::cVec3(0, 0, z);
        comms::cRender::SetCurrentCamera(&camera);
    }
    float savedScale = 1;
    comms::cViewer camera;
};

TEST_F(StrokeHelpersTest, UnitsPerPixelFollowsTheEyeDistance) {
    EXPECT_FLOAT_EQ(paint::GetUnitsPerPixel(), 1.0f);  // no camera
    EyeAt(4);
    paint::GeneralPen::MeasureScale = 8.0f;
    EXPECT_FLOAT_EQ(paint::GetUnitsPerPixel(), 1.0f);  // 8 / 2 / 4
    paint::GeneralPen::MeasureScale = 4.0f;
    EXPECT_FLOAT_EQ(paint::GetUnitsPerPixel(), 0.5f);
    scene::AppScene.PenHit.Point = comms::cVec3(0, 0, 4);
    EXPECT_FLOAT_EQ(paint::GetUnitsPerPixel(), 1.0f);  // distance 0
}

// The first glyph quad of each text drawn since the last call (left, top,
// ARGB colour), texts of `glyphs` quads each, read back from the batches of
// the interface font of the test.
// height: the current camera's viewport height (0 without a camera).
std::vector<std::string> TextStarts(testing_support::InterfaceFont& font, size_t glyphs, float height = 0) {
    comms::RenderSystem::FlushAll();
    std::vector<std::string> out;
    size_t n = 0;
    for (const auto& d : font.draws) {
        if (d.stride != int(sizeof(comms::BatchVertex))) continue;
        for (int q = 0; q + 6 <= d.vertexCount; q += 6, ++n) {
            if (n % glyphs) continue;
            float left = 1e30f, top = 1e30f;
            uint32_t colour = 0;
            for (int i = q; i < q + 6; ++i) {
                const auto& v = d.Vertex<comms::BatchVertex>(i);
                left = std::min(left, v.x);
                top = std::min(top, height - v.y);  // y is stored counted up
                colour = uint32_t(v.color[3]) << 24 | uint32_t(v.color[0]) << 16 | uint32_t(v.color[1]) << 8 |
                         v.color[2];
            }
            char line[64];
            std::snprintf(line, sizeof line, "%g,%g %08X", double(left), double(top), colour);
            out.push_back(line);
        }
    }
    font.draws.clear();
    return out;
}

TEST_F(StrokeHelpersTest, SizeLabelIsOutlinedAndAddsUnitsInTheOrthographicView) {
    app::EncodingMode = app::kEncodingPlain;
    testing_support::InterfaceFont font{8};
    EXPECT_EQ(paint::SizeLabelPixels(120.7f, 30.2f), "120 x 30 pix");
    ui::DrawText12(10, 20, "120 x 30 pix", 0xFFFFFFFFu);  // the white text alone
    const std::vector<std::string> alone = TextStarts(font, 1);
    const size_t glyphs = alone.size();  // the quads of one text
    ASSERT_GT(glyphs, 0u);
    float x = 0, top = 0;
    ASSERT_EQ(std::sscanf(alone[0].c_str(), "%g,%g", &x, &top), 2);
    auto at = [&](float dx, float dy, const char* colour) {
        char line[64];
        std::snprintf(line, sizeof line, "%g,%g %s", double(x + dx), double(top + dy), colour);
        return std::string(line);
    };

    paint::DrawSizeLabel(10, 20, 120.7f, 30.2f);  // not the orthographic view: one line
    EXPECT_EQ(TextStarts(font, glyphs), (std::vector<std::string>{at(-1, 0, "FF000000"), at(1, 0, "FF000000"),
                                                                   at(0, -1, "FF000000"), at(0, 1, "FF000000"),
                                                                   at(0, 0, "FFFFFFFF")}));

    EyeAt(0.25f);
    EXPECT_EQ(paint::SizeLabelUnits(100, 50), "");
    ui::OrthographicView = true;
    EXPECT_EQ(paint::SizeLabelUnits(100, 50), "200 x 100 mm");  // 1 / 2 / 0.25 = 2 units a pixel
    ui::DrawText12(0, 0, "100 x 50 pix", 0xFFFFFFFFu);
    ui::DrawText12(0, 0, "200 x 100 mm", 0xFFFFFFFFu);
    const float height = camera.params.viewport[3] - camera.params.viewport[1];
    const size_t first = TextStarts(font, 1, height).size();
    ASSERT_EQ(first % 2, 0u);  // both lines have as many glyphs
    paint::DrawSizeLabel(10, 20, 100, 50);
    const std::vector<std::string> starts = TextStarts(font, first / 2, height);
    ASSERT_EQ(starts.size(), 10u);
    EXPECT_EQ(starts[4], at(0, 0, "FFFFFFFF"));
    EXPECT_EQ(starts[9], at(0, 18, "FFFFFFFF"));  // the second line 18 pixels lower
}

TEST_F(StrokeHelpersTest, BrightColoursArePackedBlueFirst) {
    // x in byte 0, z in byte 2, each 127 v + 128 rounded.
    EXPECT_EQ(paint::BrightColourOf(1, 0, 0), 0xFF8080FFu);
    EXPECT_EQ(paint::BrightColourOf(0, 0, -1), 0xFF018080u);
    EXPECT_EQ(paint::BrightColourOf(0.5f, 0, 0), 0xFF8080C0u);  // 191.5 rounds to the even 192
    for (int i = 0; i < 50; ++i) EXPECT_EQ(paint::RandomBrightColour() >> 24, 0xFFu);
}

TEST_F(StrokeHelpersTest, CurveDirectionsAverageAndStrokeLinesAreMapped) {
    float out[3] = {9, 9, 9};
    paint::CurveDirectionAverage(out);  // no curve points (the active tool is no curve tool)
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[2], 0.0f);

    // The lines go into the render facade's 2D line batch at depth 0 (y is
    // stored counted up from the viewport's bottom: -y without a camera).
    auto line = [](int i) {
        const comms::cList<comms::ColoredVertex>& q = comms::RenderSystem::ScreenLines();
        const comms::ColoredVertex& a = q[2 * i];
        const comms::ColoredVertex& b = q[2 * i + 1];
        return std::vector<float>{a.x, -a.y, b.x, -b.y, a.z, float(a.color[3]), float(b.color[3])};
    };
    const float a[2] = {1, 2}, b[2] = {3, 4};
    paint::DrawStrokeLine(nullptr, a, b, 0x80000000);
    paint::DrawStrokeLine([](float* x, float* y) { *x = -*x, *y += 10; }, a, b, 0x80000000);
    ASSERT_EQ(comms::RenderSystem::ScreenLines().count, 4);
    EXPECT_EQ(line(0), (std::vector<float>{1, 2, 3, 4, 0, 128, 128}));
    EXPECT_EQ(line(1), (std::vector<float>{-1, 12, -3, 14, 0, 128, 128}));
}

}  // namespace

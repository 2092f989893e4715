// The immediate drawing functions as the batches and a recording renderer
// see them: texture coordinates and corners queued, circle segments, the
// OpenGL outline, the pick ray, render-target pushes, the gizmos' layer and
// the log of shader requests made after the start-up warm-up.
#include "tests/support/temp_files.h"
#include "ui/options/draw2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "comms/core/cio.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/transform_tools.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget.h"
#include "tests/comms/render/recording_renderer.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/interface.h"

namespace {

class Draw2D : public ::testing::Test {
protected:
    void SetUp() override {
        comms::RenderSystem::ResetForNewRenderer();
        const float v[4] = {0, 0, 400, 200};
        std::copy(v, v + 4, camera.params.viewport);
        camera.UpdateCamera();
        comms::cRender::SetCurrentCamera(&camera);
        float work[4];
        ASSERT_TRUE(ui::SetupVPTM(work));
    }
    void TearDown() override {
        comms::cRender::SetCurrentCamera(nullptr);
        comms::RenderSystem::ResetForNewRenderer();
    }
    // Line vertices of the recorded draws since the last call.
    int LineVertices() {
        int n = 0;
        for (const auto& d : renderer.draws)
            if (d.primitive == comms::PrimLines) n += d.vertexCount;
        renderer.draws.clear();
        return n;
    }

    render_testing::RecordingRenderer renderer;
    comms::cViewer camera;
};

TEST_F(Draw2D, QueuedCornersAndCoordinates) {
    // Each v of a textured triangle is queued as 1 - v.
    const float uv[6] = {0.1f, 0.25f, 0.5f, 1.0f, 0.0f, 0.0f};
    ui::DrawTriangle2DUV({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, uv, 1, 2, 3);
    const auto& world = comms::RenderSystem::WorldTriangles();
    ASSERT_EQ(world.count, 3);
    EXPECT_FLOAT_EQ(world[0].u0, 0.1f);
    EXPECT_FLOAT_EQ(world[0].v0, 0.75f);
    EXPECT_FLOAT_EQ(world[1].v0, 0.0f);
    EXPECT_FLOAT_EQ(world[2].v0, 1.0f);

    // A point square's corner at ceil(x - side / 2); the screen batch stores
    // y counted up from the bottom of the 200-pixel screen.
    ui::DrawPointSquare(10.2f, 10.2f, 3, 0xFFFFFFFFu);
    const auto& screen = comms::RenderSystem::ScreenTriangles();
    float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
    for (int i = 0; i < screen.count; ++i) {
        x0 = std::min(x0, screen[i].x), x1 = std::max(x1, screen[i].x);
        y0 = std::min(y0, 200 - screen[i].y), y1 = std::max(y1, 200 - screen[i].y);
    }
    EXPECT_EQ((std::vector<float>{x0, y0, x1, y1}), (std::vector<float>{9, 9, 12, 12}));

    // Texture rectangles reach the batch in corner form.
    const float rect[4] = {10, 20, 30, 40}, region[4] = {0.25f, 0.5f, 0.5f, 0.25f};
    const uint32_t c[4] = {1, 2, 3, 4};
    comms::RenderSystem::ScreenTriangles().Reset();
    ui::FillRectWithUVColors(rect, region, 0, c);
    float u0 = 1e30f, u1 = -1e30f, v0 = 1e30f, v1 = -1e30f;
    for (int i = 0; i < screen.count; ++i) {
        u0 = std::min(u0, screen[i].u1), u1 = std::max(u1, screen[i].u1);
        v0 = std::min(v0, screen[i].v1), v1 = std::max(v1, screen[i].v1);
    }
    EXPECT_EQ((std::vector<float>{u0, v0, u1, v1}), (std::vector<float>{0.25f, 0.5f, 0.75f, 0.75f}));
    comms::RenderSystem::FlushAll();
}

// The widget kit's clip rectangles count y down from the window's top; the
// scissor they become counts it up from the bottom (screen 400 x 200), as
// the 2D drawing's own scissor does. Unflipped, a clipping panel in the
// upper half of the window drew none of its children.
TEST_F(Draw2D, TheKitsClipRectangleBecomesAScissorFromTheBottom) {
    ui::SetClipRect({10, 20, 100, 50});
    const comms::cBounds2 kit = comms::cRender::GetScissorRect();
    ui::SetScissorRect(10, 20, 100, 50);
    const comms::cBounds2 own = comms::cRender::GetScissorRect();
    for (const comms::cBounds2* r : {&kit, &own}) {
        EXPECT_FLOAT_EQ(r->x0, 10);
        EXPECT_FLOAT_EQ(r->y0, 130);
        EXPECT_FLOAT_EQ(r->x1, 110);
        EXPECT_FLOAT_EQ(r->y1, 180);
    }
    EXPECT_FLOAT_EQ(ui::GetClipRect().y, 20);  // the kit keeps its own form
}

TEST_F(Draw2D, CircleSegmentsAndTheOpenGLOutline) {
    // max(8, whole part of the radius) segments, two vertices each.
    const struct {
        float radius;
        int segments;
    } circles[] = {{3, 8}, {8.9f, 8}, {20.7f, 20}};
    for (const auto& c : circles) {
        renderer.draws.clear();
        ui::DrawCircle(50, 50, c.radius, 0, 0xFFFFFFFFu);
        EXPECT_EQ(LineVertices(), 2 * c.segments) << c.radius;
    }

    // OpenGL: four lines around (x, y + 1, w, h - 1), lifted one pixel.
    renderer.kind = 1;
    const float r[4] = {20, 10, 30, 20};
    ui::DrawRectFrame(r, 0.5f, 0xFFFFFFFFu);
    const auto& lines = comms::RenderSystem::ScreenLines();
    ASSERT_EQ(lines.count, 8);
    const float expected[8][3] = {{20, 10, 0}, {50, 10, 0}, {50, 10, 0}, {50, 29, 0},
                                  {50, 29, 0}, {20, 29, 0}, {21, 29, 0}, {21, 10, 0}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(lines[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(200 - lines[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(lines[i].z, 0) << i;
    }
    comms::RenderSystem::FlushAll();
    renderer.kind = 2;
}

TEST_F(Draw2D, PickRayUnderAWindowPoint) {
    camera.params.eye = comms::cVec3(0, 0, 10);
    camera.UpdateCamera();
    // The middle of the window looks straight ahead, one unit long.
    comms::cSeg ray = ui::GetPickRay(200, 100);
    EXPECT_NEAR(ray.dir.x, camera.forward.x, 1e-4f);
    EXPECT_NEAR(ray.dir.y, camera.forward.y, 1e-4f);
    EXPECT_NEAR(ray.dir.z, camera.forward.z, 1e-4f);
    EXPECT_NEAR(ray.length, 1, 1e-4f);
    EXPECT_NEAR((ray.end - ray.start).Length(), 1, 1e-4f);
    // A point near the top of the window (y down) looks upwards.
    ray = ui::GetPickRay(200, 10);
    EXPECT_GT(ray.dir.Dot(camera.up), 0.1f);
    // Orthographic: every ray runs along the view direction.
    camera.params.orthographic = true;
    camera.UpdateCamera();
    ray = ui::GetPickRay(20, 10);
    EXPECT_NEAR(ray.dir.Dot(camera.forward), 1, 1e-4f);
    camera.params.orthographic = false;
}

TEST_F(Draw2D, RenderTargetsAndGizmos) {
    const int target = ui::CreateRenderTexture(64, 32, true);
    ASSERT_GE(target, 0);
    EXPECT_EQ(comms::RenderSystem::GetTextureWidth(target), 64);
    ui::PushRenderState(target);
    // The camera draws into the whole target meanwhile.
    EXPECT_FLOAT_EQ(camera.params.viewport[2], 64);
    ui::PopRenderState();
    EXPECT_FLOAT_EQ(camera.params.viewport[2], 400);

    comms::cWidget* gizmos[3] = {ui::CreateMoveGizmo(), ui::CreateRotateGizmo(), ui::CreateScaleGizmo()};
    for (comms::cWidget* g : gizmos) {
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(comms::GetWidgetLayer(g), 1);
        comms::RemoveWidget(g, true);
    }
}

TEST_F(Draw2D, ShaderRequestsAfterTheWarmUpAreLoggedOnce) {
    ASSERT_FALSE(app::ShadersReady()) << "the warm-up ran before this test";
    const std::string root = testing_support::MakeTempDir("quil_shader_log_");
    const std::string saved = comms::cIO::GetWriteFolder().text ? comms::cIO::GetWriteFolder().text : "";
    const std::string savedProgram = comms::cIO::GetProgramFolder().text;
    comms::cIO::DefaultSource()->SetFolder(root.c_str());
    comms::cIO::SetWriteFolder(root.c_str());
    const std::string log = root + "/UnknownShaders.txt";

    ui::RecordShaderRequest("early", 2, "#define SCREEN_SPACE");
    EXPECT_FALSE(std::filesystem::exists(log));
    app::WarmUpShaders();
    ASSERT_TRUE(app::ShadersReady());
    ui::RecordShaderRequest("late", 3, "#define A");
    ui::RecordShaderRequest("late", 3, "#define A");
    ui::RecordShaderRequest("late", 3, nullptr);
    // A request far beyond any fixed line length is kept whole.
    const std::string longDefines(2000, 'D');
    ui::RecordShaderRequest("long", 1, longDefines.c_str());

    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_EQ(text.str(), "    IRS->GetShaderID(\"late\",3,\"#define A\");\n"
                          "    IRS->GetShaderID(\"late\",3,\"\");\n"
                          "    IRS->GetShaderID(\"long\",1,\"" + longDefines + "\");\n");
    comms::cIO::DefaultSource()->SetFolder(savedProgram.c_str());
    comms::cIO::SetWriteFolder(saved.c_str());
    std::filesystem::remove_all(root);
}

}  // namespace

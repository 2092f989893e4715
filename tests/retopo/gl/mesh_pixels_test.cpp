// A UV mesh drawn through the OpenGL renderer with the shipped "uv" and
// "wires" shaders and the checker picture: the face facing the camera shows
// the checker's light and dark squares, the rest of the view stays clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/io/image_codecs.h"
#include "comms/render/batches.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "retopo/mesh/mesh_draw.h"
#include "retopo/uv/uv_globals.h"
#include "scene/model/uv_tool_records.h"
#include "tests/comms/render/gl/gl_fixture.h"
#include "tests/retopo/mesh_fixture.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

using gl_testing::GLWindow;
using gl_testing::LogText;

class MeshPixels : public GLWindow {
protected:
    void SetUp() override {
        GLWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ReadFromProgramFolder(QUIL_APP_DIR);
        comms::InstallMediaCodecs();
        comms::cIO::RegisterBuiltinCodecs();
        Start();
        comms::RenderSystem::ResetForNewRenderer();
        ResetMeshDrawState();
        const float viewport[4] = {0, 0, float(kSize), float(kSize)};
        camera.SetLookAt(comms::cVec3(0.5f, 0.5f, 3.0f), comms::cVec3(0.5f, 0.5f, 0.0f), 40.0f, viewport, 0.1f,
                         100.0f);
        comms::cRender::SetCurrentCamera(&camera);
        comms::RenderSystem::SetupVPTM();
        checker = ui::opt::UVChecker;
    }
    void TearDown() override {
        if (started) {
            ui::opt::UVChecker = checker;
            comms::cRender::SetCurrentCamera(nullptr);
            ResetMeshDrawState();
            comms::RenderSystem::ResetForNewRenderer();
        }
        GLWindow::TearDown();
    }
    comms::cViewer camera;
    int checker = 1;
};

TEST_F(MeshPixels, ACheckeredCubeFacesTheCamera) {
    ClusteredMesh m;
    m.DrawWires = true;
    fixture::Cube(m, true);
    GrowChartColors(256);
    ui::opt::UVChecker = 1;
    const comms::cColor back(0.1f, 0.1f, 0.1f, 1);
    Renderer()->Clear(true, true, &back, 1.0f);
    m.Draw();
    comms::cImage screen;
    ASSERT_TRUE(Renderer()->ReadScreen(&screen));
    EXPECT_EQ(LogText().find("rror"), std::string::npos) << LogText();

    // Along the middle row of the front face: light and dark squares.
    const int c = kSize / 2;
    int lo = 255, hi = 0;
    for (int x = c - 60; x <= c + 60; x += 3) {
        int p[3];
        Pixel(screen, x, c + 7, p);
        lo = std::min(lo, p[1]);
        hi = std::max(hi, p[1]);
    }
    EXPECT_GT(hi - lo, 30) << lo << " .. " << hi;
    EXPECT_GT(hi, 40);
    // Outside the cube the background stays.
    int corner[3];
    Pixel(screen, 5, 5, corner);
    EXPECT_NEAR(corner[1], 26, 4);
}

// A knot of a guide stroke lying on a surface shows as a small square of the
// open stroke colour (128, 255, 0) over it: the square sits just in front of
// the knot. The surface here is the cube drawn without the view bias that
// lifts the retopology mesh towards the camera, as the sculpture is.
TEST_F(MeshPixels, AStrokeKnotOnTheFaceShowsAsASquareInFrontOfIt) {
    ClusteredMesh m;
    m.DrawWires = true;
    fixture::Cube(m, true);
    GrowChartColors(256);
    ui::opt::UVChecker = 1;
    const float bias = ui::opt::ViewBias;
    ui::opt::ViewBias = 0;
    scene::DrawnStrokeSet strokes;
    auto* s = new scene::OneDrawnStroke();
    for (const comms::cVec3& p : {comms::cVec3(0.5f, 0.5f, 1.0f), comms::cVec3(0.2f, 0.8f, 1.0f)})
        s->Knots.Add(scene::DrawnStrokeKnot{p, comms::cVec3(0, 0, -1), 0, {0, 0, 0}});
    s->Polyline = true;
    s->Finished = true;
    s->SetParent(&strokes.StrokeList);
    strokes.StrokeList.Add(s);
    const comms::cColor back(0.1f, 0.1f, 0.1f, 1);
    Renderer()->Clear(true, true, &back, 1.0f);
    m.Draw();
    comms::RenderSystem::SetDepthTest(true);
    strokes.Draw(nullptr);
    ui::opt::ViewBias = bias;
    comms::cImage screen;
    ASSERT_TRUE(Renderer()->ReadScreen(&screen));
    EXPECT_EQ(LogText().find("rror"), std::string::npos) << LogText();
    // The first knot is the view's centre.
    const int c = kSize / 2;
    int found = 0;
    for (int y = c - 2; y <= c + 2; ++y)
        for (int x = c - 2; x <= c + 2; ++x) {
            int p[3];
            Pixel(screen, x, y, p);
            found += std::abs(p[0] - 128) <= 2 && p[1] >= 253 && p[2] <= 2;
        }
    EXPECT_GE(found, 4);
    EXPECT_LE(found, 9);
    // Away from the knots the face keeps its own colours.
    int away[3];
    Pixel(screen, c + 20, c - 20, away);
    EXPECT_FALSE(std::abs(away[0] - 128) <= 2 && away[1] >= 253 && away[2] <= 2);
}

}  // namespace
}  // namespace retopo

/*
 * Checks the grid, the axes, the symmetry planes and the frame of the navigation zone. Queueing
 * functions are called directly and their vertices read from the shared WorldLines and
 * WorldTriangles batches; DrawSceneOverlay empties the batches, so its tests read the draws the
 * recording renderer kept. Options, symmetry settings and panels are process-wide: the fixture
 * handles the grid and axis switches and the batches, and tests that touch more save and restore
 * it themselves.
 */
#include "scene/draw/scene_overlay.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/frame/paint_room_state.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "comms/widgets/viewer.h"
#include "tests/comms/render/recording_renderer.h"
#include "ui/kit/widget_tree.h"
#include "ui/options/draw2d.h"
#include "ui/options/navi_system.h"
#include "ui/options/option_values.h"
#include "ui/panels/panel_builders.h"

namespace {

namespace RS = comms::RenderSystem;
using comms::cVec3;

// The grid and axis options, restored after each test.
class SceneOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        // The order of this list is the index order TearDown uses, so a new option has to be added
        // at the same place in both. Everything starts switched off, and the batches start empty
        // because they outlive a test.
        const bool now[7] = {ui::opt::RareGrid, ui::opt::DenseGrid, ui::opt::CustomGrid, ui::opt::ShowAxis,
                             ui::opt::ShowAxisX, ui::opt::ShowAxisY, ui::opt::ShowAxisZ};
        for (int i = 0; i < 7; ++i) saved_[i] = now[i];
        ui::opt::RareGrid = ui::opt::DenseGrid = ui::opt::CustomGrid = false;
        ui::opt::ShowAxis = ui::opt::ShowAxisX = ui::opt::ShowAxisY = ui::opt::ShowAxisZ = false;
        RS::WorldLines().Reset();
        RS::WorldTriangles().Reset();
    }
    void TearDown() override {
        ui::opt::RareGrid = saved_[0], ui::opt::DenseGrid = saved_[1], ui::opt::CustomGrid = saved_[2];
        ui::opt::ShowAxis = saved_[3], ui::opt::ShowAxisX = saved_[4], ui::opt::ShowAxisY = saved_[5];
        ui::opt::ShowAxisZ = saved_[6];
        // Not saved but forced to false; the units test leaves it on.
        scene::WorldUnitsMode = false;
        RS::WorldLines().Reset();
        RS::WorldTriangles().Reset();
    }
    // The number of queued lines that run along x at z (or along z at x).
    static int LinesAt(bool alongX, float at) {
        int n = 0;
        const auto& lines = RS::WorldLines();
        // Two vertices make a line, and a lone last vertex is skipped. Positions are compared
        // exactly and y is not looked at; the a.x != b.x test keeps out lines with no extent along
        // x.
        for (int i = 0; i + 1 < lines.count; i += 2) {
            const comms::ColoredVertex& a = lines[i];
            const comms::ColoredVertex& b = lines[i + 1];
            if (alongX && a.z == at && b.z == at && a.x != b.x) ++n;
            if (!alongX && a.x == at && b.x == at && a.z != b.z) ++n;
        }
        return n;
    }
    bool saved_[7];
};

TEST_F(SceneOverlay, AutomaticStepsLandBetweenThirtyAndOneHundredFifty) {
    struct Case {
        float in, out;
    } cases[] = {{1, 100}, {40, 40}, {100, 100}, {0.001f, 100}, {1e6f, 0}};
    // An out of 0 means that only the range is checked. 40 is already inside [30, 150) and stays,
    // while 1 and 0.001 are both brought to 100.
    for (const Case& c : cases) {
        const float step = scene::AutomaticGridStep(c.in);
        if (c.out > 0) EXPECT_FLOAT_EQ(step, c.out) << c.in;
        EXPECT_GE(step, 30) << c.in;
        EXPECT_LT(step, 150) << c.in;
    }
    // An input with no usable step gives 0, which the range above can never contain.
    EXPECT_EQ(scene::AutomaticGridStep(0), 0);
    EXPECT_EQ(scene::AutomaticGridStep(std::numeric_limits<float>::infinity()), 0);
}

TEST_F(SceneOverlay, UnitsDecideTheGridOrNone) {
    scene::OverlayGrid g;
    EXPECT_FALSE(scene::ComputeOverlayGrid(0, 1, &g));
    EXPECT_FALSE(scene::ComputeOverlayGrid(-2, 1, &g));
    EXPECT_FALSE(scene::ComputeOverlayGrid(std::numeric_limits<float>::quiet_NaN(), 1, &g));
    EXPECT_FALSE(scene::ComputeOverlayGrid(1e-45f, 1, &g)) << "a step that is not finite";
    // The grid options are all off here, yet a true result still describes a grid: 10 lines, step
    // 100 and one subdivision. g is read only after the call returned true.
    ASSERT_TRUE(scene::ComputeOverlayGrid(1, 1, &g));
    EXPECT_EQ(g.lines, 10);
    EXPECT_FLOAT_EQ(g.step, 100);
    EXPECT_EQ(g.sub, 1);
    ui::opt::RareGrid = ui::opt::DenseGrid = true;  // dense wins
    ASSERT_TRUE(scene::ComputeOverlayGrid(1, 1, &g));
    EXPECT_EQ(g.sub, 4);
    scene::WorldUnitsMode = true;
    // In this mode the second argument matters: 0.4 brings the step from 100 to 40 with the first
    // argument unchanged.
    ASSERT_TRUE(scene::ComputeOverlayGrid(1, 0.4f, &g));
    EXPECT_FLOAT_EQ(g.step, 40);
}

TEST_F(SceneOverlay, TheGridLinesGiveWayToTheShownAxes) {
    // Two lines on each side of the centre, 50 apart, with no subdivisions: five per direction,
    // reaching 2 x 50 = 100 from the centre, the value returned.
    const scene::OverlayGrid g{2, 50, 0};
    EXPECT_FLOAT_EQ(scene::QueueOverlayGrid(g), 100);
    EXPECT_FLOAT_EQ(scene::CurrentGridStep, 50);
    EXPECT_EQ(RS::WorldLines().count, 2 * 2 * 5);
    EXPECT_EQ(LinesAt(true, 0), 1);
    RS::WorldLines().Reset();
    ui::opt::ShowAxis = ui::opt::ShowAxisX = true;
    scene::QueueOverlayGrid(g);
    // The line along x at z = 0 lies where the axis is drawn, so it is left out; the one along z
    // stays, since ShowAxisZ is off.
    EXPECT_EQ(LinesAt(true, 0), 0) << "the X axis is visible";
    EXPECT_EQ(LinesAt(false, 0), 1);
    RS::WorldLines().Reset();
    // One subdivision: faint second ends between the main lines.
    scene::QueueOverlayGrid({1, 100, 1});
    // Main lines: 2 directions x 3, less the one the X axis replaces, is 5. Faint ones: 2 x 2 is
    // 4. Nine lines make 18 vertices.
    EXPECT_EQ(RS::WorldLines().count, 2 * (2 * 3 - 1 + 2 * 2));
    EXPECT_EQ(LinesAt(true, -50), 1);
    // Shift binds tighter than &, so this is the top byte of the colour with only bit 0x40 kept: 0
    // or 64.
    EXPECT_EQ(RS::WorldLines()[RS::WorldLines().count - 1].color[3], ui::opt::GridColor1 >> 24 & 0x40);
}

TEST_F(SceneOverlay, SymmetryPlanesSpanTheBoxAndFollowTheTransform) {
    const float box[6] = {-1, -2, -3, 1, 2, 3};
    comms::cMat4 m;
    m.SetIdentity();
    m.m[12] = 10;  // moved along x
    // Bits 1 and 4 pick the X and Z planes. The X plane's eight outline vertices are queued first,
    // at 0.5 + 10 = 10.5; the Z plane keeps 0.25, as the matrix moves only x.
    scene::QueueSymmetryPlanes(1 | 4, cVec3(0.5f, 0, 0.25f), box, m);
    // Two quads (two triangles each) and their outlines.
    EXPECT_EQ(RS::WorldTriangles().count, 2 * 2 * 3);
    ASSERT_EQ(RS::WorldLines().count, 2 * 4 * 2);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(RS::WorldLines()[i].x, 10.5f);
    for (int i = 8; i < 16; ++i) EXPECT_FLOAT_EQ(RS::WorldLines()[i].z, 0.25f);
}

// A tool whose edited object stands moved along x: its mirror planes move
// with it.
class MovedObjectTool : public paint::BasicTool {
public:
    bool IsActive() override { return true; }
    void GetObjectTransform(comms::cMat4* out) override {
        out->SetIdentity();
        out->m[12] = 10;
    }
};

TEST_F(SceneOverlay, TheDrawnPlanesFollowTheActiveToolsObject) {
    render_testing::RecordingRenderer renderer;
    paint::ResetToolRegistryForTests();
    MovedObjectTool tool;
    paint::RegisterTool(&tool, "MovedObjectTool");
    // None of these settings is covered by the fixture, so they are copied here and put back
    // before the checks.
    const int flags = paint::SymmetryFlags;
    const comms::cVec3 centre = paint::SymmetryCentre;
    float box[6];
    for (int i = 0; i < 6; ++i) box[i] = paint::SymmetryBox[i];
    const bool shown = app::PaintRoom().showSymmetryPlane, grid = ui::opt::ShowGrid;
    paint::SymmetryFlags = 1;
    paint::SymmetryCentre = cVec3(0.5f, 0, 0);
    const float b[6] = {-1, -2, -3, 1, 2, 3};
    for (int i = 0; i < 6; ++i) paint::SymmetryBox[i] = b[i];
    app::PaintRoom().showSymmetryPlane = true;
    // The grid would add its own coloured vertices to the count.
    ui::opt::ShowGrid = false;

    scene::DrawSceneOverlay();

    int moved = 0, unmoved = 0;
    for (const render_testing::RecordedDraw& d : renderer.draws) {
        // Vertex<ColoredVertex> reads the draw's data as that type, so draws of another layout
        // have to be passed over.
        if (d.stride != int(sizeof(comms::ColoredVertex))) continue;
        for (int i = 0; i < d.vertexCount; ++i) {
            const float x = d.Vertex<comms::ColoredVertex>(i).x;
            // 10.5 and 0.5 are exact in binary, so == is enough; the box corners at -1 and 1 land
            // on neither value.
            moved += x == 10.5f;
            unmoved += x == 0.5f;
        }
    }
    paint::SymmetryFlags = flags;
    paint::SymmetryCentre = centre;
    for (int i = 0; i < 6; ++i) paint::SymmetryBox[i] = box[i];
    app::PaintRoom().showSymmetryPlane = shown;
    ui::opt::ShowGrid = grid;
    paint::ResetToolRegistryForTests();
    EXPECT_GT(moved, 0) << "the X plane drawn at the object's x = 0.5";
    EXPECT_EQ(unmoved, 0);
}

TEST_F(SceneOverlay, DrawingFlushesEverythingItQueued) {
    render_testing::RecordingRenderer renderer;
    ui::opt::ShowAxis = ui::opt::ShowAxisX = ui::opt::ShowAxisY = ui::opt::ShowAxisZ = true;
    scene::DrawSceneOverlay();
    EXPECT_EQ(RS::WorldLines().count, 0);
    EXPECT_GT(renderer.draws.size(), 0u);
}

// The frame of the navigation zone: the dock space inset by the zone width,
// moved right by the tool panel and down by 28 pixels, in white with alpha
// trunc(opacity x 255). Rectangles and alphas worked out by hand; the
// outline's four segments as the Direct3D path queues them from the corners
// (x0, y0, x1, y1), y counted from the bottom of the 1000 x 800 viewport:
// (x0, y1)-(x0, y0 + 1), (x0 + 1, y1)-(x1 - 1, y1), (x1 - 1, y1)-(x1 - 1, y0),
// (x0, y0 + 1)-(x1 - 1, y0 + 1), both y flipped.
TEST_F(SceneOverlay, TheNavigationFrameOutlinesTheZonesInnerEdge) {
    render_testing::RecordingRenderer renderer;
    comms::cViewer camera;
    const float viewport[4] = {0, 0, 1000, 800};
    std::copy(viewport, viewport + 4, camera.params.viewport);
    camera.UpdateCamera();
    comms::cRender::SetCurrentCamera(&camera);
    ui::NaviSystem& navi = ui::NaviScheme();
    const bool savedShown = navi.DisplayNaviZone, savedGrid = ui::opt::ShowGrid;
    const int savedWidth = navi.NaviZoneWidth, savedPanel = ui::ToolPanel().width, savedFlags = paint::SymmetryFlags;
    const float savedOpacity = navi.NaviZoneOpacity;
    ui::BaseWidget* savedDock = ui::CentralDockSpace();
    // Grid and planes would add coloured lines of their own; the axes are already off from SetUp.
    ui::opt::ShowGrid = false;
    paint::SymmetryFlags = 0;
    // Lives on the stack, so CentralDockSpace must get its old pointer back before the test ends.
    ui::BaseWidget dock;
    dock.ScreenX = 100, dock.ScreenY = 50, dock.Width = 800, dock.Height = 600;

    const struct {
        const char* what;
        bool shown, docked;
        int margin, panel;
        float opacity;
        float rect[4];  // left, top, width, height; none drawn when width is 0
        int alpha;
    } cases[] = {
        // 100 + 20 + 60, 50 + 20 + 28, 800 - 40 - 60, 600 - 40 - 28; 0.3 x 255 = 76.5.
        {"panel and margin", true, true, 20, 60, 0.3f, {180, 98, 700, 532}, 76},
        // 100 + 10, 50 + 10 + 28, 800 - 20, 600 - 20 - 28; 0.5 x 255 = 127.5.
        {"no tool panel", true, true, 10, 0, 0.5f, {110, 88, 780, 552}, 127},
        {"opaque, no margin", true, true, 0, 40, 1.0f, {140, 78, 760, 572}, 255},
        {"beyond the slider", true, true, 0, 0, 3.0f, {100, 78, 800, 572}, 255},
        {"zone not shown", false, true, 20, 60, 0.3f, {0, 0, 0, 0}, 0},
        {"no dock space", true, false, 20, 60, 0.3f, {0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        navi.DisplayNaviZone = c.shown;
        navi.NaviZoneWidth = c.margin;
        navi.NaviZoneOpacity = c.opacity;
        ui::ToolPanel().width = c.panel;
        ui::CentralDockSpace() = c.docked ? &dock : nullptr;
        renderer.draws.clear();
        scene::DrawSceneOverlay();
        std::vector<comms::ColoredVertex> lines;
        for (const render_testing::RecordedDraw& d : renderer.draws) {
            if (d.primitive != comms::PrimLines || d.stride != int(sizeof(comms::ColoredVertex))) continue;
            for (int i = 0; i < d.vertexCount; ++i) lines.push_back(d.Vertex<comms::ColoredVertex>(i));
        }
        EXPECT_EQ(RS::ScreenLines().count, 0) << c.what << ": flushed";
        if (c.rect[2] == 0) {
            EXPECT_TRUE(lines.empty()) << c.what;
            continue;
        }
        const float x0 = c.rect[0], y0 = c.rect[1], x1 = c.rect[0] + c.rect[2], y1 = c.rect[1] + c.rect[3];
        const float h = 800;
        // For the first case x0 = 180, y0 = 98, x1 = 880, y1 = 630, so the left side runs from
        // (180, 170) to (180, 701) and the right side, without the - 1, from (879, 170) to (879,
        // 702).
        const float expected[8][2] = {{x0, h - y1},     {x0, h - y0 - 1},     {x0 + 1, h - y1},     {x1 - 1, h - y1},
                                      {x1 - 1, h - y1}, {x1 - 1, h - y0},     {x0, h - y0 - 1},     {x1 - 1, h - y0 - 1}};
        ASSERT_EQ(lines.size(), 8u) << c.what;
        for (int i = 0; i < 8; ++i) {
            EXPECT_FLOAT_EQ(lines[size_t(i)].x, expected[i][0]) << c.what << " " << i;
            EXPECT_FLOAT_EQ(lines[size_t(i)].y, expected[i][1]) << c.what << " " << i;
            EXPECT_EQ(lines[size_t(i)].color[0], 255) << c.what;
            EXPECT_EQ(lines[size_t(i)].color[1], 255) << c.what;
            EXPECT_EQ(lines[size_t(i)].color[2], 255) << c.what;
            // An opacity of 3 has to be held at full alpha; 3 x 255 = 765 would not fit the byte.
            EXPECT_EQ(int(lines[size_t(i)].color[3]), c.alpha) << c.what;
        }
    }
    navi.DisplayNaviZone = savedShown;
    navi.NaviZoneWidth = savedWidth;
    navi.NaviZoneOpacity = savedOpacity;
    ui::ToolPanel().width = savedPanel;
    ui::CentralDockSpace() = savedDock;
    ui::opt::ShowGrid = savedGrid;
    paint::SymmetryFlags = savedFlags;
    comms::cRender::SetCurrentCamera(nullptr);
}

}  // namespace

#pragma once
// The world of the frame step's tests, made of the real services: the
// headless main window with its hand-stepped clock and fake keys, the
// application's scene holding a small built model (n x n unit quads in the
// plane z = 0), the real tool registry with recording tools, a current pen
// shape, the real options and pen values (put back afterwards), the widget
// kit's roots and a recording renderer as the GPU device.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "app/input/key_table.h"
#include "app/frame/paint_room_state.h"
#include "app/frame/stroke_state.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/widget_hooks.h"
#include "tests/support/user_data_folder.h"
#include "paint/strokes/modificators.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/texel_paint.h"
#include "paint/tools/pressure_curves.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/scene_widget.h"
#include "tests/comms/core/window_fixture.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/paint/fake_tool.h"
#include "tests/scene/quad_grid_fixture.h"
#include "ui/commands/grid2d.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/kit/widget_tree.h"

namespace app_testing {

using paint_testing::Log;

// A tool of the frame tests: it notes its hooks in paint_testing::Log()
// ("<name>.<hook>"), gives chosen answers to the panel and hint questions and
// remembers the stroke flag its input step saw.
class FrameTool : public paint_testing::FakeTool {
public:
    using FakeTool::FakeTool;
    const char* hint = "";
    int shapes[3] = {0, 0, 0};  // pen panel, menus, options panel
    bool keepsSpecialPen = true;
    bool strokeActiveAtInput = false;

    const char* GetWorkHintKey() override { return hint; }
    int GetPenPanelState() override { return shapes[0]; }
    int GetMenuState() override { return shapes[1]; }
    int GetOptionsPanelState() override { return shapes[2]; }
    bool KeepsSpecialPen() override { return keepsSpecialPen; }
    void BuildPenPanel() override { Note("penPanel"); }
    void RenderScene() override { Note("render"); }
    void ProcessInput() override {
        strokeActiveAtInput = app::PaintRoom().strokeActive;
        Note("input");
    }
};

class FrameWorld : public testing_support::WindowFixture {
protected:
    static constexpr int kQuads = 4;
    // Tool switches write the pen state of the tool left into the user data
    // folder: keep it out of the documents folder.
    testing_support::TempUserDataFolder userData;

    void SetUp() override {
        WindowFixture::SetUp();
        savedWidgetHooks = comms::widget_hooks::Get();
        savedPen = ui::opt::GeneralPen;
        savedSensitivity = ui::opt::PenSensivity;
        savedPivot = ui::opt::PivotType;
        savedHide = ui::opt::HidePenConstantly;
        savedLock = ui::opt::LockSymmetry;
        savedHints = ui::opt::ShowHints;
        savedGridSize = ui::opt::Grid2DSize;
        savedGridSub = ui::opt::Grid2DSub;
        savedGrid = ui::Grid2D();
        comms::cRender::InstallWidgetDrawHooks();  // as a new renderer does: the camera, text and lines
        app::BuildKeyTable();
        app::ResetInputQueryState();
        app::ResetFrameState();
        app::ResetPaintRoomStateForTesting();
        app::ResetStrokeStepForTesting();
        paint::ResetToolRegistryForTests();
        paint::ResetStrokeState();
        paint::ClearPressureCurveEdits();
        paint::StrokeMode = 0;
        paint::AreaOperationMode = 0;
        paint::SegmentClicks = 0;
        Log().clear();
        scene::AppScene.Clear(true);
        BuildModel();
        scene::ShiftDragState = 0;
        const float roots[4] = {0, 0, 1e8f, 1e8f};
        ui::CreateWidgetRoots(roots);
        paint::RegisterTool(&brush, "Brush");
        paint::EnterTool(&brush);
        paint::CurrentPen = &pen;
        Log().clear();
    }
    void TearDown() override {
        paint::CurrentPen = nullptr;
        paint::ResetToolRegistryForTests();
        paint::ResetStrokeState();
        paint::ClearPressureCurveEdits();
        paint::StrokeMode = 0;
        paint::AreaOperationMode = 0;
        paint::SegmentClicks = 0;
        ui::ResetWidgetTargets();
        ui::ClearTopLevelWidgets();
        scene::AppScene.Clear(true);
        scene::ShiftDragState = 0;
        comms::cRender::SetCurrentCamera(nullptr);
        app::SetCursorOverride(false, 0, 0);
        app::ResetFrameState();
        app::ResetPaintRoomStateForTesting();
        app::ResetStrokeStepForTesting();
        app::SetPaintRoomRandomSource(nullptr);
        app::SetStrokeStepRandomSource(nullptr);
        app::ResetInputQueryState();
        paint::ColorChoice = 0;  // the pen's colour list back to the first colour
        ui::opt::GeneralPen = savedPen;
        ui::opt::PenSensivity = savedSensitivity;
        ui::opt::PivotType = savedPivot;
        ui::opt::HidePenConstantly = savedHide;
        ui::opt::LockSymmetry = savedLock;
        ui::opt::ShowHints = savedHints;
        ui::opt::Grid2DSize = savedGridSize;
        ui::opt::Grid2DSub = savedGridSub;
        ui::Grid2D() = savedGrid;
        ui::AllowRadiusVariation = false;
        ui::OptionsPanel = nullptr;
        comms::widget_hooks::Get() = savedWidgetHooks;
        Log().clear();
        WindowFixture::TearDown();
    }

    // The model: kQuads x kQuads unit quads from the origin, with its bounds.
    static void BuildModel() {
        scene_testing::BuildQuadGrid(scene::AppScene, kQuads);
        scene::AppScene.Bounds.min = comms::cVec3(0, 0, 0);
        scene::AppScene.Bounds.max = comms::cVec3(float(kQuads), float(kQuads), 0);
    }
    // The tool becomes the current one in place of the one before (whose
    // leave hook runs) and the selected one of the tool list, so that the
    // frame's tool switch keeps it; the log starts empty.
    static void MakeCurrent(paint::BasicTool& tool) {
        paint::GetActiveTool()->OnDeactivate();
        paint::EnterTool(&tool);
        for (int i = 0; paint::GetListedTool(0, i); ++i)
            if (paint::GetListedTool(0, i) == &tool) paint::SetSelectedListPosition(i);
        Log().clear();
    }

    // The clock, the frame timer and the key snapshot move on by ms.
    void Advance(uint32_t ms) { Frame(ms / 1000.0); }
    int Count(const std::string& s) const {
        int n = 0;
        for (const auto& c : Log()) n += c == s;
        return n;
    }
    bool Called(const std::string& s) const { return Count(s) > 0; }

    // The pen is over the model at a point (a valid cursor hit on face 0),
    // or over nothing.
    static void HitAt(float x, float y, float z = 0) {
        scene::SurfacePick& p = scene::AppScene.PenHit;
        p = scene::SurfacePick();
        p.Hit = 1;
        p.Face = 0;
        p.Point = comms::cVec3(x, y, z);
    }
    static void NoHit() { scene::AppScene.PenHit = scene::SurfacePick(); }

    render_testing::RecordingRenderer renderer;
    FrameTool brush{0.0f};
    paint::BasicPenShape pen;

private:
    comms::widget_hooks::Table savedWidgetHooks;
    ui::opt::GeneralPenOptions savedPen;
    float savedSensitivity = 0;
    int savedPivot = 0;
    bool savedHide = false, savedLock = false, savedHints = false;
    int savedGridSize = 0, savedGridSub = 0;
    ui::Grid2DState savedGrid;
};

}  // namespace app_testing

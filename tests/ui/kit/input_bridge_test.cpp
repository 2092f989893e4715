#include "ui/kit/input_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame/paint_room_state.h"
#include "app/input/key_table.h"
#include "comms/core/input.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/free_viewer.h"
#include "comms/widgets/widget.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_view.h"
#include "tests/comms/core/window_fixture.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/widget_tree.h"
#include "tests/support/widget_lambdas.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/options/navi_system.h"
#include "ui/options/navigation.h"
#include "ui/options/navigation_steps.h"
#include "ui/menus/main_interface.h"
#include "ui/options/draw2d.h"

namespace {

std::vector<std::string> g_events;
bool g_handle = false;
float g_px = 0, g_py = 0;

struct DockLike : ui::BaseWidget {
    void OnDropped() override { g_events.push_back("dropped"); }
};

// The bridge over the real routing: a widget covering the client area logs
// the kit messages it is sent and takes them while g_handle is set.
class Bridge : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        app::BuildKeyTable();
        ui::ResetSplitterExtraPasses();  // a splitter drag elsewhere may have asked for some
        g_events.clear();
        g_handle = false;
        ui::Input() = ui::InputState{};
        saved_ = ui::GetBridgeInputs();
        ui::GetBridgeInputs().isDoubleClick = [] { return false; };
        ui::GetBridgeInputs().pointerInClient = [](float* x, float* y, float* w, float* hh) {
            *x = g_px;
            *y = g_py;
            *w = 640;
            *hh = 480;
            return true;
        };
        g_px = g_py = 10;
        area = new ui::BaseWidget;
        area->Name = "Area";
        area->Width = 640;
        area->Height = 480;
        area->ScreenX = area->ScreenY = 0;
        ui::AddTopLevelWidget(area);
        for (int event : {ui::kEventLeftDown, ui::kEventRightDown, ui::kEventDrop})
            area->SetCallback(event, testing_support::OnEvent([event] {
                g_events.push_back(std::to_string(event));
                return g_handle;
            }));
    }
    void TearDown() override {
        ui::GetBridgeInputs() = saved_;
        ui::ClearTopLevelWidgets();
        ui::ResetWidgetTargets();
        ui::SetInterfaceHidden(false);
        ui::Input() = ui::InputState{};
        WindowFixture::TearDown();
    }
    void LeftButton(bool down) {
        devices.Press(win32::VK_LBUTTON, down);
        Frame(0.01);
    }
    ui::BridgeInputs saved_{};
    ui::BaseWidget* area = nullptr;
};

TEST_F(Bridge, EngineKeysBecomeKitMessages) {
    struct Case {
        int key;
        bool dbl;
        int message;
        uint32_t param;
    };
    const Case cases[] = {
        {93, false, 513, 0},          {93, true, 515, 0},           {94, false, 516, 0},
        {94, true, 518, 0},           {95, false, 519, 0},          {95, true, 521, 0},
        {96, false, 522, 0x00780000}, {97, false, 522, 0xFF880000},
    };
    for (const Case& c : cases) {
        const ui::KitMessage m = ui::KitMessageForPress(c.key, c.dbl);
        EXPECT_EQ(m.message, c.message) << c.key;
        EXPECT_EQ(m.param, c.param) << c.key;
    }
    EXPECT_EQ(ui::KitMessageForRelease(93).message, 514);
    EXPECT_EQ(ui::KitMessageForRelease(94).message, 517);
    EXPECT_EQ(ui::KitMessageForRelease(95).message, 520);
    const ui::KitMessage k = ui::KitMessageForPress(10, false);
    EXPECT_EQ(k.message, 256);
    EXPECT_EQ(k.param, uint32_t(app::GetKeyCodeAt(10)));
    EXPECT_EQ(ui::KitMessageForRelease(10).message, 257);
    // Out of the key table: -1 as the code.
    EXPECT_EQ(ui::KitMessageForPress(500, false).param, 0xFFFFFFFFu);
}

TEST_F(Bridge, InputBridgeForwardsAndClearsTheViewPress) {
    ui::IntfWidget1 w;
    w.OnMouseMove();  // hovers the area
    EXPECT_FALSE(w.OnKeyDown(93));  // not taken: the press stays with the view
    EXPECT_TRUE(ui::Input().ViewPress);
    EXPECT_EQ(g_events, (std::vector<std::string>{"513"}));

    g_handle = true;
    EXPECT_TRUE(w.OnKeyDown(93));
    EXPECT_FALSE(ui::Input().ViewPress);  // a handled left press leaves the view
    ui::Input().KeepViewPress = true;     // a callback keeps the press with the view, once
    EXPECT_TRUE(w.OnKeyDown(93));
    EXPECT_TRUE(ui::Input().ViewPress);
    EXPECT_FALSE(ui::Input().KeepViewPress);
    EXPECT_TRUE(w.OnKeyDown(93));
    EXPECT_FALSE(ui::Input().ViewPress);
    ui::Input().ViewPress = true;
    EXPECT_TRUE(w.OnKeyDown(94));  // only the left press clears it
    EXPECT_TRUE(ui::Input().ViewPress);
    EXPECT_EQ(g_events.back(), "516");
}

TEST_F(Bridge, ReleasingTheLeftButtonEndsADragOnce) {
    ui::IntfWidget1 w;
    auto* dock = new DockLike;
    ui::AddTopLevelWidget(dock);
    dock->SetCallback(ui::kEventDragEnded, testing_support::OnEvent([] {
        g_events.push_back("ended");
        return false;
    }));
    ui::DraggedWidget() = dock;
    ui::ResizedFrame() = dock;
    LeftButton(true);
    w.OnMouseMove();
    EXPECT_TRUE(g_events.empty());
    LeftButton(false);
    w.OnMouseMove();
    w.OnMouseMove();
    // The dragged widget is offered to the widget under the pointer.
    EXPECT_EQ(g_events, (std::vector<std::string>{"ended", std::to_string(ui::kEventDrop), "dropped"}));
    EXPECT_EQ(ui::DraggedWidget(), nullptr);
    EXPECT_EQ(ui::ResizedFrame(), nullptr);
}

TEST_F(Bridge, CursorQueryNeedsTwoPixelsFromTheRightAndBottom) {
    ui::IntfWidget1 w;
    int cursor = 0;
    ui::Input().CursorShape = 7;
    g_px = 100;
    g_py = 100;
    EXPECT_TRUE(w.GetCursor(cursor));
    EXPECT_EQ(cursor, 7);
    g_px = 639;  // last column
    EXPECT_FALSE(w.GetCursor(cursor));
    g_px = 637;
    EXPECT_TRUE(w.GetCursor(cursor));
    g_py = 478;
    EXPECT_FALSE(w.GetCursor(cursor));
    g_py = -1;
    EXPECT_FALSE(w.GetCursor(cursor));
}

TEST_F(Bridge, DrawingBridgeLaysOutAndPaintsUnlessHidden) {
    static int passes;
    passes = 0;
    area->SetCallback(ui::kEventPaint, testing_support::OnEvent([] {
        ++passes;
        return false;
    }));
    ui::IntfWidget2 w;
    w.OnRender();
    w.OnRender();
    EXPECT_EQ(passes, 2);  // no splitter drag asks for more passes yet
    ui::SetInterfaceHidden(true);
    w.OnRender();
    EXPECT_EQ(passes, 2);
}

// The main dock space spans the client area; the view's dock space is the
// hole in its middle (100..540 x 40..400). The flag is up only while a
// stroke runs and the pointer is over the panels around the view.
TEST_F(Bridge, PointerOverDockNeedsAStrokeAndThePointerOverThePanels) {
    ui::BaseWidget dock, view;
    dock.ScreenX = dock.ScreenY = 0;
    dock.Width = 640, dock.Height = 480;
    view.ScreenX = 100, view.ScreenY = 40;
    view.Width = 440, view.Height = 360;
    ui::MainDockSpace() = &dock;
    ui::CentralDockSpace() = &view;
    app::PaintRoom().strokeActive = true;
    struct Case {
        float x, y;
        bool stroke;
        bool over;
    };
    const Case cases[] = {
        {20, 200, true, true},     // the left panel
        {600, 450, true, true},    // the lower right panel
        {300, 200, true, false},   // the view
        {100, 40, true, false},    // the view's first pixel
        {20, 200, false, false},   // no stroke
        {700, 200, true, false},   // outside the window
    };
    for (const Case& c : cases) {
        g_px = c.x, g_py = c.y;
        app::PaintRoom().strokeActive = c.stroke;
        ui::PointerOverDock() = !c.over;
        ui::UpdatePointerOverDock();
        EXPECT_EQ(ui::PointerOverDock(), c.over) << c.x << "," << c.y << " stroke " << c.stroke;
    }
    // Without a main dock space nothing is over it; the drawing bridge
    // clears the flag at its start.
    g_px = 20, g_py = 200;
    app::PaintRoom().strokeActive = true;
    ui::MainDockSpace() = nullptr;
    ui::PointerOverDock() = true;
    ui::IntfWidget2 w;
    w.OnRender();
    EXPECT_FALSE(ui::PointerOverDock());
    ui::CentralDockSpace() = nullptr;
    app::PaintRoom().strokeActive = false;
}

// A widget that takes the right and middle buttons: the 3D view, ahead of
// the widgets, leaves the middle press to it while the pointer is over it,
// and its window beneath (the area here, which takes right presses) never
// sees its right press.
TEST_F(Bridge, AWidgetThatTakesTheOtherButtonsGetsThemBeforeTheViewAndItsWindow) {
    comms::cFreeViewer viewer;
    comms::cRender::SetCurrentCamera(&viewer);
    auto* taker = new ui::BaseWidget;
    taker->X = taker->Y = taker->ScreenX = taker->ScreenY = 100;
    taker->Width = taker->Height = 100;
    taker->State2 |= ui::kState2TakesOtherButtons;
    area->AddChild(taker);
    g_handle = true;
    ui::IntfWidget1 w;
    const struct {
        float x, y;
        bool overTaker;
    } cases[] = {{150, 150, true}, {20, 20, false}};
    for (const auto& c : cases) {
        g_events.clear();
        g_px = c.x, g_py = c.y;
        w.OnMouseMove();
        EXPECT_EQ(viewer.buttonsEnabled, !c.overTaker) << c.x;
        // The view's own middle drag starts only beside the taker.
        EXPECT_EQ(viewer.OnKeyDown(comms::keys::kMiddleButton), !c.overTaker) << c.x;
        viewer.OnKeyUp(comms::keys::kMiddleButton);
        w.OnKeyDown(94);
        EXPECT_EQ(g_events == std::vector<std::string>{"516"}, !c.overTaker) << c.x;
    }
    comms::cRender::SetCurrentCamera(nullptr);
}

TEST_F(Bridge, BridgesGoIntoLayersOneAndFour) {
    comms::ClearWidgets();
    ui::CreateViewportBridges();
    ui::CreateViewportBridges();  // once only
    EXPECT_NE(dynamic_cast<ui::IntfWidget1*>(comms::GetWidgetById(1 << 16)), nullptr);
    EXPECT_EQ(comms::GetWidgetById(1 << 16 | 1), nullptr);
    EXPECT_NE(dynamic_cast<ui::IntfWidget2*>(comms::GetWidgetById(4 << 16)), nullptr);
    EXPECT_EQ(comms::GetWidgetById(4 << 16 | 1), nullptr);
    comms::ClearWidgets();
}

// The 3D view's camera (ahead of the widgets in the engine's layers), the
// bridges, a middle-button binding that moves the view, and the UV tool's
// preview as a kit window at (100, 100), 200 x 200 pixels.
class PreviewNavigation : public Bridge {
protected:
    void SetUp() override {
        Bridge::SetUp();
        comms::ClearWidgets();
        viewer = new comms::cFreeViewer();
        comms::AddWidget(viewer, 2);
        comms::cRender::SetCurrentCamera(viewer);
        ui::CreateViewportBridges();
        ui::ClearNavigationEvents();
        ui::NaviScheme().AddEvent();
        ui::NaviScheme().Events[0]->Keys.Set("MMB");
        ui::NaviScheme().Events[0]->ActionType = ui::kNaviMoveScreen;
        ui::ResetNavigationState();
        ui::UseProgramNavigationInputs();

        retopo::UV_map_Tool& t = *retopo::GetUVMapTool();
        keptView = t.UVView;
        keptFromScene = t.MeshFromScene;
        keptZoom = retopo::UVViewZoom;
        keptPan = retopo::UVViewPan;
        std::copy(retopo::UVViewScale, retopo::UVViewScale + 2, keptScale);
        preview = new ui::BaseWidget;
        preview->ScreenX = preview->ScreenY = 100;
        preview->Width = preview->Height = 200;
        ui::AddTopLevelWidget(preview);
        preview->SetCallback(ui::kEventWheel, ui::NewCallback(&t, &retopo::UV_map_Tool::OnUVPreviewWheel));
        t.UVView = preview;
        t.MeshFromScene = true;
        retopo::UVViewScale[0] = retopo::UVViewScale[1] = 200;
        retopo::UVViewZoom = 1;
        retopo::UVViewPan = comms::cVec2(0, 0);
    }
    void TearDown() override {
        retopo::UV_map_Tool& t = *retopo::GetUVMapTool();
        t.UVView = keptView;
        t.MeshFromScene = keptFromScene;
        retopo::UVViewZoom = keptZoom;
        retopo::UVViewPan = keptPan;
        std::copy(keptScale, keptScale + 2, retopo::UVViewScale);
        ui::ClearNavigationEvents();
        ui::ResetNavigationState();
        comms::cRender::SetCurrentCamera(nullptr);
        comms::ClearWidgets();
        Bridge::TearDown();
    }
    // The engine's events as the window delivers them, through every layer.
    void Key(int key, bool pressed, float wheel = 0) {
        const int vk = key == comms::keys::kMiddleButton ? win32::VK_MBUTTON
                       : key == comms::keys::kAlt        ? win32::VK_MENU
                                                         : 0;
        if (vk) devices.Press(vk, pressed);
        Frame(0.01);
        comms::cInput::ClearEvents();
        auto* e = new comms::cInputEvent;
        e->type = comms::kEventKeyChange;
        e->key = key;
        e->pressed = pressed ? 1 : 0;
        e->wheel = wheel;
        comms::cInput::PostEvent(e, false);
        comms::cWidgets::HandleInputEvents();
    }
    void MoveTo(float x, float y) {
        auto* e = new comms::cInputEvent;
        e->type = comms::kEventMouseMove;
        e->delta = comms::cVec2(x - g_px, y - g_py);
        g_px = x, g_py = y;
        comms::cInput::PostEvent(e, false);
        comms::cWidgets::HandleInputEvents();
    }
    void MiddleDrag(float x, float y, float dx, float dy) {
        MoveTo(x, y);
        Key(comms::keys::kMiddleButton, true);
        MoveTo(x + dx, y + dy);
        Key(comms::keys::kMiddleButton, false);
    }
    comms::cFreeViewer* viewer = nullptr;
    ui::BaseWidget* preview = nullptr;
    ui::BaseWidget* keptView = nullptr;
    bool keptFromScene = false;
    float keptZoom = 1, keptScale[2] = {0, 0};
    comms::cVec2 keptPan;
};

TEST_F(PreviewNavigation, AMiddleDragOverThePreviewPansItAndElsewhereTheCamera) {
    const comms::cVec3 centre = viewer->centre;
    MiddleDrag(150, 150, 20, 10);
    // The layout follows the pointer: 20 and 10 pixels on a 200-pixel square.
    EXPECT_NEAR(retopo::UVViewPan.x, -0.1f, 1e-5f);
    EXPECT_NEAR(retopo::UVViewPan.y, -0.05f, 1e-5f);
    EXPECT_EQ(viewer->centre, centre);
    EXPECT_FALSE(comms::IsAnyWidgetCaptured());

    // In the 3D view the camera takes the middle button as before.
    const comms::cVec2 pan = retopo::UVViewPan;
    MoveTo(600, 400);
    Key(comms::keys::kMiddleButton, true);
    EXPECT_TRUE(comms::IsWidgetCaptured(viewer));
    MoveTo(620, 410);
    Key(comms::keys::kMiddleButton, false);
    EXPECT_NE(viewer->centre, centre);
    EXPECT_EQ(retopo::UVViewPan.x, pan.x);
    EXPECT_EQ(retopo::UVViewPan.y, pan.y);

    // A hidden preview is no view of its own.
    preview->State &= uint8_t(~ui::kStateVisible);
    const comms::cVec3 moved = viewer->centre;
    MoveTo(150, 150);
    Key(comms::keys::kMiddleButton, true);
    EXPECT_TRUE(comms::IsWidgetCaptured(viewer));
    Key(comms::keys::kMiddleButton, false);
    MiddleDrag(150, 150, 20, 10);
    EXPECT_NE(viewer->centre, moved);
    EXPECT_EQ(retopo::UVViewPan.x, pan.x);
}

TEST_F(PreviewNavigation, TheWheelOverThePreviewZoomsItAndLeavesThePen) {
    const comms::cVec3 centre = viewer->centre;
    MoveTo(150, 150);
    Key(comms::keys::kWheelUp, true, 1);
    EXPECT_NEAR(retopo::UVViewZoom, std::exp(0.2f), 1e-5f);
    EXPECT_EQ(ui::Input().WheelStep, 0);  // the pen's wheel action gets nothing
    Key(comms::keys::kAlt, true);         // with Alt too: the camera stays
    Key(comms::keys::kWheelDown, true, -1);
    Key(comms::keys::kAlt, false);
    EXPECT_NEAR(retopo::UVViewZoom, 1.0f, 1e-5f);
    EXPECT_EQ(viewer->centre, centre);

    MoveTo(600, 400);  // over the 3D view the wheel is the pen's
    Key(comms::keys::kWheelUp, true, 1);
    EXPECT_NEAR(retopo::UVViewZoom, 1.0f, 1e-5f);
    EXPECT_EQ(ui::Input().WheelStep, 120);
}

}  // namespace

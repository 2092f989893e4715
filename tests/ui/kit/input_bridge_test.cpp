#include "ui/kit/input_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/keytable.h"
#include "comms/core/input.h"
#include "tests/comms/core/window_fixture.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/widget_tree.h"
#include "tests/support/widget_lambdas.h"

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

TEST_F(Bridge, BridgesGoIntoLayersOneAndFour) {
    comms::ClearWidgets();
    ui::CreateViewportBridges();
    ui::CreateViewportBridges();
    ASSERT_NE(ui::InputBridge(), nullptr);
    EXPECT_EQ(comms::GetWidgetLayer(ui::InputBridge()), 1);
    EXPECT_EQ(comms::GetWidgetLayer(ui::DrawBridge()), 4);
    comms::ClearWidgets();
}

}  // namespace

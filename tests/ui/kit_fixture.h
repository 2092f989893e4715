#pragma once
// The widget kit over a headless window for the tests of the kit's widgets:
// the pointer and the clock belong to the test, the buttons go through the
// fake devices, every interface text is 8 pixels a character.

#include <gtest/gtest.h>

#include "app/startup/app_main.h"
#include "app/input/key_table.h"
#include "tests/comms/core/window_fixture.h"
#include "tests/support/interface_font.h"
#include "ui/options/draw2d.h"
#include "ui/kit/input_bridge.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/scroller.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/main_interface.h"

namespace kit_testing {

inline float g_px = 0, g_py = 0;
inline uint32_t g_now = 50000;

class KitFixture : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        saved_ = ui::GetBridgeInputs();
        ui::GetBridgeInputs().pointerInClient = [](float* x, float* y, float* w, float* h) {
            *x = g_px;
            *y = g_py;
            *w = 1000;
            *h = 800;
            return true;
        };
        ui::g_widgetTicks = [] { return g_now; };
        ui::Input() = ui::InputState{};
        ui::SetViewRect({0, 0, 1000, 800});
        ui::SetFullViewRect({0, 0, 1000, 800});
        app::BuildKeyTable();
        app::Frame().trailCount = 0;
        ui::StopDragScrolling();
        g_px = g_py = 0;
        g_now = 50000;
    }
    void TearDown() override {
        ui::StopDragScrolling();
        ui::GetBridgeInputs() = saved_;
        ui::Input() = ui::InputState{};
        ui::ResetWidgetTargets();
        ui::MainWindowWidget() = nullptr;
        ui::DockRoot() = nullptr;
        ui::CentralDockSpace() = nullptr;
        ui::ClearTopLevelWidgets();
        app::Frame().trailCount = 0;
        WindowFixture::TearDown();
    }
    // The main interface a test built goes with its widgets: the next
    // build starts from no roots and redraws its top bar.
    static void ForgetMainInterface() {
        ui::ClearTopLevelWidgets();
        ui::MainPanelRoot() = nullptr;
        ui::MainDockSpace() = nullptr;
        ui::CentralDockSpace() = nullptr;
        ui::TopBarHash() = -1;
    }
    static bool Send(int message, uint32_t param = 0) { return ui::HandleWidgetInput(message, param); }
    static void MoveTo(float x, float y) {
        g_px = x;
        g_py = y;
        Send(ui::kEventMouseMove);
    }
    void Hold(int vk, bool down) {
        devices.Press(vk, down);
        Frame(0.01);
    }
    void PressAt(float x, float y) {
        MoveTo(x, y);
        Hold(win32::VK_LBUTTON, true);
        Send(ui::kEventLeftDown);
    }
    void Release() {
        Hold(win32::VK_LBUTTON, false);
        Send(ui::kEventLeftUp);
    }
    void Wheel(int notches) { Send(ui::kEventWheel, uint32_t(uint16_t(int16_t(notches * 120))) << 16); }
    // The sweep of the frame start, then layout and both drawing passes.
    void DrawFrame() {
        ui::GlobalProcessWidgets();
        ui::LayoutAndDrawWidgets();
    }
public:
    // A plain top-level panel.
    static ui::BaseWidget* Panel(float x, float y, float w, float h) {
        auto* p = new ui::BaseWidget;
        p->X = x;
        p->Y = y;
        p->Width = w;
        p->Height = h;
        ui::AddTopLevelWidget(p);
        return p;
    }
    // A child of the panel at (x, y), w x h.
    static ui::BaseWidget* Child(ui::BaseWidget* panel, float x, float y, float w, float h) {
        auto* c = new ui::BaseWidget;
        c->X = x;
        c->Y = y;
        c->Width = w;
        c->Height = h;
        panel->AddChild(c);
        return c;
    }

protected:
    testing_support::InterfaceFont font{8};
    ui::BridgeInputs saved_{};
};

}  // namespace kit_testing

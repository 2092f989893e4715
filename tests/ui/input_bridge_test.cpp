/*
 * Runs the input and drawing bridge widgets against hooks that only record what they are asked.
 * Each test sets a few globals, calls the bridge's key, move, cursor or render method directly,
 * and compares what the hooks wrote down. The fixture installs the hooks and fake pointer inputs
 * before each test and takes them out afterwards, because both tables are process-wide.
 */
#include "ui/input_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/keytable.h"
#include "comms/core/input.h"
#include "ui/ui_hooks.h"
#include "ui/widget_tree.h"

namespace {

// The hook lambdas capture nothing, so they record into and answer from these globals, which
// outlive a test and are reset in SetUp.
std::vector<std::pair<int, uint32_t>> g_routed;
std::vector<std::string> g_events;
bool g_handle = false;
bool g_keep = false;
int g_viewCleared = 0;
bool g_leftDown = false;
float g_px = 0, g_py = 0;

// Writes into the same list as the drop hook, so one comparison checks the order of both.
struct DockLike : ui::BaseWidget {
    void OnDropped() override { g_events.push_back("dropped"); }
};

class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected parameter of an ordinary key is looked up in this table, so it must exist
        // before a test runs.
        app::BuildKeyTable();
        g_routed.clear();
        g_events.clear();
        g_handle = g_keep = g_leftDown = false;
        g_viewCleared = 0;
        auto& h = ui::ui_hooks::Get();
        h.handleWidgetInput = [](int m, uint32_t p) {
            g_routed.push_back({m, p});
            return g_handle;
        };
        // Reading the flag also clears it, so one request to keep the press covers a single press.
        h.takeKeepViewPress = [] {
            const bool k = g_keep;
            g_keep = false;
            return k;
        };
        h.clearViewPress = [] { ++g_viewCleared; };
        h.leftButtonDown = [] { return g_leftDown; };
        h.dropOnWidgetsUnderPointer = [](void*) { g_events.push_back("offered"); };
        h.currentCursor = [] { return 7; };
        // Saved before the fakes go in, since TearDown puts this copy back; the hooks instead
        // return to an empty table.
        saved_ = ui::GetBridgeInputs();
        ui::GetBridgeInputs().isDoubleClick = [] { return false; };
        ui::GetBridgeInputs().pointerInClient = [](float* x, float* y, float* w, float* hh) {
            *x = g_px;
            *y = g_py;
            *w = 640;
            *hh = 480;
            return true;
        };
    }
    void TearDown() override {
        ui::ui_hooks::Get() = ui::ui_hooks::Table{};
        ui::GetBridgeInputs() = saved_;
        ui::ClearTopLevelWidgets();
        ui::ResetWidgetTargets();
        ui::SetInterfaceHidden(false);
    }
    ui::BridgeInputs saved_{};
};

TEST_F(Bridge, EngineKeysBecomeKitMessages) {
    struct Case {
        int key;
        bool dbl;
        int message;
        uint32_t param;
    };
    // Within a button's group the double press is the press plus 2 and the release plus 1: 513,
    // 515 and 514. The wheel keys share message 522 and differ in the signed high word of the
    // parameter: 0x0078 is 120, 0xFF88 is -120.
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
    // With g_handle false the message is still routed, but the bridge answers false.
    EXPECT_FALSE(w.OnKeyDown(96));
    EXPECT_FALSE(w.OnKeyUp(93));
    EXPECT_FALSE(w.OnMouseMove());
    ASSERT_EQ(g_routed.size(), 3u);
    EXPECT_EQ(g_routed[0], (std::pair<int, uint32_t>{522, 0x00780000u}));
    EXPECT_EQ(g_routed[1].first, 514);
    EXPECT_EQ(g_routed[2].first, 512);

    g_handle = true;
    EXPECT_TRUE(w.OnKeyDown(93));
    EXPECT_EQ(g_viewCleared, 1);
    g_keep = true;  // a callback kept the press with the view, once
    EXPECT_TRUE(w.OnKeyDown(93));
    EXPECT_EQ(g_viewCleared, 1);
    EXPECT_FALSE(g_keep);
    EXPECT_TRUE(w.OnKeyDown(93));
    EXPECT_EQ(g_viewCleared, 2);
    EXPECT_TRUE(w.OnKeyDown(94));  // only the left press clears it
    EXPECT_EQ(g_viewCleared, 2);
}

TEST_F(Bridge, ReleasingTheLeftButtonEndsADragOnce) {
    ui::IntfWidget1 w;
    auto* dock = new DockLike;
    ui::AddTopLevelWidget(dock);
    dock->SetCallback(ui::kEventDragEnded, [] {
        g_events.push_back("ended");
        return false;
    });
    ui::DraggedWidget() = dock;
    ui::ResizedFrame() = dock;
    g_leftDown = true;
    w.OnMouseMove();
    EXPECT_TRUE(g_events.empty());
    g_leftDown = false;
    // The first move after the release ends the drag and empties both slots, so the second adds no
    // events.
    w.OnMouseMove();
    w.OnMouseMove();
    EXPECT_EQ(g_events, (std::vector<std::string>{"ended", "offered", "dropped"}));
    EXPECT_EQ(ui::DraggedWidget(), nullptr);
    EXPECT_EQ(ui::ResizedFrame(), nullptr);
}

TEST_F(Bridge, CursorQueryNeedsTwoPixelsFromTheRightAndBottom) {
    ui::IntfWidget1 w;
    int cursor = 0;
    g_px = 100;
    g_py = 100;
    EXPECT_TRUE(w.GetCursor(cursor));
    EXPECT_EQ(cursor, 7);
    g_px = 639;  // last column
    EXPECT_FALSE(w.GetCursor(cursor));
    g_px = 637;
    EXPECT_TRUE(w.GetCursor(cursor));
    // The column is still the accepted 637, so the row alone causes the refusal: 478 + 2 reaches
    // the height of 480, while 637 + 2 stays below 640.
    g_py = 478;
    EXPECT_FALSE(w.GetCursor(cursor));
    g_py = -1;
    EXPECT_FALSE(w.GetCursor(cursor));
}

TEST_F(Bridge, DrawingBridgeRunsThePassesUnlessHidden) {
    int passes = 0, highlights = 0, extra = 2;
    // Static pointers let the captureless lambdas reach this run's local counters.
    static int* passesP;
    static int* highlightsP;
    static int* extraP;
    passesP = &passes;
    highlightsP = &highlights;
    extraP = &extra;
    auto& h = ui::ui_hooks::Get();
    h.drawWidgetsAndHint = [] { ++*passesP; };
    h.drawScriptHighlights = [] { ++*highlightsP; };
    h.splitterExtraPasses = [] { return *extraP; };
    h.resetSplitterExtraPasses = [] { *extraP = 0; };
    ui::IntfWidget2 w;
    w.OnRender();
    // One regular pass plus the two extra ones; the extra count is then reset, so the next render
    // adds just one.
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(extra, 0);
    w.OnRender();
    EXPECT_EQ(passes, 4);
    ui::SetInterfaceHidden(true);
    w.OnRender();
    EXPECT_EQ(passes, 4);
    // The highlights ran in all three renders, the hidden one included.
    EXPECT_EQ(highlights, 3);

    // Without the hint step the bridge lays out and paints the trees itself.
    h.drawWidgetsAndHint = nullptr;
    ui::SetInterfaceHidden(false);
    auto* root = new ui::BaseWidget;
    ui::AddTopLevelWidget(root);
    root->SetCallback(ui::kEventPaint, [] {
        ++*passesP;
        return false;
    });
    w.OnRender();
    EXPECT_EQ(passes, 5);
}

TEST_F(Bridge, BridgesGoIntoLayersOneAndFour) {
    comms::ClearWidgets();
    ui::CreateViewportBridges();
    // A repeated call must still leave both bridges in their layers.
    ui::CreateViewportBridges();
    ASSERT_NE(ui::InputBridge(), nullptr);
    EXPECT_EQ(comms::GetWidgetLayer(ui::InputBridge()), 1);
    EXPECT_EQ(comms::GetWidgetLayer(ui::DrawBridge()), 4);
    comms::ClearWidgets();
}

}  // namespace

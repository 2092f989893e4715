// The interface layer's frame: root widgets, then the hint as a tooltip or
// in the bottom strip, read back from what the renderer was given (an
// interface font of 8 pixels a character, lines 16 high).
#include "ui/kit/hints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/input/key_table.h"
#include "comms/render/batches.h"
#include "comms/widgets/widget_hooks.h"
#include "tests/support/interface_font.h"
#include "ui/options/draw2d.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"

namespace {

uint32_t g_now = 0;
uint32_t Now() { return g_now; }

// Dialogs answered (their first button pressed).
int g_dialogs = 0;
std::string g_dialogText;  // the text key of the last one
void PressFirstButton(bool (*check)()) {
    for (int turn = 0; turn < 10 && !check(); ++turn)
        if (ui::BaseWidget* f = ui::Dialog().CurrentDialogFrame)
            if (ui::BaseWidget* b = f->FindChild("$DialogButton#1", false)) {
                ++g_dialogs;
                g_dialogText = ui::Dialog().OpenDialogText;
                b->SendEvent(ui::kEventLeftDown);
            }
}

struct Glyph {
    float left, top;
    uint32_t colour;
};

class Hints : public ::testing::Test {
protected:
    void SetUp() override {
        savedTicks_ = ui::g_widgetTicks;
        ui::g_widgetTicks = Now;
        savedHooks_ = comms::widget_hooks::Get();
        comms::widget_hooks::Get().getViewportRect = [](comms::cBounds2& r) { r = comms::cBounds2(0, 0, 1000, 800); };
        savedPlatform_ = ui::GetDialogPlatform();
        ui::GetDialogPlatform().runModalLoop = PressFirstButton;
        ui::InitDialogButtonSets();
        comms::cRender::SetInFrame(true);
        ui::Input() = ui::InputState{};
        ui::Tooltip() = ui::TooltipAnchor{};
        ui::opt::ShowHints = ui::opt::ShowBottomHints = true;
        g_now = 10000;
        g_dialogs = 0;
    }
    void TearDown() override {
        ui::ClearTopLevelWidgets();
        ui::ResetWidgetTargets();
        ui::MainWindowWidget() = nullptr;
        ui::CentralDockSpace() = nullptr;
        ui::Input() = ui::InputState{};
        ui::Dialog() = ui::DialogState{};
        ui::GetDialogPlatform() = savedPlatform_;
        comms::widget_hooks::Get() = savedHooks_;
        ui::g_widgetTicks = savedTicks_;
        comms::cRender::SetInFrame(false);
        ui::opt::ShowBottomHints = true;
    }
    // A tooltip frame at the given tick with the pointer at (x, y).
    std::vector<Glyph> TooltipFrame(const char* hint, uint32_t tick, int x, int y) {
        ui::Input().Hint = hint;
        ui::Input().TooltipMode = true;
        ui::Input().MouseX = x;
        ui::Input().MouseY = y;
        g_now = tick;
        ui::DrawWidgetsAndHint();
        return Glyphs();
    }
    // The glyph quads drawn since the last call (top-left corner, colour).
    std::vector<Glyph> Glyphs() {
        comms::RenderSystem::FlushAll();
        std::vector<Glyph> out;
        for (const auto& d : font.draws) {
            if (font.ShaderKey(d.shader).find("text2") == std::string::npos) continue;
            for (int q = 0; q + 6 <= d.vertexCount; q += 6) {
                Glyph g{1e30f, 1e30f, 0};
                for (int i = q; i < q + 6; ++i) {
                    const auto& v = d.Vertex<comms::BatchVertex>(i);
                    g.left = std::min(g.left, v.x), g.top = std::min(g.top, -v.y);
                    g.colour = uint32_t(v.color[3]) << 24 | uint32_t(v.color[0]) << 16 |
                               uint32_t(v.color[1]) << 8 | v.color[2];
                }
                out.push_back(g);
            }
        }
        skinned_ = std::count_if(font.draws.begin(), font.draws.end(), [&](const auto& d) {
            return font.ShaderKey(d.shader).find("hud2t") != std::string::npos;
        });
        font.draws.clear();
        return out;
    }
    static std::vector<Glyph> InColour(const std::vector<Glyph>& g, uint32_t colour) {
        std::vector<Glyph> out;
        std::copy_if(g.begin(), g.end(), std::back_inserter(out), [&](const Glyph& e) { return e.colour == colour; });
        return out;
    }

    testing_support::InterfaceFont font{8};
    long skinned_ = 0;  // skin draws among the draws last read

private:
    uint32_t (*savedTicks_)() = nullptr;
    comms::widget_hooks::Table savedHooks_;
    ui::DialogPlatform savedPlatform_{};
};

bool OnlySaveHasAKey(const char* command, int* key, bool* ctrl, bool* alt, bool* shift) {
    if (std::strcmp(command, "SAVE") != 0) return false;
    *key = 'S';
    *ctrl = true;
    *alt = *shift = false;
    return true;
}

TEST_F(Hints, HotKeyPlaceholders) {
    const std::string save = app::FormatHotKeyQuoted('S', true, false, false);
    ASSERT_FALSE(save.empty());
    struct Case {
        const char* text;
        std::string shown;
    } cases[] = {
        {"Store ###SAVE", "Store " + save},                 // the tail stays: every key exists
        {"Store ###LOAD", "Store "},                        // a key is missing: the tail goes
        {"Keys: #SAVE and #SAVE.", "Keys: " + save + " and " + save + "."},
        {"Press ## now", "Press now"},                      // "##" alone goes
        {"50# off ## x", "50[???] off [???][???] x"},       // "#" before no letter: every "#"
        {"#SAVEX #SAVE", "[???] " + save},                  // names end where the letters end
        {"#", "[???]"},
        {"a #### b", "a b"},                                // even runs: tails without keys
        {"a ### b", "a [???][???][???] b"},                 // odd runs end in an empty name
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        ui::ReplaceHotKeyPlaceholders(text, OnlySaveHasAKey);
        EXPECT_EQ(text, c.shown) << c.text;
    }
    // A key text holding the placeholder again is not replaced a second time.
    std::string loop = "#LOOP";
    ui::ReplaceHotKeyPlaceholders(loop, [](const char*, int* key, bool* c, bool* a, bool* s) {
        *key = '3';
        *c = *a = *s = false;
        return true;
    });
    EXPECT_EQ(loop, app::FormatHotKeyQuoted('3', false, false, false));
}

TEST_F(Hints, TooltipWaitsFadesInAndFollowsThePointer) {
    struct Step {
        uint32_t tick;
        int x, y;
        int glyphs;
        uint32_t alpha;
    } steps[] = {
        {10000, 100, 100, 0, 0},    // anchored now
        {10400, 100, 100, 0, 0},    // not yet: more than 400 ms
        {10401, 102, 103, 2, 1},    // 3 pixels off the anchor: the timer runs on
        {10655, 100, 100, 2, 255},  // fully opaque
        {10700, 104, 100, 0, 0},    // 4 pixels: anchored again
        {11104, 104, 100, 2, 4},
        {11355, 104, 100, 2, 255},
    };
    for (const Step& s : steps) {
        const std::vector<Glyph> g = TooltipFrame("ab", s.tick, s.x, s.y);
        ASSERT_EQ(int(g.size()), s.glyphs) << s.tick;
        if (!g.empty()) EXPECT_EQ(g[0].colour, (ui::opt::HintsTextColor & 0xFFFFFFu) | s.alpha << 24) << s.tick;
    }
    // The frame under the text is the theme's hint frame.
    TooltipFrame("ab", 11200, 104, 100);
    EXPECT_GT(skinned_, 0);
    // One character, a key no language holds ("_HINT"), hints off, a drag:
    // no tooltip.
    for (const char* hint : {"a", "UNKNOWN_HINT"}) EXPECT_TRUE(TooltipFrame(hint, 20000, 104, 100).empty()) << hint;
    ui::opt::ShowHints = false;
    EXPECT_TRUE(TooltipFrame("ab", 20000, 104, 100).empty());
    ui::opt::ShowHints = true;
    ui::BaseWidget dragged;
    ui::DraggedWidget() = &dragged;
    EXPECT_TRUE(TooltipFrame("ab", 20000, 104, 100).empty());
    ui::DraggedWidget() = nullptr;
}

TEST_F(Hints, TooltipWaitsAgainForANewTextAndAfterAButtonPress) {
    // Shown after its delay; another text under the resting pointer (a menu
    // opened under it) waits the whole delay again.
    TooltipFrame("ab", 10000, 100, 100);
    ASSERT_FALSE(TooltipFrame("ab", 10500, 100, 100).empty());
    EXPECT_TRUE(TooltipFrame("cd", 10600, 100, 100).empty());
    EXPECT_TRUE(TooltipFrame("cd", 11000, 100, 100).empty());
    EXPECT_FALSE(TooltipFrame("cd", 11001, 100, 100).empty());
    // A click on the widget under the pointer: the same text waits again.
    ui::Input().LastButtonTick = 11100;
    EXPECT_TRUE(TooltipFrame("cd", 11101, 100, 100).empty());
    EXPECT_TRUE(TooltipFrame("cd", 11500, 100, 100).empty());
    EXPECT_FALSE(TooltipFrame("cd", 11502, 100, 100).empty());
}

TEST_F(Hints, TooltipPlacement) {
    struct Case {
        int x, y;
        float left, top;  // of the first glyph
    } cases[] = {
        {100, 100, 100, 101},         // below right of the pointer: the 2-pixel margin, the text 2 in
        {900, 780, 900 - 16, 781 - 16},  // right half and near the bottom: to the left and above
    };
    for (const Case& c : cases) {
        ui::Tooltip() = ui::TooltipAnchor{};
        TooltipFrame("ab", 1000, c.x, c.y);
        const std::vector<Glyph> g = TooltipFrame("ab", 2000, c.x, c.y);
        ASSERT_EQ(g.size(), 2u) << c.x;
        EXPECT_FLOAT_EQ(g[0].left, c.left) << c.x;
        EXPECT_FLOAT_EQ(g[0].top, c.top) << c.x;
    }

    // A hovered framed widget under the tooltip pushes it off (to the right:
    // cheapest, ties going right before down).
    auto* frame = new ui::FrameWidget;
    frame->X = frame->Y = 90;
    frame->Width = frame->Height = 100;
    frame->State |= ui::kStateHovered;
    ui::AddTopLevelWidget(frame);
    ui::Tooltip() = ui::TooltipAnchor{};
    TooltipFrame("ab", 1000, 100, 100);
    const std::vector<Glyph> g = InColour(TooltipFrame("ab", 2000, 100, 100), ui::opt::HintsTextColor);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_FLOAT_EQ(g[0].left, 98 + 92 + 2);
    EXPECT_TRUE(ui::HintOccluders().empty());  // emptied after the placement
}

TEST_F(Hints, PushOutCosts) {
    struct Case {
        ui::HintRect t, o;
        float x, y;
    } cases[] = {
        // Upper left: up costs 1000 more, left 180 (away from the centre);
        // right and down tie at 89, right wins.
        {{100, 100, 50, 20}, {90, 90, 100, 100}, 190, 100},
        // Lower right: right and down cost 180 more; up (29) is cheapest.
        {{800, 600, 50, 20}, {790, 590, 100, 40}, 800, 570},
        // Touching only within the one-pixel shrink: no move.
        {{0, 0, 10, 10}, {9, 0, 10, 10}, 0, 0},
    };
    for (const Case& c : cases) {
        ui::HintRect t = c.t;
        ui::PushOutOfOccluder(t, c.o, 1000, 800);
        EXPECT_FLOAT_EQ(t.x, c.x) << c.t.x;
        EXPECT_FLOAT_EQ(t.y, c.y) << c.t.x;
    }
}

TEST_F(Hints, BottomStripAndItsCloseButton) {
    auto* root = new ui::BaseWidget;
    root->Width = 1000;
    root->Height = 800;
    ui::AddTopLevelWidget(root);
    ui::MainWindowWidget() = root;
    ui::Input().Hint = "Line one\nline two";
    ui::Input().TooltipMode = false;
    ui::DrawWidgetsAndHint();
    ui::DrawWidgetsAndHint();
    const std::vector<Glyph> g = Glyphs();
    // The line breaks are taken out (one line of 14 glyphs, the words kept
    // apart by a blank where the break was); the text sits
    // at the bottom of the viewport less 16, 2 pixels in, in the interface
    // text colour.
    const std::vector<Glyph> text = InColour(g, ui::opt::FontColor1);
    ASSERT_EQ(text.size(), 2u * 14u);
    EXPECT_FLOAT_EQ(text[0].left, float(ui::SideMargin()) + 2);  // right of the left border
    EXPECT_FLOAT_EQ(text[0].top, 800 - 16 - 16 + 1);
    EXPECT_GT(text[7].left - text[6].left, text[6].left - text[5].left) << "\"one\" and \"line\" run together";

    // The close button is made once, at the strip's top right corner, inside
    // the viewport.
    int buttons = 0;
    ui::BaseWidget* button = nullptr;
    for (ui::BaseWidget* c : root->Children)
        if (c->Name == "HelpCloseBtn") ++buttons, button = c;
    ASSERT_EQ(buttons, 1);
    EXPECT_FLOAT_EQ(button->X, 1000 - 16);
    EXPECT_FLOAT_EQ(button->Y, 800 - 16 - 16);
    EXPECT_FLOAT_EQ(button->Width, 16);

    // Its click hides the strip for good and says how to get it back, once.
    EXPECT_TRUE(button->SendEvent(ui::kEventLeftDown));
    EXPECT_FALSE(ui::opt::ShowBottomHints);
    EXPECT_EQ(g_dialogs, 1);
    EXPECT_EQ(g_dialogText, "SHOW_HINT_HINT");
    ui::GlobalProcessWidgets();
    EXPECT_EQ(root->FindChild("HelpCloseBtn", false), nullptr);
    Glyphs();
    ui::DrawWidgetsAndHint();
    EXPECT_TRUE(InColour(Glyphs(), ui::opt::FontColor1).empty());
    EXPECT_EQ(root->FindChild("HelpCloseBtn", false), nullptr);
}

TEST_F(Hints, WidgetsDrawThroughTheTextAndSkinDrawersAndStayDrawnWhileTheViewIsPressed) {
    auto* main = new ui::FrameWidget;
    main->Text = "OK";
    main->Width = 100;
    main->Height = 20;
    auto* other = new ui::FrameWidget;
    other->Text = "Other";
    other->Y = 300;
    other->Width = 100;
    other->Height = 20;
    ui::AddTopLevelWidget(main);
    ui::AddTopLevelWidget(other);
    ui::MainWindowWidget() = main;

    ui::DrawWidgetsAndHint();
    EXPECT_EQ(Glyphs().size(), 2u + 5u);
    EXPECT_GT(skinned_, 0);

    // A press into the view (a stroke being drawn) leaves every tree on the
    // screen and laid out where it is, inside the view area and outside it.
    ui::BaseWidget view;
    view.ScreenX = view.ScreenY = 0;
    view.Width = view.Height = 500;
    ui::CentralDockSpace() = &view;
    ui::Input().ViewPress = true;
    other->Y = 320;
    for (int x : {50, 600}) {
        ui::Input().MouseX = x, ui::Input().MouseY = 50;
        ui::DrawWidgetsAndHint();
        EXPECT_EQ(Glyphs().size(), 2u + 5u) << x;
        EXPECT_FLOAT_EQ(other->ScreenY, 320) << x;
    }
    ui::Input().ViewPress = false;
    ui::CentralDockSpace() = nullptr;
}

}  // namespace

#include "script/commands.h"
#include "ui/kit/menus.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "comms/render/batches.h"
#include "tests/comms/render/recording_renderer.h"
#include "ui/options/option_values.h"

#include <gtest/gtest.h>

#include "ui/kit/frames.h"

#include "ClassEngine/baseclass.h"
#include "tests/support/widget_lambdas.h"
#include "tests/ui/kit_fixture.h"
#include "ui/options/hidden_items.h"
#include "ui/kit/localized_text.h"
#include "ui/panels/panels.h"

namespace {

using kit_testing::g_now;
using kit_testing::KitFixture;
using ui::BaseWidget;
using ui::ComboBox;
using ui::TextMenu;
using ui::TextWidget;

class Menus : public KitFixture {
protected:
    void TearDown() override {
        ui::CustomizingUi() = false;
        ui::MenuBarOpen() = false;
        KitFixture::TearDown();
    }
    // A menu filling a 100 x 20 title at (x, y).
    static TextMenu* MenuAt(float x, float y, const char* id = "FILE") {
        BaseWidget* title = Panel(x, y, 100, 20);
        auto* menu = new TextMenu(3, 0, id);
        title->AddChild(menu);
        return menu;
    }
    static std::vector<BaseWidget*> Listed(TextMenu* m) {
        std::vector<BaseWidget*> out;
        for (BaseWidget* c : m->DropDown->Children)
            if (c->X > -2000 && c->Name != "HOLDER" && c->GetWidgetTypeId() != ui::kTypeVScroller &&
                !(c->Flags2 & ui::kFlag2Overlay))
                out.push_back(c);
        return out;
    }
};

TEST_F(Menus, ItemsTakeTheirCaptionsAndNamesByTheRules) {
    TextMenu* m = MenuAt(100, 100);
    EXPECT_EQ(m->Name, "$MENU_FILE");
    EXPECT_EQ(m->DropDown->Name, "$MENU_FILE");
    ASSERT_NE(m->DropDown->FindChild("HOLDER", false), nullptr);
    const struct {
        const char* key;
        std::string caption;
    } cases[] = {{"#Plain words", "Plain words"},
                 {"3D_VIEW", "3D_VIEW"},
                 {"Open this", "Open this"},
                 {"OPEN_FILE", ui::GetLocalizedText("OPEN_FILE")}};
    for (const auto& c : cases) {
        TextWidget* item = m->AddTextItem(c.key, "", nullptr, true);
        EXPECT_EQ(item->Name, std::string("$") + c.key);
        EXPECT_EQ(item->Text, c.caption) << c.key;
        EXPECT_FLOAT_EQ(item->Height, 19);
    }
    m->LiteralTexts = true;
    EXPECT_EQ(m->AddTextItem("#AS_IS", "")->Text, "#AS_IS");

    // A hidden command keeps its item, far left and without a caption.
    ui::HideItem("SECRET_CMD");
    TextWidget* hidden = m->AddTextItem("SECRET_CMD", "SECRET_CMD_HINT", nullptr, true);
    m->Arrange();
    EXPECT_LE(hidden->X, -9000);
    EXPECT_TRUE(hidden->Text.empty());
    EXPECT_TRUE(hidden->Hint.empty());
    EXPECT_EQ(script::FindWidgetByName("$SECRET_CMD"), hidden);
    EXPECT_EQ(Listed(m).size(), 5u);
    ui::UnhideItem("SECRET_CMD");
}

TEST_F(Menus, SeparatorsNeverDoubleAndSideMenusShareOneName) {
    TextMenu* m = MenuAt(100, 100);
    m->AddSeparator();
    EXPECT_TRUE(Listed(m).empty());
    m->AddTextItem("ONE", "");
    m->AddSeparator();
    m->AddSeparator();
    EXPECT_EQ(Listed(m).size(), 3u);  // item, line, spacer
    TextWidget* a = m->AddTextItem("TWO", "");
    TextWidget* b = m->AddTextItem("THREE", "");
    TextMenu* s1 = m->AttachSubMenu(a, "FIRST");
    TextMenu* s2 = m->AttachSubMenu(b, nullptr);
    EXPECT_EQ(s1->Name, "$MENU_SUB_$MENU_FILE");
    EXPECT_EQ(s2->Name, s1->Name);
    EXPECT_EQ(s1->Depth, 1);
    EXPECT_FALSE(s1->ClickToggles);
    EXPECT_EQ(s1->Placement, 1);
}

TEST_F(Menus, APlacementBelowTurnsAboveNearTheBottomForGood) {
    TextMenu* m = MenuAt(100, 700);
    for (const char* k : {"A1", "A2", "A3"}) m->AddTextItem(k, "");
    DrawFrame();
    PressAt(150, 710);
    Release();
    EXPECT_TRUE(m->IsOpen());
    EXPECT_EQ(m->Placement, 2);
    EXPECT_FLOAT_EQ(m->DropDown->Y, -m->DropDown->Height);
    m->Close();
    m->GetParentWidget()->Y = 100;
    DrawFrame();
    m->Open(TextMenu::kOpenByClick);
    EXPECT_EQ(m->Placement, 2);

    // Another menu of the same depth opening closes this one.
    TextMenu* other = MenuAt(400, 100, "EDIT");
    other->AddTextItem("B1", "");
    DrawFrame();
    other->Open(TextMenu::kOpenByClick);
    EXPECT_TRUE(other->IsOpen());
    EXPECT_FALSE(m->IsOpen());
}

// With the menu bar open, the pointer on its way to another title opens that
// menu by hover; the click that follows asked for it open and keeps it so. A
// click long after the hover, or a second click, closes it.
TEST_F(Menus, AClickOnATitleJustOpenedByTheOpenBarKeepsItOpen) {
    TextMenu* a = MenuAt(100, 0, "FILE");
    TextMenu* b = MenuAt(200, 0, "VIEW");
    for (TextMenu* m : {a, b}) {
        m->MenuBarMember = true;
        m->AddTextItem("ITEM", "");
    }
    DrawFrame();
    PressAt(150, 10);
    Release();
    ASSERT_TRUE(a->IsOpen());
    ASSERT_TRUE(ui::MenuBarOpen());

    auto hoverTo = [&](TextMenu* m, float x) {
        MoveTo(x, 10);
        m->LeaveTime = g_now;
        g_now += 200;
        m->Open(0);
    };
    hoverTo(b, 250);
    ASSERT_TRUE(b->IsOpen());
    EXPECT_FALSE(a->IsOpen());
    g_now += 300;
    PressAt(250, 10);
    Release();
    EXPECT_TRUE(b->IsOpen()) << "the click right after the hover closed the menu";
    EXPECT_TRUE(ui::MenuBarOpen());
    g_now += 300;
    PressAt(250, 10);
    Release();
    EXPECT_FALSE(b->IsOpen()) << "a second click closes it";

    PressAt(150, 10);
    Release();
    hoverTo(b, 250);
    ASSERT_TRUE(b->IsOpen());
    g_now += 2000;
    PressAt(250, 10);
    Release();
    EXPECT_FALSE(b->IsOpen()) << "a click long after the hover closes it";
}

// A row's context menu has a title of no width under the pointer: it stays
// open while the pointer rests on the row, long past the hover delays, and
// closes only once the pointer has left the row and the drop-down.
// A command pop-up opens under the widget that was clicked, one entry per
// item (an empty caption a separator); pressing an entry runs its command,
// after flipping its check. Opened again it lists the new items only.
int g_popupRuns = 0;
bool g_popupCheck = false;
void CountPopupRun() { ++g_popupRuns; }

TEST_F(Menus, ACommandPopupListsItsEntriesAndRunsTheOnePressed) {
    BaseWidget* list = Panel(100, 100, 300, 200);
    BaseWidget* row = Child(list, 0, 20, 300, 18);
    DrawFrame();
    g_popupRuns = 0;
    g_popupCheck = false;
    const ui::PopupMenuItem items[] = {
        {"FIRST", "", &CountPopupRun},
        {"", "", nullptr},
        {"CHECKED", "", &CountPopupRun, &g_popupCheck},
    };
    ui::SetCurrentWidget(row);
    ui::OpenPopupMenu(items, 3, 160, 125);
    ui::RestoreCurrentWidget();
    TextMenu* menu = nullptr;
    for (BaseWidget* c : row->Children)
        if (auto* m = dynamic_cast<TextMenu*>(c)) menu = m;
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->IsOpen());
    DrawFrame();
    std::vector<BaseWidget*> shown = Listed(menu);
    std::vector<TextWidget*> entries;
    for (BaseWidget* c : shown)
        if (auto* t = dynamic_cast<TextWidget*>(c); t && !t->Text.empty()) entries.push_back(t);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_GT(shown.size(), entries.size()) << "a separator between them";
    PressAt(entries[1]->ScreenX + 5, entries[1]->ScreenY + 5);
    Release();
    EXPECT_EQ(g_popupRuns, 1);
    EXPECT_TRUE(g_popupCheck);

    ui::SetCurrentWidget(row);
    ui::OpenPopupMenu(items, 1, 160, 125);
    ui::RestoreCurrentWidget();
    DrawFrame();
    int menus = 0;
    for (BaseWidget* c : row->Children)
        if (dynamic_cast<TextMenu*>(c) && !c->Dead) ++menus;
    EXPECT_EQ(menus, 1) << "one pop-up serves each widget";
    EXPECT_EQ(Listed(menu).size(), 1u);
}

TEST_F(Menus, ARowMenuStaysOpenWhileThePointerIsOnItsRow) {
    BaseWidget* list = Panel(100, 100, 300, 200);
    BaseWidget* row = Child(list, 0, 20, 300, 18);
    auto* menu = new TextMenu(3, 0, "ROW");
    menu->FillParent = false;
    menu->ShowHolder = false;
    menu->Width = 0;
    menu->Height = row->Height;
    row->AddChild(menu);
    menu->AddTextItem("ITEM", "");
    row->Hint = "Right-click for the commands";
    DrawFrame();
    MoveTo(150, 128);
    EXPECT_EQ(ui::Input().Hint, row->Hint);
    ui::OpenRowMenuAtPointer(menu, row);
    ASSERT_TRUE(menu->IsOpen());
    for (int frame = 0; frame < 10; ++frame) {
        g_now += 500;
        DrawFrame();
    }
    EXPECT_TRUE(menu->IsOpen()) << "the menu closed under a pointer resting on its row";
    MoveTo(151, 128);
    EXPECT_TRUE(ui::Input().Hint.empty()) << "the row's hint would cover its open menu";
    const BaseWidget* d = menu->DropDown;
    EXPECT_GE(d->ScreenY, row->ScreenY + row->Height - 1) << "the drop-down lies below the row";

    MoveTo(150, 280);  // off the row, off the drop-down
    g_now += 50;
    DrawFrame();
    EXPECT_TRUE(menu->IsOpen()) << "a short way off keeps it for the close delay";
    g_now += 1000;
    DrawFrame();
    EXPECT_FALSE(menu->IsOpen());
}

TEST_F(Menus, ADropDownTallerThanTheWorkAreaScrolls) {
    TextMenu* m = MenuAt(100, 30);
    for (int i = 0; i < 60; ++i) m->AddTextItem(("ITEM_" + std::to_string(i)).c_str(), "");
    EXPECT_TRUE(m->HasScroller);
    EXPECT_FLOAT_EQ(m->DropDown->Height, 800 - 24);
    EXPECT_TRUE(m->DropDown->State & ui::kStateClips);
    m->Clear();
    EXPECT_FALSE(m->HasScroller);
}

TEST_F(Menus, ALazyMenuBuildsItsItemsBeforeALookup) {
    TextMenu* m = MenuAt(100, 100, "LAZY");
    int builds = 0;
    m->SetCallback(ui::kEventBuildNow, testing_support::OnEvent([&] {
                       if (m->CountVisibleItems() == 0) {
                           m->AddTextItem("LAZY_CMD", "");
                           ++builds;
                       }
                       return true;
                   }));
    EXPECT_EQ(m->CountVisibleItems(), 0);
    BaseWidget* found = script::FindWidgetByName("$LAZY_CMD");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Name, "$LAZY_CMD");
    EXPECT_EQ(script::FindWidgetByName("$LAZY_CMD"), found);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(script::FindWidgetByName("$NO_SUCH_CMD"), nullptr);
}

TEST_F(Menus, CustomizingClickTogglesTheHiddenListAndNeverRunsTheCommand) {
    ui::CustomizingUi() = true;
    TextMenu* m = MenuAt(100, 100);
    TextWidget* item = m->AddTextItem("TOGGLED_CMD", "", nullptr, true);
    int runs = 0;
    item->SetCallback(ui::kEventLeftDown, testing_support::OnEvent([&] { ++runs; return true; }));
    EXPECT_TRUE(item->OwnCheckState);
    item->SendEvent(ui::kEventLeftDown);
    EXPECT_TRUE(ui::IsItemHidden("TOGGLED_CMD"));
    item->SendEvent(ui::kEventLeftDown);
    EXPECT_FALSE(ui::IsItemHidden("TOGGLED_CMD"));
    EXPECT_EQ(runs, 0);
}

TEST_F(Menus, ComboListsSkipBracketCaptionsAndKeepTheIndexLimit) {
    BaseWidget* host = Panel(100, 100, 150, 20);
    auto* combo = new ComboBox;
    combo->Width = 150;
    combo->Height = 20;
    host->AddChild(combo);
    EXPECT_EQ(combo->DropDown->FindChild("HOLDER", false), nullptr);
    // A caption in "[" takes no position of its own.
    combo->AddListItem("[GROUP]", "");
    combo->AddListItem("#Zero", "");
    combo->AddListItem("#One", "");
    auto& items = combo->DropDown->Children;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_FALSE(items[0]->IsVisible());
    int index = -1;
    combo->Bound = &index;
    items[2]->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(index, 1);
    items[1]->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(index, 0);

    // Enumerator values, and the index limit.
    combo->Clear();
    DrawFrame();
    Enumerator values;
    values.Add("#First", 10);
    values.Add("#Second", 20);
    values.Add("#Third", 30);
    int bound = 10;
    combo->Bound = &bound;
    combo->SetEnumerator(&values);
    ASSERT_EQ(items.size(), 3u);
    items[1]->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(combo->Selected, 1);
    EXPECT_EQ(bound, 20);
    combo->IndexLimit = 2;
    items[2]->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(combo->Selected, 1);
    EXPECT_EQ(bound, 20);
    int changes = 0;
    combo->SetCallback(ui::kEventValueChanged, testing_support::OnEvent([&] { ++changes; }));
    items[0]->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(bound, 10);
    EXPECT_EQ(changes, 1);
    // The display follows the bound value.
    bound = 20;
    DrawFrame();
    EXPECT_EQ(combo->Display->Text, "Second");
    combo->FixedCaption = "Pick";
    DrawFrame();
    EXPECT_EQ(combo->Display->Text, "Pick");
}

}  // namespace

// The grip of a named menu reaches over the top of its first item: a press
// there runs the item and closes the menu as a press lower on the item does;
// only the strip above the items drags the drop-down.
TEST_F(Menus, TheFirstItemAnswersOverItsWholeHeight) {
    static int clicks;
    for (float into : {2.0f, 15.0f}) {
        TextMenu* m = MenuAt(100, 100);
        clicks = 0;
        TextWidget* first = m->AddTextItem("FIRST", "");
        first->SetCallback(ui::kEventLeftDown, testing_support::OnEvent([] {
            ++clicks;
            return false;  // as menu commands answer: the drop-down closes
        }));
        m->AddTextItem("SECOND", "");
        DrawFrame();
        m->Open(TextMenu::kOpenByClick);
        DrawFrame();
        PressAt(first->ScreenX + 10, first->ScreenY + into);
        EXPECT_EQ(clicks, 1) << into;
        EXPECT_EQ(ui::DraggedWidget(), nullptr) << into;
        Release();
        EXPECT_FALSE(m->IsOpen()) << into;
    }
    TextMenu* m = MenuAt(300, 100, "EDIT");
    m->AddTextItem("ONLY", "");
    DrawFrame();
    m->Open(TextMenu::kOpenByClick);
    DrawFrame();
    const BaseWidget* grip = m->DropDown->FindChild("HOLDER", false);
    ASSERT_NE(grip, nullptr);
    PressAt(grip->ScreenX + 10, grip->ScreenY + 2);
    EXPECT_EQ(ui::DraggedWidget(), m->DropDown);
    Release();
    ui::EndWidgetDrag();
}

namespace {

// A combo's caption is its chosen item, wherever the drop-down's grip
// ("HOLDER") lies among the items.
TEST_F(Menus, AComboShowsItsChosenItemWhateverItsGripsPlace) {
    BaseWidget* host = Panel(100, 100, 150, 20);
    auto* combo = new ComboBox;
    combo->Width = 150;
    combo->Height = 20;
    host->AddChild(combo);
    // The grip of a named drop-down, made before the items came.
    auto* grip = new ui::FrameWidget;
    grip->Name = "HOLDER";
    combo->DropDown->AddChild(grip);
    Enumerator values;
    values.Add("#Normal", 0);
    values.Add("#Multiply", 1);
    values.Add("#Screen", 2);
    int bound = 1;
    combo->Bound = &bound;
    combo->SetEnumerator(&values);
    combo->SendEvent(ui::kEventPaint);
    ASSERT_NE(combo->Display, nullptr);
    EXPECT_EQ(combo->Display->Text, "Multiply");
    bound = 2;
    combo->SendEvent(ui::kEventPaint);
    EXPECT_EQ(combo->Display->Text, "Screen");
}

// The hovered item's highlight bar takes the highlight colour with its alpha
// byte masked by 0x80: a faint colour stays faint, an opaque one is halved.
TEST_F(Menus, TheItemHighlightMasksTheAlphaOfItsColour) {
    render_testing::RecordingRenderer renderer;
    comms::RenderSystem::ResetForNewRenderer();
    const uint32_t saved = ui::opt::HighlightColor1;
    TextMenu* m = MenuAt(100, 100);
    TextWidget* item = m->AddTextItem("#Item", "", nullptr, false);
    ASSERT_NE(item, nullptr);
    item->State |= ui::kStateHovered;
    const struct {
        uint32_t colour;
        uint8_t alpha;
    } cases[] = {{0xFF102030u, 0x80}, {0x40102030u, 0x00}, {0xC0102030u, 0x80}};
    for (const auto& c : cases) {
        ui::opt::HighlightColor1 = c.colour;
        renderer.draws.clear();
        item->SendEvent(ui::kEventPaint);
        std::vector<uint8_t> alphas;
        for (const auto& d : renderer.draws)
            if (d.stride == int(sizeof(comms::BatchVertex)))
                for (int i = 0; i < d.vertexCount; ++i) {
                    // The bar's vertices carry the colour's red, green and
                    // blue bytes (the item's text draws in other colours);
                    // the fourth byte is the alpha.
                    std::vector<uint8_t> b(d.Vertex<comms::BatchVertex>(i).color,
                                           d.Vertex<comms::BatchVertex>(i).color + 4);
                    int found = 0;
                    for (uint8_t want : {uint8_t(0x10), uint8_t(0x20), uint8_t(0x30)}) {
                        const auto at = std::find(b.begin(), b.end(), want);
                        if (at == b.end()) break;
                        b.erase(at);
                        ++found;
                    }
                    if (found == 3) alphas.push_back(b[0]);
                }
        ASSERT_FALSE(alphas.empty()) << std::hex << c.colour;
        for (uint8_t a : alphas) EXPECT_EQ(a, c.alpha) << std::hex << c.colour;
    }
    ui::opt::HighlightColor1 = saved;
    comms::RenderSystem::ResetForNewRenderer();
}

}  // namespace

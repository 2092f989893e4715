// The round colour menu's callbacks.
#include "ui/commands/round_menu.h"

#include <cctype>
#include <cmath>

#include "comms/core/math.h"
#include "comms/render/batches.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "ui/commands/palette_commands.h"
#include "ui/commands/pen_modes.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panels.h"
#include "ui/menus/quick_menu.h"
#include "ui/options/draw2d.h"
#include "ui/options/hot_keys.h"
#include "ui/options/option_values.h"

namespace ui {

namespace {

// Runs the round colour menu and the key handling of the quick-access groups around one shared
// RoundMenuState. OpenRoundMenuState fills that state for a new menu; the callbacks then act on
// the current widget and close its menu through CloseRoundMenu. Pointer callbacks turn the
// position into a colour index, while key callbacks work in two steps: RoundMenuKeyGroup opens a
// group, then RoundMenuItemKey chooses inside it.
constexpr float kPi = 3.1415927f;
// The centre and the four rings, as fractions of half the menu's width.
constexpr float kRadii[6] = {0, 0.128f, 0.25f, 0.372f, 0.492f, 0.64f};
constexpr int kSlices = 32;

// The menu an item belongs to: the item itself or its first floating
// ancestor.
BaseWidget* MenuOf(BaseWidget* w) {
    for (BaseWidget* m = w; m; m = m->GetParentWidget())
        if (m->Floating) return m;
    return w;
}

bool IndexUnderPointer(const BaseWidget* menu, int* index) {
    if (!menu) return false;
    const float r = menu->Width / 2;
    *index = RoundMenuIndexAt(menu->ScreenX + r, menu->ScreenY + menu->Height / 2, r, float(Input().MouseX),
                              float(Input().MouseY));
    return true;
}

int PressedKey() { return Input().CurrentKey & 0xFF; }

}  // namespace

RoundMenuState& RoundMenu() {
    static RoundMenuState state;
    return state;
}

void OpenRoundMenuState(const char* groupKeys, float x, float y) {
    RoundMenuState& m = RoundMenu();
    // Resets everything first, so that a close request or an open key group of the previous menu
    // does not carry over.
    m = RoundMenuState{};
    m.keys = groupKeys ? groupKeys : "";
    m.room = CurrentRoom();
    m.openedX = x, m.openedY = y;
    m.timeStamp = g_widgetTicks();
    if (paint::BasicTool* tool = paint::GetActiveTool()) m.modeListKey = tool->ModeListKey();
}

void CloseRoundMenu(BaseWidget* menu) {
    if (!menu) return;
    menu->State &= uint8_t(~(kStateVisible | kStateHovered));
    menu->MarkDead();
}

int RoundMenuKeyIndex(int key) {
    // '1' gives 0, '0' gives 9, 'A' gives 10 and 'Z' gives 35, the reverse of QuickKeyLabel;
    // lower-case codes give -1.
    if (key >= '1' && key <= '9') return key - '1';
    if (key == '0') return 9;
    if (key >= 'A' && key <= 'Z') return 10 + key - 'A';
    return -1;
}

bool RoundMenuDraw() {
    BaseWidget* menu = GetCurrentWidget();
    if (!menu) return false;
    RoundMenuState& m = RoundMenu();
    m.timeStamp = g_widgetTicks();
    const float half = menu->Width / 2;
    const float cx = menu->ScreenX + half, cy = menu->ScreenY + menu->Height / 2;
    // With a menu 400 wide the colours reach 0.64 * 200 = 128 pixels from the centre, but the
    // pointer closes the menu only past 200, which leaves it a margin.
    if (m.closeRequest || std::hypot(float(Input().MouseX) - cx, float(Input().MouseY) - cy) > half) {
        CloseRoundMenu(menu);
        return false;
    }
    LoadPaletteTable64();
    for (int ring = 0; ring < 5; ++ring) {
        const float inner = kRadii[ring] * half, outer = kRadii[ring + 1] * half;
        for (int q = 0; q < kSlices; ++q) {
            // The centre is split into two halves, entries 0 and 1; in the rings two neighbouring
            // slices share a colour. Ring 2, slice 5 gives 2 + 1 + 4 * 2 = 11, and the last one,
            // ring 4, slice 31, gives 65.
            const int index = ring == 0 ? (q < kSlices / 2 ? 0 : 1) : 2 + (ring - 1) + 4 * (q / 2);
            const uint32_t c = PaletteTable64[index];
            // Starting at a quarter turn puts the first 16 slices on the left, so entry 0 is the
            // left half of the centre.
            const float a0 = kPi / 2 + 2 * kPi * float(q) / kSlices, a1 = kPi / 2 + 2 * kPi * float(q + 1) / kSlices;
            const comms::cVec3 i0(cx + std::cos(a0) * inner, cy + std::sin(a0) * inner, 0);
            const comms::cVec3 i1(cx + std::cos(a1) * inner, cy + std::sin(a1) * inner, 0);
            const comms::cVec3 o0(cx + std::cos(a0) * outer, cy + std::sin(a0) * outer, 0);
            const comms::cVec3 o1(cx + std::cos(a1) * outer, cy + std::sin(a1) * outer, 0);
            DrawTriangle2D(i0, o0, o1, c, c, c);
            // In the centre both inner points coincide, so the second triangle would have no area.
            if (ring > 0) DrawTriangle2D(i0, o1, i1, c, c, c);
        }
    }
    comms::RenderSystem::FlushAll();
    return false;
}

bool RoundMenuPickAtPointer() {
    BaseWidget* menu = GetCurrentWidget();
    int index = -1;
    if (!IndexUnderPointer(menu, &index)) return false;
    // Closes before picking, so the menu goes away even when the pick is refused.
    CloseRoundMenu(menu);
    if (!RoundMenuPick(index)) return false;
    ClearViewPress();
    return true;
}

bool RoundMenuStoreAtPointer() {
    int index = -1;
    return IndexUnderPointer(GetCurrentWidget(), &index) && RoundMenuStore(index);
}

bool RoundMenuOverSwatch() {
    int index = -1;
    return IndexUnderPointer(GetCurrentWidget(), &index) && index >= 2;
}

bool RoundMenuKeepAlive() {
    BaseWidget* menu = GetCurrentWidget();
    if (!menu) return false;
    RoundMenuState& m = RoundMenu();
    // Unpins and asks for closing together: with the pin left on, the test below would keep the
    // menu open.
    if (m.room != CurrentRoom()) {
        menu->Flags &= uint8_t(~kFlagExpanded);
        m.closeRequest = true;
    }
    const float x = float(Input().MouseX), y = float(Input().MouseY);
    const bool inside = x >= menu->ScreenX && x <= menu->ScreenX + menu->Width && y >= menu->ScreenY &&
                        y <= menu->ScreenY + menu->Height;
    // A pinned panel stays open when the pointer leaves or a command was run;
    // a room change has unpinned it above.
    if ((m.closeRequest || !inside) && !(menu->Flags & kFlagExpanded)) {
        CloseRoundMenu(menu);
        return false;
    }
    paint::BasicTool* tool = paint::GetActiveTool();
    if (!tool || tool->ModeListKey() == m.modeListKey) return false;
    // Built again where it was opened; the pause between two builds does not
    // hold for this one.
    const uint8_t pinned = menu->Flags & kFlagExpanded;
    m.timeStamp = g_widgetTicks() - 10000;
    CloseRoundMenu(menu);
    if (BaseWidget* fresh = ShowQuickMenuAt(int(m.openedX), int(m.openedY))) fresh->Flags |= pinned;
    return false;
}

bool RoundMenuSpaceKey() {
    if (PressedKey() != ' ') return false;
    BaseWidget* menu = MenuOf(GetCurrentWidget());
    if (menu && !(menu->Flags & kFlagExpanded)) CloseRoundMenu(menu);
    return true;
}

bool RoundMenuKeyGroup() {
    RoundMenuState& m = RoundMenu();
    const int key = PressedKey();
    if (m.keyGroup == -1) {
        for (size_t i = 0; i < m.keys.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(m.keys[i])) == key) {
                // Groups count from 1: with keys "QW", W opens group 2. The stored letter is
                // compared in upper case.
                m.keyGroup = int(i) + 1;
                return true;
            }
        return false;
    }
    // With a group open only Escape (27) is taken here, going back to the group choice; other keys
    // are left for RoundMenuItemKey.
    if (key != 27) return false;
    m.keyGroup = -1;
    return true;
}

bool RoundMenuKeyGroupText() {
    if (auto* caption = dynamic_cast<TextWidget*>(GetCurrentWidget()))
        caption->TextColour = RoundMenu().keyGroup == -1 ? opt::FontColor1 : 0u;
    return false;
}

bool RoundMenuItemKey(int itemValue, int group, int keyIndex) {
    const int index = RoundMenuKeyIndex(PressedKey());
    if (index < 0 || RoundMenu().keyGroup != group || index != keyIndex) return false;
    SelectToolSubMode(itemValue);
    ApplyHotKeysToWidgets(InterfaceRoot());
    BaseWidget* item = GetCurrentWidget();
    BaseWidget* menu = MenuOf(item ? item->GetParentWidget() : nullptr);
    if (menu && !(menu->Flags & kFlagExpanded)) CloseRoundMenu(menu);
    return true;
}

bool RoundMenuDigitKey(int itemNumber) {
    // Only the last digit counts: item 10 answers to '0' and 13 to '3'; the added 10 keeps a
    // negative number in range.
    if (PressedKey() != '0' + (itemNumber % 10 + 10) % 10) return false;
    BaseWidget* item = GetCurrentWidget();
    if (!item) return false;
    // The item gets its release event first, as if clicked; the menu closes afterwards, pinned or
    // not.
    item->SendEvent(kEventLeftUp);
    CloseRoundMenu(MenuOf(item->GetParentWidget()));
    return true;
}

bool SwallowEvent() { return true; }

}  // namespace ui

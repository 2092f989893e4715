#pragma once
// The drop-down text menus of the widget kit: a title area that opens a frame
// of command items below, above or beside itself, with separators, side
// menus, a holder strip that tears the drop-down off, and a scroller when it
// is taller than the work area; the combo box built on it, and the caption
// rows of panels. Items carry "$" + key names that hot keys and scripts find.
// Main thread only.

#include <string>

#include "ui/kit/text_widgets.h"

class Enumerator;

namespace ui {

class TextMenu : public BaseWidget {
    QUIL_WIDGET_CLASS(TextMenu)

public:
    TextMenu();
    // Named "$MENU_" + id ("$MENU_" for a null id); the middle argument has
    // no effect.
    TextMenu(int placement, int reserved, const char* id);
    void Reset() override;
    std::string GetWidgetClassName() const override { return "TextMenu"; }
    uint32_t GetWidgetTypeId() const override { return kTypeTextMenu; }

    // Opens the drop-down: 0 from a hover, kOpenByClick from a click.
    static constexpr int kOpenByClick = -1000000;
    void Open(int position);
    void Close();
    bool IsOpen() const;
    int CountVisibleItems() const;
    // Marks every item of the drop-down dead and drops its scroller.
    void Clear();
    // Lays the items out and sizes the drop-down (every paint and after each
    // addition).
    void Arrange();

    int Margin = 4;
    int Depth = 0;
    int Unused = 0;
    // 0 left of the title, 1 right, 2 above, 3 below.
    int Placement = 3;
    int ItemAlign = 0;
    int MaxDropHeight = 1000;
    bool HasScroller = false;
    bool ClickToggles = true;
    bool ShowHolder = true;
    bool MenuBarMember = false;
    bool LiteralTexts = false;
    FrameWidget* DropDown = nullptr;  // a child of the menu
    bool FillParent = true;
    bool SubMenu = false;
    // When a hover opened the drop-down (0 after a click): a click on the
    // title just after it keeps the drop-down open instead of closing it.
    uint32_t HoverOpenedAt = 0;
    // A context menu opened at the pointer over the widget that holds it: its
    // drop-down stays open while the pointer is over that widget (the title
    // has no width of its own to hover) and closes once the pointer has left
    // both.
    bool StaysOverOwner = false;

    bool PaintMenu();
    bool HoverOpen();
    bool TitleClick();
    bool PressInDropDown();
    // The grip reaches over the top of the first item: a press there is the
    // item's and closes the drop-down as a press on the rest of the item
    // does (true, the grip starts no drag); elsewhere false.
    bool PressOnGrip();
    bool CloseOnLeave();
    bool TearOff();
    bool CloseTornOff();

protected:
    void MakeDropDown();
};

// Opens a row's context menu (a child of the row) by a click, under the
// pointer: its title at the pointer's x within the row, on the row's top;
// it stays open while the pointer is over the row or its drop-down.
void OpenRowMenuAtPointer(TextMenu* menu, BaseWidget* row);

class ComboBox : public TextMenu {
    QUIL_WIDGET_CLASS(ComboBox)

public:
    ComboBox();
    void Reset() override;
    uint32_t GetWidgetTypeId() const override { return kTypeComboBox; }

    // Keeps the enumerator and lists its entries.
    void SetEnumerator(Enumerator* enumerator);
    // Chooses the position (unless it is at or above the index limit).
    bool Choose(int position);

    TextWidget* Display = nullptr;  // a child of the box
    int Selected = 0;
    Enumerator* Values = nullptr;
    int* Bound = nullptr;
    int ItemFontSize = 12;
    int IndexLimit = -1;
    std::string FixedCaption;

    bool PaintCombo();
};

// The interface-customizing mode: menus list every command with a check for
// its visibility.
bool& CustomizingUi();
// The menu bar is open: hovering another bar title opens its menu.
bool& MenuBarOpen();
// The height of the top bar; leaving a drop-down below it closes the bar.
float& TopBarHeight();
// Closes every open drop-down (torn-off ones stay) and the menu bar: a
// dialog is about to open over them.
void CloseOpenMenus();

// A menu caption for a key: "#" keys without the "#", keys that begin with a
// digit or hold a blank as written, others localized.
std::string MenuCaption(const char* key, bool literal);

}  // namespace ui

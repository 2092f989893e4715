#pragma once
// The start menu: a window of picture buttons built from a tree of items
// read from XML pages under "StartMenu/"; each item runs its command text
// when clicked. Pages keep a history for the back button, one page can be
// the favourite, and 16 switches persist in "Temp/uibools.dat". Main thread
// only.

#include <cstdint>
#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace ui {
class BaseWidget;
}

namespace script {

class mitem : public BaseClass {
    QUIL_REFLECTED(mitem)
    mitem();

    int Columns = 1;  // n > 0: n columns; -n: n rows of square cells
    int Width = 0;
    int Height = 0;
    int hAlign = 0;  // 1 left, 3 right, else centre
    int vAlign = 0;  // 1 top, 3 bottom, else centre
    int lMargin = 0, rMargin = 0, tMargin = 0, bMargin = 0;
    int BoolIndex = -1;  // 0..15: bound to that start-menu switch
    int BoolGroup = 0;
    int BoolDefault = -1;
    bool TakeAll = false;
    bool Frame = true;
    bool HighlightWithOpacity = false;
    bool HighlightWithColor = false;
    int WinAlign = 0;  // "WINALIGN": bits 1 left, 2 right, 4 top, 8 bottom
    _str Command;
    _str Picture;
    _str Text;
    ClonesArray<mitem> Items;
    _str BackAction;
    _str SubItemsFolder;

    // Run-time state, not stored.
    int PictureTexture = -1;
    int PictureWidth = 0, PictureHeight = 0;
    std::string Caption;
    ui::BaseWidget* ItemWidget = nullptr;
};

// The 16 switches of the bound items and whether each was given a value.
extern uint8_t StartMenuBools[16];
extern uint8_t StartMenuBoolsSet[16];
// Page paths, oldest first; the last is the page shown.
std::vector<std::string>& StartMenuHistory();
// A page to rebuild after the interface was rebuilt (empty: none).
std::string& StartMenuPageToReopen();

void LoadStartMenuBools();
void SaveStartMenuBools();

// A new item loaded from the page file; null when the file cannot be read.
mitem* LoadStartMenuPage(const char* path);
// The window of the item (the caller names it "STARTMENU").
ui::BaseWidget* BuildStartMenuWindow(mitem* item, bool withFavourite, const char* path);
// Shows the page (with the favourite button) when it has items.
void OpenStartMenuPage(const char* path);
// Goes back the given number of pages in the history.
void StartMenuBack(int steps);
// Marks the "STARTMENU" window under the interface root for removal.
void CloseStartMenu();

// The item widgets of an item and its children, and their layout in the
// content area (x, y, width, height) in two passes.
void BuildItemWidgets(mitem* item, ui::BaseWidget* widget);
void LayoutItems(mitem* item, ui::BaseWidget* widget, const float area[4], int pass);
// Appends the pages of SubItemsFolder as child items, recursively.
void LoadSubItems(mitem* item);
// Places the window in the work area by the alignment bits.
void AlignStartMenuWindow(ui::BaseWidget* window, int bits, int width, int height);

// Equal length, the two separators alike, ASCII letters in any case.
bool SamePath(const std::string& a, const std::string& b);

// The click handler of the items: runs the clicked widget's command text.
void InterpretCommand();
// Runs a command text as a click on an item holding it would.
void InterpretCommandText(const std::string& text);

}  // namespace script

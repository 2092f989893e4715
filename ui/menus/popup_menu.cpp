// Command pop-ups opened at a point: a menu child of the widget that was
// clicked (or of the main window), filled anew each time it opens.
#include "ui/commands/pen_interface.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/menus.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panels.h"

namespace ui {

namespace {

constexpr const char* kPopupName = "$MENU_CommandPopup";

bool RunPopupEntry(void (*command)(), bool* check) {
    if (check) *check = !*check;
    if (command) command();
    return false;  // as menu commands answer: the drop-down closes
}

TextMenu* PopupUnder(BaseWidget* owner) {
    for (BaseWidget* c : owner->Children)
        if (auto* m = dynamic_cast<TextMenu*>(c); m && !m->Dead && m->Name == kPopupName) return m;
    auto* menu = new TextMenu(3, 0, "CommandPopup");
    menu->FillParent = false;
    menu->ShowHolder = false;
    menu->Width = 0;
    menu->Height = 0;
    menu->State |= kStateVisible | kStateEnabled;
    owner->AddChild(menu);
    return menu;
}

}  // namespace

void OpenPopupMenu(const PopupMenuItem* items, int count, float x, float y) {
    BaseWidget* owner = GetCurrentWidget();
    if (!owner || owner->Dead) owner = MainWindowWidget();
    if (!owner || !items || count <= 0) return;
    TextMenu* menu = PopupUnder(owner);
    if (menu->IsOpen()) menu->Close();
    menu->Clear();
    PenInterface* pi = GetPenInterface();
    for (int i = 0; i < count; ++i) {
        const PopupMenuItem& item = items[i];
        if (!item.captionKey || !*item.captionKey) {
            menu->AddSeparator();
            continue;
        }
        TextWidget* entry = menu->AddTextItem(item.captionKey, item.hintKey ? item.hintKey : "");
        if (!entry) continue;
        if (item.check && *item.check) entry->Colour |= 0xFF000000u;
        entry->SetCallback(kEventLeftDown, NewCallback(pi, &RunPopupEntry, item.command, item.check));
    }
    // Opened as a row's context menu at the point's x: the title on the
    // owner's top, the drop-down below it, kept on screen by the kit.
    InputState& in = Input();
    const int mx = in.MouseX, my = in.MouseY;
    in.MouseX = int(x), in.MouseY = int(y);
    OpenRowMenuAtPointer(menu, owner);
    in.MouseX = mx, in.MouseY = my;
}

}  // namespace ui

#include <cstring>

#include "ui/options/placements.h"
#include "ui/kit/widget_tree.h"

namespace ui {

QUIL_MEMBERS(WindowPos)
QUIL_STR_MEMBER(WndName);
AddMember<_bool>(&expanded, "EnableTopmost", "bool", sizeof(bool));
AddMember<_bool>(&floating, "EnablePopup", "bool", sizeof(bool));
AddMember<_int>(&x, "x", "int", sizeof(int));
AddMember<_int>(&y, "y", "int", sizeof(int));
AddMember<_int>(&floatX, "tpX", "int", sizeof(int));
AddMember<_int>(&floatY, "tpY", "int", sizeof(int));
AddMember<_bool>(&keepSize, "EnableSize", "bool", sizeof(bool));
AddMember<_int>(&width, "Width", "int", sizeof(int));
AddMember<_int>(&height, "Height", "int", sizeof(int));
QUIL_MEMBERS_END

void WindowPos::ResetMembers(void*) {
    keepSize = false;
    width = height = 0;
}

ClonesArray<WindowPos>& WindowPositions() {
    static ClonesArray<WindowPos> list;
    return list;
}

WindowPos* FindWindowPos(const char* name) {
    if (!name || name[0] == '!') return nullptr;
    ClonesArray<WindowPos>& list = WindowPositions();
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] && std::strcmp(list[i]->WndName.c_str(), name) == 0) return list[i];
    return nullptr;
}

PlacementRecord* FindPlacement(const std::string& name) { return FindWindowPos(name.c_str()); }

namespace {

void Fill(WindowPos& r, const BaseWidget& w) {
    r.x = int(w.X);
    r.y = int(w.Y);
    r.floatX = int(w.FloatX);
    r.floatY = int(w.FloatY);
    r.expanded = (w.Flags & kFlagExpanded) != 0;
    r.floating = w.Floating != 0;
    r.keepSize = (w.Flags2 & kFlag2StoredSize) != 0;
    r.width = int(w.Width);
    r.height = int(w.Height);
}

WindowPos* RecordOf(const BaseWidget& w) {
    if (w.Name.empty() || w.Name[0] == '$') return nullptr;
    if (WindowPos* r = FindWindowPos(w.Name.c_str())) return r;
    auto* r = new WindowPos;
    r->WndName.Set(w.Name.c_str());
    WindowPositions().Add(r);
    return r;
}

}  // namespace

void StorePlacementOf(BaseWidget* widget) {
    if (!widget) return;
    if (WindowPos* r = RecordOf(*widget)) Fill(*r, *widget);
}

BaseWidget* StoreWindowPositions(BaseWidget* widget) {
    if (!widget) return widget;
    StorePlacementOf(widget);
    for (BaseWidget* c : widget->Children) StoreWindowPositions(c);
    return widget;
}

}  // namespace ui

/*
 * Keeps the hidden interface items in two forms that must agree: a list that goes to the file, and
 * a hash set that answers IsItemHidden. Hiding, unhiding and loading update both, so a change made
 * directly through HiddenItems() leaves the lookups out of date.
 */
#include "ui/options/hidden_items.h"

#include <cstring>
#include <string>
#include <unordered_set>

#include "ui/options/app_options.h"

namespace ui {

namespace {

std::unordered_set<std::string>& HiddenSet() {
    static auto* set = new std::unordered_set<std::string>();
    return *set;
}

}  // namespace

ClassArray<_str>& HiddenItems() {
    static auto* list = new ClassArray<_str>();
    return *list;
}

bool IsItemHidden(const char* name) { return name && HiddenSet().count(name) != 0; }

void HideItem(const char* name) {
    if (!name || IsItemHidden(name)) return;
    HiddenItems().Add(new _str(name));
    HiddenSet().insert(name);
}

void UnhideItem(const char* name) {
    if (!IsItemHidden(name)) return;
    // One entry per call; a name a hand-edited file lists twice stays hidden
    // until its last entry goes.
    ClassArray<_str>& list = HiddenItems();
    bool removed = false, another = false;
    for (int i = 0; i < list.Count(); ++i) {
        if (!list[i] || std::strcmp(list[i]->c_str(), name) != 0) continue;
        // After the deletion the walk goes on just to learn whether a second entry exists.
        if (removed) {
            another = true;
            break;
        }
        // The following entries move down one place, so the index steps back to examine the one
        // that took this slot.
        list.DeleteAt(i--);
        removed = true;
    }
    if (!another) HiddenSet().erase(name);
}

bool LoadHiddenItems(const char* path) {
    ClassArray<_str>& list = HiddenItems();
    list.ResetMembers(&list);
    HiddenSet().clear();
    const bool read = list.LoadXmlFile(path);
    for (int i = 0; i < list.Count(); ++i)
        if (list[i]) HiddenSet().insert(list[i]->c_str());
    return read;
}

bool SaveHiddenItems(const char* path) { return path && SaveXmlIfChanged(HiddenItems(), path); }

}  // namespace ui

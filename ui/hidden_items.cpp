#include "ui/hidden_items.h"

#include <cstring>
#include <string>
#include <unordered_set>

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
    HiddenSet().erase(name);
    ClassArray<_str>& list = HiddenItems();
    for (int i = list.Count() - 1; i >= 0; --i)
        if (list[i] && std::strcmp(list[i]->c_str(), name) == 0) list.DeleteAt(i);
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

bool SaveHiddenItems(const char* path) { return HiddenItems().SaveXmlFile(path); }

}  // namespace ui

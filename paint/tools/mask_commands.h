#pragma once
// What the hide and freeze tools share: their menu command tables (caption,
// hint and default hot key per row; an empty hint makes a separator) and the
// reflected store and restore commands with the recent-file pick of their
// store kind in the options panel.

#include "ClassEngine/baseclass.h"
#include "ClassEngine/members.h"
#include "paint/fill/fill_members.h"
#include "paint/tools/store_files.h"

namespace paint {

struct MaskCommandRow {
    const char* caption;
    const char* hint;
    int key;  // virtual-key code; 0: no hot key
    bool shift;
    bool ctrl;
};

template <int N>
const char* MaskCommandCaption(const MaskCommandRow (&rows)[N], int i) {
    return i >= 0 && i < N ? rows[i].caption : "";
}
template <int N>
const char* MaskCommandHint(const MaskCommandRow (&rows)[N], int i) {
    return i >= 0 && i < N ? rows[i].hint : "";
}
template <int N>
bool MaskCommandHotKey(const MaskCommandRow (&rows)[N], int i, int* key, bool* shift, bool* ctrl, bool* alt) {
    if (i < 0 || i >= N || rows[i].key == 0) return false;
    if (key) *key = rows[i].key;
    if (shift) *shift = rows[i].shift;
    if (ctrl) *ctrl = rows[i].ctrl;
    if (alt) *alt = false;
    return true;
}

// Registers, from the tool's RegisterMembers: the separator "2", the store
// and restore commands, then the static pick of the recent store files bound
// to the enumerator of the store kind.
template <class T>
void RegisterStoreMembers(T* tool, const char* storeName, void (T::*store)(), const char* restoreName,
                          void (T::*restore)(), const char* kind) {
    fillreg::PrepareHandlers();
    fillreg::NextFlags(false);
    ::RegisterMember<Delimiter>(tool, &tool->separator, "2", nullptr);
    const std::pair<const char*, void (T::*)()> commands[2] = {{storeName, store}, {restoreName, restore}};
    for (const auto& [name, f] : commands) {
        if (auto* command = _method<T>::Make(f)) {
            fillreg::NextFlags(false);
            tool->RegisterMember(tool, command, tool, name, nullptr, tool->GetClassName(), 0, -1);
        }
    }
    // The pick's type text is "CURR_STORE_IDX", as for every store-file tool.
    fillreg::NextFlags(true);
    tool->RegisterMember(tool, GetTypeHandler<_index>(), &RecentStoreFilePick(), "",
                         EnumeratorRegistry::GetOrCreate(kind), "CURR_STORE_IDX", 0, -1);
}

}  // namespace paint

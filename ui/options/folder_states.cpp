// Remembered dialog folders and panel group states.
#include "ui/options/folder_states.h"

#include <cstring>
#include <string>

#include "ui/panels/panels.h"

QUIL_MEMBERS(ui::FolderState)
QUIL_MEMBER(_str, ID);
QUIL_MEMBER(_str, Folder);
QUIL_MEMBERS_END

QUIL_MEMBERS(ui::SliderState)
QUIL_MEMBER(_str, ID);
QUIL_MEMBER(_bool, State);
QUIL_MEMBERS_END

namespace ui {

namespace {

// Far above what the program makes (one record per key or group header and
// page), low enough that a hostile file cannot make every lookup crawl.
constexpr int kMaxStates = 4096;

// Turns a null c_str() into an empty text, because strcmp and strncpy below must not get null.
const char* Text(const _str& s) { return s.c_str() ? s.c_str() : ""; }

// Deletes from the tail, so the records that are kept hold their positions.
template <class T>
void Trim(ClonesArray<T>& list) {
    while (list.Count() > kMaxStates) list.DeleteAt(list.Count() - 1);
}

}  // namespace

ClonesArray<SliderState>& SliderStates() {
    static auto* list = new ClonesArray<SliderState>();
    return *list;
}

ClonesArray<FolderState>& FolderStates() {
    static auto* list = new ClonesArray<FolderState>();
    return *list;
}

FolderState& FindOrCreateFolderState(const char* key, const char* defaultFolder) {
    if (!key) key = "";
    ClonesArray<FolderState>& list = FolderStates();
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] && std::strcmp(Text(list[i]->ID), key) == 0) return *list[i];
    auto* made = new FolderState();
    made->ID.Set(key);
    made->Folder.Set(defaultFolder ? defaultFolder : "");
    list.Add(made);
    return *made;
}

// The buffer is read as the default folder before it is written, so it must hold terminated text
// on entry.
void GetRememberedFolder(const char* key, char* buffer) {
    if (!buffer) return;
    FolderState& state = FindOrCreateFolderState(key, buffer);
    const char* folder = Text(state.Folder);
    // strncpy fills the unused rest with zeros, so even a short folder writes 511 bytes and the
    // buffer must have the full 512. A folder of 511 characters or more gets no terminator from
    // it, hence the next line.
    std::strncpy(buffer, folder, kFolderBufferSize - 1);
    buffer[kFolderBufferSize - 1] = 0;
}

void SetRememberedFolder(const char* key, const char* folder) {
    // An existing record ignores the default passed here, so the Set is what replaces its folder.
    FindOrCreateFolderState(key, folder).Folder.Set(folder ? folder : "");
}

SliderState& GetSliderState(const char* name, bool perPage) {
    std::string key = name ? name : "";
    // In room 3 the name "Layers" gives the key "Layers3".
    if (perPage) key += std::to_string(CurrentRoom());
    ClonesArray<SliderState>& list = SliderStates();
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] && key == Text(list[i]->ID)) return *list[i];
    auto* made = new SliderState();
    made->ID.Set(key.c_str());
    made->State = true;
    list.Add(made);
    return *made;
}

void TrimRememberedStates() {
    Trim(SliderStates());
    Trim(FolderStates());
}

}  // namespace ui

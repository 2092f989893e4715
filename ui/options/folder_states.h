#pragma once
// Remembered dialog folders by key and the open/closed states of the panel
// groups. Both lists are option members saved with "Options.xml"; records are
// only appended, and a lookup takes the first record whose key equals the
// given one byte for byte (case-sensitive). Main thread only.

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace ui {

class FolderState : public BaseClass {
    QUIL_REFLECTED(FolderState)
    _str ID;
    _str Folder;
};

class SliderState : public BaseClass {
    QUIL_REFLECTED(SliderState)
    _str ID;
    bool State = false;
};

// The size of the folder buffers of the open and save commands.
constexpr int kFolderBufferSize = 512;

// The option members "SlidersStates" and "FoldersStates".
ClonesArray<SliderState>& SliderStates();
ClonesArray<FolderState>& FolderStates();

// The record of the key, made with the default folder when there is none.
FolderState& FindOrCreateFolderState(const char* key, const char* defaultFolder);
// Records the buffer's text under a new key; otherwise copies the remembered
// folder into the buffer (kFolderBufferSize bytes), cut to fit.
void GetRememberedFolder(const char* key, char* buffer);
// Remembers the folder under the key.
void SetRememberedFolder(const char* key, const char* folder);
// The state of a panel group, made open on first use. With perPage the key is
// the name followed by the number of the current room.
SliderState& GetSliderState(const char* name, bool perPage);

// Cuts the lists of a hand-edited options file to a sane length (the first
// records win, so they are the ones kept).
void TrimRememberedStates();

}  // namespace ui

#pragma once
// The names of the interface items that the user hid, kept as a list (the
// file form) mirrored by a set for the lookups.

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace ui {

ClassArray<_str>& HiddenItems();
bool IsItemHidden(const char* name);
void HideItem(const char* name);
// Takes the first entry of the name out of the list (and the name out of the
// set once no entry is left); nothing when it is not hidden.
void UnhideItem(const char* name);

// Empties the list and its set, then reads the list from the file (a missing
// or broken file leaves it empty) and fills the set; true when a file was read.
bool LoadHiddenItems(const char* path);
// Writes the list; false when it could not be written.
bool SaveHiddenItems(const char* path);

}  // namespace ui

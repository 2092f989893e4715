#pragma once
// The hot-key list: records binding a command name ("$" widgets carry it
// after the "$") to a key and its Shift, Ctrl and Alt. The functions not
// built yet are answered in ui/pending.cpp.

namespace ui {

class BaseWidget;
// A record of the hot-key list.
class OneHotKey;

// The first record of the name (exact); null when none. Absent: null.
OneHotKey* FindHotKey(const char* name);
// Appends a record (after removing the name's or the key's records when
// asked); the new record. Absent: null, nothing kept.
OneHotKey* AddHotKey(const char* name, int code, bool shift, bool ctrl, bool alt, bool firm, bool removeSameName,
                     bool removeSameKey);
// Removes every record of the name. Absent: nothing.
void RemoveHotKeysByName(const char* name);
// Copies the keys of the list into a widget tree. Absent: nothing.
void ApplyHotKeysToWidgets(BaseWidget* root);
// Binds the key to the item's command ("$" name without the "$") when the
// command has no key yet and the combination is free. Absent: nothing.
void SetDefaultHotKeyForWidget(BaseWidget* item, int key, bool shift, bool ctrl, bool alt);
// False when "ToolsPresets/undef.txt" excludes the combination from the
// default keys. Absent: true (no exclusions).
bool IsDefaultKeyAllowed(int key, bool shift, bool ctrl, bool alt);
// Writes the whole hot-key list to a file; true when written. Absent: false.
bool SaveHotKeysFile(const char* path);
// Reads a hot-key file into a list of its own and, only when it parsed,
// puts it in place of the user's hot keys; false (the keys unchanged) for a
// file that cannot be read. Absent: false.
bool LoadHotKeysFile(const char* path);

}  // namespace ui

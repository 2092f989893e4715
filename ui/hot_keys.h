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
// Gives a command widget its default hot key unless the list binds the
// command already. Absent: nothing.
void SetDefaultHotKeyForWidget(BaseWidget* widget, int key, bool shift, bool ctrl, bool alt);
// Gives a record another command name. Absent: nothing.
void RenameHotKey(OneHotKey* key, const char* name);
// Copies the keys of the list into a widget tree. Absent: nothing.
void ApplyHotKeysToWidgets(BaseWidget* root);

}  // namespace ui

#pragma once
// The hot-key list: records binding a command name ("$" widgets carry it
// after the "$") to a key and its Shift, Ctrl and Alt, and the dispatch that
// runs a key's command by pressing the command's widget. Modifier arguments
// come in the order shift, ctrl, alt. Main thread only.

#include <cstdint>
#include <string>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace ui {

class BaseWidget;

// One binding. Keys of the tool buttons of a page have an ID that begins
// with "[Page" and the page's digit.
class OneHotKey : public BaseClass {
    QUIL_REFLECTED(OneHotKey)
    OneHotKey() { ResetMembers(this); }
    // The reset state; ID and Code stay.
    void ResetMembers(void* obj) override;

    _str ID;
    int Code = 0;  // virtual-key code, stored by its name in "KEYCODES"
    bool Ctrl = false, Alt = false, Shift = false;
    bool AllowStack = false;
    int UserDefined = 1;  // rank: higher = assigned later; 0 for a default
    // Not stored: presses of the combination, and a key the program's own
    // editing defaults hold (the user cannot take it over).
    int32_t pressCount = 0;
    bool firm = false;
};

// The option "HotKeys" (section 8).
ClassArray<OneHotKey>& HotKeyList();

// The first record of the name (exact); null when none.
OneHotKey* FindHotKey(const char* name);
// The first record of the combination; unless ignorePages, keys bound to
// another page are skipped.
OneHotKey* FindHotKeyByKey(int code, bool shift, bool ctrl, bool alt, bool ignorePages);
// The record's ID binds it to a page other than the current one.
bool BoundToOtherPage(const OneHotKey& key);
// Removals of every record of the combination / the name, except keys bound
// to another page.
void RemoveHotKeysByKey(int code, bool shift, bool ctrl, bool alt);
void RemoveHotKeysByName(const char* name);
// Appends a record (after removing the name's or the key's records when
// asked); the new record.
OneHotKey* AddHotKey(const char* name, int code, bool shift, bool ctrl, bool alt, bool firm, bool removeSameName,
                     bool removeSameKey);
// A default key for the command: only when the command has none (its key
// then ranks as a default) and nobody holds the combination; true when added.
bool SetDefaultHotKey(const char* name, int code, bool shift, bool ctrl, bool alt);
// The same for the command of a "$" widget.
void SetDefaultHotKeyForWidget(BaseWidget* item, int key, bool shift, bool ctrl, bool alt);
// False when "ToolsPresets/undef.txt" excludes the combination from the
// default keys; the list is read once per run. The test itself: the
// combination written as a line feed, "CTRL+", "ALT+", "SHIFT+" (as held,
// in this order), the key name and a carriage return occurs in the text.
bool IsDefaultKeyAllowed(int key, bool shift, bool ctrl, bool alt);
bool KeyListedIn(const std::string& listText, int key, bool shift, bool ctrl, bool alt);
// Copies the keys of the list into a widget tree (live widgets only).
void ApplyHotKeysToWidgets(BaseWidget* root);
// Writes the whole hot-key list to a file; true when written.
bool SaveHotKeysFile(const char* path);
// Reads a hot-key file into a list of its own and, only when it parsed,
// puts it in place of the user's hot keys; false (the keys unchanged) for a
// file that cannot be read.
bool LoadHotKeysFile(const char* path);

// The user assigns the combination to the command `name` (the key prompt's
// answer): conflicts ask "KEY_ALREADY_USED2" (stack, redefine, cancel), a
// firm key refuses with "KEY_ASSIGNED_FIRMLY". The new key ranks above every
// key of the combination; the widgets and the option files follow. True
// when the key was assigned.
bool AssignHotKey(const char* name, int code, bool shift, bool ctrl, bool alt);
// The key-down handler of the key prompt window for the command `name`:
// false while only Shift, Ctrl or Alt is down (the window stays); otherwise
// the window closes, Escape changes nothing and any other key is assigned
// with the modifiers held; true.
bool AssignPressedHotKey(BaseWidget* window, const char* name);

// ---- dispatch to the command widgets
// Live widgets of the subtree (null: every top-level tree) carrying exactly
// the key and modifiers.
int CountWidgetsWithKey(BaseWidget* root, int code, bool shift, bool ctrl, bool alt);
// The same over the interface root, the hint root and the dock space.
int CountWidgetsWithKeyInRoots(int code, bool shift, bool ctrl, bool alt);
// The matching widgets' count; whether any of their keys stacks and the
// highest rank among them.
int CollectKeyStack(BaseWidget* root, int code, bool shift, bool ctrl, bool alt, bool* anyStack,
                    int* highestRank);
// Presses (button down and up) the widget the press counter p chooses: in
// turn on a stacking key, else the highest ranked one. True when pressed.
bool PressHotKey(BaseWidget* root, int code, bool shift, bool ctrl, bool alt, bool firstCall, int* p);
// Runs the command of the key with the current modifiers; true when a widget
// was pressed.
bool RouteHotKey(int code);
// The widget the hot-key routing pressed last (null when none, or once it is
// gone). The 3D mouse's tweak key reaches it as a key press: the kit's
// current key code is the given code while the widget takes the key-down,
// and 0 after; false when there is no target.
BaseWidget* HotKeyRoutingTarget();
void SetHotKeyRoutingTarget(BaseWidget* widget);
bool SendKeyToHotKeyTarget(int virtualKey);

// The editing keys that hold whatever the hot-key list binds: Ctrl+Z undoes,
// Ctrl+Y redoes, Ctrl+S saves the scene. True when the key (a virtual-key
// code) was one of them and its command ran.
bool TakeEditingKey(int key);

}  // namespace ui

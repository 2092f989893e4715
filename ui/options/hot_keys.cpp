/*
 * Binds key combinations to named commands and turns a key press into a click on the widget that
 * carries the command. The list of records is the source: ApplyHotKeysToWidgets copies the keys
 * onto the widgets named "$" plus the command, and a press is looked up in the list first and then
 * on the widgets. After a change to the list the keys must be applied again, as AssignHotKey does
 * before it saves the options. Several commands can share a combination, and then a press counter
 * or a rank decides which widget is pressed.
 */
#include "ui/options/hot_keys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/input/input_queries.h"
#include "app/input/key_names.h"
#include "comms/core/cio.h"
#include "comms/core/namedbuffer.h"
#include "ui/options/app_options.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/menus/main_interface.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/navigation.h"
#include "ui/panels/panels.h"
#include "ui/kit/widget_tree.h"

namespace ui {

// pressCount and firm are not listed, so they are not written to the file with the other fields.
QUIL_MEMBERS(OneHotKey)
QUIL_STR_MEMBER(ID);
QUIL_INDEX_MEMBER(Code, "KEYCODES");
QUIL_MEMBER(_bool, Ctrl);
QUIL_MEMBER(_bool, Alt);
QUIL_MEMBER(_bool, Shift);
QUIL_MEMBER(_bool, AllowStack);
QUIL_MEMBER(_int, UserDefined);
QUIL_MEMBERS_END

void OneHotKey::ResetMembers(void*) {
    Ctrl = Alt = Shift = AllowStack = false;
    UserDefined = 1;
    pressCount = 0;
    firm = false;
}

ClassArray<OneHotKey>& HotKeyList() {
    static ClassArray<OneHotKey> list;
    return list;
}

namespace {

bool SameKey(const OneHotKey& k, int code, bool shift, bool ctrl, bool alt) {
    return k.Code == code && k.Shift == shift && k.Ctrl == ctrl && k.Alt == alt;
}

// Runs from the end, so a removal does not shift records still to be tested. Records bound to
// another page are kept even when they match. The test is a plain function pointer and cannot
// capture, so callers pass what they compare with through arg.
void RemoveWhere(bool (*test)(const OneHotKey&, const void*), const void* arg) {
    ClassArray<OneHotKey>& list = HotKeyList();
    for (int i = list.Count(); i-- > 0;) {
        OneHotKey* k = list[i];
        if (k && !BoundToOtherPage(*k) && test(*k, arg)) list.RemoveMember(i);
    }
}

struct Combination {
    int code;
    bool shift, ctrl, alt;
};

// The command of a "$" widget; null for other widgets.
const char* CommandOf(const BaseWidget* w) {
    return w->Name.size() > 1 && w->Name[0] == '$' ? w->Name.c_str() + 1 : nullptr;
}

bool WidgetHasKey(const BaseWidget* w, int code, bool shift, bool ctrl, bool alt) {
    return w->HotKey == code && ((w->Flags & kFlagHotKeyShift) != 0) == shift &&
           ((w->Flags2 & kFlag2HotKeyCtrl) != 0) == ctrl && ((w->Flags & kFlagHotKeyAlt) != 0) == alt;
}

// Whether the walk may enter the widget: live, and (for a widget that asks
// first, such as a menu built on demand) answering the ask event true.
bool Enter(BaseWidget* w) {
    if (!w || w->Dead) return false;
    // The event is sent once, at the first matching callback, and the loop is left at once, so it
    // does not go on over a list that the handler may have changed.
    for (const WBaseCallback* r : w->Callbacks)
        if (r->Event == kEventBuildNow) return w->SendEvent(kEventBuildNow);
    return true;
}

template <class Visit>
bool Walk(BaseWidget* w, const Combination& c, Visit& visit) {
    if (!Enter(w)) return false;
    if (WidgetHasKey(w, c.code, c.shift, c.ctrl, c.alt) && visit(w)) return true;
    // Indexed with the size read anew each time, because the events sent on the way may add
    // children and invalidate iterators.
    for (size_t i = 0; i < w->Children.size(); ++i)
        if (Walk(w->Children[i], c, visit)) return true;
    return false;
}

template <class Visit>
bool WalkRoots(BaseWidget* root, const Combination& c, Visit& visit) {
    if (root) return Walk(root, c, visit);
    const std::vector<BaseWidget*> tops = TopLevelWidgets();
    for (BaseWidget* w : tops)
        if (Walk(w, c, visit)) return true;
    return false;
}

// A language text with its one "%s" filled in. The text comes from a
// language file, so it is never used as a format.
std::string WithName(const char* textKey, const char* name) {
    std::string text = GetLocalizedText(textKey);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name);
    return "#" + text;
}

// Where a pressed key looks for its widget: the interface root, the main
// panel root (the menu bar, the pen bar and most panels) and the dock space.
BaseWidget* const* Roots(int* count) {
    static BaseWidget* roots[3];
    roots[0] = InterfaceRoot(), roots[1] = MainPanelRoot(), roots[2] = DockRoot();
    *count = 3;
    return roots;
}

}  // namespace

// An ID that starts with "[P" is taken as page-bound, with the page digit at index 5. "[Page3]"
// gives false in room 3 and true in room 4. Room 13 would also yield the digit 3, so rooms outside
// 0 to 9 are ruled out separately.
bool BoundToOtherPage(const OneHotKey& key) {
    const char* id = key.ID.c_str();
    if (id[0] != '[' || id[1] != 'P') return false;
    if (std::strlen(id) <= 5) return true;
    return id[5] != char('0' + CurrentRoom() % 10) || CurrentRoom() < 0 || CurrentRoom() > 9;
}

OneHotKey* FindHotKey(const char* name) {
    if (!name) return nullptr;
    ClassArray<OneHotKey>& list = HotKeyList();
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] && std::strcmp(list[i]->ID.c_str(), name) == 0) return list[i];
    return nullptr;
}

// With ignorePages false, a record of another page is passed over and the search goes on, so one
// combination can run different commands on different pages.
OneHotKey* FindHotKeyByKey(int code, bool shift, bool ctrl, bool alt, bool ignorePages) {
    ClassArray<OneHotKey>& list = HotKeyList();
    for (int i = 0; i < list.Count(); ++i) {
        OneHotKey* k = list[i];
        if (k && SameKey(*k, code, shift, ctrl, alt) && (ignorePages || !BoundToOtherPage(*k))) return k;
    }
    return nullptr;
}

void RemoveHotKeysByKey(int code, bool shift, bool ctrl, bool alt) {
    const Combination c{code, shift, ctrl, alt};
    RemoveWhere(
        [](const OneHotKey& k, const void* a) {
            const auto* c = static_cast<const Combination*>(a);
            return SameKey(k, c->code, c->shift, c->ctrl, c->alt);
        },
        &c);
}

void RemoveHotKeysByName(const char* name) {
    if (!name) return;
    const std::string id = name;  // the name may be a record's own text
    RemoveWhere(
        [](const OneHotKey& k, const void* a) { return *static_cast<const std::string*>(a) == k.ID.c_str(); }, &id);
}

// Removes first and adds last, so the new record is not hit by its own removals. The result is
// null only for a null name.
OneHotKey* AddHotKey(const char* name, int code, bool shift, bool ctrl, bool alt, bool firm, bool removeSameName,
                     bool removeSameKey) {
    if (!name) return nullptr;
    const std::string id = name;  // the removals may free the caller's text
    if (removeSameName) RemoveHotKeysByName(id.c_str());
    if (removeSameKey) RemoveHotKeysByKey(code, shift, ctrl, alt);
    GetLocalizedText(id.c_str());  // enters a missing command into the text table
    auto* k = new OneHotKey;
    k->ID.Set(id.c_str());
    k->Code = code, k->Shift = shift, k->Ctrl = ctrl, k->Alt = alt;
    k->firm = firm;
    HotKeyList().Add(k);
    return k;
}

// A record already there wins over the default. If the command has one, it just gets rank 0; if
// the combination is in use on whatever page, nothing is added. True means that a new record was
// made.
bool SetDefaultHotKey(const char* name, int code, bool shift, bool ctrl, bool alt) {
    if (OneHotKey* k = FindHotKey(name)) {
        k->UserDefined = 0;
        return false;
    }
    if (FindHotKeyByKey(code, shift, ctrl, alt, true)) return false;
    OneHotKey* k = AddHotKey(name, code, shift, ctrl, alt, false, true, false);
    if (k) k->UserDefined = 0;
    return k != nullptr;
}

void SetDefaultHotKeyForWidget(BaseWidget* item, int key, bool shift, bool ctrl, bool alt) {
    if (const char* command = item ? CommandOf(item) : nullptr) SetDefaultHotKey(command, key, shift, ctrl, alt);
}

bool IsDefaultKeyAllowed(int key, bool shift, bool ctrl, bool alt) {
    static bool read = false;
    static std::string text;
    if (!read) {
        // Set before the read, so a missing file is not tried again; the text then stays empty and
        // all defaults are allowed.
        read = true;
        comms::NamedBuffer file;
        if (comms::cIO::ReadWholeFile("ToolsPresets/undef.txt", file) && file.Size() > 0)
            text.assign(file.bytes.items, size_t(file.Size()));
    }
    return text.empty() || !KeyListedIn(text, key, shift, ctrl, alt);
}

// Looks for a whole line. Ctrl and Shift with a key named S search for "CTRL+SHIFT+S" between a
// line feed and a carriage return, so the modifiers must stand in the order CTRL, ALT, SHIFT, and
// a plain S is not found inside a longer entry.
bool KeyListedIn(const std::string& text, int key, bool shift, bool ctrl, bool alt) {
    std::string pattern = "\n";
    if (ctrl) pattern += "CTRL+";
    if (alt) pattern += "ALT+";
    if (shift) pattern += "SHIFT+";
    pattern += app::KeyNameFromCode(key);
    pattern += "\r";
    return text.find(pattern) != std::string::npos;
}

namespace {

// The first record of each name, for one walk over a tree.
using KeyIndex = std::unordered_map<std::string_view, const OneHotKey*>;

void ApplyKeys(BaseWidget* w, const KeyIndex& index) {
    if (!w || w->Dead) return;
    if (const char* command = CommandOf(w)) {
        const auto found = index.find(command);
        const OneHotKey* k = found == index.end() ? nullptr : found->second;
        // A command without a record gets key 0, which clears a key left over from a removed
        // record.
        w->HotKey = k ? k->Code : 0;
        w->Flags = uint8_t((w->Flags & ~(kFlagHotKeyShift | kFlagHotKeyAlt)) | (k && k->Shift ? kFlagHotKeyShift : 0) |
                           (k && k->Alt ? kFlagHotKeyAlt : 0));
        w->Flags2 = uint8_t((w->Flags2 & ~kFlag2HotKeyCtrl) | (k && k->Ctrl ? kFlag2HotKeyCtrl : 0));
    }
    for (size_t i = 0; i < w->Children.size(); ++i) ApplyKeys(w->Children[i], index);
}

}  // namespace

void ApplyHotKeysToWidgets(BaseWidget* root) {
    if (!root) return;
    // Its keys are views of the records' own text, so the list must not change while the index is
    // in use.
    KeyIndex index;
    const ClassArray<OneHotKey>& list = HotKeyList();
    for (int i = 0; i < list.Count(); ++i)
        if (list[i]) index.emplace(list[i]->ID.c_str(), list[i]);
    ApplyKeys(root, index);
}

bool SaveHotKeysFile(const char* path) { return path && HotKeyList().SaveXmlFile(path); }

bool LoadHotKeysFile(const char* path) {
    if (!path) return false;
    // Read into a list of its own, so a file that fails to load leaves the current keys untouched.
    ClassArray<OneHotKey> read;
    if (!read.LoadXmlFile(path)) return false;
    ClassArray<OneHotKey>& list = HotKeyList();
    list.ResetMembers(&list);
    for (int i = 0; i < read.Count(); ++i)
        if (read[i]) {
            auto* k = new OneHotKey;
            k->ID.Set(read[i]->ID);
            k->Code = read[i]->Code, k->Shift = read[i]->Shift, k->Ctrl = read[i]->Ctrl, k->Alt = read[i]->Alt;
            k->AllowStack = read[i]->AllowStack, k->UserDefined = read[i]->UserDefined;
            list.Add(k);
        }
    return true;
}

// Settles a conflict first, then replaces the records, ranks the new one and updates the widgets
// and options. False means that nothing was assigned and the list is unchanged.
bool AssignHotKey(const char* name, int code, bool shift, bool ctrl, bool alt) {
    if (!name) return false;
    const std::string pending = name;
    bool stack = false;
    OneHotKey* existing = FindHotKeyByKey(code, shift, ctrl, alt, false);
    // A question is due only if a different command holds the combination and some widget carries
    // it; otherwise AddHotKey replaces the old record without asking.
    if (existing && pending != existing->ID.c_str() && CountWidgetsWithKeyInRoots(code, shift, ctrl, alt) > 0) {
        const std::string other = existing->ID.c_str();
        const std::string otherName = GetLocalizedText(other.c_str());
        if (existing->firm) {
            ShowModalDialog(WithName("KEY_ASSIGNED_FIRMLY", otherName.c_str()).c_str(), "DUP_KEY_ASSIGNMENT",
                            DialogButtonsOk, 0);
            return false;
        }
        // -1 stands for an ID without a page mark; "[Page3]" gives 3.
        const size_t at = other.find("[Page");
        const int page = at == std::string::npos ? -1 : std::atoi(other.c_str() + at + 5);
        if (page == -1 || page == CurrentRoom()) {
            static DialogButtonSet choices;
            choices = {GetLocalizedText("StackKey"), GetLocalizedText("Redefine"), GetLocalizedText("Cancel")};
            const int answer = ShowModalDialog(WithName("KEY_ALREADY_USED2", otherName.c_str()).c_str(),
                                               "DUP_KEY_ASSIGNMENT", choices, 0);
            if (answer != 1 && answer != 2) return false;
            // Removal by name takes away the other command's further combinations as well.
            if (answer == 2) RemoveHotKeysByName(other.c_str());
            stack = answer == 1;
        }
    }
    OneHotKey* k = AddHotKey(pending.c_str(), code, shift, ctrl, alt, false, true, !stack);
    k->AllowStack = stack;
    // Zeroed first, since the new record is already in the list and must not count towards the
    // highest rank. With ranks 1 and 2 on the same combination it gets 3, which makes it the one
    // PressHotKey prefers when no stacking is allowed.
    k->UserDefined = 0;
    int rank = 0;
    ClassArray<OneHotKey>& list = HotKeyList();
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] && SameKey(*list[i], code, shift, ctrl, alt) && list[i]->UserDefined > rank)
            rank = list[i]->UserDefined;
    k->UserDefined = rank + 1;
    int n = 0;
    for (BaseWidget* const* r = Roots(&n); n-- > 0; ++r) ApplyHotKeysToWidgets(*r);
    Options().SaveAllOptions(true, true, true);
    return true;
}

bool AssignPressedHotKey(BaseWidget* window, const char* name) {
    const int code = Input().CurrentKey;
    // 16, 17 and 18 are the codes of Shift, Ctrl and Alt: the user is still building a
    // combination, so the window stays open.
    if (code == 16 || code == 17 || code == 18) return false;
    if (window) {
        // The window is closed before the assignment, which may open a modal dialog of its own.
        window->Flags &= uint8_t(~kFlagModal);
        window->MarkDead();
    }
    // 27 is Escape, which closes without an assignment. True tells that the window is done, not
    // that a key was set.
    if (code == 27) return true;
    AssignHotKey(name, code, app::IsShiftPressed(), app::IsCtrlPressed(), app::IsAltPressed());
    return true;
}

int CountWidgetsWithKey(BaseWidget* root, int code, bool shift, bool ctrl, bool alt) {
    int count = 0;
    auto visit = [&](BaseWidget*) {
        ++count;
        return false;
    };
    WalkRoots(root, Combination{code, shift, ctrl, alt}, visit);
    return count;
}

int CountWidgetsWithKeyInRoots(int code, bool shift, bool ctrl, bool alt) {
    int n = 0, count = 0;
    for (BaseWidget* const* r = Roots(&n); n-- > 0; ++r)
        if (*r) count += CountWidgetsWithKey(*r, code, shift, ctrl, alt);
    return count;
}

// Only raises *anyStack and *highestRank, so the caller must start them at false and 0. Widgets
// without a record are counted but affect neither.
int CollectKeyStack(BaseWidget* root, int code, bool shift, bool ctrl, bool alt, bool* anyStack, int* highestRank) {
    int count = 0;
    auto visit = [&](BaseWidget* w) {
        ++count;
        if (const char* command = CommandOf(w))
            if (const OneHotKey* k = FindHotKey(command)) {
                if (k->AllowStack) *anyStack = true;
                if (k->UserDefined > *highestRank) *highestRank = k->UserDefined;
            }
        return false;
    };
    WalkRoots(root, Combination{code, shift, ctrl, alt}, visit);
    return count;
}

// *p chooses among the matching widgets. Below 10000 it is the number of matches still to skip;
// from 10000 up it asks for the widget whose record has rank *p - 10000. It is worked out when
// firstCall is true and carried over by the caller.
bool PressHotKey(BaseWidget* root, int code, bool shift, bool ctrl, bool alt, bool firstCall, int* p) {
    if (firstCall) {
        bool anyStack = false;
        int highest = 0;
        const int n = CollectKeyStack(nullptr, code, shift, ctrl, alt, &anyStack, &highest);
        // With three stacked widgets, the counts 0, 1, 2, 3 give 0, 1, 2, 0. Adding n before the
        // second remainder keeps a negative count in range, so -1 gives 2. Without stacking and
        // with a highest rank of 2, *p becomes 10002.
        if (n < 2)
            *p = 0;
        else if (anyStack)
            *p = ((*p % n) + n) % n;
        else
            *p = highest + 10000;
    }
    auto visit = [&](BaseWidget* w) {
        if (*p >= 10000) {
            const char* command = CommandOf(w);
            const OneHotKey* k = command ? FindHotKey(command) : nullptr;
            if (!k || k->UserDefined + 10000 != *p) return false;
        } else if (*p > 0) {
            // With *p at 2 and one match under this root, 1 is left for the next root.
            --*p;
            return false;
        }
        SetHotKeyRoutingTarget(w);
        w->SendEvent(kEventLeftDown);
        w->SendEvent(kEventLeftUp);
        return true;
    };
    return root && Walk(root, Combination{code, shift, ctrl, alt}, visit);
}

namespace {
BaseWidget* g_routingTarget = nullptr;
}  // namespace

void SetHotKeyRoutingTarget(BaseWidget* widget) {
    g_routingTarget = widget;
    // A watch ends when it fires, so each new target is watched anew.
    if (widget) WatchWidgetPointer(&g_routingTarget);
}

BaseWidget* HotKeyRoutingTarget() { return g_routingTarget; }

namespace {
// Whether the widget is still in one of the live trees (compared by address,
// never read before it is found).
bool InLiveTree(const BaseWidget* root, const BaseWidget* widget) {
    if (!root || root->Dead) return false;
    if (root == widget) return true;
    for (const BaseWidget* c : root->Children)
        if (InLiveTree(c, widget)) return true;
    return false;
}
}  // namespace

bool SendKeyToHotKeyTarget(int virtualKey) {
    BaseWidget* target = g_routingTarget;
    if (!target) return false;
    bool live = false;
    for (const BaseWidget* root : TopLevelWidgets()) live = live || InLiveTree(root, target);
    if (!live) {
        g_routingTarget = nullptr;
        return false;
    }
    InputState& in = Input();
    // The key travels in the shared input state for the length of the event, and is then set to 0,
    // not back to its earlier value.
    in.CurrentKey = virtualKey;
    target->SendEvent(kEventKeyDown);
    in.CurrentKey = 0;
    return true;
}

bool RouteHotKey(int code) {
    const bool shift = app::IsShiftPressed(), ctrl = app::IsCtrlPressed(), alt = app::IsAltPressed();
    // A combination without a record is not routed, even if a widget carries it.
    OneHotKey* k = FindHotKeyByKey(code, shift, ctrl, alt, false);
    if (!k) return false;
    // The stack is counted over all layers, so the press counter runs over
    // the widgets of all three roots: it is worked out once, on the first
    // root walked, and what is left of it carries into the next roots.
    // Starting each root afresh would cycle over the first root's widgets
    // only and never press a stacked widget under another root.
    int p = k->pressCount++;
    bool first = true;
    int n = 0;
    for (BaseWidget* const* r = Roots(&n); n-- > 0; ++r) {
        if (!*r) continue;
        if (PressHotKey(*r, code, shift, ctrl, alt, first, &p)) return true;
        first = false;
    }
    return false;
}

bool HotKeysTakeKey(int key) { return RouteHotKey(key); }

// Mouse buttons bound as keys (1 left, 2 right, 4 middle); a pointer move
// (0) runs nothing.
bool HotKeysTakeButton(int buttonCode) { return buttonCode != 0 && RouteHotKey(buttonCode); }

bool CommandHotKey(const char* command, int* key, bool* ctrl, bool* alt, bool* shift) {
    if (command && command[0] == '$') ++command;
    const OneHotKey* k = FindHotKey(command);
    if (!k) return false;
    *key = k->Code, *ctrl = k->Ctrl, *alt = k->Alt, *shift = k->Shift;
    return true;
}

// Widgets keep their copied keys until the next ApplyHotKeysToWidgets, but RouteHotKey finds no
// record and presses none of them.
void ClearHotKeys() { HotKeyList().ResetMembers(&HotKeyList()); }

}  // namespace ui

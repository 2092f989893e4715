/*
 * Numbers the keys the application knows and maps virtual-key codes to those numbers, which are
 * the indices the engine's key state is read by. BuildKeyTable has to run before the look-ups;
 * until then they find no key. On top of the name table it also fills the key-code enumerator and
 * formats hot-key texts into two static buffers, so those texts must be used or copied before the
 * same form is requested again.
 */
#include "app/input/key_table.h"

#include <cstdio>
#include <cstring>

#include "ClassEngine/baseclass.h"
#include "ui/kit/widget_tree.h"
#include "app/input/input_queries.h"
#include "app/input/key_names.h"
#include "comms/core/input.h"
#include "platform/win32/keyname.h"

namespace app {

namespace {

struct Table {
    comms::cList<int32_t> keys;
    comms::cList<int32_t> map;
};

Table& T() {
    static Table t;
    return t;
}

char g_quoted[64];
char g_bracketed[64];

void Append(char* buffer, size_t& used, const char* text) {
    // The limit of 64 matches g_quoted and g_bracketed. One byte is kept back for the terminator,
    // so text that does not fit is cut, the closing mark included.
    const size_t room = 64 - 1 - used;
    size_t n = std::strlen(text);
    if (n > room) n = room;
    std::memcpy(buffer + used, text, n);
    used += n;
    buffer[used] = 0;
}

const char* Format(char* buffer, char open, char close, int code, bool ctrl, bool alt, bool shift) {
    buffer[0] = 0;
    if (code == 0) return buffer;
    size_t used = 0;
    const char o[2] = {open, 0}, c[2] = {close, 0};
    Append(buffer, used, o);
    if (ctrl) Append(buffer, used, "CTRL+");
    if (alt) Append(buffer, used, "ALT+");
    if (shift) Append(buffer, used, "SHIFT+");
    Append(buffer, used, KeyNameFromCode(code & 0xFFFF));
    Append(buffer, used, c);
    return buffer;
}

}  // namespace

void BuildKeyTable() {
    Table& t = T();
    // The list counts as built only at its full 96 entries; if the engine supplied fewer keys, a
    // later call builds it again.
    if (t.keys.count == kAppKeyCount) return;
    comms::BuildKeyTable();
    const comms::cList<int32_t>& engine = comms::GetKeyList();
    t.keys.Reset();
    for (int i = 0; i < comms::kKeyboardKeyCount && i < engine.count; ++i) t.keys.Add(engine[i]);
    // The mouse buttons must follow the engine's keys, because an index here is also passed to the
    // engine. After 93 keys, code 1 gets index 93, code 2 gets 94 and code 4 gets 95.
    t.keys.Add(1);
    t.keys.Add(2);
    t.keys.Add(4);
    t.map.SetCount(256, -1);
    for (int i = 0; i < 256; ++i) t.map[i] = -1;
    // Codes outside 0..255 stay in the list but get no way back. If a code occurred twice, the
    // later index would win.
    for (int i = 0; i < t.keys.count; ++i)
        if (t.keys[i] >= 0 && t.keys[i] < 256) t.map[t.keys[i]] = i;
}

const comms::cList<int32_t>& GetKeyList() { return T().keys; }

int GetKeyCodeAt(int index) {
    const Table& t = T();
    if (index < 0 || index >= t.keys.count) return -1;
    return t.keys[index];
}

int GetKeyIndex(int code) {
    const Table& t = T();
    // The check against the map's size also covers calls made before the table is built.
    if (code < 0 || code > 254 || code >= t.map.count) return -1;
    return t.map[code];
}

bool IsKeyDownNow(int code) {
    if (code == 1 && GetHeldLeftButton()) return true;
    if (code == 2 && GetHeldRightButton()) return true;
    const int i = GetKeyIndex(code);
    if (i == -1) return false;
    return comms::GetKeyIndexState(i);
}

void RegisterKeyCodeNames() {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("KEYCODES");
    // An enumerator that already has entries is left alone, so repeated calls add no duplicates.
    if (!e || e->GetCount() != 0) return;
    for (int code = 0; code <= 254; ++code) {
        const char* name = KeyNameFromCode(code);
        if (name[0]) {
            e->Add(name, code);
            continue;
        }
        // The prefix takes four bytes, so the system's key name starts at offset 4 and has the
        // remaining 124.
        char buffer[128] = "key_";
        win32::GetKeyNameTextA(long(code) << 16, buffer + 4, 124);
        e->Add(buffer, code);
    }
}

const char* FormatHotKeyQuoted(int code, bool ctrl, bool alt, bool shift) {
    return Format(g_quoted, '\'', '\'', code, ctrl, alt, shift);
}

const char* FormatHotKeyBracketed(int code, bool ctrl, bool alt, bool shift) {
    return Format(g_bracketed, '[', ']', code, ctrl, alt, shift);
}

namespace {

// The Ctrl flag sits in Flags2, unlike Alt and Shift, which sit in Flags. A null widget reads as
// hot key 0 and so ends up as the empty text.
bool Ctrl(const ui::BaseWidget* w) { return w && (w->Flags2 & ui::kFlag2HotKeyCtrl); }
bool Alt(const ui::BaseWidget* w) { return w && (w->Flags & ui::kFlagHotKeyAlt); }
bool Shift(const ui::BaseWidget* w) { return w && (w->Flags & ui::kFlagHotKeyShift); }
int Code(const ui::BaseWidget* w) { return w ? w->HotKey : 0; }

}  // namespace

const char* FormatHotKeyQuoted(const ui::BaseWidget* widget) {
    return FormatHotKeyQuoted(Code(widget), Ctrl(widget), Alt(widget), Shift(widget));
}

const char* FormatHotKeyBracketed(const ui::BaseWidget* widget) {
    return FormatHotKeyBracketed(Code(widget), Ctrl(widget), Alt(widget), Shift(widget));
}

}  // namespace app

/*
 * Translates between key names and virtual-key codes by scanning one constant table from the front
 * in both directions. The table's order is therefore part of its behaviour, and returned names are
 * string literals that the caller may keep.
 */
#include "app/input/key_names.h"

#include <cstring>

namespace app {

namespace {

struct KeyName {
    const char* name;
    uint8_t code;
};

// Several codes are listed twice, and the earlier entry supplies the name: 188 reads back as "<"
// rather than ",", 191 as "?" rather than "/", and 8 as "BACK". Moving entries changes the hot-key
// texts and the enumerator names built from them.
const KeyName kKeyNames[] = {
    {"0", 48}, {"1", 49}, {"2", 50}, {"3", 51}, {"4", 52}, {"5", 53}, {"6", 54}, {"7", 55}, {"8", 56}, {"9", 57},
    {"A", 65}, {"B", 66}, {"C", 67}, {"D", 68}, {"E", 69}, {"F", 70}, {"G", 71}, {"H", 72}, {"I", 73},
    {"J", 74}, {"K", 75}, {"L", 76}, {"M", 77}, {"N", 78}, {"O", 79}, {"P", 80}, {"Q", 81}, {"R", 82},
    {"S", 83}, {"T", 84}, {"U", 85}, {"V", 86}, {"W", 87}, {"X", 88}, {"Y", 89}, {"Z", 90},
    {"ENTER", 13}, {"ESC", 27},
    {"NUM0", 96}, {"NUM1", 97}, {"NUM2", 98}, {"NUM3", 99}, {"NUM4", 100}, {"NUM5", 101}, {"NUM6", 102},
    {"NUM7", 103}, {"NUM8", 104}, {"NUM9", 105},
    {"F1", 112}, {"F2", 113}, {"F3", 114}, {"F4", 115}, {"F5", 116}, {"F6", 117}, {"F7", 118}, {"F8", 119},
    {"F9", 120}, {"F10", 121},
    {"PGDN", 34}, {"PGUP", 33}, {"HOME", 36}, {"END", 35}, {"INS", 45}, {"NUM_PLUS", 107}, {"NUM_MINUS", 109},
    {"NUM*", 106}, {"NUM/", 111}, {"<", 188}, {">", 190}, {"?", 191}, {"F11", 122}, {"F12", 123}, {"~", 192},
    {"SPACE", 32}, {"BACK", 8}, {"PAUSE", 19}, {"DELETE", 46}, {"[", 219}, {"]", 221}, {";", 186}, {"'", 222},
    {",", 188}, {".", 190}, {"/", 191}, {"Left", 37}, {"Right", 39}, {"Up", 38}, {"Down", 40}, {"LWin", 91},
    {"RWin", 92}, {"App", 93}, {"LMemu", 164}, {"RMenu", 165}, {"Tab", 9}, {"Back", 8}, {"-", 189}, {"+", 187},
    {"LMB", 1}, {"RMB", 2}, {"MMB", 4}, {"CTRL", 17}, {"ALT", 18}, {"SHIFT", 16},
};
static_assert(sizeof kKeyNames / sizeof kKeyNames[0] == kKeyNameCount, "the key-name table has 103 entries");

}  // namespace

uint8_t KeyCodeFromName(const char* name) {
    // No entry has code 0, so 0 clearly means that nothing was found.
    if (!name) return 0;
    for (const KeyName& k : kKeyNames)
        if (std::strcmp(k.name, name) == 0) return k.code;
    return 0;
}

const char* KeyNameFromCode(int code) {
    // Bits above the low 16 are dropped: 0x10041 is looked up as 65 and gives "A".
    const int low = code & 0xFFFF;
    for (const KeyName& k : kKeyNames)
        if (k.code == low) return k.name;
    return "";
}

}  // namespace app

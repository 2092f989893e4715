#pragma once
// Keyboard and mouse-button polls of the win32 layer, in virtual-key codes.
//
// The engine reads the keyboard the Windows way: a 256-byte state indexed by
// virtual-key code (bit 7 = down, bit 0 = toggled), the key state of single
// keys, and a translation of a key to the character it types. The polls go to an
// `InputDevices` object: the SDL one by default; tests install a fake.

#include <cstdint>

#include "platform/win32/messages.h"

namespace win32 {

// Virtual-key codes used by the engine.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F10 = 0x79;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_OEM_1 = 0xBA;       // ;
constexpr int VK_OEM_PLUS = 0xBB;    // =
constexpr int VK_OEM_COMMA = 0xBC;   // ,
constexpr int VK_OEM_MINUS = 0xBD;   // -
constexpr int VK_OEM_PERIOD = 0xBE;  // .
constexpr int VK_OEM_2 = 0xBF;       // /
constexpr int VK_OEM_3 = 0xC0;       // `
constexpr int VK_OEM_4 = 0xDB;       // [
constexpr int VK_OEM_5 = 0xDC;       // backslash
constexpr int VK_OEM_6 = 0xDD;       // ]
constexpr int VK_OEM_7 = 0xDE;       // '

class InputDevices {
public:
    virtual ~InputDevices() = default;
    // The whole keyboard: bit 7 = down, bit 0 = toggled (CapsLock). False when
    // the state cannot be read.
    virtual bool GetKeyboardState(uint8_t state[256]) = 0;
    // Whether the key or mouse button of this virtual-key code is down now.
    virtual bool IsKeyDown(int vk) = 0;
    // The scan code of a virtual key under the current layout, 0 when none.
    virtual int ScanCodeOf(int vk) = 0;
    // The character the key types with the given keyboard state, -1 when none.
    virtual int ToAscii(int vk, int scanCode, const uint8_t state[256]) = 0;
    // The window that receives keyboard input, null when another program's.
    virtual HWND ForegroundWindow() = 0;
};

// The devices in use (SDL unless a test installed its own).
InputDevices& Devices();
// Installs other devices; null restores the SDL ones. The caller keeps ownership.
void SetDevices(InputDevices* devices);

// Shorthands over Devices().
inline HWND GetForegroundWindow() { return Devices().ForegroundWindow(); }
// Like GetKeyState: high bit set while the key is down.
inline int16_t GetKeyState(int vk) { return Devices().IsKeyDown(vk) ? int16_t(0x8000) : int16_t(0); }

// The virtual-key code of an SDL key code, 0 when the key has none.
int VirtualKeyFromSdl(int32_t sdlKeycode);

}  // namespace win32

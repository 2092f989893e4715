#include "platform/win32/keyboard.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>

#include "platform/win32/window.h"

namespace win32 {

int VirtualKeyFromSdl(int32_t k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + (k - SDLK_F1);
    if (k >= SDLK_F13 && k <= SDLK_F24) return VK_F1 + 12 + (k - SDLK_F13);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (k - SDLK_KP_1);
    switch (k) {
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_RETURN2: return VK_RETURN;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_LGUI: return VK_LWIN;
    case SDLK_RGUI: return VK_RWIN;
    case SDLK_APPLICATION: return VK_APPS;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: case SDLK_KP_DECIMAL: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0;
    }
}

namespace {

// The US character pairs (plain, shifted) of the punctuation keys.
struct CharPair {
    int vk;
    char plain, shifted;
};
constexpr CharPair kPunctuation[] = {
    {VK_OEM_1, ';', ':'},  {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'},  {VK_OEM_MINUS, '-', '_'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'}, {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
    {VK_OEM_5, '\\', '|'}, {VK_OEM_6, ']', '}'},    {VK_OEM_7, '\'', '"'},     {VK_SPACE, ' ', ' '},
};
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

class SdlDevices final : public InputDevices {
public:
    bool GetKeyboardState(uint8_t state[256]) override {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
        std::memset(state, 0, 256);
        int count = 0;
        const uint8_t* keys = SDL_GetKeyboardState(&count);
        if (!keys) return false;
        for (int sc = 0; sc < count; ++sc) {
            if (!keys[sc]) continue;
            int vk = VirtualKeyFromSdl(SDL_GetKeyFromScancode(SDL_Scancode(sc)));
            if (vk > 0 && vk < 256) state[vk] |= 0x80;
        }
        uint32_t b = SDL_GetMouseState(nullptr, nullptr);
        if (b & SDL_BUTTON_LMASK) state[VK_LBUTTON] |= 0x80;
        if (b & SDL_BUTTON_RMASK) state[VK_RBUTTON] |= 0x80;
        if (b & SDL_BUTTON_MMASK) state[VK_MBUTTON] |= 0x80;
        // Refresh the layout's scan codes once per poll (the layout may change).
        for (int& sc : scanOf_) sc = 0;
        for (int sc = SDL_NUM_SCANCODES - 1; sc > 0; --sc) {
            int vk = VirtualKeyFromSdl(SDL_GetKeyFromScancode(SDL_Scancode(sc)));
            if (vk > 0 && vk < 256) scanOf_[vk] = sc;
        }
        scanKnown_ = true;
        SDL_Keymod mod = SDL_GetModState();
        if (mod & KMOD_CAPS) state[VK_CAPITAL] |= 0x01;
        if (mod & KMOD_NUM) state[VK_NUMLOCK] |= 0x01;
        return true;
    }

    bool IsKeyDown(int vk) override {
        if (vk <= 0 || vk > 255) return false;
        uint8_t state[256];
        return GetKeyboardState(state) && (state[vk] & 0x80);
    }

    int ScanCodeOf(int vk) override {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
        if (scanKnown_) return vk > 0 && vk < 256 ? scanOf_[vk] : 0;
        for (int sc = 1; sc < SDL_NUM_SCANCODES; ++sc)
            if (VirtualKeyFromSdl(SDL_GetKeyFromScancode(SDL_Scancode(sc))) == vk) return sc;
        return 0;
    }

    int ToAscii(int vk, int scanCode, const uint8_t state[256]) override {
        if (scanCode == 0) return -1;
        bool shift = (state[VK_SHIFT] & 0x80) != 0;
        bool ctrl = (state[VK_CONTROL] & 0x80) != 0;
        bool caps = (state[VK_CAPITAL] & 0x01) != 0;
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return -1;
        // The layout decides which letter or symbol a key carries.
        SDL_Keycode k = SDL_GetKeyFromScancode(SDL_Scancode(scanCode));
        if (k >= SDLK_a && k <= SDLK_z) {
            if (ctrl) return 1 + (k - SDLK_a);
            bool upper = shift != caps;
            return upper ? 'A' + (k - SDLK_a) : 'a' + (k - SDLK_a);
        }
        if (k >= SDLK_0 && k <= SDLK_9) return shift ? kShiftedDigits[k - SDLK_0] : '0' + (k - SDLK_0);
        int layoutVk = VirtualKeyFromSdl(k);
        for (const CharPair& p : kPunctuation)
            if (p.vk == layoutVk) return shift ? p.shifted : p.plain;
        if (vk == VK_BACK) return 8;
        if (vk == VK_TAB) return 9;
        if (vk == VK_RETURN) return 13;
        if (vk == VK_ESCAPE) return 27;
        return -1;
    }

    HWND ForegroundWindow() override {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
        return WindowFromSdl(SDL_GetKeyboardFocus());
    }

private:
    int scanOf_[256] = {};
    bool scanKnown_ = false;
};

SdlDevices& Sdl() {
    static SdlDevices devices;
    return devices;
}

std::atomic<InputDevices*> installed{nullptr};

}  // namespace

InputDevices& Devices() {
    InputDevices* d = installed.load(std::memory_order_acquire);
    return d ? *d : Sdl();
}

void SetDevices(InputDevices* devices) { installed.store(devices, std::memory_order_release); }

}  // namespace win32

#pragma once
// Key indices, key names, input events and the per-frame input snapshot.
//
// Every input is one key index: keyboard keys 0-92, mouse keys 93-97
// ("LeftButton", "RightButton", "MiddleButton", "WheelUp", "WheelDown") and
// gamepad controls 98-121. The window procedure and cInput::Acquire post event
// records into one queue, which the widget layer drains with cInput::PopEvent.

#include <cstdint>

#include "comms/core/list.h"
#include "comms/core/math.h"
#include "comms/core/str.h"

namespace comms {

constexpr int kKeyboardKeyCount = 93;
constexpr int kGamepadKeyCount = 24;
constexpr int kKeyCount = 122;
constexpr int kKeyShift = 47;
constexpr int kKeyControl = 48;
constexpr int kKeyAlt = 49;
constexpr int kKeyCapsLock = 27;
constexpr int kKeyLeftButton = 93;
constexpr int kKeyWheelUp = 96;
constexpr int kKeyWheelDown = 97;
constexpr int kKeyFirstGamepad = 98;

// Event types.
constexpr int32_t kEventKeyChange = 1;
constexpr int32_t kEventMouseMove = 2;
constexpr int32_t kEventKeyStroke = 3;

// What an event from the window knows of its moment: the modifier keys and
// mouse buttons held once its own input happened (kStateKnown set).
constexpr uint8_t kStateShift = 0x01, kStateControl = 0x02, kStateAlt = 0x04;
constexpr uint8_t kStateLeftButton = 0x08, kStateRightButton = 0x10, kStateMiddleButton = 0x20;
constexpr uint8_t kStateKnown = 0x80;

// One input event, 40 bytes: the held state sits in what was padding after
// doubleClick, the time in the three bytes after isKey.
struct cInputEvent {
    int32_t type = 0;
    int32_t key = -1;         // key index, -1 when none
    uint8_t pressed = 0;      // 1 = press
    uint8_t doubleClick = 0;  // 1 for a mouse double click
    uint8_t state = 0;        // kState* bits; 0 for events not made from a window message
    cVec2 position{0, 0};     // client pixels, y up from the bottom edge
    cVec2 delta{0, 0};        // motion of a move event, y up
    float wheel = 0;          // notches of a wheel event, positive away from the user
    int32_t value = -1;       // key stroke: key index (isKey) or character code
    uint8_t isKey = 0;
    // The low 24 bits of the window's message clock (milliseconds) when the
    // input happened; it wraps after about four and a half hours.
    uint32_t time : 24 = 0;
};
static_assert(sizeof(cInputEvent) == 40, "input event record");

// The key table: virtual-key code of each keyboard key, and the reverse map
// from the 256 virtual-key codes to key indices (-1 for none).
cList<int32_t>& GetKeyList();
cList<int32_t>& GetReverseKeyList();
// Fills both lists (once; later calls keep them).
void BuildKeyTable();
// The key index of a virtual-key code, -1 when it has none.
int KeyIndexFromVirtualKey(int vk);

class cInput {
public:
    // Builds the names, repeat classes and state lists once.
    static void Init();
    // Empties the queue and forgets all state; the next call builds it again.
    static void Reset();

    static bool IsKeyboardKey(int key) { return key >= 0 && key <= 92; }
    static bool IsMouseKey(int key) { return key >= 93 && key <= 97; }
    static bool IsGamepadKey(int key) { return key >= 98 && key <= 121; }
    // 0 no key strokes, 1 character key, 2 command key (repeats as key index).
    static int GetRepeatClass(int key);

    // The oldest event (the caller deletes it) or null. Taking an event makes
    // the current mouse state describe it; motion, wheel and double click are
    // reset first, so a frame that takes no event sees none. It also makes
    // the held keys and buttons those of the event's moment (IsKeyDown).
    static cInputEvent* PopEvent();
    static void ClearEvents();
    static int GetEventCount();
    // The queued event at index (oldest first), null when out of range.
    static const cInputEvent* PeekEvent(int index);

    static const cVec2& GetMousePos();
    static const cVec2& GetOrientedMousePos();
    static const cVec2& GetMouseDelta();
    static float GetWheel();
    static bool IsDoubleClick();
    static const cVec2& GetMoveStick();
    static const cVec2& GetLookStick();
    static void UpdateOrientedMousePos();
    // Screen orientation of positions after the engine settings
    // HomeButtonOnTheRight / HomeButtonOnTheLeft (right wins).
    static cVec2 OrientPoint(const cVec2& point);
    static cVec2 OrientVector(const cVec2& vector);

    static void UpdateVibration();
    static void StopVibration();

    // Once per frame: polls mouse buttons, keyboard and gamepad and posts key
    // changes and key strokes with auto-repeat. A key pressed and released
    // again since the last poll still gives its stroke. Keys and buttons with
    // no event waiting take the polled state as their held state.
    static void Acquire();
    // After the frame's events: a key or button that an event taken since the
    // last poll pressed and a later one released reads as held until the
    // next poll, so that what looks at the held keys once a frame meets a
    // click or a tap quicker than the frames.
    static void HoldQuickPressesForTheFrame();
    // Keyboard keys and the three mouse buttons as of the event taken last:
    // while an event is handled, the state of its own moment, so that a
    // chord typed faster than the frames (Ctrl down, Z down, Z up, Ctrl up)
    // reads as typed. CapsLock is the lock's state; pad keys the last poll.
    static uint8_t IsKeyDown(int key);
    // True while any key, mouse button or pad button is held. Caps Lock is
    // left out: its state is the lock, not a held key.
    static bool IsAnyKeyDown();
    // Takes ownership; a key change outside 0-121 is deleted, not queued.
    static void PostEvent(cInputEvent* event, bool atFront);
    // The key's name ("Esc", "F1", ... "RightTrigger"); empty outside 0-121.
    static cStr GetKeyName(int key);
};

// Platform polls for cInput::Acquire. Each returns false and leaves its output
// untouched while the main window is not the foreground window.
bool PollMouseButtons(uint8_t out[3]);
// down and chars hold 93 entries each; keys without a character keep theirs.
bool PollKeyboard(cList<uint8_t>& down, cList<int32_t>& chars);
bool PollGamepad(uint8_t out[24]);
// Whether keyboard key `key` (0-92) is down now, with the main window in front.
bool GetKeyIndexState(int key);

}  // namespace comms

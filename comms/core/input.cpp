/*
 * Merges two sources of input, events posted as they happen and device snapshots taken by polling,
 * into one ordered queue. Acquire polls the devices, posts gamepad changes and timed key strokes,
 * and stores the snapshot for the next comparison. PopEvent then hands events out one at a time
 * and moves the held-key state forward to each event's own moment, so queries made while handling
 * it match that moment and not the poll. Everything shares one static state record, while the
 * virtual-key table lives apart from it and survives a Reset. Queued events are heap objects owned
 * by the queue until they are popped.
 */
#include "comms/core/input.h"

#include <cmath>

#include "ClassEngine/hooks.h"
#include "comms/core/timer.h"
#include "comms/core/winmain.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/window.h"

namespace comms {

namespace {

// Virtual-key codes of the keyboard keys, in key-index order.
constexpr int32_t kKeyVirtualKeys[kKeyboardKeyCount] = {
    0x1B,                                                              // 0 Esc
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B,  // 1-12 F1-F12
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39,        // 13-22 0-9
    0xBD, 0xBB,                                                        // 23-24 - =
    0x08, 0x09, 0x14, 0x2D, 0x2E,                                      // 25-29
    0x24, 0x23, 0x21, 0x22,                                            // 30-33
    0x26, 0x28, 0x25, 0x27,                                            // 34-37
    0xDC, 0x0D,                                                        // 38-39
    0xDB, 0xDD, 0xBA, 0xDE, 0xBC, 0xBE, 0xBF,                          // 40-46
    0x10, 0x11, 0x12,                                                  // 47-49
    0x20, 0xC0,                                                        // 50-51
    0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D,
    0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A,  // 52-77 A-Z
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,        // 78-87 NumPad0-9
    0x6B, 0x6D, 0x6A, 0x6F, 0x6E,                                      // 88-92
};

// Same index order as the virtual-key table for 0-92, then mouse buttons and wheel at 93-97 and
// the gamepad from 98. The order must stay in step with the key constants, because the literal
// index ranges below rely on it.
constexpr const char* kKeyNames[kKeyCount] = {
    "Esc", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "-", "=",
    "BackSpace", "Tab", "CapsLock", "Insert", "Delete", "Home", "End", "PageUp", "PageDown",
    "Up", "Down", "Left", "Right", "\\", "Enter", "[", "]", ";", "'", ",", ".", "/",
    "Shift", "Control", "Alt", "Space", "~",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "NumPad0", "NumPad1", "NumPad2", "NumPad3", "NumPad4", "NumPad5", "NumPad6", "NumPad7", "NumPad8", "NumPad9",
    "Add", "Subtract", "Multiply", "Divide", "Decimal",
    "LeftButton", "RightButton", "MiddleButton", "WheelUp", "WheelDown",
    "DpadUp", "DpadDown", "DpadLeft", "DpadRight", "Start", "Back",
    "LeftThumb", "LeftThumbUp", "LeftThumbDown", "LeftThumbLeft", "LeftThumbRight",
    "RightThumb", "RightThumbUp", "RightThumbDown", "RightThumbLeft", "RightThumbRight",
    "LeftShoulder", "RightShoulder", "(A)", "(B)", "(X)", "(Y)", "LeftTrigger", "RightTrigger",
};

// Class 1 keys type a character, class 2 keys (BackSpace, Tab, Delete, arrows) stroke as a key
// index, and class 0 keys produce no strokes from Acquire. NumPad keys, Enter, Home and End fall
// in class 0.
int32_t RepeatClassOf(int k) {
    if ((k >= 13 && k <= 24) || k == 38 || (k >= 40 && k <= 46) || k == 50 || k == 51 || (k >= 52 && k <= 77))
        return 1;
    if (k == 25 || k == 26 || k == 29 || (k >= 34 && k <= 37)) return 2;
    return 0;
}

// The end time is on the cTimer total-time clock, which UpdateVibration compares it with.
struct Pulse {
    float strength1 = 0, strength2 = 0;
    double endTime = 0;
};

struct GamepadRecord {
    uint8_t buttons[kGamepadKeyCount] = {};
    cVec2 leftStick{0, 0}, rightStick{0, 0};
    float leftTrigger = 0, rightTrigger = 0;
};

// Two views of the keyboard live here: keysDown is what the last Acquire settled on, heldKeys is
// the state as of the last event taken. The lists are empty until Init sizes them, so code that
// indexes them must run Init first or check the count.
struct InputState {
    bool initialised = false;
    cList<cStr> names;
    cList<int32_t> repeatClasses;
    cList<float> pressTimes;
    // In both repeat lists 0 means that no repeat is scheduled; any other value is the real time
    // at which the next one is due.
    cList<float> keyRepeatTimes;
    cList<float> padRepeatTimes;
    cList<uint8_t> keysDown;   // previous keyboard snapshot
    // Character each key makes under the current modifiers, or -1 when it makes none.
    cList<int32_t> keyChars;
    uint8_t mouseButtons[3] = {};
    GamepadRecord gamepad;
    cList<cInputEvent*> queue;
    // The keyboard keys and mouse buttons as of the event taken last.
    uint8_t heldKeys[kKeyboardKeyCount] = {};
    uint8_t heldButtons[3] = {};
    // Keys and buttons pressed by an event taken since the last poll.
    uint8_t pressedSincePoll[kKeyCount] = {};

    // Mouse delta, wheel and double click describe only the event popped last; the next PopEvent
    // clears them, even when the queue is empty.
    cVec2 mousePos{0, 0}, orientedMousePos{0, 0}, mouseDelta{0, 0};
    float wheel = 0;
    uint8_t doubleClick = 0;
    cVec2 moveStick{0, 0}, lookStick{0, 0};

    float pendingStrength1 = 0, pendingStrength2 = 0;
    cList<Pulse> pulses;

    // Events still queued when the program ends belong to the queue.
    ~InputState() {
        for (cInputEvent* e : queue) delete e;
    }
};

InputState& I() {
    static InputState state;
    return state;
}

// reverse is indexed by virtual-key code and holds -1 for codes that have no key index.
struct KeyTable {
    cList<int32_t> keys;
    cList<int32_t> reverse;
};

KeyTable& Keys() {
    static KeyTable table;
    return table;
}

// The platform's vibration output: there is no controller on this platform.
void SetVibration(float, float) {}

// Ownership of the new event passes to PostEvent, which queues or deletes it, so it must not be
// touched afterwards.
void Post(int32_t type, int key, bool pressed, int32_t value, bool isKey, bool atFront) {
    auto* e = new cInputEvent;
    e->type = type;
    e->key = key;
    e->pressed = pressed ? 1 : 0;
    e->value = value;
    e->isKey = isKey ? 1 : 0;
    cInput::PostEvent(e, atFront);
}

// A stroke carries its key index or character in value. Its key stays -1, which PostEvent accepts
// because it checks the range only for key changes.
void PostStroke(int32_t value, bool isKey) { Post(kEventKeyStroke, -1, false, value, isKey, false); }

// Posts the repeats that are due for repeat time t with period p, keeping them
// on the schedule that began at the first repeat time. Returns their number.
int DueRepeats(float& t, double period, double now) {
    // Callers make sure now >= t, so at least one repeat is due. With t = 10.40, period 0.04 and
    // now = 10.50, q is 3.5: three repeats (10.40, 10.44, 10.48) are due and t moves to 10.52. The
    // fraction keeps the rhythm independent of the frame rate.
    const double q = (now - double(t) + period) / period;
    const double n = std::floor(q);
    const double f = q - n;
    t = float(now + period - f * period);
    return int(n);
}

cVec2 ViewportSize() {
    int vp[4];
    if (hooks::CurrentViewport(vp)) return cVec2(float(vp[2] - vp[0]), float(vp[3] - vp[1]));
    // No camera yet: the viewport is the whole client area.
    win32::Rect r;
    if (win32::GetClientRect(GetMainWindow(), &r)) return cVec2(float(r.right - r.left), float(r.bottom - r.top));
    return cVec2(0, 0);
}

// Polls depend on this, so keys pressed while another window is in front are not read as input
// here.
bool MainWindowInFront() {
    HWND w = GetMainWindow();
    return w && win32::GetForegroundWindow() == w;
}

// The held keys and buttons once an event is taken: its own moment's
// modifiers and buttons, then its own key.
void TakeHeldState(InputState& s, const cInputEvent& e) {
    // Events without the known flag carry no modifier information, so the held modifiers and
    // buttons stay as they were.
    if (e.state & kStateKnown) {
        s.heldKeys[kKeyShift] = (e.state & kStateShift) ? 1 : 0;
        s.heldKeys[kKeyControl] = (e.state & kStateControl) ? 1 : 0;
        s.heldKeys[kKeyAlt] = (e.state & kStateAlt) ? 1 : 0;
        s.heldButtons[0] = (e.state & kStateLeftButton) ? 1 : 0;
        s.heldButtons[1] = (e.state & kStateRightButton) ? 1 : 0;
        s.heldButtons[2] = (e.state & kStateMiddleButton) ? 1 : 0;
    }
    // The event's own key is applied after the state bits, so for a Shift press or release the
    // change itself has the last word.
    if (e.type != kEventKeyChange) return;
    if (e.pressed && e.key >= 0 && e.key < kKeyCount) s.pressedSincePoll[e.key] = 1;
    // CapsLock is left out because it is tracked as a toggle in keysDown, not as a held key.
    if (cInput::IsKeyboardKey(e.key) && e.key != kKeyCapsLock) s.heldKeys[e.key] = e.pressed;
    if (e.key >= kKeyLeftButton && e.key < kKeyWheelUp) s.heldButtons[e.key - kKeyLeftButton] = e.pressed;
}

// Keys and buttons with no key change waiting in the queue: the poll is their
// state (this also mends a release that a cleared queue lost).
void HeldFromPoll(InputState& s, const uint8_t* keysDown, const uint8_t* buttons) {
    // A key with a change still queued keeps its old held state; taking the poll now would show
    // the change before its event is handled. A null array means that device was not polled, and
    // its held state is left alone.
    bool waiting[kKeyCount] = {};
    for (const cInputEvent* e : s.queue)
        if (e->type == kEventKeyChange && e->key >= 0 && e->key < kKeyCount) waiting[e->key] = true;
    if (keysDown)
        for (int k = 0; k < kKeyboardKeyCount; ++k)
            if (!waiting[k] && k != kKeyCapsLock) s.heldKeys[k] = keysDown[k];
    if (buttons)
        for (int b = 0; b < 3; ++b)
            if (!waiting[kKeyLeftButton + b]) s.heldButtons[b] = buttons[b];
}

}  // namespace

cList<int32_t>& GetKeyList() { return Keys().keys; }
cList<int32_t>& GetReverseKeyList() { return Keys().reverse; }

void BuildKeyTable() {
    KeyTable& t = Keys();
    // Both lists already filled means nothing to do, so callers can run this before every lookup.
    if (t.keys.count == kKeyboardKeyCount && t.reverse.count == 256) return;
    t.keys.Reset();
    t.keys.AddArray(kKeyVirtualKeys, kKeyboardKeyCount);
    t.reverse.SetCount(256, -1);
    // Inverts the list: key 52 has code 0x41, so reverse[0x41] becomes 52.
    for (int i = 0; i < t.keys.count; ++i) t.reverse[t.keys[i]] = i;
}

// Returns -1 both for codes outside 0-255 and for codes with no key.
int KeyIndexFromVirtualKey(int vk) {
    BuildKeyTable();
    const KeyTable& t = Keys();
    if (vk < 0 || vk >= t.reverse.count) return -1;
    return t.reverse[vk];
}

// Runs once until Reset clears the flag. Most entry points call it first, so the lists have their
// full size before they are indexed.
void cInput::Init() {
    InputState& s = I();
    if (s.initialised) return;
    s.initialised = true;
    BuildKeyTable();
    s.names.SetCount(kKeyCount);
    for (int k = 0; k < kKeyCount; ++k) s.names[k] = kKeyNames[k];
    s.repeatClasses.SetCount(kKeyCount, 0);
    for (int k = 0; k < kKeyCount; ++k) s.repeatClasses[k] = RepeatClassOf(k);
    s.pressTimes.SetCount(kKeyCount, 0.0f);
    s.keyRepeatTimes.SetCount(kKeyCount, 0.0f);
    s.padRepeatTimes.SetCount(kGamepadKeyCount, 0.0f);
    s.keysDown.SetCount(kKeyboardKeyCount, 0);
    s.keyChars.SetCount(kKeyboardKeyCount, -1);
    for (uint8_t& b : s.mouseButtons) b = 0;
    s.gamepad = GamepadRecord{};
}

// The queue has to be emptied first: the assignment replaces the list of pointers without deleting
// the events behind them.
void cInput::Reset() {
    ClearEvents();
    I() = InputState{};
}

int cInput::GetRepeatClass(int key) {
    Init();
    return key >= 0 && key < kKeyCount ? I().repeatClasses[key] : 0;
}

// The returned event leaves the queue undeleted, so it belongs to the caller from here on. Null
// means the queue is empty.
cInputEvent* cInput::PopEvent() {
    InputState& s = I();
    s.mouseDelta = cVec2(0, 0);
    s.wheel = 0;
    s.doubleClick = 0;
    if (s.queue.count == 0) return nullptr;
    cInputEvent* e = s.queue[0];
    s.queue.RemoveRange(0, 1);
    // Must precede the return, so that IsKeyDown already answers for this event while the caller
    // handles it.
    TakeHeldState(s, *e);
    if (e->type == kEventMouseMove) {
        s.mousePos = e->position;
        UpdateOrientedMousePos();
        s.mouseDelta = e->delta;
    } else if (e->type == kEventKeyChange) {
        if (e->pressed && e->key >= 93 && e->key <= 95) s.doubleClick = e->doubleClick;
        if (IsMouseKey(e->key)) {
            s.mousePos = e->position;
            UpdateOrientedMousePos();
        }
        if (e->key == kKeyWheelUp || e->key == kKeyWheelDown) s.wheel = e->wheel;
    }
    return e;
}

// With the queue empty no key counts as waiting, so every polled key and button falls back to the
// last snapshot. The count check covers a call before Init, when there is no snapshot yet.
void cInput::ClearEvents() {
    InputState& s = I();
    for (cInputEvent* e : s.queue) delete e;
    s.queue.Reset();
    // What the dropped events would have told: the last poll.
    if (s.keysDown.count == kKeyboardKeyCount) HeldFromPoll(s, s.keysDown.items, s.mouseButtons);
}

int cInput::GetEventCount() { return I().queue.count; }

// The event stays owned by the queue; the pointer is good only until that event is popped and
// deleted or the queue is cleared.
const cInputEvent* cInput::PeekEvent(int index) {
    const InputState& s = I();
    return index >= 0 && index < s.queue.count ? s.queue[index] : nullptr;
}

const cVec2& cInput::GetMousePos() { return I().mousePos; }
const cVec2& cInput::GetOrientedMousePos() { return I().orientedMousePos; }
const cVec2& cInput::GetMouseDelta() { return I().mouseDelta; }
float cInput::GetWheel() { return I().wheel; }
bool cInput::IsDoubleClick() { return I().doubleClick != 0; }
const cVec2& cInput::GetMoveStick() { return I().moveStick; }
const cVec2& cInput::GetLookStick() { return I().lookStick; }

// Has to follow each change of mousePos, since the oriented position is stored and not worked out
// on reading.
void cInput::UpdateOrientedMousePos() { I().orientedMousePos = OrientPoint(I().mousePos); }

// Turns a point by a quarter to match a rotated screen. In a 480 by 320 viewport, (100, 20)
// becomes (300, 100) with the home button on the right and (20, 380) with it on the left.
cVec2 cInput::OrientPoint(const cVec2& p) {
    const hooks::EngineSettings settings = hooks::GetEngineSettings();
    if (settings.homeButtonOnTheRight) return cVec2(ViewportSize().y - p.y, p.x);
    if (settings.homeButtonOnTheLeft) return cVec2(p.y, ViewportSize().x - p.x);
    return p;
}

// The same quarter turn as OrientPoint but without the viewport offset, because a direction has no
// origin: with the button on the right, (3, 1) becomes (-1, 3).
cVec2 cInput::OrientVector(const cVec2& v) {
    const hooks::EngineSettings settings = hooks::GetEngineSettings();
    if (settings.homeButtonOnTheRight) return cVec2(-v.y, v.x);
    if (settings.homeButtonOnTheLeft) return cVec2(v.y, -v.x);
    return v;
}

void cInput::UpdateVibration() {
    InputState& s = I();
    const double total = cTimer::GetTotalTimeD();
    int kept = 0;
    for (int i = 0; i < s.pulses.count; ++i) {
        const Pulse& p = s.pulses[i];
        // Expired pulses are dropped by packing the live ones to the front. kept never passes i,
        // so no unread pulse is overwritten.
        if (p.endTime < total) continue;
        s.pendingStrength1 += p.strength1;
        s.pendingStrength2 += p.strength2;
        s.pulses[kept++] = p;
    }
    s.pulses.count = kept;
    // Pausing silences the output only; the pulses stay listed and still run out by their end
    // time.
    if (cWinMain_IsPaused()) s.pendingStrength1 = s.pendingStrength2 = 0;
    // Overlapping pulses add up, so the sum is clamped: 0.7 and 0.6 give 1, not 1.3.
    SetVibration(std::fmin(std::fmax(s.pendingStrength1, 0.0f), 1.0f),
                 std::fmin(std::fmax(s.pendingStrength2, 0.0f), 1.0f));
    s.pendingStrength1 = s.pendingStrength2 = 0;
}

void cInput::StopVibration() {
    InputState& s = I();
    s.pulses.Reset();
    s.pendingStrength1 = s.pendingStrength2 = 0;
    SetVibration(0, 0);
}

// The order matters throughout: held state is taken from the raw poll, strokes come from comparing
// it with the previous snapshot, and the snapshot is replaced only after that.
void cInput::Acquire() {
    Init();
    UpdateVibration();
    InputState& s = I();

    // Starts from the previous buttons, so a poll that fails leaves them unchanged.
    uint8_t mouse[3] = {s.mouseButtons[0], s.mouseButtons[1], s.mouseButtons[2]};
    const bool mousePolled = PollMouseButtons(mouse);
    if (mousePolled)
        for (int i = 0; i < 3; ++i) s.mouseButtons[i] = mouse[i];

    cList<uint8_t> down;
    cList<int32_t> chars;
    down.SetCount(kKeyboardKeyCount, 0);
    chars.SetCount(kKeyboardKeyCount, -1);
    const bool keysPolled = PollKeyboard(down, chars);
    if (!keysPolled) {
        // Without a keyboard poll the last snapshot stands in, so losing the foreground does not
        // by itself look like a release of every key.
        down = s.keysDown;
        chars = s.keyChars;
    }
    // Has to run before the loop below marks tapped keys as down, or keys that are already up
    // would be recorded as held.
    HeldFromPoll(s, keysPolled ? down.items : nullptr, mousePolled ? mouse : nullptr);
    for (uint8_t& p : s.pressedSincePoll) p = 0;
    // A key pressed since the last poll is down for the strokes even when it
    // is up again already: a key tapped between two frames still types, with
    // the character its press made (Shift as it was then).
    for (const cInputEvent* e : s.queue) {
        if (e->type != kEventKeyChange || !e->pressed || !IsKeyboardKey(e->key) || e->key == kKeyCapsLock) continue;
        const bool tapped = !down[e->key];
        down[e->key] = 1;
        // A key still down keeps the character from the poll. Only a tapped key with known
        // modifiers is translated again, so A tapped with Shift types "A" even if Shift is up by
        // now.
        if (!tapped || !(e->state & kStateKnown)) continue;
        uint8_t keys[256] = {};
        if (e->state & kStateShift) keys[win32::VK_SHIFT] = 0x80;
        if (e->state & kStateControl) keys[win32::VK_CONTROL] = 0x80;
        if (e->state & kStateAlt) keys[win32::VK_MENU] = 0x80;
        // In this key-state array 0x80 means held and 0x01 means toggled on; down holds the toggle
        // for CapsLock.
        if (down[kKeyCapsLock]) keys[win32::VK_CAPITAL] = 0x01;
        const int vk = GetKeyList()[e->key];
        win32::InputDevices& d = win32::Devices();
        const int c = d.ToAscii(vk, d.ScanCodeOf(vk), keys);
        if (c >= 0) chars[e->key] = int32_t(int8_t(c));
    }

    // Starts zeroed, so a gamepad poll that fails reads as all buttons up, and any button that was
    // down gets a release.
    GamepadRecord pad;
    PollGamepad(pad.buttons);

    const double now = cTimer::GetRealTime();

    for (int i = 0; i < kGamepadKeyCount; ++i) {
        const int k = kKeyFirstGamepad + i;
        const bool prev = s.gamepad.buttons[i] != 0, cur = pad.buttons[i] != 0;
        float& t = s.padRepeatTimes[i];
        // An unchanged button can only owe repeats: the first comes 0.3 s after the press, the
        // next ones every 0.12 s.
        if (cur == prev) {
            if (t != 0 && now >= t)
                for (int n = DueRepeats(t, 0.12, now); n > 0; --n) PostStroke(k, true);
            continue;
        }
        t = cur ? float(now + 0.3) : 0.0f;
        // Releases go to the front of the queue and presses to the back.
        Post(kEventKeyChange, k, cur, -1, false, !cur);
        if (cur) PostStroke(k, true);
    }

    const bool ctrlAlt = down[kKeyControl] || down[kKeyAlt];
    // Letting go of Control or Alt turns strokes from key indices back into characters. Stopping
    // all repeats here keeps a key held after a shortcut such as Control+V from going on to type
    // "v".
    if ((s.keysDown[kKeyControl] && !down[kKeyControl]) || (s.keysDown[kKeyAlt] && !down[kKeyAlt]))
        for (int k = 0; k < kKeyboardKeyCount; ++k) s.keyRepeatTimes[k] = 0;
    int32_t lastValue = 0;

    for (int k = 0; k < kKeyboardKeyCount; ++k) {
        const int32_t cls = s.repeatClasses[k];
        if (cls == 0) continue;
        const bool isKey = ctrlAlt || cls == 2;
        const int32_t value = isKey ? k : chars[k];
        // Once a nonzero value has been posted, further new keys in this pass get no stroke, so
        // the lowest index wins when two go down together.
        if (lastValue == 0 && down[k] && !s.keysDown[k]) {
            PostStroke(value, isKey);
            s.keyRepeatTimes[k] = float(now + 0.4);
            lastValue = value;
        }
    }
    for (int k = 0; k < kKeyboardKeyCount; ++k) {
        const int32_t cls = s.repeatClasses[k];
        if (cls == 0) continue;
        const bool isKey = ctrlAlt || cls == 2;
        const int32_t value = isKey ? k : chars[k];
        float& t = s.keyRepeatTimes[k];
        // A repeat ends when its key is released or when a different value was stroked in this
        // pass, so a newly pressed key takes over from one held longer.
        if ((s.keysDown[k] && !down[k]) || (lastValue != 0 && lastValue != value)) {
            t = 0;
        } else if (t != 0 && now >= t) {
            for (int n = DueRepeats(t, 0.04, now); n > 0; --n) {
                PostStroke(value, isKey);
                lastValue = value;
            }
        }
    }

    s.keysDown = down;
    s.keyChars = chars;
    s.gamepad = pad;

    // Comes after the snapshot is stored, because ClearEvents rebuilds the held state from it. It
    // also discards the strokes posted just above.
    if (!cWinMain_IsInputActive()) ClearEvents();
}

// Marks keys whose press was popped since the last Acquire as held, even if their release was
// popped too. It is useful only after events are taken and before the next Acquire, which clears
// the marks.
void cInput::HoldQuickPressesForTheFrame() {
    InputState& s = I();
    for (int k = 0; k < kKeyboardKeyCount; ++k)
        if (s.pressedSincePoll[k] && k != kKeyCapsLock) s.heldKeys[k] = 1;
    for (int b = 0; b < 3; ++b)
        if (s.pressedSincePoll[kKeyLeftButton + b]) s.heldButtons[b] = 1;
}

// Keyboard keys and mouse buttons answer as they were at the moment of the
// event being handled (the snapshot when none is), not as the frame's last
// poll found them: a click made with Shift held, handled after Shift was let
// go, still counts as a shift-click, and a key tapped between two frames is
// seen down once.
uint8_t cInput::IsKeyDown(int key) {
    Init();
    const InputState& s = I();
    // Answers whether CapsLock is switched on, not whether the key is being pressed.
    if (key == kKeyCapsLock) return s.keysDown[key];
    if (IsKeyboardKey(key)) return s.heldKeys[key];
    if (IsGamepadKey(key)) return s.gamepad.buttons[key - kKeyFirstGamepad];
    if (key >= 93 && key <= 95) return s.heldButtons[key - 93];
    return 0;
}

// Uses the last poll, unlike IsKeyDown, which follows the events for keyboard and mouse. CapsLock
// is skipped because its entry stays 1 for as long as the lock is on.
bool cInput::IsAnyKeyDown() {
    Init();
    const InputState& s = I();
    for (int k = 0; k < s.keysDown.count; ++k)
        if (s.keysDown[k] && k != kKeyCapsLock) return true;
    for (int i = 0; i < kGamepadKeyCount; ++i)
        if (s.gamepad.buttons[i]) return true;
    return s.mouseButtons[0] || s.mouseButtons[1] || s.mouseButtons[2];
}

// Takes ownership: the event is queued, or deleted when it is a key change with an index out of
// range. Null is ignored.
void cInput::PostEvent(cInputEvent* e, bool atFront) {
    Init();
    if (!e) return;
    if (e->type == kEventKeyChange) {
        if (e->key < 0 || e->key >= kKeyCount) {
            delete e;
            return;
        }
        if (e->pressed) I().pressTimes[e->key] = cTimer::GetTotalTime();
    }
    InputState& s = I();
    if (atFront) s.queue.InsertValues(0, e);
    else s.queue.Add(e);
}

cStr cInput::GetKeyName(int key) {
    Init();
    const cList<cStr>& names = I().names;
    return key >= 0 && key < names.count ? names[key] : cStr();
}

// On false the output is left untouched, and Acquire relies on this to keep the old buttons.
bool PollMouseButtons(uint8_t out[3]) {
    if (!MainWindowInFront()) return false;
    win32::InputDevices& d = win32::Devices();
    out[0] = d.IsKeyDown(win32::VK_LBUTTON) ? 1 : 0;
    out[1] = d.IsKeyDown(win32::VK_RBUTTON) ? 1 : 0;
    out[2] = d.IsKeyDown(win32::VK_MBUTTON) ? 1 : 0;
    return true;
}

// The caller must size both lists and fill chars with -1 beforehand; entries with no scan code or
// no character are left as they were.
bool PollKeyboard(cList<uint8_t>& down, cList<int32_t>& chars) {
    if (!MainWindowInFront()) return false;
    win32::InputDevices& d = win32::Devices();
    uint8_t state[256];
    if (!d.GetKeyboardState(state)) return false;
    BuildKeyTable();
    for (int vk = 0; vk < 256; ++vk) {
        int k = KeyIndexFromVirtualKey(vk);
        if (k >= 0 && k < down.count) down[k] = (state[vk] & 0x80) ? 1 : 0;
    }
    // Must follow the loop, which has just stored the pressed bit for CapsLock; this replaces it
    // with the toggle bit.
    if (kKeyCapsLock < down.count) down[kKeyCapsLock] = state[win32::VK_CAPITAL] & 0x01;
    const cList<int32_t>& keys = GetKeyList();
    for (int k = 0; k < kKeyboardKeyCount && k < chars.count; ++k) {
        int scan = d.ScanCodeOf(keys[k]);
        if (scan == 0) continue;
        int c = d.ToAscii(keys[k], scan, state);
        // Narrowing to a signed byte makes codes above 127 negative: 0xE9 is stored as -23.
        if (c >= 0) chars[k] = int32_t(int8_t(c));
    }
    return true;
}

bool PollGamepad(uint8_t out[24]) {
    if (!MainWindowInFront()) return false;
    for (int i = 0; i < kGamepadKeyCount; ++i) out[i] = 0;
    return true;
}

// Asks the system directly, past both the snapshot and the event state. It covers keyboard indices
// 0-92 only and reports false when the main window is not in front.
bool GetKeyIndexState(int key) {
    if (key < 0 || key > 92 || !MainWindowInFront()) return false;
    BuildKeyTable();
    return (win32::GetKeyState(GetKeyList()[key]) & 0x8000) != 0;
}

}  // namespace comms

#include "platform/win32/window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/cursor_file.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/x11.h"

namespace win32 {

struct Window {
    SDL_Window* sdl = nullptr;
    WndProc proc = nullptr;
    std::string title;
    Rect rect;        // client rectangle in screen coordinates
    Rect normal;      // the restored rectangle
    uint32_t style = WS_OVERLAPPEDWINDOW;
    uint32_t exStyle = 0;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool fullScreen = false;
    bool topmost = false;
    // Child windows (controls, dialogs inside a frame): `rect` is then the
    // window's rectangle in its parent's client coordinates. A top-level
    // window's parent is its owner.
    HWND parent = nullptr;
    bool child = false;
    std::vector<HWND> children;
    std::string className;
    int id = 0;
    bool enabled = true;
    bool invalid = false;
    intptr_t userData = 0;
    intptr_t dialogLongs[3] = {};  // DWLP_MSGRESULT, DWLP_DLGPROC, DWLP_USER
    // The desktop window was destroyed from outside; its close request is queued.
    bool gone = false;
};

namespace {

struct CursorObject {
    int id = 0;  // a standard cursor's id; 0 for one read from a file
    SDL_Cursor* sdl = nullptr;
    // A cursor from a file: its frames and steps, and the desktop's cursor of
    // each frame, made once the display is up.
    CursorAnimation animation;
    std::vector<SDL_Cursor*> frames;
};

struct Timer {
    HWND window;
    uintptr_t id;
    uint32_t periodMs;
    uint64_t dueMs;
};

struct State {
    std::vector<Window*> windows;
    std::vector<Timer> timers;
    bool cursorOverridden = false;
    Point cursorOverride;
    Point storedCursor;
    std::deque<Msg> queue;
    bool quitPosted = false;
    int quitCode = 0;
    std::map<int, std::unique_ptr<CursorObject>> cursors;
    std::vector<std::unique_ptr<CursorObject>> fileCursors;
    HCURSOR cursor = nullptr;
    uint64_t cursorShownSince = 0;  // when the current cursor's animation began
    int cursorFrameShown = -1;      // the frame of it the desktop shows
    int cursorCount = 0;
    HWND capture = nullptr;
    std::vector<Rect> headlessMonitors{Rect{0, 0, 1920, 1080}};
    std::vector<Rect> headlessWork{Rect{0, 0, 1920, 1080}};
};

State& S() {
    static State state;
    return state;
}

// Messages posted by other threads wait here until the main thread's pump
// takes them; a wake-up event ends a wait for events meanwhile.
struct Inbox {
    std::mutex mutex;
    std::condition_variable posted;
    std::vector<Msg> messages;
};
Inbox& In() {
    static Inbox* inbox = new Inbox;  // outlives threads that post at exit
    return *inbox;
}
const std::thread::id g_mainThread = std::this_thread::get_id();

// ---------------------------------------------------------------- waking and ending
// The pump waits on SDL's X connection and on this counter, which other
// threads and the end signals raise. SDL's own wait is never used: it is
// woken through a second X connection of SDL's, on which Xlib ends the
// process (exit inside whatever the program was doing) once the server is gone.
int g_wakeFd = -1;
// SIGINT, SIGTERM or SIGHUP not yet handed to the pump.
volatile sig_atomic_t g_endSignal = 0;
std::atomic<bool> g_sessionEnding{false};

void Wake() {
    if (g_wakeFd < 0) return;
    const uint64_t one = 1;
    const ssize_t written = write(g_wakeFd, &one, sizeof one);
    (void)written;  // a full counter wakes all the same
}

void DrainWake() {
    uint64_t count = 0;
    if (g_wakeFd >= 0) {
        const ssize_t taken = read(g_wakeFd, &count, sizeof count);
        (void)taken;
    }
}

// Only notes the signal and wakes the pump: a signal may come in the middle
// of any call (the heap, a lock, an X request), so nothing more is safe here.
void OnEndSignal(int sig) {
    const int saved = errno;
    g_endSignal = sig;
    Wake();
    errno = saved;
}

void InstallEndSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    g_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old{};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;  // someone else's, or ignored
        struct sigaction sa{};
        sa.sa_handler = OnEndSignal;
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

// Waits at most timeoutMs for an SDL event (no wait when one is ready);
// true with the event. Returns early, without one, when the counter is raised.
bool WaitForSdlEvent(SDL_Event* e, int timeoutMs) {
    if (!x11::ConnectionLost() && SDL_PollEvent(e)) return true;
    pollfd fds[2];
    nfds_t n = 0;
    if (g_wakeFd >= 0) fds[n++] = pollfd{g_wakeFd, POLLIN, 0};
    const int connection = x11::ConnectionFd();
    if (connection >= 0)
        fds[n++] = pollfd{connection, POLLIN, 0};
    else if (!x11::ConnectionLost())
        timeoutMs = std::min(timeoutMs, 10);  // another video driver: look again soon
    // SDL applies some changes only when pumped again (a focus change waits
    // a moment for its grab to settle): the wait ends in slices.
    poll(fds, n, std::clamp(timeoutMs, 0, 50));
    DrainWake();
    return !x11::ConnectionLost() && SDL_PollEvent(e);
}

bool VideoUp() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

uint64_t NowMs() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int Width(const Rect& r) { return r.right - r.left; }
int Height(const Rect& r) { return r.bottom - r.top; }

bool Known(HWND w) {
    auto& ws = S().windows;
    return w && std::find(ws.begin(), ws.end(), w) != ws.end();
}

// Reads the live geometry of an SDL window into its record.
void Refresh(Window* w) {
    if (!w->sdl || w->child) return;
    int x = 0, y = 0, cw = 0, ch = 0;
    SDL_GetWindowPosition(w->sdl, &x, &y);
    SDL_GetWindowSize(w->sdl, &cw, &ch);
    w->rect = Rect{x, y, x + cw, y + ch};
    uint32_t f = SDL_GetWindowFlags(w->sdl);
    w->minimized = (f & SDL_WINDOW_MINIMIZED) != 0;
    w->maximized = (f & SDL_WINDOW_MAXIMIZED) != 0;
    w->visible = (f & SDL_WINDOW_SHOWN) != 0 && (f & SDL_WINDOW_HIDDEN) == 0;
    if (!w->minimized && !w->maximized && !w->fullScreen) w->normal = w->rect;
}

// The modifier keys and mouse buttons as the queued input leaves them: every
// message is stamped with them, and with its time, as it is queued, so each
// input message carries the state of its own moment whenever it is handled.
uint8_t g_keys = 0;
uint32_t g_eventTime = 0;  // the time of the desktop event being translated, 0 outside
Msg g_dispatched;          // the message being dispatched
uint32_t g_lastDispatchedTime = 0;  // the time of the last message dispatched
uint32_t g_takenMessages = 0;       // queued messages (quit included) taken so far

uint8_t KeyBitOf(WPARAM vk) {
    return vk == VK_SHIFT ? kMsgShift : vk == VK_CONTROL ? kMsgControl : vk == VK_MENU ? kMsgAlt : 0;
}

// The held state after the message's own input.
void Track(UINT m, WPARAM wp) {
    auto set = [](uint8_t bit, bool down) { g_keys = down ? uint8_t(g_keys | bit) : uint8_t(g_keys & ~bit); };
    switch (m) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: set(KeyBitOf(wp), true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: set(KeyBitOf(wp), false); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: set(kMsgLeftButton, true); break;
    case WM_LBUTTONUP: set(kMsgLeftButton, false); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: set(kMsgRightButton, true); break;
    case WM_RBUTTONUP: set(kMsgRightButton, false); break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: set(kMsgMiddleButton, true); break;
    case WM_MBUTTONUP: set(kMsgMiddleButton, false); break;
    default: break;
    }
}

void Queue(Msg m) {
    Track(m.message, m.wParam);
    m.time = g_eventTime ? g_eventTime : SDL_GetTicks();
    m.keys = g_keys;
    S().queue.push_back(m);
}

void Post(HWND w, UINT m, WPARAM wp, LPARAM lp) { Queue(Msg{w, m, wp, lp}); }

HWND FromSdlId(uint32_t id) {
    for (Window* w : S().windows)
        if (w->sdl && SDL_GetWindowID(w->sdl) == id) return w;
    return nullptr;
}

// The MK_* bits of a mouse message: the buttons and modifiers held once the
// message's own button has gone down or up.
WPARAM MouseKeys(UINT message = WM_MOUSEMOVE) {
    const uint8_t saved = g_keys;
    Track(message, 0);
    const uint8_t k = g_keys;
    g_keys = saved;
    WPARAM w = 0;
    if (k & kMsgLeftButton) w |= 0x0001;
    if (k & kMsgRightButton) w |= 0x0002;
    if (k & kMsgShift) w |= 0x0004;
    if (k & kMsgControl) w |= 0x0008;
    if (k & kMsgMiddleButton) w |= 0x0010;
    return w;
}

void PostUtf8Chars(HWND w, const char* text) {
    // Decodes the UTF-8 text event into one WM_CHAR per code point.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t cp = *p;
        int extra = 0;
        if (cp >= 0xF0) { cp &= 0x07; extra = 3; }
        else if (cp >= 0xE0) { cp &= 0x0F; extra = 2; }
        else if (cp >= 0xC0) { cp &= 0x1F; extra = 1; }
        else if (cp >= 0x80) { ++p; continue; }
        ++p;
        bool ok = true;
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (*p & 0x3F);
        }
        if (ok) Post(w, WM_CHAR, cp, 1);
    }
}

void TranslateEvent(const SDL_Event& e);

// Messages made from a desktop event carry the event's own time.
void Translate(const SDL_Event& e) {
    g_eventTime = e.common.timestamp ? e.common.timestamp : SDL_GetTicks();
    TranslateEvent(e);
    g_eventTime = 0;
}

void TranslateEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        HWND w = FromSdlId(e.key.windowID);
        if (!w) return;
        // The modifiers as the desktop saw them at this key (also those pressed
        // while another window had the keyboard).
        const uint16_t mod = e.key.keysym.mod;
        g_keys = uint8_t((g_keys & ~(kMsgShift | kMsgControl | kMsgAlt)) | ((mod & KMOD_SHIFT) ? kMsgShift : 0) |
                         ((mod & KMOD_CTRL) ? kMsgControl : 0) | ((mod & KMOD_ALT) ? kMsgAlt : 0));
        int vk = VirtualKeyFromSdl(e.key.keysym.sym);
        if (vk == 0) return;
        bool down = e.type == SDL_KEYDOWN;
        bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU;
        bool sys = alt || vk == VK_F10;
        LPARAM lp = 1 | (LPARAM(e.key.keysym.scancode & 0xFF) << 16);
        if (down && e.key.repeat) lp |= KF_REPEAT_BIT;
        if (!down) lp |= KF_REPEAT_BIT | (LPARAM(1) << 31);
        UINT m = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        Post(w, m, WPARAM(vk), lp);
        return;
    }
    case SDL_TEXTINPUT:
        if (HWND w = FromSdlId(e.text.windowID)) PostUtf8Chars(w, e.text.text);
        return;
    // While a script stands in for the person (the pointer overridden), the
    // display's own pointer speaks for nobody: its moves, presses and turns
    // of the wheel are dropped.
    case SDL_MOUSEMOTION:
        if (S().cursorOverridden) return;
        if (HWND w = FromSdlId(e.motion.windowID))
            Post(w, WM_MOUSEMOVE, MouseKeys(), MakeLParam(e.motion.x, e.motion.y));
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        HWND w = FromSdlId(e.button.windowID);
        if (!w || S().cursorOverridden) return;
        UINT base;
        switch (e.button.button) {
        case SDL_BUTTON_LEFT: base = WM_LBUTTONDOWN; break;
        case SDL_BUTTON_RIGHT: base = WM_RBUTTONDOWN; break;
        case SDL_BUTTON_MIDDLE: base = WM_MBUTTONDOWN; break;
        default: return;
        }
        UINT m = e.type == SDL_MOUSEBUTTONUP ? base + 1 : (e.button.clicks == 2 ? base + 2 : base);
        Post(w, m, MouseKeys(m), MakeLParam(e.button.x, e.button.y));
        return;
    }
    case SDL_MOUSEWHEEL: {
        HWND w = FromSdlId(e.wheel.windowID);
        if (!w || e.wheel.y == 0 || S().cursorOverridden) return;
        int delta = e.wheel.y * 120;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
        int sx = 0, sy = 0;
        SDL_GetGlobalMouseState(&sx, &sy);
        Post(w, WM_MOUSEWHEEL, MakeWParam(int(MouseKeys()), delta), MakeLParam(sx, sy));
        return;
    }
    case SDL_WINDOWEVENT: {
        HWND w = FromSdlId(e.window.windowID);
        if (!w) return;
        Refresh(w);
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            Post(w, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                 MakeLParam(Width(w->rect), Height(w->rect)));
            break;
        case SDL_WINDOWEVENT_MOVED:
            Post(w, WM_MOVE, 0, MakeLParam(w->rect.left, w->rect.top));
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            Post(w, WM_ACTIVATE, MakeWParam(WA_ACTIVE, w->minimized ? 1 : 0), 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Read when it is taken from the queue: a window that has the
            // keyboard again by then (or the devices' say, for a script that
            // stands in for the person) stays active.
            if (Devices().ForegroundWindow() == w) break;
            Post(w, WM_ACTIVATE, MakeWParam(WA_INACTIVE, w->minimized ? 1 : 0), 0);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            Post(w, WM_SIZE, SIZE_MINIMIZED, 0);
            Post(w, WM_ACTIVATE, MakeWParam(WA_INACTIVE, 1), 0);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            Post(w, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                 MakeLParam(Width(w->rect), Height(w->rect)));
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            Post(w, WM_ERASEBKGND, 0, 0);
            Post(w, WM_PAINT, 0, 0);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            Post(w, WM_CLOSE, 0, 0);
            break;
        default:
            break;
        }
        return;
    }
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
        // The drop target reads drops through its own event watch; the pump
        // only releases the text SDL handed over with the event.
        SDL_free(e.drop.file);
        return;
    case SDL_SYSWMEVENT:
        if (e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11 &&
            e.syswm.msg->msg.x11.event.type == DestroyNotify)
            x11::MarkGone(e.syswm.msg->msg.x11.event.xdestroywindow.window);
        return;
    case SDL_QUIT:
        // A termination request (Ctrl+C, session end) asks every window to close.
        for (Window* w : S().windows) Post(w, WM_CLOSE, 0, 0);
        return;
    default:
        return;
    }
}

// A window whose desktop window was destroyed from outside (or whose display
// connection was lost) is asked to close like from its close button; once that
// request is dispatched it is destroyed whatever the answer (DispatchMessage).
void CloseGoneWindows() {
    for (Window* w : S().windows) {
        if (w->gone || !w->sdl || !x11::IsGone(w->sdl)) continue;
        w->gone = true;
        Post(w, WM_CLOSE, 0, 0);
    }
}

void TakeInbox() {
    std::vector<Msg> taken;
    {
        std::lock_guard<std::mutex> lock(In().mutex);
        taken.swap(In().messages);
    }
    for (const Msg& m : taken)
        if (!m.hwnd || Known(m.hwnd)) Queue(m);
}

// An end signal asks every window to close, as the close button does. A
// termination by the system (SIGTERM, SIGHUP: the session ends, the machine
// shuts down) leaves nobody to answer a question; Ctrl+C in a terminal does.
void TakeEndSignal() {
    const int sig = g_endSignal;
    if (!sig) return;
    g_endSignal = 0;
    if (sig != SIGINT) g_sessionEnding = true;
    for (Window* w : S().windows) Post(w, WM_CLOSE, 0, 0);
}

// The desktop's cursor of each frame of a cursor read from a file, made the
// first time it is shown with the display up (the program reads its cursors
// before its window opens the display).
bool MakeCursorFrames(CursorObject* c) {
    if (!c->frames.empty()) return true;
    if (!VideoUp() || c->animation.frames.empty()) return false;
    for (CursorFrame& f : c->animation.frames) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(f.pixels.data(), f.width, f.height, 32,
                                                                  f.width * 4, SDL_PIXELFORMAT_ARGB8888);
        SDL_Cursor* made = surface ? SDL_CreateColorCursor(surface, f.hotX, f.hotY) : nullptr;
        if (surface) SDL_FreeSurface(surface);
        c->frames.push_back(made);
    }
    return true;
}

// Shows the frame of the current cursor that its animation is at; a still
// cursor is left as SetCursor showed it.
void AnimateCursor() {
    auto& s = S();
    auto* c = static_cast<CursorObject*>(s.cursor);
    if (!c || c->animation.stepFrames.size() < 2 || !MakeCursorFrames(c)) return;
    const int frame = CursorFrameAt(c->animation, NowMs() - s.cursorShownSince);
    if (frame == s.cursorFrameShown || frame < 0 || size_t(frame) >= c->frames.size()) return;
    s.cursorFrameShown = frame;
    if (c->frames[size_t(frame)]) SDL_SetCursor(c->frames[size_t(frame)]);
}

void PumpSdl() {
    TakeEndSignal();
    TakeInbox();
    if (!VideoUp()) return;
    AnimateCursor();
    // Over a lost connection SDL would go on reading what the server can no
    // longer send.
    if (!x11::ConnectionLost()) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) Translate(e);
    }
    TakeInbox();
    CloseGoneWindows();
}

bool TakeQueued(Msg* msg, bool remove) {
    auto& s = S();
    if (!s.queue.empty()) {
        *msg = s.queue.front();
        if (remove) s.queue.pop_front(), ++g_takenMessages;
        return true;
    }
    if (s.quitPosted) {
        *msg = Msg{nullptr, WM_QUIT, WPARAM(s.quitCode), 0, SDL_GetTicks(), g_keys};
        if (remove) s.quitPosted = false, ++g_takenMessages;
        return true;
    }
    // With nothing else waiting, a timer that is due comes as WM_TIMER.
    const uint64_t now = NowMs();
    for (Timer& t : s.timers)
        if (t.dueMs <= now) {
            *msg = Msg{t.window, WM_TIMER, WPARAM(t.id), 0, SDL_GetTicks(), g_keys};
            if (remove) t.dueMs = now + t.periodMs;
            return true;
        }
    return false;
}

// Milliseconds until the next timer is due (capped), for the blocking wait.
int MsToNextTimer(int cap) {
    const uint64_t now = NowMs();
    uint64_t best = uint64_t(cap);
    for (const Timer& t : S().timers) best = std::min<uint64_t>(best, t.dueMs > now ? t.dueMs - now : 0);
    // An animated cursor's next frame wakes the wait as a timer would, so it
    // moves on while the program waits for messages in the background.
    if (const auto* c = static_cast<const CursorObject*>(S().cursor)) {
        const int64_t next = CursorMsToNextStep(c->animation, now - S().cursorShownSince);
        if (next >= 0) best = std::min<uint64_t>(best, uint64_t(next));
    }
    return int(best);
}

HWND Create(const char* title, int x, int y, int width, int height, WndProc proc, bool headless) {
    auto* w = new Window;
    w->proc = proc;
    w->title = title ? title : "";
    if (width <= 0 || width == CW_USEDEFAULT) width = 800;
    if (height <= 0 || height == CW_USEDEFAULT) height = 600;
    if (!headless) {
        // A window's close button asks that window (WM_CLOSE) once; the desktop
        // must not add a quit request for the last window on top of it, which
        // would ask the program's exit question a second time.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        if (!StartVideo()) {
            delete w;
            return nullptr;
        }
        int px = x == CW_USEDEFAULT ? int(SDL_WINDOWPOS_CENTERED) : x;
        int py = y == CW_USEDEFAULT ? int(SDL_WINDOWPOS_CENTERED) : y;
        uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        // The GL visual is fixed when the window is made: the pixel format the
        // OpenGL renderer asks for (RGBA 8888, depth 24, stencil 8, double
        // buffered, no samples).
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        w->sdl = SDL_CreateWindow(w->title.c_str(), px, py, width, height, flags | SDL_WINDOW_OPENGL);
        if (!w->sdl) w->sdl = SDL_CreateWindow(w->title.c_str(), px, py, width, height, flags);
        if (!w->sdl) {
            delete w;
            return nullptr;
        }
        x11::Watch(w->sdl);
        Refresh(w);
    } else {
        int px = x == CW_USEDEFAULT ? 0 : x, py = y == CW_USEDEFAULT ? 0 : y;
        w->rect = w->normal = Rect{px, py, px + width, py + height};
    }
    S().windows.push_back(w);
    if (w->proc) w->proc(w, WM_CREATE, 0, 0);
    return w;
}

void ApplyFullScreen(Window* w) {
    // A popup covering a whole monitor is a full-screen window.
    bool want = false;
    if (w->style & WS_POPUP) {
        for (int m = 1;; ++m) {
            Rect r;
            if (!GetMonitorRect(m, &r)) break;
            if (r.left == w->rect.left && r.top == w->rect.top && r.right == w->rect.right &&
                r.bottom == w->rect.bottom)
                want = true;
        }
    }
    if (want == w->fullScreen) return;
    w->fullScreen = want;
    if (w->sdl) SDL_SetWindowFullscreen(w->sdl, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

}  // namespace

HWND CreateMainWindow(const char* title, int x, int y, int width, int height, WndProc proc) {
    return Create(title, x, y, width, height, proc, false);
}

HWND CreateHeadlessWindow(const char* title, int x, int y, int width, int height, WndProc proc) {
    return Create(title, x, y, width, height, proc, true);
}

bool DestroyWindow(HWND w) {
    if (!Known(w)) return false;
    if (w->proc) w->proc(w, WM_DESTROY, 0, 0);
    // Children go first; windows it owns go with it.
    while (!w->children.empty()) DestroyWindow(w->children.back());
    if (w->parent && Known(w->parent)) std::erase(w->parent->children, w);
    auto& s = S();
    std::erase_if(s.timers, [w](const Timer& t) { return t.window == w; });
    s.windows.erase(std::find(s.windows.begin(), s.windows.end(), w));
    std::erase_if(s.queue, [w](const Msg& m) { return m.hwnd == w; });
    if (s.capture == w) ReleaseCapture();
    if (w->sdl) {
        // Over a lost display connection SDL would wait for the unmap
        // forever; the window goes with the connection. So it does when the
        // session ends: the server may go at any moment, and SDL's wait for
        // the unmap would then never end.
        if (!x11::ConnectionLost() && !g_sessionEnding) {
            // Likewise for a window another client destroyed: SDL hides it
            // first and waits for its unmap.
            x11::QueueLostUnmap(w->sdl);
            SDL_DestroyWindow(w->sdl);
        }
        x11::Forget(w->sdl);
    }
    delete w;
    return true;
}

bool IsWindow(HWND w) { return Known(w); }

SDL_Window* GetSdlWindow(HWND w) { return Known(w) ? w->sdl : nullptr; }

bool PresentPixels(HWND w, const void* pixels, int width, int height, int pitch) {
    SDL_Window* sdl = GetSdlWindow(w);
    if (!sdl || !pixels || width <= 0 || height <= 0 || pitch < width * 4) return false;
    SDL_Surface* surface = SDL_GetWindowSurface(sdl);
    if (!surface) return false;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(pixels), width, height, 32, pitch,
                                                             SDL_PIXELFORMAT_RGB888);
    if (!source) return false;
    SDL_Rect area{0, 0, std::min(width, surface->w), std::min(height, surface->h)};
    const bool copied = SDL_BlitSurface(source, &area, surface, &area) == 0;
    SDL_FreeSurface(source);
    return copied && SDL_UpdateWindowSurface(sdl) == 0;
}

LRESULT DefWindowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(w);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(w, WM_CLOSE, 0, 0);
        return 0;
    case WM_SETCURSOR:
        if (LoWord(uintptr_t(lParam)) == HTCLIENT) {
            SetCursor(LoadSystemCursor(IDC_ARROW));
            return 1;
        }
        return 0;
    case WM_SETTEXT:
        return SetWindowText(w, reinterpret_cast<const char*>(lParam)) ? 1 : 0;
    case WM_GETTEXT:
        return GetWindowTextA(w, reinterpret_cast<char*>(lParam), int(wParam));
    case WM_GETTEXTLENGTH:
        return Known(w) ? LRESULT(w->title.size()) : 0;
    default:
        return 0;
    }
}

LRESULT SendMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!Known(w) || !w->proc) return 0;
    return w->proc(w, message, wParam, lParam);
}

bool PostMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (std::this_thread::get_id() != g_mainThread) {
        // The window list belongs to the main thread: the window is checked
        // when the message is taken.
        {
            std::lock_guard<std::mutex> lock(In().mutex);
            In().messages.push_back(Msg{w, message, wParam, lParam});
        }
        In().posted.notify_all();
        Wake();
        return true;
    }
    if (w && !Known(w)) return false;
    Post(w, message, wParam, lParam);
    return true;
}

void PostQuitMessage(int exitCode) {
    S().quitPosted = true;
    S().quitCode = exitCode;
}

int GetMessage(Msg* msg) {
    for (;;) {
        PumpSdl();
        if (TakeQueued(msg, true)) return msg->message == WM_QUIT ? 0 : 1;
        if (!VideoUp()) {
            // Nothing can ever arrive without a display: answer an empty message
            // rather than block for good.
            *msg = Msg{};
            return 1;
        }
        SDL_Event e;
        if (WaitForSdlEvent(&e, std::max(MsToNextTimer(100), 1))) Translate(e);
    }
}

bool PeekMessage(Msg* msg, bool remove) {
    PumpSdl();
    return TakeQueued(msg, remove);
}

bool WaitMessage(uint32_t timeoutMs) {
    auto queued = [] { return !S().queue.empty() || S().quitPosted; };
    PumpSdl();
    if (queued()) return true;
    const uint32_t start = SDL_GetTicks();
    for (;;) {
        const uint32_t spent = SDL_GetTicks() - start;
        if (spent >= timeoutMs) return false;
        if (!VideoUp()) {
            // Without a display only other threads can post.
            {
                std::unique_lock<std::mutex> lock(In().mutex);
                In().posted.wait_for(lock, std::chrono::milliseconds(timeoutMs - spent),
                                     [] { return !In().messages.empty(); });
            }
            TakeInbox();
            return queued();
        }
        // An event that makes no message (another window's, a driver's
        // own) waits on.
        SDL_Event e;
        if (WaitForSdlEvent(&e, int(timeoutMs - spent))) Translate(e);
        PumpSdl();
        if (queued()) return true;
    }
}

void TranslateMessage(const Msg*) {}

uint32_t GetMessageTime() { return g_dispatched.time; }
uint32_t LastMessageTime() { return g_lastDispatchedTime; }
uint32_t TakenMessageCount() { return g_takenMessages; }
uint8_t GetMessageKeys() { return g_dispatched.keys; }

LRESULT DispatchMessage(const Msg* msg) {
    if (!msg || !msg->hwnd) return 0;
    // A dispatch inside a window procedure gives the outer message back after it.
    const Msg outer = g_dispatched;
    g_dispatched = *msg;
    g_lastDispatchedTime = msg->time;
    const LRESULT result = SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    g_dispatched = outer;
    // A window lost on the desktop cannot stay open, even when its procedure
    // refused the close.
    if (msg->message == WM_CLOSE && Known(msg->hwnd) && msg->hwnd->gone) DestroyWindow(msg->hwnd);
    return result;
}

namespace {
// The window's rectangle in screen coordinates (children through their parents).
Rect ScreenRect(Window* w) {
    Refresh(w);
    if (!w->child || !w->parent) return w->rect;
    const Rect p = ScreenRect(w->parent);
    return Rect{p.left + w->rect.left, p.top + w->rect.top, p.left + w->rect.right, p.top + w->rect.bottom};
}
}  // namespace

bool GetClientRect(HWND w, Rect* rect) {
    if (!Known(w) || !rect) return false;
    Refresh(w);
    *rect = Rect{0, 0, Width(w->rect), Height(w->rect)};
    return true;
}

bool GetWindowRect(HWND w, Rect* rect) {
    if (!Known(w) || !rect) return false;
    *rect = ScreenRect(w);
    return true;
}

bool ClientToScreen(HWND w, Point* p) {
    if (!Known(w) || !p) return false;
    const Rect r = ScreenRect(w);
    p->x += r.left;
    p->y += r.top;
    return true;
}

bool ScreenToClient(HWND w, Point* p) {
    if (!Known(w) || !p) return false;
    const Rect r = ScreenRect(w);
    p->x -= r.left;
    p->y -= r.top;
    return true;
}

bool AdjustWindowRect(Rect* rect, uint32_t, bool) { return rect != nullptr; }
bool AdjustWindowRectEx(Rect* rect, uint32_t, bool, uint32_t) { return rect != nullptr; }

bool SetWindowText(HWND w, const char* text) {
    if (!Known(w)) return false;
    w->title = text ? text : "";
    if (w->sdl) SDL_SetWindowTitle(w->sdl, w->title.c_str());
    return true;
}

const char* GetWindowText(HWND w) { return Known(w) ? w->title.c_str() : ""; }

int GetWindowTextA(HWND w, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    if (!Known(w)) return 0;
    const int n = std::min(int(w->title.size()), size - 1);
    std::memcpy(buffer, w->title.data(), size_t(n));
    buffer[n] = 0;
    return n;
}

bool ShowWindow(HWND w, int cmd) {
    if (!Known(w)) return false;
    bool was = w->visible;
    switch (cmd) {
    case SW_HIDE:
        w->visible = false;
        if (w->sdl) SDL_HideWindow(w->sdl);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        w->visible = true;
        w->minimized = true;
        if (w->sdl) SDL_MinimizeWindow(w->sdl);
        break;
    case SW_SHOWMAXIMIZED:
        w->visible = true;
        w->minimized = false;
        w->maximized = true;
        if (w->sdl) {
            SDL_ShowWindow(w->sdl);
            SDL_MaximizeWindow(w->sdl);
        } else {
            Rect r;
            if (GetMonitorRect(MonitorFromWindow(w), &r)) w->rect = r;
        }
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        w->visible = true;
        if (w->sdl) {
            SDL_ShowWindow(w->sdl);
            if (w->minimized || w->maximized) SDL_RestoreWindow(w->sdl);
        } else if (w->maximized || w->minimized) {
            w->rect = w->normal;
        }
        w->minimized = w->maximized = false;
        break;
    default:
        w->visible = true;
        if (w->sdl) SDL_ShowWindow(w->sdl);
        break;
    }
    Refresh(w);
    return was;
}

bool UpdateWindow(HWND w) {
    if (!Known(w)) return false;
    SendMessage(w, WM_PAINT, 0, 0);
    return true;
}

bool IsWindowVisible(HWND w) {
    if (!Known(w)) return false;
    Refresh(w);
    return w->visible;
}

bool IsIconic(HWND w) {
    if (!Known(w)) return false;
    Refresh(w);
    return w->minimized;
}

bool SetForegroundWindow(HWND w) {
    if (!Known(w) || !w->sdl) return false;
    if (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(w->sdl);
    SDL_RaiseWindow(w->sdl);
    Refresh(w);
    return true;
}

bool IsZoomed(HWND w) {
    if (!Known(w)) return false;
    Refresh(w);
    return w->maximized;
}

bool GetWindowPlacement(HWND w, WindowPlacement* p) {
    if (!Known(w) || !p) return false;
    Refresh(w);
    p->flags = 0;
    p->showCmd = w->minimized ? SW_SHOWMINIMIZED : w->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    p->minPosition = Point{-1, -1};
    p->maxPosition = Point{-1, -1};
    p->normalPosition = w->normal;
    return true;
}

bool SetWindowPlacement(HWND w, const WindowPlacement* p) {
    if (!Known(w) || !p) return false;
    Rect r = p->normalPosition;
    Rect work;
    if (GetMonitorWorkRect(MonitorFromRect(r), &work)) {
        // The desktop's frame lies outside the client rectangle: keep room for it.
        int top = 0, left = 0, bottom = 0, right = 0;
        if (w->sdl && SDL_GetWindowBordersSize(w->sdl, &top, &left, &bottom, &right) == 0) {
            work.left += left;
            work.top += top;
            work.right -= right;
            work.bottom -= bottom;
        }
        r = KeepInside(r, work);
    }
    w->normal = r;
    if (w->sdl) {
        if (w->fullScreen) {
            SDL_SetWindowFullscreen(w->sdl, 0);
            w->fullScreen = false;
        }
        SDL_RestoreWindow(w->sdl);
        SDL_SetWindowPosition(w->sdl, r.left, r.top);
        SDL_SetWindowSize(w->sdl, Width(r), Height(r));
    } else {
        w->fullScreen = false;
        w->rect = r;
    }
    w->minimized = w->maximized = false;
    switch (p->showCmd) {
    case SW_HIDE:
        ShowWindow(w, SW_HIDE);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        ShowWindow(w, SW_MINIMIZE);
        break;
    case SW_SHOWMAXIMIZED:
        ShowWindow(w, SW_SHOWMAXIMIZED);
        break;
    default:
        ShowWindow(w, SW_SHOWNORMAL);
        break;
    }
    return true;
}

uint32_t GetWindowStyle(HWND w) { return Known(w) ? w->style : 0; }
uint32_t GetWindowExStyle(HWND w) { return Known(w) ? w->exStyle : 0; }

void SetWindowStyle(HWND w, uint32_t style) {
    if (!Known(w)) return;
    w->style = style;
    if (w->sdl) SDL_SetWindowBordered(w->sdl, (style & WS_POPUP) ? SDL_FALSE : SDL_TRUE);
    if (!(style & WS_POPUP)) ApplyFullScreen(w);
}

void SetWindowExStyle(HWND w, uint32_t exStyle) {
    if (!Known(w)) return;
    w->exStyle = exStyle;
    w->topmost = (exStyle & WS_EX_TOPMOST) != 0;
    if (w->sdl) SDL_SetWindowAlwaysOnTop(w->sdl, w->topmost ? SDL_TRUE : SDL_FALSE);
}

bool SetWindowPos(HWND w, HWND after, int x, int y, int width, int height, UINT flags) {
    if (!Known(w)) return false;
    if (w->child) {
        // In the parent's client coordinates; nothing of the desktop changes.
        Rect r = w->rect;
        if (!(flags & SWP_NOMOVE)) r = Rect{x, y, x + Width(r), y + Height(r)};
        if (!(flags & SWP_NOSIZE)) r.right = r.left + std::max(width, 0), r.bottom = r.top + std::max(height, 0);
        w->rect = w->normal = r;
        if (flags & SWP_SHOWWINDOW) w->visible = true;
        return true;
    }
    if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        w->topmost = after == HWND_TOPMOST;
        if (w->topmost) w->exStyle |= WS_EX_TOPMOST;
        else w->exStyle &= ~WS_EX_TOPMOST;
        if (w->sdl) SDL_SetWindowAlwaysOnTop(w->sdl, w->topmost ? SDL_TRUE : SDL_FALSE);
    }
    Refresh(w);
    Rect r = w->rect;
    if (!(flags & SWP_NOMOVE)) r = Rect{x, y, x + Width(r), y + Height(r)};
    if (!(flags & SWP_NOSIZE)) r.right = r.left + width, r.bottom = r.top + height;
    if (w->sdl && !w->fullScreen) {
        if (!(flags & SWP_NOMOVE)) SDL_SetWindowPosition(w->sdl, r.left, r.top);
        if (!(flags & SWP_NOSIZE)) SDL_SetWindowSize(w->sdl, Width(r), Height(r));
    }
    w->rect = r;
    if (flags & SWP_SHOWWINDOW) {
        w->visible = true;
        if (w->sdl) SDL_ShowWindow(w->sdl);
    }
    ApplyFullScreen(w);
    if (!w->sdl && !w->minimized && !w->maximized && !w->fullScreen) w->normal = r;
    if (w->sdl && w->fullScreen) {
        // SDL reports the full-screen geometry itself; keep what was asked for.
        w->rect = r;
        return true;
    }
    Refresh(w);
    return true;
}

bool IsFullScreen(HWND w) { return Known(w) && w->fullScreen; }

void SetMinimumClientSize(HWND w, int width, int height) {
    if (Known(w) && w->sdl) SDL_SetWindowMinimumSize(w->sdl, width, height);
}
bool IsTopmost(HWND w) { return Known(w) && w->topmost; }

int MonitorFromWindow(HWND w) {
    if (!Known(w)) return 0;
    while (w->child && w->parent) w = w->parent;
    if (w->sdl) {
        int i = SDL_GetWindowDisplayIndex(w->sdl);
        return i < 0 ? 0 : i + 1;
    }
    const auto& ms = S().headlessMonitors;
    int cx = (w->rect.left + w->rect.right) / 2, cy = (w->rect.top + w->rect.bottom) / 2;
    for (size_t i = 0; i < ms.size(); ++i)
        if (cx >= ms[i].left && cx < ms[i].right && cy >= ms[i].top && cy < ms[i].bottom) return int(i) + 1;
    return ms.empty() ? 0 : 1;
}

bool GetMonitorRect(int monitor, Rect* rect) {
    if (monitor <= 0 || !rect) return false;
    if (VideoUp()) {
        SDL_Rect r;
        if (monitor > SDL_GetNumVideoDisplays() || SDL_GetDisplayBounds(monitor - 1, &r) != 0) return false;
        *rect = Rect{r.x, r.y, r.x + r.w, r.y + r.h};
        return true;
    }
    const auto& ms = S().headlessMonitors;
    if (size_t(monitor) > ms.size()) return false;
    *rect = ms[size_t(monitor) - 1];
    return true;
}

bool GetMonitorWorkRect(int monitor, Rect* rect) {
    if (monitor <= 0 || !rect) return false;
    if (VideoUp()) {
        SDL_Rect r;
        if (monitor > SDL_GetNumVideoDisplays() || SDL_GetDisplayUsableBounds(monitor - 1, &r) != 0 || r.w <= 0 ||
            r.h <= 0)
            return GetMonitorRect(monitor, rect);
        *rect = Rect{r.x, r.y, r.x + r.w, r.y + r.h};
        return true;
    }
    const auto& ws = S().headlessWork;
    if (size_t(monitor) > ws.size()) return false;
    *rect = ws[size_t(monitor) - 1];
    return true;
}

int MonitorFromRect(const Rect& r) {
    int best = 0;
    long long bestOverlap = 0, bestDistance = -1;
    Rect m;
    for (int i = 1; GetMonitorRect(i, &m); ++i) {
        const long long ow = std::min(r.right, m.right) - std::max(r.left, m.left);
        const long long oh = std::min(r.bottom, m.bottom) - std::max(r.top, m.top);
        if (ow > 0 && oh > 0) {
            if (ow * oh > bestOverlap) bestOverlap = ow * oh, best = i;
            continue;
        }
        if (bestOverlap > 0) continue;
        // Gap between the rectangles on each axis (0 where they overlap).
        const long long dx = std::max({0LL, (long long)m.left - r.right, (long long)r.left - m.right});
        const long long dy = std::max({0LL, (long long)m.top - r.bottom, (long long)r.top - m.bottom});
        const long long d = dx * dx + dy * dy;
        if (bestDistance < 0 || d < bestDistance) bestDistance = d, best = i;
    }
    return best;
}

Rect KeepInside(const Rect& r, const Rect& work) {
    const int w = std::min(Width(r), Width(work)), h = std::min(Height(r), Height(work));
    const int x = std::clamp(r.left, work.left, work.right - w);
    const int y = std::clamp(r.top, work.top, work.bottom - h);
    return Rect{x, y, x + w, y + h};
}

int GetPrimaryScreenWidth() {
    Rect r;
    return GetMonitorRect(1, &r) ? Width(r) : 0;
}

int GetPrimaryScreenHeight() {
    Rect r;
    return GetMonitorRect(1, &r) ? Height(r) : 0;
}

void SetHeadlessMonitors(const Rect* rects, int count, const Rect* workRects) {
    count = std::max(count, 0);
    S().headlessMonitors.assign(rects, rects + count);
    S().headlessWork.assign(workRects ? workRects : rects, (workRects ? workRects : rects) + count);
}

static SDL_SystemCursor SystemCursorFor(int id) {
    switch (id) {
    case IDC_IBEAM: return SDL_SYSTEM_CURSOR_IBEAM;
    case IDC_WAIT: return SDL_SYSTEM_CURSOR_WAIT;
    case IDC_CROSS: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case IDC_UPARROW: return SDL_SYSTEM_CURSOR_ARROW;
    case IDC_SIZENWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case IDC_SIZENESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case IDC_SIZEWE: return SDL_SYSTEM_CURSOR_SIZEWE;
    case IDC_SIZENS: return SDL_SYSTEM_CURSOR_SIZENS;
    case IDC_SIZEALL: return SDL_SYSTEM_CURSOR_SIZEALL;
    case IDC_NO: return SDL_SYSTEM_CURSOR_NO;
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

HCURSOR LoadSystemCursor(int id) {
    auto& cs = S().cursors;
    auto it = cs.find(id);
    if (it != cs.end()) {
        // A cursor asked for before the display was up gets its desktop
        // cursor now, in the same object: handles given out earlier stay good.
        CursorObject* c = it->second.get();
        if (!c->sdl && VideoUp()) c->sdl = SDL_CreateSystemCursor(SystemCursorFor(id));
        return c;
    }
    auto& c = cs[id];
    c = std::make_unique<CursorObject>();
    c->id = id;
    if (VideoUp()) c->sdl = SDL_CreateSystemCursor(SystemCursorFor(id));
    return c.get();
}

HCURSOR SetCursor(HCURSOR cursor) {
    auto& s = S();
    HCURSOR old = s.cursor;
    s.cursor = cursor;
    auto* c = static_cast<CursorObject*>(cursor);
    if (c && !c->animation.frames.empty()) {
        // A cursor from a file starts at its first step each time it is set.
        if (old != cursor) s.cursorShownSince = NowMs();
        s.cursorFrameShown = -1;
        if (MakeCursorFrames(c)) {
            const int frame = CursorFrameAt(c->animation, NowMs() - s.cursorShownSince);
            if (frame >= 0 && size_t(frame) < c->frames.size() && c->frames[size_t(frame)]) {
                SDL_SetCursor(c->frames[size_t(frame)]);
                s.cursorFrameShown = frame;
            }
        }
        return old;
    }
    if (c && c->sdl && VideoUp()) SDL_SetCursor(c->sdl);
    return old;
}

HCURSOR LoadCursorFromFile(const char* path, std::string* why) {
    std::string reason;
    if (!why) why = &reason;
    if (!path || !*path) {
        *why = "no file name";
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path, "rb")) {
        // A cursor file is small: one far larger is no cursor and is not read whole.
        constexpr size_t kMostBytes = size_t(64) << 20;
        uint8_t chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() <= kMostBytes)
            bytes.insert(bytes.end(), chunk, chunk + got);
        std::fclose(f);
        if (bytes.size() > kMostBytes) {
            *why = "the file is too large for a cursor";
            return nullptr;
        }
    } else {
        *why = "the file cannot be opened";
        return nullptr;
    }
    CursorAnimation animation;
    if (!DecodeCursorFile(bytes.data(), bytes.size(), &animation, why)) return nullptr;
    // Kept by the platform like the system cursors: the program holds only
    // the handle, for as long as it runs.
    S().fileCursors.push_back(std::make_unique<CursorObject>());
    CursorObject* c = S().fileCursors.back().get();
    c->animation = std::move(animation);
    MakeCursorFrames(c);
    return c;
}

HCURSOR GetCursor() { return S().cursor; }

int GetCursorDisplayCount() { return S().cursorCount; }

int ShowCursor(bool show) {
    int& n = S().cursorCount;
    n += show ? 1 : -1;
    if (VideoUp()) SDL_ShowCursor(n >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return n;
}

bool SetCursorPos(int x, int y) {
    S().storedCursor = Point{x, y};
    if (!VideoUp()) return false;
    return SDL_WarpMouseGlobal(x, y) == 0;
}

bool GetCursorPos(Point* p) {
    if (!p) return false;
    auto& s = S();
    if (s.cursorOverridden) {
        *p = s.cursorOverride;
    } else if (VideoUp()) {
        SDL_GetGlobalMouseState(&p->x, &p->y);
    } else {
        *p = s.storedCursor;
    }
    return true;
}

void OverrideCursorPos(const Point* p) {
    S().cursorOverridden = p != nullptr;
    if (p) S().cursorOverride = *p;
}

HWND SetCapture(HWND w) {
    HWND old = S().capture;
    if (!Known(w)) return old;
    S().capture = w;
    if (VideoUp()) SDL_CaptureMouse(SDL_TRUE);
    return old;
}

bool ReleaseCapture() {
    S().capture = nullptr;
    if (VideoUp()) SDL_CaptureMouse(SDL_FALSE);
    return true;
}

HWND GetCapture() { return S().capture; }

bool GetStickyKeys(StickyKeys*) { return false; }
bool SetStickyKeys(const StickyKeys*) { return false; }
bool GetToggleKeys(ToggleKeys*) { return false; }
bool SetToggleKeys(const ToggleKeys*) { return false; }
bool GetFilterKeys(FilterKeys*) { return false; }
bool SetFilterKeys(const FilterKeys*) { return false; }

HWND WindowFromSdl(SDL_Window* sdl) {
    if (!sdl) return nullptr;
    for (Window* w : S().windows)
        if (w->sdl == sdl) return w;
    return nullptr;
}

// ---- Child windows, window values and timers --------------------------------

HWND CreateChildWindow(const char* className, const char* text, uint32_t style, int x, int y, int width, int height,
                       HWND parent, int id, WndProc proc) {
    if (!Known(parent)) return nullptr;
    auto* w = new Window;
    w->proc = proc ? proc : DefWindowProc;
    w->title = text ? text : "";
    w->className = className ? className : "";
    w->style = style | WS_CHILD;
    w->child = true;
    w->parent = parent;
    w->id = id;
    w->enabled = !(style & WS_DISABLED);
    w->visible = (style & WS_VISIBLE) != 0;
    w->rect = w->normal = Rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    parent->children.push_back(w);
    S().windows.push_back(w);
    if (w->proc) w->proc(w, WM_CREATE, 0, 0);
    return Known(w) ? w : nullptr;
}

HWND CreateOwnedWindow(const char* className, const char* title, uint32_t style, int x, int y, int width,
                       int height, HWND owner, WndProc proc) {
    auto* w = new Window;
    w->proc = proc ? proc : DefWindowProc;
    w->title = title ? title : "";
    w->className = className ? className : "";
    w->style = style & ~WS_CHILD;
    w->visible = (style & WS_VISIBLE) != 0;
    w->parent = Known(owner) ? owner : nullptr;
    w->rect = w->normal = Rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    if (w->parent) w->parent->children.push_back(w);
    S().windows.push_back(w);
    if (w->proc) w->proc(w, WM_CREATE, 0, 0);
    return Known(w) ? w : nullptr;
}

HWND GetParent(HWND w) { return Known(w) ? w->parent : nullptr; }

HWND GetDlgItem(HWND parent, int id) {
    if (!Known(parent)) return nullptr;
    for (HWND c : parent->children)
        if (c->child && c->id == id) return c;
    return nullptr;
}

int GetDlgCtrlID(HWND w) { return Known(w) && w->child ? w->id : 0; }

const char* GetClassName(HWND w) { return Known(w) ? w->className.c_str() : ""; }

namespace {
bool EnumBelow(HWND parent, EnumWindowsProc fn, LPARAM lParam) {
    // A copy: the callback may create or destroy windows.
    const std::vector<HWND> children = parent->children;
    for (HWND c : children) {
        if (!Known(c) || !c->child) continue;
        if (!fn(c, lParam)) return false;
        if (Known(c) && !EnumBelow(c, fn, lParam)) return false;
    }
    return true;
}
}  // namespace

bool EnumChildWindows(HWND parent, EnumWindowsProc fn, LPARAM lParam) {
    if (!Known(parent) || !fn) return false;
    EnumBelow(parent, fn, lParam);
    return true;
}

bool EnableWindow(HWND w, bool enable) {
    if (!Known(w)) return false;
    const bool wasDisabled = !w->enabled;
    if (w->enabled != enable) {
        w->enabled = enable;
        if (enable) w->style &= ~WS_DISABLED;
        else w->style |= WS_DISABLED;
        SendMessage(w, WM_ENABLE, enable ? 1 : 0, 0);
    }
    return wasDisabled;
}

bool IsWindowEnabled(HWND w) { return Known(w) && w->enabled; }

intptr_t GetWindowLongPtr(HWND w, int index) {
    if (!Known(w)) return 0;
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<intptr_t>(w->proc);
    case GWLP_ID: return w->id;
    case GWLP_USERDATA: return w->userData;
    case GWL_STYLE: return intptr_t(w->style);
    case GWL_EXSTYLE: return intptr_t(w->exStyle);
    case DWLP_MSGRESULT: return w->dialogLongs[0];
    case DWLP_DLGPROC: return w->dialogLongs[1];
    case DWLP_USER: return w->dialogLongs[2];
    default: return 0;
    }
}

intptr_t SetWindowLongPtr(HWND w, int index, intptr_t value) {
    if (!Known(w)) return 0;
    const intptr_t old = GetWindowLongPtr(w, index);
    switch (index) {
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WndProc>(value); break;
    case GWLP_ID: w->id = int(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    case GWL_STYLE: w->style = uint32_t(value); break;
    case GWL_EXSTYLE: w->exStyle = uint32_t(value); break;
    case DWLP_MSGRESULT: w->dialogLongs[0] = value; break;
    case DWLP_DLGPROC: w->dialogLongs[1] = value; break;
    case DWLP_USER: w->dialogLongs[2] = value; break;
    default: return 0;
    }
    return old;
}

LRESULT CallWindowProc(WndProc proc, HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(w, message, wParam, lParam) : DefWindowProc(w, message, wParam, lParam);
}

bool InvalidateRect(HWND w, const Rect*, bool) {
    if (!Known(w)) return false;
    w->invalid = true;
    return true;
}

bool TakeInvalid(HWND w) {
    if (!Known(w) || !w->invalid) return false;
    w->invalid = false;
    return true;
}

uintptr_t SetTimer(HWND w, uintptr_t id, UINT periodMs, void*) {
    if (!Known(w)) return 0;
    auto& timers = S().timers;
    const uint64_t due = NowMs() + std::max<UINT>(periodMs, 10);
    for (Timer& t : timers)
        if (t.window == w && t.id == id) {
            t.periodMs = std::max<UINT>(periodMs, 10);
            t.dueMs = due;
            return id;
        }
    timers.push_back(Timer{w, id, std::max<UINT>(periodMs, 10), due});
    return id;
}

bool KillTimer(HWND w, uintptr_t id) {
    auto& timers = S().timers;
    const size_t before = timers.size();
    std::erase_if(timers, [&](const Timer& t) { return t.window == w && t.id == id; });
    return timers.size() != before;
}

int DeliverTimers(HWND root, bool all) {
    if (!Known(root)) return 0;
    auto below = [root](HWND w) {
        for (HWND p = w; p; p = p->parent)
            if (p == root) return true;
        return false;
    };
    const uint64_t now = NowMs();
    std::vector<std::pair<HWND, uintptr_t>> due;
    for (Timer& t : S().timers)
        if (below(t.window) && (all || t.dueMs <= now)) {
            due.emplace_back(t.window, t.id);
            t.dueMs = now + t.periodMs;
        }
    for (const auto& [w, id] : due) SendMessage(w, WM_TIMER, WPARAM(id), 0);
    return int(due.size());
}

bool SystemParametersInfoA(UINT action, UINT, void* param, UINT) {
    if (action != SPI_GETWORKAREA || !param) return false;
    Rect r;
    if (VideoUp() && SDL_GetNumVideoDisplays() > 0) {
        SDL_Rect u;
        if (SDL_GetDisplayUsableBounds(0, &u) == 0) {
            *static_cast<Rect*>(param) = Rect{u.x, u.y, u.x + u.w, u.y + u.h};
            return true;
        }
    }
    if (!GetMonitorRect(1, &r)) return false;
    *static_cast<Rect*>(param) = r;
    return true;
}

bool StartVideo() {
    if (VideoUp()) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    InstallEndSignals();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // An event pushed by another thread ends the pump's wait, as SDL's own
    // wait would.
    SDL_AddEventWatch(
        [](void*, SDL_Event*) {
            if (std::this_thread::get_id() != g_mainThread) Wake();
            return 1;
        },
        nullptr);
    return true;
}

bool WaitSdlEvent(SDL_Event* event, int timeoutMs) { return WaitForSdlEvent(event, timeoutMs); }

bool SessionEnding() { return g_sessionEnding || x11::ConnectionLost(); }

bool DisplayLost() { return x11::ConnectionLost(); }
void BeginFrameDrawing() { x11::SetDrawing(true); }
void EndFrameDrawing() { x11::SetDrawing(false); }
void OnDisplayLostWhileDrawing(void (*handler)()) { x11::SetLostWhileDrawing(handler); }

}  // namespace win32

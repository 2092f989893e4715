#include "platform/win32/x11.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace win32::x11 {

namespace {

struct Watched {
    SDL_Window* sdl;
    unsigned long xid;
};

struct Adopted {
    Display* display;
    bool dead;
    int errors;
};

std::mutex g_mutex;
std::vector<Watched> g_windows;
std::vector<Adopted> g_adopted;
std::vector<unsigned long> g_gone;
std::atomic<bool> g_lost{false};
std::atomic<int> g_connectionFd{-1};  // SDL's connection, which the pump waits on
thread_local bool t_drawing = false;
void (*g_lostWhileDrawing)() = nullptr;
int (*g_previous)(Display*, XErrorEvent*) = nullptr;
bool g_installed = false;

bool Ours(unsigned long xid) {
    for (const Watched& w : g_windows)
        if (w.xid == xid) return true;
    return false;
}

bool Dead(unsigned long xid) { return std::find(g_gone.begin(), g_gone.end(), xid) != g_gone.end(); }

Adopted* AdoptedOf(Display* display) {
    for (Adopted& a : g_adopted)
        if (a.display == display) return &a;
    return nullptr;
}

int OnError(Display* display, XErrorEvent* e) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (Adopted* a = AdoptedOf(display)) {
            ++a->errors;
            return 0;
        }
        const unsigned long id = e->resourceid;
        // A request about one of our windows that the server no longer has:
        // the window was destroyed behind our back. Any later error about it
        // (GLX drawables, input selections) is the same loss.
        if (Dead(id)) return 0;
        if (Ours(id) && (e->error_code == BadWindow || e->error_code == BadDrawable)) {
            g_gone.push_back(id);
            return 0;
        }
    }
    return g_previous ? g_previous(display, e) : 0;
}

// The connection broke (server gone or our client killed). Returning lets
// Xlib mark the display dead: its calls then fail quietly, and the pump
// closes the windows.
int OnIoError(Display* display) {
    bool ours = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (Adopted* a = AdoptedOf(display))
            a->dead = true;
        else
            g_lost = true, ours = true;
    }
    // Inside a frame the call that failed is the GL driver's own query of
    // the window (its size, for the frame's buffers): returned to, the driver
    // takes the values the dead connection never filled in and faults. The
    // program's handler ends the run here instead, once.
    static std::atomic<bool> handled{false};
    if (ours && t_drawing && g_lostWhileDrawing && !handled.exchange(true)) g_lostWhileDrawing();
    return 0;
}
void OnIoExit(Display*, void*) {}

// Once, process-wide.
void InstallHandlers() {
    if (g_installed) return;
    g_installed = true;
    g_previous = XSetErrorHandler(OnError);
    XSetIOErrorHandler(OnIoError);
}

unsigned long IdOf(SDL_Window* window, Display** display) {
    if (!window) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    if (display) *display = info.info.x11.display;
    return info.info.x11.window;
}

}  // namespace

void SetDrawing(bool drawing) { t_drawing = drawing; }
void SetLostWhileDrawing(void (*handler)()) { g_lostWhileDrawing = handler; }

void Watch(SDL_Window* window) {
    Display* display = nullptr;
    const unsigned long xid = IdOf(window, &display);
    if (!xid) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_connectionFd.load() < 0) {
        InstallHandlers();
        XSetIOErrorExitHandler(display, OnIoExit, nullptr);
        g_connectionFd = ConnectionNumber(display);
        // The server's DestroyNotify reaches the pump as a window-manager event.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    g_windows.push_back(Watched{window, xid});
}

void Forget(SDL_Window* window) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto it = g_windows.begin(); it != g_windows.end(); ++it) {
        // A dead id stays known: errors about it may still be on their way.
        if (it->sdl != window) continue;
        g_windows.erase(it);
        return;
    }
}

unsigned long WindowId(SDL_Window* window) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const Watched& w : g_windows)
        if (w.sdl == window) return w.xid;
    return 0;
}

bool IsGone(SDL_Window* window) {
    if (g_lost) return window != nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const Watched& w : g_windows)
        if (w.sdl == window) return Dead(w.xid);
    return false;
}

void MarkGone(unsigned long xid) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (Ours(xid) && !Dead(xid)) g_gone.push_back(xid);
}

bool ConnectionLost() { return g_lost; }

int ConnectionFd() { return g_lost ? -1 : g_connectionFd.load(); }

void QueueLostUnmap(SDL_Window* window) {
    if (!IsGone(window) || g_lost) return;
    Display* display = nullptr;
    const unsigned long xid = IdOf(window, &display);
    if (!xid || !display) return;
    XEvent event{};
    event.type = UnmapNotify;
    event.xunmap.display = display;
    event.xunmap.event = xid;
    event.xunmap.window = xid;
    XPutBackEvent(display, &event);
}

void Adopt(_XDisplay* display) {
    if (!display) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    InstallHandlers();
    XSetIOErrorExitHandler(display, OnIoExit, nullptr);
    if (!AdoptedOf(display)) g_adopted.push_back(Adopted{display, false, 0});
}

void Release(_XDisplay* display) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::erase_if(g_adopted, [display](const Adopted& a) { return a.display == display; });
}

bool IsDead(_XDisplay* display) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const Adopted* a = AdoptedOf(display);
    return a && a->dead;
}

}  // namespace win32::x11

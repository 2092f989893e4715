#pragma once
// What the window layer must know of the X server behind SDL: which of our
// X windows the server no longer has, and whether the connection itself is
// gone.
//
// Another client may destroy our window (XDestroyWindow) or kill our whole
// connection (XKillClient, "xdotool windowkill"). Xlib's default handlers end
// the process on the first request that then fails, inside SDL, before the
// program can save anything. The handlers installed here swallow the errors
// about our own dead windows and keep a lost connection from exiting, so the
// message pump can turn the loss into a close request.
//
// Error handlers are process-wide: they see every connection of the process
// (SDL's, the tablet layer's), so every call here is safe from any thread.
// What happens after a handler returns is per connection: Xlib calls exit()
// on every connection whose exit handler is not set here. SDL opens a second
// connection of its own, used only to wake a thread that waits in SDL's event
// wait: the window layer therefore never waits inside SDL.

#include <cstdint>

struct SDL_Window;
struct _XDisplay;

namespace win32::x11 {

// Installs the handlers (once) and remembers the window's X id. Nothing when
// SDL does not run on X11.
void Watch(SDL_Window* window);
void Forget(SDL_Window* window);
// The window's X id; 0 when it has none.
unsigned long WindowId(SDL_Window* window);
// The server destroyed the X window (DestroyNotify or a BadWindow about it),
// or the connection is lost.
bool IsGone(SDL_Window* window);
void MarkGone(unsigned long xid);
bool ConnectionLost();
// See win32::BeginFrameDrawing (window.h).
void SetDrawing(bool drawing);
void SetLostWhileDrawing(void (*handler)());
// The file descriptor of SDL's connection (to wait on for events); -1 before
// the first window and once the connection is lost.
int ConnectionFd();
// For a window the server destroyed: puts the unmap the server can no longer
// send into the event queue, so that SDL's hide-before-destroy, which waits
// for it, returns. Nothing for a window that still exists.
void QueueLostUnmap(SDL_Window* window);
// A connection of the process's own (the pen tablet's): its errors are
// swallowed (counted), and its loss neither exits nor closes the windows.
void Adopt(_XDisplay* display);
void Release(_XDisplay* display);
bool IsDead(_XDisplay* display);

}  // namespace win32::x11

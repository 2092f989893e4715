#pragma once
// Program entry and the main loop: start-up in a fixed order, the loop turn
// that either dispatches one message or renders one frame, the modal loop
// that dialogs run, and shutdown.

#include "comms/core/str.h"
#include "platform/win32/messages.h"

namespace comms {

// "Quillom": the main window's class name and first caption, and the caption
// prefix of the message dialog.
cStr& GetProgramTitle();
// A copy of the command line the program was started with.
cStr GetCommandLineText();
void SetCommandLineText(const char* text);

// Loads a file through the engine file system and writes it to a new
// temporary file; on success path receives the temporary file's full path.
bool CopyToTempFile(const char* file, cStr& path);

// The program entry. headless: without a display the window has no desktop
// window behind it. Returns the exit code (0).
int WinMain(const char* commandLine, bool headless);
// One turn: inactive, waits for a message (blocking unless poll) and renders
// only on a repaint request; active, dispatches a waiting message or else
// renders a frame. The caller sees the end through msg->message == WM_QUIT.
int cWinMain_OneIterationOfMessageLoop(win32::Msg* msg, bool poll);
// Renders one frame when a renderer exists, no message dialog is open and
// the client area is not empty.
void cWinMain_RenderIfVisible();
// Turns the loop until WM_QUIT, callback() answering true or the application's
// quit flag. A quit is left waiting (WM_QUIT posted) for the main loop, which
// then ends and shuts the program down; the process never exits from here.
void cWinMain_RunModalLoop(bool (*callback)());
// The standard cursors, and "Cursors/Arrow.ani" as the arrow when it loads.
void cWinMain_LoadCursors();

// The stack marker recorded at entry, for the crash handler.
void* GetStackMarker();
// Pins the calling (main) thread to the first processor the process may run
// on (its affinity mask); other threads keep the process's own processor set
// (see UseProcessAffinity).
void PinMainThread();
// A thread started by the pinned main thread inherits its pin; threads call
// this first to run on every processor of the process again.
void UseProcessAffinity();
// Puts every thread of the process but the pinned main thread that runs off
// the process's processors (on processors it was not given, or on the main
// thread's single inherited one) back on the process's set; the main loop
// calls it once a second. Gives how many threads it moved.
int KeepThreadsOnProgramProcessors();

}  // namespace comms

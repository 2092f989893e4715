#include "comms/core/mainloop.h"

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "ClassEngine/hooks.h"
#include "comms/core/automation.h"
#include "comms/core/cio.h"
#include "comms/core/dialogs.h"
#include "comms/core/input.h"
#include "comms/core/log.h"
#include "comms/core/sound.h"
#include "comms/core/winmain.h"
#include "platform/win32/shell.h"
#include "platform/win32/window.h"
#include "comms/core/namedbuffer.h"
#include "platform/win32/diskfile.h"

namespace comms {

namespace {

struct ProgramState {
    cStr title{"Quillom"};
    cStr commandLine;
    bool haveProcessMask = false;
    cpu_set_t processMask;
    // The thread the pin was last put on and the one processor it holds: a
    // thread that thread starts inherits that one processor.
    pid_t pinnedThread = 0;
    cpu_set_t pinMask;
    std::chrono::steady_clock::time_point lastSweep{};
};

ProgramState& P() {
    static ProgramState* p = new ProgramState;
    return *p;
}

// Read by the crash filter, which must not touch the heap: a plain static,
// not a field of the lazily made state above.
void* g_stackMarker = nullptr;

constexpr int kClientWidth = 800, kClientHeight = 600;

}  // namespace

cStr& GetProgramTitle() { return P().title; }
cStr GetCommandLineText() { return P().commandLine; }
void SetCommandLineText(const char* text) { P().commandLine.Set(text); }
void* GetStackMarker() { return g_stackMarker; }

bool CopyToTempFile(const char* file, cStr& path) {
    std::string folder = win32::TempFolder();
    if (folder.empty()) return false;
    std::string temp = win32::MakeTempFile(folder.c_str());
    if (temp.empty()) return false;
    NamedBuffer buffer;
    if (!cIO::LoadFile(file, &buffer, false) || !cIO::SaveFile(temp.c_str(), buffer, false, false)) {
        win32::DeleteFile(temp.c_str());
        return false;
    }
    path = cIO::FullPath(temp.c_str());
    return true;
}

void PinMainThread() {
    ProgramState& p = P();
    if (!p.haveProcessMask) {
        CPU_ZERO(&p.processMask);
        p.haveProcessMask = sched_getaffinity(0, sizeof p.processMask, &p.processMask) == 0;
        // A program the pinned main thread starts (a file dialog, the
        // desktop's opener, a shader checker) runs on the whole set.
        if (p.haveProcessMask) win32::SetProcessorsForStartedPrograms(p.processMask);
    }
    // The first processor is the first one this process may run on: a
    // program started on processors 4-7 keeps its main thread on 4, so two
    // programs given different processors do not share one.
    int first = 0;
    if (p.haveProcessMask)
        while (first < CPU_SETSIZE && !CPU_ISSET(first, &p.processMask)) ++first;
    if (first >= CPU_SETSIZE) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0) {
        p.pinnedThread = gettid();
        p.pinMask = one;
    }
}

void UseProcessAffinity() {
    ProgramState& p = P();
    if (p.haveProcessMask) pthread_setaffinity_np(pthread_self(), sizeof p.processMask, &p.processMask);
}

int KeepThreadsOnProgramProcessors() {
    ProgramState& p = P();
    if (!p.haveProcessMask) return 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return 0;
    int moved = 0;
    const bool pinned = p.pinnedThread != 0 && !CPU_EQUAL(&p.pinMask, &p.processMask);
    while (const dirent* e = readdir(tasks)) {
        char* end = nullptr;
        const long id = std::strtol(e->d_name, &end, 10);
        if (id <= 0 || !end || *end) continue;
        const pid_t tid = pid_t(id);
        if (tid == p.pinnedThread) continue;  // the main thread keeps its pin
        cpu_set_t mask;
        CPU_ZERO(&mask);
        if (sched_getaffinity(tid, sizeof mask, &mask) != 0 || CPU_EQUAL(&mask, &p.processMask)) continue;
        // Two kinds of thread leave the program's processors: one that a
        // library gave every processor of the machine (Mesa's shader-cache
        // queue asks for all of them), which escapes a set the program was
        // started on, and one started by the pinned main thread, which
        // inherited its single processor and would share it with the frames.
        // A thread that chose a part of the set for itself keeps its choice.
        cpu_set_t outside;
        CPU_XOR(&outside, &mask, &p.processMask);
        CPU_AND(&outside, &outside, &mask);
        const bool inheritedPin = pinned && CPU_EQUAL(&mask, &p.pinMask);
        if (CPU_COUNT(&outside) == 0 && !inheritedPin) continue;
        if (sched_setaffinity(tid, sizeof p.processMask, &p.processMask) == 0) ++moved;
    }
    closedir(tasks);
    return moved;
}

namespace {

// Threads keep being started while the program runs (by the libraries, by
// the engine's lower layers that cannot reach the call above): once a second
// the loop brings them onto the program's processors.
void KeepThreadsOnProgramProcessorsNowAndThen() {
    ProgramState& p = P();
    if (!p.haveProcessMask) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - p.lastSweep < std::chrono::seconds(1)) return;
    p.lastSweep = now;
    KeepThreadsOnProgramProcessors();
}

bool IsMouseButtonUp(win32::UINT message) {
    return message == win32::WM_LBUTTONUP || message == win32::WM_RBUTTONUP || message == win32::WM_MBUTTONUP;
}

}  // namespace

void cWinMain_RenderIfVisible() {
    // Over a lost display connection nothing reaches the screen, and the
    // renderer's drawable is gone with it: no frame is drawn any more.
    if (!hooks::HasRenderer() || IsMessageDialogOpen() || win32::DisplayLost()) return;
    bool fullScreen = hooks::GetEngineSettings().fullScreen;
    if (fullScreen && !cWinMain_IsFullScreen())
        cWinMain_EnterFullScreen();
    else if (!fullScreen && cWinMain_IsFullScreen())
        cWinMain_LeaveFullScreen();
    win32::Rect r;
    if (!win32::GetClientRect(GetMainWindow(), &r)) return;
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    win32::BeginFrameDrawing();
    hooks::OnRender(0, 0, w, h);
    win32::EndFrameDrawing();
}

int cWinMain_OneIterationOfMessageLoop(win32::Msg* msg, bool poll) {
    int result = 0;
    KeepThreadsOnProgramProcessorsNowAndThen();
    cWinMain_FollowMonitor();
    if (cWinMain_IsInactive()) {
        cWinMain_YieldFullScreen();
        bool taken;
        if (!poll) {
            result = win32::GetMessage(msg);
            taken = true;  // WM_QUIT included: the caller sees it in msg
        } else {
            taken = win32::PeekMessage(msg, true);
            result = taken;
        }
        if (taken) {
            win32::TranslateMessage(msg);
            win32::DispatchMessage(msg);
            if (cWinMain_RedrawRequested()) {
                cWinMain_RenderIfVisible();
                cWinMain_ClearRedrawRequest();
            }
        }
    } else {
        result = win32::PeekMessage(msg, true);
        if (result) {
            win32::TranslateMessage(msg);
            win32::DispatchMessage(msg);
            // A frame that comes late (a busy machine) finds a whole drag
            // waiting, often with the pointer moved on after the release,
            // and reads the pointer and the buttons once, as the input
            // before it leaves them: the stroke would end where the pointer
            // went after it. A mouse button coming up with more messages
            // waiting behind it is taken by a frame of its own first, which
            // sees the pointer where the button came up. A press stays in
            // the frame of the moves after it, where the tools take the
            // point it went down at from the press itself.
            win32::Msg next;
            if (IsMouseButtonUp(msg->message) && win32::PeekMessage(&next, false)) cWinMain_RenderIfVisible();
        } else {
            cWinMain_RenderIfVisible();
        }
    }
    return result;
}

void cWinMain_RunModalLoop(bool (*callback)()) {
    win32::Msg msg{};
    while (msg.message != win32::WM_QUIT) {
        if (callback && callback()) break;
        if (hooks::AppQuitFlag()) break;
        cWinMain_OneIterationOfMessageLoop(&msg, hooks::RenderPollFlag());
    }
    // The program ends through the main loop, which shuts everything down in
    // order: a quit taken here is handed on to it, and the quit flag posts one.
    // Ending the process from inside a dialog would destroy the program's
    // objects at exit while the frame that opened the dialog, the renderer
    // and the worker threads still use them: a crash on the way out, with
    // its crash report, instead of a clean end with code 0.
    if (msg.message == win32::WM_QUIT) {
        cWinMain_NoteQuitTaken();
        win32::PostQuitMessage(int(msg.wParam));
    } else if (hooks::AppQuitFlag()) {
        win32::PostQuitMessage(0);
    }
}

void cWinMain_LoadCursors() {
    static const int ids[kCursorCount] = {
        win32::IDC_ARROW,    win32::IDC_UPARROW, win32::IDC_SIZEWE,  win32::IDC_SIZENS,
        win32::IDC_SIZENESW, win32::IDC_SIZENWSE, win32::IDC_SIZEALL, win32::IDC_IBEAM,
        win32::IDC_CROSS,    win32::IDC_WAIT,    win32::IDC_NO,
    };
    win32::HCURSOR* table = cWinMain_CursorTable();
    for (int i = 0; i < kCursorCount; ++i) table[i] = win32::LoadSystemCursor(ids[i]);
    // The animated arrow, read by the platform from a real file: a copy of the
    // one the engine file system finds (the user's own in the write folder
    // first). Missing or unreadable, the system arrow stays.
    cStr copy;
    if (!CopyToTempFile("Cursors/Arrow.ani", copy)) return;
    std::string why;
    if (win32::HCURSOR arrow = win32::LoadCursorFromFile(win32::DiskPath(copy.text).c_str(), &why))
        table[0] = arrow;
    else
        LogMessage("Cursors/Arrow.ani is not used: %s", why.c_str());
}

int WinMain(const char* commandLine, bool headless) {
    ProgramState& p = P();
    // 1-5: command line, stack marker, crash filter, the main thread's pin.
    p.commandLine.Set(commandLine);
    int marker = 0;
    g_stackMarker = &marker;
    hooks::InstallCrashFilter();
    PinMainThread();
    // The lower libraries' log lines go to the engine log (as data, never as
    // a format).
    if (!hooks::Get().log) hooks::Get().log = [](const char* text) { LogMessage("%s", text ? text : ""); };
    // A Linux thread starts on the processors of the thread that starts it,
    // and the libraries started below (the software renderer's rasteriser
    // threads, the pool of the parallel loops) size themselves by the main
    // thread's processors: pinned, they would all share its one processor.
    // While the program and its renderer start, the main thread runs on all
    // of the process's processors; it is pinned again before the first frame.
    UseProcessAffinity();
    // 6-8: key table, application start-up, cursors.
    BuildKeyTable();
    hooks::AppStartup();
    cWinMain_LoadCursors();
    // 9-12: the main window, 800 x 600 or the saved placement.
    int x = win32::CW_USEDEFAULT, y = win32::CW_USEDEFAULT;
    win32::Rect outer{0, 0, kClientWidth, kClientHeight};
    const uint32_t style = win32::WS_OVERLAPPEDWINDOW | win32::WS_CLIPCHILDREN | win32::WS_CLIPSIBLINGS;
    win32::AdjustWindowRect(&outer, style, false);
    int width = outer.right - outer.left, height = outer.bottom - outer.top;
    bool maximized = true;
    int l = 0, t = 0, r = 0, b = 0;
    if (hooks::ReadWindowPlacement(&l, &t, &r, &b)) {
        maximized = b < 0;
        if (b < 0) b = -b;
        if (r > l && b > t) {
            x = l;
            y = t;
            width = r - l;
            height = b - t;
        } else {
            maximized = true;  // an invalid placement is ignored
        }
    }
    win32::HWND window = nullptr;
    if (!headless) window = win32::CreateMainWindow(p.title.text, x, y, width, height, cWinMain_WndProc);
    if (!window) window = win32::CreateHeadlessWindow(p.title.text, x, y, width, height, cWinMain_WndProc);
    cWinMain_LoopHooks().renderIfVisible = cWinMain_RenderIfVisible;
    // 13-14.
    cWinMain_SaveShortcutKeys();
    SetDialogOwner(window);
    // 15: without a renderer the window is never shown.
    if (hooks::CreateRenderer(0)) {
        OpenSoundDevice();
        hooks::SceneStartup();
        hooks::StartPenInput();
        PinMainThread();
        // The renderer's and the pen's threads, started while the main thread
        // ran on the whole set, all on the program's processors now.
        KeepThreadsOnProgramProcessors();
        win32::WindowPlacement placement;
        win32::GetWindowPlacement(window, &placement);
        placement.showCmd = maximized ? win32::SW_SHOWMAXIMIZED : win32::SW_SHOWNORMAL;
        win32::SetWindowPlacement(window, &placement);
        win32::ShowWindow(window, static_cast<int>(placement.showCmd));
        win32::UpdateWindow(window);
        hooks::RegisterDropTarget(window);
        cWinMain_RenderIfVisible();
        cWinMain_StartAutomation(p.commandLine.text);
        cWinMain_RegisterAutomationOptions();
        win32::Msg msg{};
        while (msg.message != win32::WM_QUIT) {
            AutomationState& a = Automation();
            if (a.mode && !a.runningBenchmark && !cWinMain_HandleAutomationCommand()) break;
            cWinMain_OneIterationOfMessageLoop(&msg, false);
        }
        hooks::StopWintab();
        hooks::StopTabletPC();
        hooks::AppShutdown();
        CloseSoundDevice();
        hooks::DestroyRenderer();
    }
    PinMainThread();
    // 26: in every case.
    cInput::ClearEvents();
    cWinMain_SetShortcutKeys(true);
    cWinMain_LoopHooks().renderIfVisible = nullptr;
    if (win32::IsWindow(window)) win32::DestroyWindow(window);
    FlushLog();
    return 0;
}

}  // namespace comms

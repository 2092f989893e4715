#pragma once
// A Direct3D renderer on the stand-in device over a headless main window, for
// the renderer benchmarks.

#include "comms/core/winmain.h"
#include "comms/render/dx/render_dx.h"
#include "platform/win32/window.h"

namespace render_bench {

class BenchDevice {
public:
    BenchDevice() {
        comms::cWinMain_Reset();
        window_ = win32::CreateHeadlessWindow("Quillom", 0, 0, 640, 480, comms::cWinMain_WndProc);
        ok_ = renderer.Init(0);
    }
    ~BenchDevice() {
        renderer.Shutdown();
        win32::DestroyWindow(window_);
        comms::cWinMain_Reset();
    }
    bool ok() const { return ok_; }
    comms::cRenderDX renderer;

private:
    win32::HWND window_ = nullptr;
    bool ok_ = false;
};

}  // namespace render_bench

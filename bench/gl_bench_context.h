#pragma once
// The OpenGL back end over a real main window, for the benchmarks that time
// it under Mesa's software rasteriser. Needs a display.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "comms/core/cio.h"
#include "comms/core/winmain.h"
#include "comms/render/gl/render_gl.h"
#include "platform/win32/window.h"

namespace gl_bench {

// Writes `source` as Shaders/<shader>.glsl under `dir`, reads from there,
// opens a 400 x 400 main window and creates the renderer. False without a
// display or a context.
inline bool OpenContext(const std::string& dir, const char* shader, const char* source) {
    if (!std::getenv("DISPLAY")) return false;
    const std::string shaders = dir + "/Shaders";
    std::system(("mkdir -p '" + shaders + "'").c_str());
    if (FILE* f = std::fopen((shaders + "/" + shader + ".glsl").c_str(), "w")) {
        std::fputs(source, f);
        std::fclose(f);
    }
    comms::cIO::DefaultSource()->SetFolder(dir.c_str());
    comms::cIO::SetWriteFolder("");
    if (!win32::CreateMainWindow("Quillom", win32::CW_USEDEFAULT, win32::CW_USEDEFAULT, 400, 400,
                                 comms::cWinMain_WndProc))
        return false;
    return comms::cRender::CreateRenderer(0);
}

// The scene when it is ready, or null after marking the benchmark skipped.
template <class Scene>
Scene* Ready(Scene& s, benchmark::State& state) {
    if (s.ok) return &s;
    state.SkipWithError("no display or no context");
    return nullptr;
}

}  // namespace gl_bench

// The program's entry: the command line (without the program name) goes to
// WinMain as one text, each argument quoted when it holds a blank. A file
// named relative to the folder the program was started from is named in full
// first: inside the program relative names lie beside the program.
#include <string>

#include <unistd.h>

#include "ClassEngine/child_run.h"
#include "app/startup/app_flags.h"
#include "app/startup/app_main.h"
#include "app/startup/version_banner.h"
#include "app/startup/engine_hooks.h"
#include "app/services/memory.h"
#include "comms/core/mainloop.h"
#include "comms/io/image_codecs.h"
#include "platform/win32/messages.h"
#include "platform/win32/window.h"
#if QUIL_RENDERER_DX
#include "comms/render/dx/render_dx.h"
#endif
#if QUIL_RENDERER_GL
#include "comms/render/gl/render_gl.h"
#endif

namespace {
#if QUIL_RENDERER_DX
constexpr app::BuildRenderer kRenderer = app::BuildRenderer::Direct3D;
#else
constexpr app::BuildRenderer kRenderer = app::BuildRenderer::OpenGL;
#endif
#if QUIL_CUDA
constexpr bool kCuda = true;
#else
constexpr bool kCuda = false;
#endif
}  // namespace

int main(int argc, char** argv) {
    // First, while the process is small and has one thread: the process that
    // forks the children which read foreign scene files.
    childrun::StartSpawner();
    app::KeepFreedHeapForReuse();
    std::string line;
    char here[4096];
    const bool haveHere = ::getcwd(here, sizeof here) != nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (haveHere && !a.empty() && a[0] != '-' && a[0] != '/') a = std::string(here) + "/" + a;
        if (!line.empty()) line += ' ';
        if (a.find_first_of(" \t") != std::string::npos || a.empty())
            line += '"' + a + '"';
        else
            line += a;
    }
    // The BMP, TGA and DDS codecs register with the file system when it starts.
    comms::InstallMediaCodecs();
    app::SetBuildBanner(kRenderer, kCuda);
    // Every engine hook the program answers, in one place.
    app::FillEngineHooks(comms::cRender::CreateRenderer);
    const int code = comms::WinMain(line.c_str(), false);
    // The program may be started again in this process (the tests do): it
    // then finds the flags, the frame state and the empty message queue a new
    // process has, no quit request of this run among them.
    for (win32::Msg m; win32::PeekMessage(&m, true);) {
    }
    app::Flags() = app::AppFlags();
    app::ResetFrameState();
    return code;
}

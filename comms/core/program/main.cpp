// The program's entry: the command line (without the program name) goes to
// WinMain as one text, each argument quoted when it holds a blank.
#include <string>

#include "app/startup.h"
#include "comms/core/mainloop.h"
#if QUIL_RENDERER_DX
#include "comms/render/dx/render_dx.h"
#endif
#if QUIL_RENDERER_GL
#include "comms/render/gl/render_gl.h"
#endif
#include "comms/theme/theme.h"
#include "comms/widgets/image_values.h"
#include "comms/widgets/widget.h"

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (!line.empty()) line += ' ';
        if (a.find_first_of(" \t") != std::string::npos || a.empty())
            line += '"' + a + '"';
        else
            line += a;
    }
    app::InstallAppHooks();
    comms::InstallImageValueHooks();
    comms::InstallWidgetHooks();
    comms::InstallThemeHooks();
#if QUIL_RENDERER_DX
    comms::cRender::InstallRendererHooks();
#endif
#if QUIL_RENDERER_GL
    comms::cRender::InstallRendererHooks();
#endif
    return comms::WinMain(line.c_str(), false);
}

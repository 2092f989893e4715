#include "app/startup/app_flags.h"

#include "app/startup/app_main.h"

namespace app {

AppFlags& Flags() {
    static AppFlags flags;
    return flags;
}

bool IsViewButtonHeld() {
    const FrameState& f = Frame();
    return f.buttons[0] || f.buttons[1] || f.buttons[2];
}

}  // namespace app

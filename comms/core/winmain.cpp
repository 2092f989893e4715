#include "comms/core/winmain.h"

#include <cstdint>

#include "comms/core/timer.h"

namespace comms {

namespace {

struct WinState {
    uint8_t inactive = 0;
};

WinState& W() {
    static WinState state;
    return state;
}

}  // namespace

bool cWinMain_IsInactive() { return W().inactive != 0; }
bool cWinMain_IsPaused() { return W().inactive != 0; }

void cWinMain_SetInactive(bool inactive) {
    // Leaving the inactive state restarts the frame clock.
    if (W().inactive && !inactive) cTimer::Acquire();
    W().inactive = inactive ? 1 : 0;
}

}  // namespace comms

#pragma once
// Tests that drive the running program frame by frame from a widget of
// their own: the program waits for input once it is at rest, so each driven
// frame stands in for a person's input and keeps the next frame coming.

#include "app/startup/app_main.h"

namespace testing_support {

inline void KeepTheProgramAwake() {
    app::Frame().idlePauseMs = 0;
    app::Frame().idleWoken = true;
}

}  // namespace testing_support

/*
 * Small stateless helpers for vectors and text, plus one that resets the autosave clock in the
 * shared frame state.
 */
#include "ui/options/small_routines.h"

#include <limits>

#include "app/startup/app_main.h"

namespace ui {

bool IsFiniteVec3(const float v[3]) {
    constexpr float kMax = std::numeric_limits<float>::max();
    // A NaN fails both comparisons, so the negated test rejects it along with the infinities.
    for (int i = 0; i < 3; ++i)
        if (!(v[i] >= -kMax && v[i] <= kMax)) return false;
    return true;
}

comms::cStr UpperCaseCopy(const comms::cStr& text) {
    comms::cStr out = text;
    for (int i = 0; i < out.length; ++i)
        if (out.text[i] >= 'a' && out.text[i] <= 'z') out.text[i] = char(out.text[i] - 32);
    return out;
}

void RestartAutosaveTimer() {
    app::FrameState& f = app::Frame();
    f.autosaveClock = app::Ticks();
    f.autosaveClockSet = true;
}

}  // namespace ui

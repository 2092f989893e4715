#pragma once
// Fills the slots of the lower libraries' hook tables that the current pen
// shape answers: whether one is current, its radius controls, its jitter and
// its pattern size, its zero-pressure radius. The programs call it once at
// start-up.

namespace paint {

void InstallPenHooks();

}  // namespace paint

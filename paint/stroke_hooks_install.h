#pragma once

namespace paint {

// Fills the slots of the lower libraries' hook tables that the stroke
// engine's state, dab placement, modificators and projection answer (the
// frame step's dab, pen values, last dab point, stroke mode and modificator
// choice, the overlays' and the cursor pick's world-to-screen projection).
// Called by the programs at start-up.
void InstallStrokeHooks();

}  // namespace paint

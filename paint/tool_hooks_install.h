#pragma once

namespace paint {

// Fills the slots of the lower libraries' hook tables that the tool framework
// answers (start-up registration, the paint-room frame step, the scene input
// widget and the cursor pick). Called by the programs at start-up.
void InstallToolHooks();

}  // namespace paint

#pragma once
// The main window's process-wide state and the window procedure.

namespace comms {

// True while the application must not render continuously (in the background,
// minimised, moving or sizing, or a platform dialog open).
bool cWinMain_IsInactive();
// Equals the inactive flag (no other pause source exists in this program).
bool cWinMain_IsPaused();
void cWinMain_SetInactive(bool inactive);

}  // namespace comms

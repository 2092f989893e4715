#pragma once
// What the programs call before the program entry: the shell's slots of the
// engine's hook table (the assertion report, the crash filter, pen input and
// the drop target) and the main thread of the counted allocator.

namespace app {

void InstallAppHooks();

}  // namespace app

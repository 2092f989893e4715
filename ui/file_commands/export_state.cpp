// The state that the texture export commands keep while they run.
#include "ui/commands/commands.h"

namespace ui {

uint8_t MapExportRunning = 0;

}  // namespace ui

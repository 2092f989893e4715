// The per-frame requests of the frame step's housekeeping.
#include "app/appmain.h"
#include "ui/menus/bridge_import.h"

namespace app {

void Housekeeping() {
    // One flag test while no import file waits.
    ui::ReadBridgeImportFile();
    HousekeepingRequests();
}

}  // namespace app

// The per-frame requests of the frame step's housekeeping.
#include "app/appmain.h"
#include "ui/menus/bridge_import.h"
#include "voxel/extensions/morph_render.h"

namespace app {

void Housekeeping() {
    // One flag test while no import file waits.
    ui::ReadBridgeImportFile();
    // The render settings' "RenderAnimation" asked for the morph sequence.
    voxel::RunPendingMorphRender();
    HousekeepingRequests();
}

}  // namespace app

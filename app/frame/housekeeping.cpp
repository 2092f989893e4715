// The per-frame requests of the frame step's housekeeping.
#include <algorithm>

#include "app/startup/app_main.h"
#include "paint/strokes/modificators.h"
#include "ui/menus/bridge_import.h"
#include "voxel/extensions/morph_render.h"

namespace app {

void Housekeeping() {
    // The render settings' "RenderAnimation" asked for the morph sequence.
    voxel::RunPendingMorphRender();
    // The smoothing degree ("SMOOTH_DEG") stays within [0, 1], whatever a
    // preset, a script or a scene file gave it.
    paint::SmoothDegree = std::clamp(paint::SmoothDegree, 0.0f, 1.0f);
    // One flag test while no import file waits.
    ui::ReadBridgeImportFile();
}

}  // namespace app

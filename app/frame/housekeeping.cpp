// The per-frame requests of the frame step's housekeeping.
#include <algorithm>

#include "app/startup/app_main.h"
#include "paint/pens/selection_shapes.h"
#include "paint/strokes/modificators.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "ui/menus/bridge_import.h"
#include "voxel/extensions/morph_render.h"

namespace app {

void Housekeeping() {
    // The render settings' "RenderAnimation" asked for the morph sequence.
    voxel::RunPendingMorphRender();
    // The current tool says once a frame whether its screen areas carry a
    // border; the shape rectangles, the area masks and the voxel screen
    // shapes of this frame then grow by half the border width. Only the voxel
    // tool answers true, and only while a marker tool is current.
    paint::ToolUsesBorderMargin = paint::GetActiveTool()->UsesStrokeOffset();
    // The smoothing degree ("SMOOTH_DEG") stays within [0, 1], whatever a
    // preset, a script or a scene file gave it.
    paint::SmoothDegree = std::clamp(paint::SmoothDegree, 0.0f, 1.0f);
    // One flag test while no import file waits.
    ui::ReadBridgeImportFile();
}

}  // namespace app

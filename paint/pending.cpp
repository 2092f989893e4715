// Services of the paint folder that are declared but not built yet: each
// gives the answer its callers take while the service is absent.
#include "paint/tools/basic_tool.h"
#include "paint/tools/fill_patterns.h"
#include "paint/tools/fill_preview.h"
#include "paint/pens/general_pen.h"
#include "paint/tools/fill_tool.h"
#include "paint/strokes/frame_stroke.h"
#include "paint/tools/frame_tools.h"
#include "paint/layers/layers.h"
#include "paint/strokes/modificators.h"
#include "paint/pens/paint_modulation.h"
#include "paint/pens/pattern_pens.h"
#include "paint/pens/pen_libraries.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/picture_sampling.h"
#include "paint/tools/progress_box.h"
#include "paint/pens/reference_painters.h"
#include "paint/strokes/screen_area.h"
#include "paint/tools/stroke_helpers.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/tools/spline_panel.h"
#include "paint/pens/spline_points.h"
#include "paint/tools/curve_tools.h"
#include "paint/tools/rect_transform_tool.h"
#include "paint/tools/still_image.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/tools/tool_presets.h"
#include "paint/tools/tool_registry.h"
#include "paint/tools/tool_undo_data.h"
#include "scene/model/paint_scene.h"

namespace paint {

// Will tell that the key that lets the brush cursor show is held.
bool IsNavigationKeyPressed() { return false; }

}  // namespace paint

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


// Will run the current pen shape's per-frame hook.
void PenShapeFrame() {}
// Will answer the current pen shape's colour-change flag.
bool PenAllowsColorChange() { return false; }
// Will take the pen shape reset request and reset the shape.
bool PenShapeResetRequested() { return false; }
void ResetPenShape() {}
// Will answer the pen's material slots.
bool PenMaterialSlotActive() { return false; }
// Will set the primary colour of the colour libraries.
void SetPrimaryColor(const float*) {}
// Will give the current pen's profile mode: the plain profile meanwhile.
int PenProfileMode() { return 0; }
// Will select a tool's secondary option.
void SelectToolSecondaryOption(BasicTool&, int) {}
// Will free the edit buffer of the current pen.
void FreePenEditBuffer() {}
// Will be the material pattern's placement.
void GetPatternTransform(float m[16]) {
    for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}
void SetPatternTransform(const float*) {}
int PatternMappingType() { return 0; }
void ResetPenPatternTransform(int) {}
void ScalePenPatternTransform(int, float, float) {}
void SetPatternMappingType(int) {}
void SetCurrentMaterialOpacity(float) {}
// Will be the parameters, name and previews of the parametric pen shapes.
float* PenShapeParameters(BasicPenShape*) { return nullptr; }
std::string PenShapeName(BasicPenShape*) { return {}; }
void RebuildPenShapePreview(BasicPenShape*, bool) {}
bool PenShapeHasSecondPreview(BasicPenShape*) { return false; }
// Will take duplicated mask and material items into their lists and make
// the current item's preview again.
bool AddMaskItem(PatternImage*) { return false; }
bool AddMaterialItem(PatternImage* const*) { return false; }
void RefreshCurrentMaskPreview() {}
void RefreshCurrentMaterialPreview() {}



// Will draw the progress box's themed panel, caption and bar.
void DrawProgressBox(const ProgressBoxLayout&, const char*) {}

void TexturePixelToPattern(PatternSlot, float, float, float uv[2]) { uv[0] = uv[1] = 0; }


// Will project and read the pen's mask and material pictures; none is active yet.
bool ReadPenMaskPicture(const comms::cVec3&, const comms::cVec3*, PenPictureRead&) { return false; }
bool ReadPenMaterialPicture(const comms::cVec3&, const comms::cVec3*, PenPictureRead&) { return false; }
bool PenMaskUsesFirstBaseLevel() { return false; }
bool PenMaskInverted() { return false; }
// Will weigh the pen over the stroke: until then it pushes nothing.
comms::cVec3 PenPushVectorOnSegments(const comms::cVec3&) { return comms::cVec3(0, 0, 0); }
comms::cVec3 PenPushVectorAtPoints(const comms::cVec3&) { return comms::cVec3(0, 0, 0); }
// Will evaluate the pen's 2-D shape: until then the whole plane lies inside.
float PenShapeValue2D(float, float) { return 1.0e6f; }



// Will hide the fill preview's cursor.
void HidePreviewCursor() {}

// Will reset the look-up counter of the clone tool's triangle capture.
void ResetTriangleCaptureCounter() {}




// Will give the picture tools a pending picture.
void SetPendingPicture(int) {}

}  // namespace paint

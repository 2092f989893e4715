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
// Will let every registered tool prepare for the exit.
void ToolsOnAppExit() {}
// Will end the running stroke of the tool framework.
void EndToolStroke() {}
// Will step the tool framework's running operation object.
bool HasToolOperation() { return false; }
void ToolOperationStep() {}
void ToolOperationStart(bool) {}
bool ToolOperationHasTarget() { return false; }
void ToolOperationUpdate() {}
void ToolOperationEnd() {}
bool ToolOperationFinished() { return false; }
void DropToolOperation() {}
// Will ask the active tool's grid hook and placement of the 3D measure grid.
bool ToolWantsMeasureGrid() { return false; }
bool ToolPlacement(comms::cMat4*) { return false; }

// Will give the radius scale of the effective radius.
float RadiusScale() { return 1.0f; }
// Will tell whether the automatic pressure test mode is on.
bool PressureTestMode() { return false; }
// Will give the stroke length that limits stroke mode 8.
bool StrokeLength(float*) { return false; }
// Will release the recorded points of "SMOOTH_STROKE".
bool SmoothStrokeReleases(const SmoothStrokeRecord*, int, int) { return true; }
// Will make a point the paint model's cursor hit (cast again when asked).
void SetCursorHit(const float*, bool) {}
// Will give the current stroke's start and cast it again onto the model.
bool StrokeStart(float*, float*) { return false; }
void RecastStrokeStart() {}
// Will complete a segment and clear the touched cells.
void CompleteSegment() {}
void ClearTouchedCells() {}
// Will give the stroke engine's two distances.
bool StrokeDistances(float*, float*) { return false; }
// Will make the paint model the stroke code's current paint model.
void SetStrokePaintModel() {}


// Will clear the tool layer's pointer-down flag (slot `clearToolPointerDown`).
void ClearToolPointerDown() {}
// Will list the faces the active tool keeps for the vertex snap (slot
// `vertexSnapFaces`).
const int* VertexSnapFaces(int* count) {
    if (count) *count = 0;
    return nullptr;
}

// Will prepare the stroke engine's projection for a stroke on the stroke plane.
void StartPlaneStroke() {}
// Will give the moved vertices of a deforming stroke.
UniHash<int, comms::cVec3>* MovedVertices() { return nullptr; }
// Will store pending paint changes as a "MESH" undo step.
void FlushPendingStroke() {}
// Will give the start of the segment of a segment stroke.
bool SegmentStart(float*) { return false; }
// Will build the custom symmetry transform of the current sub-object.
bool CustomSymmetryTransform(comms::cMat4*) { return false; }
// Will mirror the brush path points for a symmetry pass.
void MirrorBrushPath() {}

// Will trace the outlines of a grey picture.
bool TraceImageOutlines(const uint32_t*, int, int, StrokePointList_t&) { return false; }

// Will copy the current curve points and put a copy back.
std::vector<float> CopyCurvePoints() { return {}; }
void RestoreCurvePoints(const std::vector<float>&) {}


// Will set the stroke centre and the reference depth of a finished shape and
// clear the line-stroke state.
void SetStrokeCentre(float, float) {}
void SetReferenceDepthFromPick() {}
void ClearLineStrokeState() {}
// Will give the stroke engine's first-point flag, take the replay's segment
// breaks and its per-dab radius factor.
bool StrokeFirstPointFlag() { return false; }
void SetStrokeSegmentBreak(bool) {}
void ResetPreviousDab(bool) {}
float& DabRadiusFactor() {
    static float factor = 1.0f;
    return factor;
}
// Will open a spline, SVG or EPS file as the current stroke curve.
bool SplineFileCommands() { return false; }










}  // namespace paint

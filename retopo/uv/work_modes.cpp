// The work modes of the UV tool: what each mode picks, previews and allows,
// the mode buttons of the tools panel, the status hints, the panel keys and
// the cursor radius of the modes that pick on the screen.
#include <cmath>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "comms/render/batches.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/mesh/retopo_undo.h"
#include "voxel/primitives/geometric_prims.h"
#include "retopo/uv/uv_view.h"
#include "scene/model/paint_scene.h"

namespace retopo {

namespace {

struct ModeKeys {
    const char* name;
    const char* hint;
};

// Name and hint keys of the stored work modes 0-17.
constexpr ModeKeys kModeKeys[] = {
    {"MARK_CLUSTERS", "MARK_CLUSTERS_HINT"},
    {"MARK_EDGES", "MARK_EDGES_HINT"},
    {"MARK_LOOPS", "MARK_LOOPS_HINT"},
    {"TopToolAddPolygones", "TopToolAddPolygones_HINT"},
    {"TopToolAddQuads", "TopToolAddQuads_HINT"},
    {"TopToolDeletePolygones", "TopToolDeletePolygones_HINT"},
    {"TopToolTweakVerts", "TopToolTweakVerts_HINT"},
    {"TopToolTweakWithBrush", "TopToolTweakWithBrush_HINT"},
    {"TopToolSplitEdges", "TopToolSplitEdges_HINT"},
    {"TopToolDeleteEdges", "TopToolDeleteEdges_HINT"},
    {"TopToolCollapseEdges", "TopToolCollapseEdges_HINT"},
    {"TopToolSlideEdges", "TopToolSlideEdges_HINT"},
    {"TopToolDrawStrokes", "TopToolDrawStrokes_HINT"},
    {"TopToolSelectAndOperate", "TopToolSelectAndOperate_HINT"},
    {"TopToolAddPoints", "TopToolAddPoints_HINT"},
    {"TopToolAddCaps", "TopToolAddCaps_HINT"},
    {"UV_Path", "UVMAP_TOOL_WORK_HINT"},
    {"SelPath", "UVMAP_TOOL_WORK_HINT"},
};
constexpr int kModeCount = int(sizeof(kModeKeys) / sizeof(kModeKeys[0]));

// The icon cell of the UV tool in the shared tool sheet.
constexpr int kIconCell = 60;

}  // namespace

const char* UV_map_Tool::GetWorkHintKey() {
    return UV_WorkMode >= 0 && UV_WorkMode < kModeCount ? kModeKeys[UV_WorkMode].hint : "UVMAP_TOOL_WORK_HINT";
}

// ---------------------------------------------------------------------------
// Mode predicates

bool UV_map_Tool::PicksEdges() {
    const int m = GetWorkMode();
    return m == 1 || m == 2 || m == 3;
}
bool UV_map_Tool::PicksVertices() { return false; }
bool UV_map_Tool::PicksFaces() { return GetWorkMode() < 3; }
bool UV_map_Tool::PreviewsEdgeRing() { return false; }
bool UV_map_Tool::PreviewsEdgeLoop() {
    const int m = GetWorkMode();
    return m == 2 || (m == 1 && app::IsShiftPressed());
}
bool UV_map_Tool::IsSplitEdgesMode() { return GetWorkMode() == 8; }
bool UV_map_Tool::DragsVertices() {
    const int m = GetWorkMode();
    return m == 7 || m == 6 || (m == 13 && SelectionMove != 0 && (TweakVerts || TweakEdges));
}
bool UV_map_Tool::PreviewsAffectedVertices() { return app::Frame().buttons[1] || DragsVertices(); }
bool UV_map_Tool::SlidesEdges() {
    const int m = GetWorkMode();
    return m == 11 || RightButtonSlide || (m == 13 && SelectionMove != 0 && TweakEdges);
}
bool UV_map_Tool::BuildsPolygon() {
    const int m = GetWorkMode();
    return m == 3 || m == 4;
}
bool UV_map_Tool::IsDeleteEdgesMode() { return GetWorkMode() == 9; }
bool UV_map_Tool::IsCollapseEdgesMode() { return GetWorkMode() == 10; }
bool UV_map_Tool::IsBrushTweakMode() { return GetWorkMode() == 7; }
bool UV_map_Tool::IsBrushRelaxStroke() { return GetWorkMode() == 7 && app::IsShiftPressed(); }
bool UV_map_Tool::KeepsSelection() { return false; }
bool UV_map_Tool::AllowsMeshEdits() { return true; }
bool UV_map_Tool::IsAddPointsMode() { return false; }
bool UV_map_Tool::IsAddCapsMode() { return false; }
bool UV_map_Tool::StepWorkMode(int) { return false; }
void UV_map_Tool::ToggleToolWindow() {}

// ---------------------------------------------------------------------------
// Cursor radius and keys

void UV_map_Tool::FixedCursorRadius(float* radius) {
    if (!radius || PicksIn3D()) return;
    const comms::cViewer* camera = comms::RenderSystem::GetCamera();
    const scene::PaintScene* s = scene::CurrentPaintScene;
    if (!camera || !s) return;
    const comms::cVec3 h = s->PenHit.Point;
    comms::cVec3 a = h, b = h + camera->right * 0.1f;
    paint::WorldToScreenClipped(a);
    paint::WorldToScreenClipped(b);
    const float d = std::hypot(b.x - a.x, b.y - a.y);
    // Both points on one pixel (or off the screen) keep the incoming radius.
    if (!(d > 0) || !std::isfinite(d)) return;
    *radius = 0.8f / d;
}

bool UV_map_Tool::ForwardKeyToPlacementGizmo(int key) {
    // A box left over from a finished placement (dropped at the next idle
    // step) takes no keys: the space bar would open the number box for a
    // handle of a box no longer in use.
    if (!PlacementGizmo || !(PendingImportMesh || TransformingSelection)) return false;
    return PlacementGizmo->CP.OnKey(key);
}

bool UV_map_Tool::AllowsRightNavigation() {
    if (GetWorkMode() == 7) return true;
    const scene::PaintScene* s = scene::CurrentPaintScene;
    const bool overModel = s && s->PenHit.Hit;
    if (overModel && Mesh.Hover.Vertex != -1 && !KeepsSelection()) return false;
    // Over a cell of points that the press would close into a face (the
    // preview shows it), the press is the tool's: a right binding that moves
    // the view would otherwise take every such press, and no face could ever
    // be made with the right button bound to the view.
    DynArray<int> corners;
    if (overModel && IsAddPointsMode() && Mesh.Hover.Vertex == -1 && PointsFaceAt(s->PenHit.Point, corners)) return false;
    return Mesh.SelVerts.Count() == 0 && Mesh.SelEdges.Count() == 0;
}

bool UV_map_Tool::PointerOverToolWindow() {
    float rect[4];
    GetUVViewRect(rect);
    if (!(rect[2] > 0) || !(rect[3] > 0)) return false;
    const float* p = app::Frame().pointer;
    // The window's edges count as inside.
    return p[0] >= rect[0] && p[0] <= rect[0] + rect[2] && p[1] >= rect[1] && p[1] <= rect[1] + rect[3];
}

// ---------------------------------------------------------------------------
// Framework answers

paint::ToolIcon UV_map_Tool::GetIcon() {
    paint::ToolIcon icon = BasicTool::GetIcon();
    icon.index = kIconCell;
    return icon;
}

int UV_map_Tool::GetPenPanelState() {
    return paint::SymmetryFlags + UV_WorkMode + 16 * int(uvBrush) + int(uvTweak);
}

int UV_map_Tool::GetMenuState() {
    return int(uvFaces) + 2 * int(uvEdges) + 4 * int(uvVerts) + 8 * int(uvBrush) + 16 * int(uvBody) +
           32 * int(uvTweak);
}

int UV_map_Tool::GetMemberMask() { return Mesh.SelFaces.Count() > 0 ? 2 : 1; }

Enumerator* UV_map_Tool::GetModeList() {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("UVMODESBASIC");
    if (e->GetCount() == 0) {
        e->Add("*Modes", -1);
        for (int mode : {0, 1, 2, 16}) e->Add(kModeKeys[mode].name, mode);
    }
    return e;
}

int UV_map_Tool::SetMode(int i) {
    Enumerator* e = GetModeList();
    const int entry = i + 1;
    if (entry < 1 || entry >= e->GetCount()) return 0;
    const int value = e->GetValue(entry);
    if (value == -1 || value == UV_WorkMode) return 0;
    UV_WorkMode = value;
    // The options panel belongs to the mode it was built for.
    if (paint::GetActiveTool() == this) paint::RebuildToolPanel();
    return 0;
}

int UV_map_Tool::GetModeIndex() { return GetModeList()->IndexOfValue(UV_WorkMode) - 1; }

}  // namespace retopo

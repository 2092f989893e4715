// The keys of the UV and retopology tool, its double clicks, the press in
// the UV preview window and the work release of a scene reset.
#include <algorithm>
#include <cmath>

#include "app/input/input_boxes.h"
#include "app/input/input_queries.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "retopo/uv/uv_commands.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/stroke_shapes.h"
#include "platform/win32/keyboard.h"
#include "retopo/mesh/retopo_undo.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/uv/uv_globals.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_view.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/input_routing.h"
#include "ui/menus/interface.h"
#include "voxel/primitives/geometric_prims.h"

namespace retopo {

namespace {

constexpr int kBackspace = 8, kEnter = 13, kEsc = 27, kSpace = 32, kUp = 38, kDown = 40, kInsert = 45,
              kDelete = 46;
constexpr int kModeQuads = 4, kModeSplitEdges = 8, kModeDrawStrokes = 12, kModeSelect = 13, kModeAddPoints = 14,
              kModeUVPath = 16,
              kModeSelPath = 17;

bool NoModifier() { return !app::IsAltPressed() && !app::IsCtrlPressed() && !app::IsShiftPressed(); }

bool ValidVertex(const ClusteredMesh& mesh, int v) { return v >= 0 && v < mesh.Positions.NValues; }

void Upkeep(UV_map_Tool& tool) {
    ClusteredMesh& mesh = tool.Mesh;
    mesh.ValidateTopology(false);
    tool.RebuildFaceIndex();
    mesh.DropDeadSelections();
    mesh.Changed = true;
}

// The pointer over the UV preview window, in UV units; false outside it.
bool PointerUV(float& u, float& v) {
    UpdateUVViewScale();
    float rect[4];
    GetUVViewRect(rect);
    float p[2] = {0, 0};
    app::GetCursorPos2D(p);
    if (!(rect[2] > 0 && rect[3] > 0)) return false;
    if (p[0] < rect[0] || p[0] > rect[0] + rect[2] || p[1] < rect[1] || p[1] > rect[1] + rect[3]) return false;
    const comms::cVec2 uv = ScreenToUV(p[0], p[1]);
    u = uv.x, v = uv.y;
    return true;
}

bool UVMarkingMode(int stored) { return stored >= 0 && stored <= 2; }

// The pointer (window pixels) lies in the 3D view: the work area the docks
// leave it, or the camera's viewport before a frame has set one.
bool PointerIn3DView() {
    float view[4] = {0, 0, 0, 0};
    if (!ui::WorkArea(view))
        if (const comms::cViewer* camera = comms::cRender::GetCurrentCamera()) {
            const float* v = camera->params.viewport;
            view[0] = v[0], view[1] = v[1], view[2] = v[2] - v[0], view[3] = v[3] - v[1];
        }
    if (!(view[2] > 0 && view[3] > 0)) return false;
    const float x = float(ui::Input().MouseX), y = float(ui::Input().MouseY);
    return x >= view[0] && x <= view[0] + view[2] && y >= view[1] && y <= view[1] + view[3];
}

}  // namespace

namespace {

// What a key row sees: the key, the mode stored when it came and the
// modifiers held then.
struct KeyPress {
    UV_map_Tool& tool;
    ClusteredMesh& mesh;
    int key = 0, stored = 0;
    bool ctrl = false, shift = false, alt = false, pathMode = false;
};

// A row lets the key go on to the next rows, or ends it with true (taken)
// or false.
enum class KeyOutcome { GoOn, Taken, Refused };

KeyOutcome TakenIf(bool taken) { return taken ? KeyOutcome::Taken : KeyOutcome::GoOn; }

// The box of a placement first.
KeyOutcome KeyToPlacementGizmo(KeyPress& k) { return TakenIf(k.tool.ForwardKeyToPlacementGizmo(k.key)); }

// The split fraction typed at the pointer.
KeyOutcome TypeSplitFraction(KeyPress& k) {
    UV_map_Tool& tool = k.tool;
    if (k.stored != kModeSplitEdges || k.mesh.SelEdges.NValues <= 0) return KeyOutcome::GoOn;
    float p[2] = {0, 0}, at[2] = {0, 0};
    app::GetCursorPos2D(p);
    app::CursorPos2DToClient(p, at);  // the box counts from the top
    float fraction = tool.SplitFraction;
    if (!app::InputFloatBox(int(at[0]), int(at[1]), &fraction)) return KeyOutcome::GoOn;
    tool.SplitFraction = std::isfinite(fraction) ? fraction : tool.SplitFraction;
    tool.OnLeftButtonDown();
    return KeyOutcome::Taken;
}

// The UV marking modes: layout copy and paste.
KeyOutcome CopyOrPasteUVLayout(KeyPress& k) {
    if (!UVMarkingMode(k.stored)) return KeyOutcome::GoOn;
    if (k.ctrl && app::IsKeyPressed('C') && k.tool.uvBody) {
        k.mesh.CopySelectedFaces(UVClipboard());
        return KeyOutcome::Taken;
    }
    if (k.ctrl && app::IsKeyPressed('V') && k.tool.uvBody) {
        PushRetopoUndo(0);
        if (k.mesh.PasteUV(UVClipboard())) k.mesh.Changed = true;
        return KeyOutcome::Taken;
    }
    return KeyOutcome::GoOn;
}

// The UV marking modes: the preview framed whole, or on the selection with
// shift.
KeyOutcome FrameUVPreview(KeyPress& k) {
    float u, v;
    if (!UVMarkingMode(k.stored) || !PointerUV(u, v)) return KeyOutcome::GoOn;
    if (!k.shift) {
        UVViewZoom = 1.0f;
        UVViewPan = comms::cVec2(0, 0);
    } else {
        float r[4];
        k.mesh.GetUVSelectionRect(r);
        if (r[2] > 0) {
            UVViewPan = comms::cVec2(r[0] + r[2] / 2 - 0.5f, r[1] + r[3] / 2 - 0.5f);
            UVViewZoom = std::min(1 / r[2], r[3] > 0 ? 1 / r[3] : 1 / r[2]);
        }
    }
    return KeyOutcome::Taken;
}

bool Placing(const UV_map_Tool& tool) { return tool.PendingImportMesh || tool.TransformingSelection; }

// Enter ends a placement.
KeyOutcome FinishPlacementKey(KeyPress& k) {
    if (Placing(k.tool) && NoModifier()) k.tool.FinishPlacement();
    return KeyOutcome::GoOn;
}

// Esc drops a placement.
KeyOutcome DropPlacementKey(KeyPress& k) {
    if (Placing(k.tool) && NoModifier()) {
        k.tool.FreeOverlayMesh();
        k.tool.DropIdleGizmo();
    }
    return KeyOutcome::GoOn;
}

// Up and Down on the retopology mesh step the tool's work modes; the answer
// of the mode-stepping hook is the key's (the UV tool has no order).
KeyOutcome StepWorkModeKey(KeyPress& k) {
    if (!k.mesh.RetopoMode || k.ctrl || k.shift) return KeyOutcome::GoOn;
    return k.tool.StepWorkMode(k.key == kUp ? -1 : 1) ? KeyOutcome::Taken : KeyOutcome::Refused;
}

// The selection cleared.
KeyOutcome ClearSelection(KeyPress& k) {
    ClusteredMesh& mesh = k.mesh;
    UV_map_Tool& tool = k.tool;
    PushRetopoUndo(0);
    mesh.SelFaces.NValues = 0;
    mesh.SelVerts.NValues = mesh.SelWeights.NValues = 0;
    mesh.SelEdges.NValues = 0;
    tool.TweakAuto = true;
    tool.TweakVerts = tool.TweakFaces = tool.TweakEdges = tool.TweakEdgeLoops = false;
    mesh.Changed = true;
    return KeyOutcome::Taken;
}

KeyOutcome ClearSelectionOnCtrlD(KeyPress& k) {
    return k.ctrl && !k.shift && !k.alt ? ClearSelection(k) : KeyOutcome::GoOn;
}

KeyOutcome ClearSelectionOnEsc(KeyPress& k) {
    return k.stored == kModeSelect && NoModifier() ? ClearSelection(k) : KeyOutcome::GoOn;
}

// Esc drops the path, the strokes and the chain being built, and disarms
// the edge operations.
KeyOutcome EscapeKey(KeyPress& k) {
    ClusteredMesh& mesh = k.mesh;
    UV_map_Tool& tool = k.tool;
    if (k.pathMode) {
        PushRetopoUndo(1);
        mesh.PathPoints.NValues = 0;
        mesh.PathVerts.NValues = 0;
        mesh.PathCursor = 0;
    }
    tool.QuadCornerState = 0;
    if (k.stored == kModeDrawStrokes) {
        PushRetopoUndo(0);
        tool.ClearStrokes();
    }
    tool.PendingChain.NValues = 0;
    if (tool.BuildsPolygon()) return KeyOutcome::Taken;
    tool.SplitPreviewKeyFlag = false;
    tool.RightButtonSlide = false;
    tool.ExtrudeArmed = 0;
    tool.SelectionMove = 0;
    if (tool.KeepsSelection()) tool.SplitPreviewActive = false;
    return KeyOutcome::GoOn;
}

// Backspace takes back the chain's last point, or collapses the selected
// edges.
KeyOutcome BackspaceKey(KeyPress& k) {
    ClusteredMesh& mesh = k.mesh;
    UV_map_Tool& tool = k.tool;
    if (tool.PendingChain.NValues > 0) --tool.PendingChain.NValues;
    if (tool.BuildsPolygon()) return KeyOutcome::Taken;
    if (!tool.PicksEdges()) return KeyOutcome::GoOn;
    PushRetopoUndo(0);
    DynArray<IntPair> edges;
    edges.AddMany(mesh.SelEdges.Values, mesh.SelEdges.NValues);
    for (const IntPair& e : edges)
        if (ValidVertex(mesh, e.a) && ValidVertex(mesh, e.b)) mesh.CollapseEdge(e.a, e.b, false);
    mesh.RebuildConnectivity();
    Upkeep(tool);
    return KeyOutcome::Taken;
}

// Insert arms the split preview on edges, or splits the selected faces
// into quads.
KeyOutcome InsertKey(KeyPress& k) {
    ClusteredMesh& mesh = k.mesh;
    UV_map_Tool& tool = k.tool;
    if (tool.PicksEdges() && tool.KeepsSelection()) {
        tool.SplitPreviewKeyFlag = true;
    } else if (tool.PicksFaces()) {
        PushRetopoUndo(0);
        DynArray<int> faces;
        faces.AddMany(mesh.SelFaces.Values, mesh.SelFaces.NValues);
        for (int f : faces)
            if (f >= 0 && f < mesh.Faces.NValues) SplitFaceToQuads(mesh, f, false);
        mesh.RebuildConnectivity();
        mesh.UpdateNormals(true);
        Upkeep(tool);
    }
    return KeyOutcome::Refused;
}

// One edge of the path marked: a seam in the UV path mode, a selected edge
// in the selection path mode (ctrl takes it away).
void MarkPathEdge(KeyPress& k, int a, int b) {
    ClusteredMesh& mesh = k.mesh;
    if (!ValidVertex(mesh, a) || !ValidVertex(mesh, b)) return;
    const IntPair e{std::min(a, b), std::max(a, b)};
    if (k.stored == kModeUVPath) {
        if (k.ctrl)
            while (mesh.SeamEdges.RemoveNth(EdgeKey(a, b), 0)) {
            }
        else
            mesh.SeamEdges.AddIfMissing(EdgeKey(a, b), 1);
    } else if (k.ctrl) {
        for (int i = mesh.SelEdges.NValues - 1; i >= 0; --i)
            if (mesh.SelEdges[i] == e) mesh.SelEdges.RemoveRange(i, 1);
    } else if (mesh.SelEdges.IndexOf(e) < 0) {
        mesh.SelEdges.Add(e);
    }
}

// The path's edges (and their mirrors) marked; the path starts again from
// its last point.
void MarkPath(KeyPress& k) {
    ClusteredMesh& mesh = k.mesh;
    PushRetopoUndo(0);
    const bool symmetry = (paint::SymmetryFlags & 7) != 0;
    for (int i = 0; i + 1 < mesh.PathVerts.NValues; ++i) {
        const int a = mesh.PathVerts[i], b = mesh.PathVerts[i + 1];
        MarkPathEdge(k, a, b);
        if (symmetry) {
            const IntPair m = mesh.GetMirrorEdge(a, b);
            if (m.a >= 0 && m.b >= 0) MarkPathEdge(k, m.a, m.b);
        }
    }
    if (mesh.PathPoints.NValues > 0) {
        const int last = mesh.PathPoints[mesh.PathPoints.NValues - 1];
        mesh.PathPoints.NValues = 0;
        mesh.PathPoints.Add(last);
    }
    mesh.PathVerts.NValues = 0;
    k.tool.RebuildFaceIndex();
    mesh.Changed = true;
}

// The drawn strokes become faces.
void BuildStrokeFaces(KeyPress& k) {
    ClusteredMesh& mesh = k.mesh;
    UV_map_Tool& tool = k.tool;
    PushRetopoUndo(0);
    tool.Strokes.BuildFaces(&mesh);
    mesh.RebuildConnectivity();
    mesh.UpdateNormals(true);
    mesh.ValidateTopology(false);
    tool.RebuildFaceIndex();
    tool.ClearStrokes();
    mesh.Changed = true;
}

// Enter marks the path, or builds the drawn strokes.
KeyOutcome EnterKey(KeyPress& k) {
    if (k.pathMode) MarkPath(k);
    if (NoModifier() && k.stored == kModeDrawStrokes) BuildStrokeFaces(k);
    return KeyOutcome::GoOn;
}

// Delete takes away the hovered lone point, the hovered stroke, or the
// selected faces or edges.
KeyOutcome DeleteKey(KeyPress& k) {
    ClusteredMesh& mesh = k.mesh;
    UV_map_Tool& tool = k.tool;
    if (k.stored == kModeAddPoints) {
        const int v = mesh.Hover.Vertex;
        const int at = v >= 0 ? mesh.LoosePoints.IndexOf(v) : -1;
        if (at >= 0 && ValidVertex(mesh, v)) {
            PushRetopoUndo(0);
            mesh.LoosePoints.RemoveRange(at, 1);
            mesh.Positions[v].x = ClusteredMesh::kParkX;
            mesh.FreeVerts.Add(v);
            mesh.Changed = true;
        }
        return KeyOutcome::Refused;
    }
    if (k.stored == kModeDrawStrokes) {
        scene::DrawnStrokeSet& set = tool.Strokes;
        if (set.HoverStroke >= 0 && set.HoverStroke < set.StrokeList.Count()) {
            PushRetopoUndo(0);
            set.StrokeList.RemoveMember(set.HoverStroke);
            set.HoverStroke = set.HoverKnot = -1;
        }
    }
    if (tool.PicksFaces()) {
        PushRetopoUndo(0);
        DynArray<int> faces;
        faces.AddMany(mesh.SelFaces.Values, mesh.SelFaces.NValues);
        for (int f : faces)
            if (f >= 0 && f < mesh.Faces.NValues) mesh.DeleteFace(f, false);
        Upkeep(tool);
        return KeyOutcome::Taken;
    }
    if (tool.PicksEdges()) {
        PushRetopoUndo(0);
        DynArray<IntPair> edges;
        edges.AddMany(mesh.SelEdges.Values, mesh.SelEdges.NValues);
        for (const IntPair& e : edges)
            if (ValidVertex(mesh, e.a) && ValidVertex(mesh, e.b)) mesh.DissolveEdge(e.a, e.b);
        Upkeep(tool);
        return KeyOutcome::Taken;
    }
    return KeyOutcome::GoOn;
}

// Loops and rings of the selected edges.
KeyOutcome GrowLoopsOrRings(KeyPress& k) {
    UV_map_Tool& tool = k.tool;
    if (!tool.PicksEdges() || !tool.KeepsSelection() || k.ctrl || k.alt || k.shift) return KeyOutcome::GoOn;
    PushRetopoUndo(0);
    if (k.key == 'L') {
        k.mesh.GrowSelEdgeLoops();
    } else {
        k.mesh.ExtendSelectedEdgesToRings();  // 3000 steps per edge
    }
    k.mesh.Changed = true;
    return KeyOutcome::Taken;
}

constexpr int kAnyKey = -1;

// The keys in the order they are tried; a row sees its key (or every key).
struct KeyRow {
    int key;
    KeyOutcome (*handle)(KeyPress&);
};

constexpr KeyRow kKeyRows[] = {
    {kAnyKey, KeyToPlacementGizmo},
    {kSpace, TypeSplitFraction},
    {kAnyKey, CopyOrPasteUVLayout},
    {'A', FrameUVPreview},
    {kEnter, FinishPlacementKey},
    {kEsc, DropPlacementKey},
    {kUp, StepWorkModeKey},
    {kDown, StepWorkModeKey},
    {'D', ClearSelectionOnCtrlD},
    {kEsc, ClearSelectionOnEsc},
    {kEsc, EscapeKey},
    {kBackspace, BackspaceKey},
    {kInsert, InsertKey},
    {kEnter, EnterKey},
    {kDelete, DeleteKey},
    {'L', GrowLoopsOrRings},
    {'R', GrowLoopsOrRings},
};

}  // namespace

bool UV_map_Tool::OnKeyDown(int key) {
    KeyPress k{*this, Mesh, key, UV_WorkMode};
    k.ctrl = app::IsCtrlPressed(), k.shift = app::IsShiftPressed(), k.alt = app::IsAltPressed();
    k.pathMode = k.stored == kModeUVPath || k.stored == kModeSelPath;
    for (const KeyRow& row : kKeyRows) {
        if (row.key != kAnyKey && row.key != key) continue;
        const KeyOutcome outcome = row.handle(k);
        if (outcome != KeyOutcome::GoOn) return outcome == KeyOutcome::Taken;
    }
    return key == kDelete || key == kBackspace;
}

// ---------------------------------------------------------------------------
// Presses in the UV preview

void ClusteredMesh::PressInUVPreview(float u, float v) {
    UV_map_Tool* tool = GetUVMapTool();
    // With a selection shape the press goes to the shape's stroke (a lasso
    // or spline point, the start of a contour); the finished shape selects
    // what it covers (SelectUVByShape).
    if (paint::ShapeMode != 0) {
        paint::StrokeShapePress();
        return;
    }
    PushRetopoUndo(0);
    if (tool->uvTweak)
        SoftSelectUVPick();
    else if (tool->uvBrush)
        SoftSelectUVInPen(app::IsShiftPressed());
    else
        PickSelectUV(u, v, true);
}

void ClusteredMesh::SelectUVEdgeLoopAt(float u, float v) {
    UV_map_Tool* tool = GetUVMapTool();
    if (!tool->uvSelect) return;
    PushRetopoUndo(0);
    if (!tool->uvEdges) return;
    const IntPair e = PickUVEdge(u, v);
    if (e.a < 0 || e.b < 0) return;
    if (!app::IsShiftPressed()) SelUVEdges.NValues = 0;
    UVTopology t;
    t.Build(*this);
    t.SelectUVLoop(e.a, e.b, app::IsCtrlPressed());
    Changed = true;
}

void ClusteredMesh::SelectConnectedUVAt(float u, float v) {
    UV_map_Tool* tool = GetUVMapTool();
    if (!tool->uvSelect) return;
    PushRetopoUndo(0);
    const bool ctrl = app::IsCtrlPressed();
    UVTopology t;
    t.Build(*this);
    if (tool->uvEdges) {
        const IntPair e = PickUVEdge(u, v);
        if (e.a >= 0 && e.b >= 0) t.SelectUVLoop(e.a, e.b, ctrl);
    }
    if (tool->uvVerts) {
        const int uv = PickUVVertex(u, v);
        if (uv >= 0) t.SelectUVIsland(uv, ctrl);
    }
    if (tool->uvFaces) {
        const int f = PickUVFace(u, v);
        if (f >= 0) {
            DynArray<int> island;
            island.Add(f);
            for (int pass = 0; pass < 1000 && GrowToUVIslands(island); ++pass) {
            }
            for (int g : island) {
                const int at = SelFaces.IndexOf(g);
                if (ctrl && at >= 0) SelFaces.RemoveRange(at, 1);
                if (!ctrl && at < 0) SelFaces.Add(g);
            }
        }
    }
    Changed = true;
}

// ---------------------------------------------------------------------------
// Double clicks

bool UV_map_Tool::OnLeftDoubleClick() {
    ClusteredMesh& mesh = Mesh;
    const int stored = UV_WorkMode;
    const int mode = GetWorkMode();
    if (mode == kModeSelect && PointerIn3DView()) {
        PushRetopoUndo(0);
        mesh.SelectionToVertices(false);
        for (int pass = 0; pass < 1000; ++pass) {
            const int before = mesh.SelVerts.NValues;
            mesh.SelectionToFaces(false);
            mesh.SelectionToVertices(false);
            if (mesh.SelVerts.NValues <= before) break;
        }
        if (TweakEdges) mesh.SelectionToEdges(true);
        if (TweakFaces) mesh.SelectionToFaces(true);
        mesh.Changed = true;
    }
    if (stored == kModeUVPath || stored == kModeSelPath) {
        mesh.RemoveHoveredPathPoint();
        UpdatePathVerts();
        return true;
    }
    const scene::PaintScene* s = scene::CurrentPaintScene;
    if (BuildsPolygon() && s && s->PenHit.Hit && mode == kModeQuads) return OnLeftButtonDown();
    if (mode >= 3) return false;
    float u, v;
    if (PointerUV(u, v)) mesh.SelectConnectedUVAt(u, v);
    return false;
}

bool UV_map_Tool::OnMiddleDoubleClick() {
    if (!UVMarkingMode(GetWorkMode())) return false;
    float u, v;
    if (!PointerUV(u, v)) return false;
    Mesh.SelectUVEdgeLoopAt(u, v);
    return true;
}

void UV_map_Tool::ResetState() {
    TransformingSelection = false;
    FreeOverlayMesh();
    if (!ModelOpening || !Mesh.RetopoMode) {
        Mesh.Clear();
        ClearStrokes();
    }
    FollowPlacementGizmo();
    DropIdleGizmo();
    Mesh.CurUVSet = 0;
    ForgetSoloGroups();
}

}  // namespace retopo

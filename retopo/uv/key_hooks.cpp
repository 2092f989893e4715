// The keys of the UV and retopology tool, its double clicks, the press in
// the UV preview window and the work release of a scene reset.
#include <algorithm>
#include <cmath>

#include "app/input/input_boxes.h"
#include "app/input/input_queries.h"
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

}  // namespace

bool UV_map_Tool::OnKeyDown(int key) {
    ClusteredMesh& mesh = Mesh;
    const int stored = UV_WorkMode;
    const bool ctrl = app::IsCtrlPressed(), shift = app::IsShiftPressed(), alt = app::IsAltPressed();
    const bool pathMode = stored == kModeUVPath || stored == kModeSelPath;

    // 1. The box of a placement first.
    if (ForwardKeyToPlacementGizmo(key)) return true;
    // 2. The split fraction typed at the pointer.
    if (stored == kModeSplitEdges && key == kSpace && mesh.SelEdges.NValues > 0) {
        float p[2] = {0, 0}, at[2] = {0, 0};
        app::GetCursorPos2D(p);
        app::CursorPos2DToClient(p, at);  // the box counts from the top
        float fraction = SplitFraction;
        if (app::InputFloatBox(int(at[0]), int(at[1]), &fraction)) {
            SplitFraction = std::isfinite(fraction) ? fraction : SplitFraction;
            OnLeftButtonDown();
            return true;
        }
    }
    // 3. The UV marking modes: layout copy and paste, and the preview framed.
    if (UVMarkingMode(stored)) {
        if (ctrl && app::IsKeyPressed('C') && uvBody) {
            mesh.CopySelectedFaces(UVClipboard());
            return true;
        }
        if (ctrl && app::IsKeyPressed('V') && uvBody) {
            PushRetopoUndo(0);
            if (mesh.PasteUV(UVClipboard())) mesh.Changed = true;
            return true;
        }
        float u, v;
        if (key == 'A' && PointerUV(u, v)) {
            if (!shift) {
                UVViewZoom = 1.0f;
                UVViewPan = comms::cVec2(0, 0);
            } else {
                float r[4];
                mesh.GetUVSelectionRect(r);
                if (r[2] > 0) {
                    UVViewPan = comms::cVec2(r[0] + r[2] / 2 - 0.5f, r[1] + r[3] / 2 - 0.5f);
                    UVViewZoom = std::min(1 / r[2], r[3] > 0 ? 1 / r[3] : 1 / r[2]);
                }
            }
            return true;
        }
    }
    // 4. Enter and Esc end a placement.
    if ((PendingImportMesh || TransformingSelection) && NoModifier()) {
        if (key == kEnter) FinishPlacement();
        if (key == kEsc) {
            FreeOverlayMesh();
            DropIdleGizmo();
        }
    }
    // 5. Up and Down step the modes of the retopology tool (its own key hook
    // takes them first); the UV tool has no order of modes.
    if (mesh.RetopoMode && !ctrl && !shift && (key == kUp || key == kDown)) return false;
    // 6. The selection cleared.
    if ((key == 'D' && ctrl && !shift && !alt) || (stored == kModeSelect && key == kEsc && NoModifier())) {
        PushRetopoUndo(0);
        mesh.SelFaces.NValues = 0;
        mesh.SelVerts.NValues = mesh.SelWeights.NValues = 0;
        mesh.SelEdges.NValues = 0;
        TweakAuto = true;
        TweakVerts = TweakFaces = TweakEdges = TweakEdgeLoops = false;
        mesh.Changed = true;
        return true;
    }
    // 7. Esc.
    if (key == kEsc) {
        if (pathMode) {
            PushRetopoUndo(1);
            mesh.PathPoints.NValues = 0;
            mesh.PathVerts.NValues = 0;
            mesh.PathCursor = 0;
        }
        QuadCornerState = 0;
        if (stored == kModeDrawStrokes) {
            PushRetopoUndo(0);
            ClearStrokes();
        }
        PendingChain.NValues = 0;
        if (BuildsPolygon()) return true;
        SplitPreviewKeyFlag = false;
        RightButtonSlide = false;
        ExtrudeArmed = 0;
        SelectionMove = 0;
        if (KeepsSelection()) SplitPreviewActive = false;
    }
    // 8. Backspace.
    if (key == kBackspace) {
        if (PendingChain.NValues > 0) --PendingChain.NValues;
        if (BuildsPolygon()) return true;
        if (PicksEdges()) {
            PushRetopoUndo(0);
            DynArray<IntPair> edges;
            edges.AddMany(mesh.SelEdges.Values, mesh.SelEdges.NValues);
            for (const IntPair& e : edges)
                if (ValidVertex(mesh, e.a) && ValidVertex(mesh, e.b)) mesh.CollapseEdge(e.a, e.b, false);
            mesh.RebuildConnectivity();
            Upkeep(*this);
            return true;
        }
    }
    // 9. Insert.
    if (key == kInsert) {
        if (PicksEdges() && KeepsSelection()) {
            SplitPreviewKeyFlag = true;
        } else if (PicksFaces()) {
            PushRetopoUndo(0);
            DynArray<int> faces;
            faces.AddMany(mesh.SelFaces.Values, mesh.SelFaces.NValues);
            for (int f : faces)
                if (f >= 0 && f < mesh.Faces.NValues) SplitFaceToQuads(mesh, f, false);
            mesh.RebuildConnectivity();
            mesh.UpdateNormals(true);
            Upkeep(*this);
        }
        return false;
    }
    // 10. Enter.
    if (key == kEnter) {
        if (pathMode) {
            PushRetopoUndo(0);
            auto mark = [&](int a, int b) {
                if (!ValidVertex(mesh, a) || !ValidVertex(mesh, b)) return;
                const IntPair e{std::min(a, b), std::max(a, b)};
                if (stored == kModeUVPath) {
                    if (ctrl)
                        while (mesh.SeamEdges.RemoveNth(EdgeKey(a, b), 0)) {
                        }
                    else
                        mesh.SeamEdges.AddIfMissing(EdgeKey(a, b), 1);
                } else if (ctrl) {
                    for (int i = mesh.SelEdges.NValues - 1; i >= 0; --i)
                        if (mesh.SelEdges[i] == e) mesh.SelEdges.RemoveRange(i, 1);
                } else if (mesh.SelEdges.IndexOf(e) < 0) {
                    mesh.SelEdges.Add(e);
                }
            };
            const bool symmetry = (paint::SymmetryFlags & 7) != 0;
            for (int i = 0; i + 1 < mesh.PathVerts.NValues; ++i) {
                const int a = mesh.PathVerts[i], b = mesh.PathVerts[i + 1];
                mark(a, b);
                if (symmetry) {
                    const IntPair m = mesh.GetMirrorEdge(a, b);
                    if (m.a >= 0 && m.b >= 0) mark(m.a, m.b);
                }
            }
            if (mesh.PathPoints.NValues > 0) {
                const int last = mesh.PathPoints[mesh.PathPoints.NValues - 1];
                mesh.PathPoints.NValues = 0;
                mesh.PathPoints.Add(last);
            }
            mesh.PathVerts.NValues = 0;
            RebuildFaceIndex();
            mesh.Changed = true;
        }
        if (NoModifier() && stored == kModeDrawStrokes) {
            PushRetopoUndo(0);
            Strokes.BuildFaces(&mesh);
            mesh.RebuildConnectivity();
            mesh.UpdateNormals(true);
            mesh.ValidateTopology(false);
            RebuildFaceIndex();
            ClearStrokes();
            mesh.Changed = true;
        }
    }
    // 11. Delete.
    if (key == kDelete) {
        if (stored == kModeAddPoints) {
            const int v = mesh.Hover.Vertex;
            const int at = v >= 0 ? mesh.LoosePoints.IndexOf(v) : -1;
            if (at >= 0 && ValidVertex(mesh, v)) {
                PushRetopoUndo(0);
                mesh.LoosePoints.RemoveRange(at, 1);
                mesh.Positions[v].x = ClusteredMesh::kParkX;
                mesh.FreeVerts.Add(v);
                mesh.Changed = true;
            }
            return false;
        }
        if (stored == kModeDrawStrokes) {
            scene::DrawnStrokeSet& set = Strokes;
            if (set.HoverStroke >= 0 && set.HoverStroke < set.StrokeList.Count()) {
                PushRetopoUndo(0);
                set.StrokeList.RemoveMember(set.HoverStroke);
                set.HoverStroke = set.HoverKnot = -1;
            }
        }
        if (PicksFaces()) {
            PushRetopoUndo(0);
            DynArray<int> faces;
            faces.AddMany(mesh.SelFaces.Values, mesh.SelFaces.NValues);
            for (int f : faces)
                if (f >= 0 && f < mesh.Faces.NValues) mesh.DeleteFace(f, false);
            Upkeep(*this);
            return true;
        }
        if (PicksEdges()) {
            PushRetopoUndo(0);
            DynArray<IntPair> edges;
            edges.AddMany(mesh.SelEdges.Values, mesh.SelEdges.NValues);
            for (const IntPair& e : edges)
                if (ValidVertex(mesh, e.a) && ValidVertex(mesh, e.b)) mesh.DissolveEdge(e.a, e.b);
            Upkeep(*this);
            return true;
        }
    }
    // 12. Loops and rings of the selected edges.
    if ((key == 'L' || key == 'R') && PicksEdges() && KeepsSelection() && !ctrl && !alt && !shift) {
        PushRetopoUndo(0);
        if (key == 'L') {
            mesh.GrowSelEdgeLoops();
        } else {
            mesh.ExtendSelectedEdgesToRings();  // 3000 steps per edge
        }
        mesh.Changed = true;
        return true;
    }
    // 13.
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
    if (mode == kModeSelect) {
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

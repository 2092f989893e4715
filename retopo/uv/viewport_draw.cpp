// The UV tool's draw step in the 3D view: the hover pick and the transient
// selections that show what a click would act on, the merge target of a
// dragged vertex, the rebuild on symmetry changes, the mesh, the split
// preview, lone points, the construction previews, the selection-element
// highlight and the placement preview.
#include <cmath>

#include "app/input/input_queries.h"
#include "app/frame/overlay_drawing.h"
#include "comms/render/batches.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/mesh/edge_rings.h"
#include "retopo/uv/retopo_pick.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/mesh/retopo_undo.h"
#include "voxel/primitives/geometric_prims.h"
#include "scene/draw/scene_draw.h"
#include "scene/model/paint_scene.h"
#include "paint/tools/tool_registry.h"
#include "ui/panels/panels.h"
#include "voxel/tool/voxel_tool.h"
#include "ui/options/option_values.h"

namespace retopo {

using comms::cVec3;
namespace RS = comms::RenderSystem;

namespace {

constexpr uint32_t kWhite = 0xffffffffu;

// The symmetry signature and the selection-element mask of the last frame.
float LastSymmetrySignature = NAN;
int LastElementMask = -1;

const scene::SurfacePick* CursorPick() {
    const scene::PaintScene* s = scene::CurrentPaintScene;
    return s ? &s->PenHit : nullptr;
}

void AddVertexOnce(ClusteredMesh& mesh, int v) {
    if (v < 0 || v >= mesh.Positions.NValues) return;
    for (int i = 0; i < mesh.SelVerts.NValues; ++i)
        if (mesh.SelVerts[i] == v) return;
    mesh.SelVerts.Add(v);
    mesh.SelWeights.Add(1.0f);
}

}  // namespace

float SymmetrySignature(const UV_map_Tool& tool) {
    const cVec3 c = paint::SymmetryCentre;
    return tool.RetopoExtrusion + c.x + c.y + c.z + float(paint::SymmetryFlags) + (tool.InvSymmDirection ? 1.0f : 0.0f) +
           ui::opt::SymmSnapValue;
}

void UV_map_Tool::RenderScene() {
    if (!comms::cRender::GetRenderer()) return;
    ClusteredMesh& mesh = Mesh;
    // The pick ray runs through the window pixel under the pointer.
    const comms::cVec2 pointer = PointerWindowPoint();
    const int stored = UV_WorkMode;
    const int mode = GetWorkMode();
    const bool pathMode = stored == 16 || stored == 17;
    UV_map_Tool* current = GetUVMapTool();
    const bool placing = current->PendingImportMesh || current->TransformingSelection;
    bool pickVerts = PicksVertices() || pathMode;
    bool pickEdges = PicksEdges() || PreviewsEdgeLoop() || PreviewsEdgeRing();
    bool pickFaces = PicksFaces();
    if (placing) pickVerts = pickEdges = pickFaces = false;
    const bool keeps = KeepsSelection();
    MergeTarget = -1;
    const scene::SurfacePick* cursor = CursorPick();
    const cVec3 cursorPoint = cursor ? cursor->Point : cVec3(0, 0, 0);

    // The hover pick; the path modes take vertices up to 1000 units off.
    const float penRadius = paint::PenRadius;
    if (pathMode) paint::PenRadius = 1000.0f;
    const bool overWindow = PointerOverToolWindow();
    const int x = int(pointer.x), y = int(pointer.y);
    if (IsBrushTweakMode()) {
        if (app::IsShiftPressed() || DragState == 0) mesh.SoftSelectSphere(cursorPoint, paint::PenRadius);
    } else {
        if (!overWindow && DragState == 0) {
            mesh.Hover = PickRetopoElement(mesh, x, y, pickVerts, pickEdges, pickFaces, mode >= 3, -1);
            if (!keeps) mesh.SelEdges.NValues = 0;
        }
        if (DragState != 0 && (mode == 6 || !overWindow) && pickVerts && mesh.SelVerts.NValues == 1) {
            const int dragged = mesh.SelVerts[0];
            const RetopoPick other = PickRetopoElement(mesh, x, y, true, false, false, mode >= 3, dragged);
            if (other.Vertex >= 0 && other.Vertex != dragged &&
                ScreenDistance(mesh.PositionOf(other.Vertex), mesh.PositionOf(dragged)) < 12.0f)
                MergeTarget = other.Vertex;
        }
    }
    paint::PenRadius = penRadius;

    // What the next click would act on.
    if (pickFaces && mode >= 3 && !keeps) {
        mesh.SelFaces.NValues = 0;
        if (mesh.Hover.Face >= 0) mesh.SelFaces.Add(mesh.Hover.Face);
    }
    SplitPreviewActive = SplitPreviewKeyFlag;
    const int ea = mesh.Hover.EdgeA, eb = mesh.Hover.EdgeB;
    if (PicksEdges() && !keeps && !placing && DragState == 0 && ea >= 0 && eb >= 0) {
        if (PreviewsEdgeLoop()) {
            WalkEdgeLoop(mesh, ea, eb, mesh.SelEdges, 300, app::IsCtrlPressed());
        } else if (PreviewsEdgeRing()) {
            mesh.ExtendEdgeRing(ea, eb, mesh.SelEdges, 300);
            if (IsSplitEdgesMode()) SplitPreviewActive = true;
        } else {
            mesh.SelEdges.Add(IntPair{std::min(ea, eb), std::max(ea, eb)});
        }
    }

    if (DrawsScene) {
        // The paint model, then the sculpture the mesh is built over: the
        // voxel tool's own draw (unless the paint room's view already drew
        // the volumes with the model).
        BasicTool::RenderScene();
        if (!(ui::ShowVoxelsInPaintRoom && roomIndex == 0)) {
            voxel::RefreshVoxelLayerTree();
            paint::BasicTool* sculpt = paint::FindToolByName(paint::kVoxelToolName);
            if (sculpt && sculpt != this) sculpt->RenderScene();
        }
    }

    // Symmetry and lift changes rebuild the chunks.
    const float signature = SymmetrySignature(*this);
    if (!(signature == LastSymmetrySignature)) {
        LastSymmetrySignature = signature;
        mesh.Changed = true;
    }

    if (PreviewsAffectedVertices() && !IsBrushTweakMode() && !keeps && DragState == 0) {
        mesh.SelVerts.NValues = 0;
        mesh.SelWeights.NValues = 0;
        if (mesh.SelEdges.NValues > 0) {
            for (int i = 0; i < mesh.SelEdges.NValues; ++i) {
                AddVertexOnce(mesh, mesh.SelEdges[i].a);
                AddVertexOnce(mesh, mesh.SelEdges[i].b);
            }
        } else {
            AddVertexOnce(mesh, mesh.Hover.Vertex);
        }
        if (mesh.Hover.Face >= 0) ForEachRingEntry(mesh.FaceVerts, mesh.Hover.Face, [&](int v) { AddVertexOnce(mesh, v); });
    }
    if (mode == 5 && app::IsCtrlPressed()) mesh.SelectConnectedFaces();

    mesh.Draw();

    if (SplitPreviewActive) {
        SplitFraction = HoveredEdgeParameter();
        if (SplitFraction == 0.0f || SplitFraction == 1.0f || ea < 0) SplitPreviewActive = false;
    }

    // Lone points.
    RS::SetDepthTest(true);
    for (int i = 0; i < mesh.LoosePoints.NValues; ++i) {
        const int v = mesh.LoosePoints[i];
        if (v < 0 || v >= mesh.Positions.NValues) continue;
        const cVec3 p = mesh.Positions[v];
        app::DrawDebugMarker(p.x, p.y, p.z, 7.0f, v == mesh.Hover.Vertex ? kWhite : 0xff00ffffu);
    }
    RS::FlushAll();
    RS::SetDepthTest(false);
    RS::ResetShaderOverride();

    DrawConstructionPreviews();
    // The guide strokes, with the knot under the pointer for the next press.
    if (mode == 12) Strokes.Draw(&mesh);
    // The straight cut being dragged: a red screen line to where it will end.
    if (mode == 12 && StraightDrag) {
        RS::ResetShaderOverride();
        float end[2];
        StraightCutEnd(end);
        app::DrawLine2DNow(DragStart[0], DragStart[1], end[0], end[1], 0xffff0000u, 0xffff0000u);
        RS::FlushAll();
    }

    if (keeps) {
        if (stored == 17) TweakEdges = true, TweakAuto = TweakVerts = TweakFaces = false;
        if (TweakAuto && (mesh.SelVerts.NValues || mesh.SelEdges.NValues || mesh.SelFaces.NValues)) {
            PushRetopoUndo(1);
            mesh.SelVerts.NValues = mesh.SelWeights.NValues = 0;
            mesh.SelEdges.NValues = mesh.SelFaces.NValues = 0;
        }
        const int elementMask = int(TweakVerts) + 2 * int(TweakEdges) + 4 * int(TweakFaces);
        if (LastElementMask < 0) LastElementMask = elementMask;
        if (elementMask != LastElementMask) {
            if (elementMask == 0) {
                TweakAuto = true;
            } else {
                // The conversion pushes its selection step when it converts.
                const int bit = (elementMask & 1) ? 1 : (elementMask & 2) ? 2 : 4;
                if (bit == 1) mesh.SelectionToVertices(true);
                else if (bit == 2) mesh.SelectionToEdges(true);
                else mesh.SelectionToFaces(true);
                LastElementMask = bit;
            }
        }
        if (TweakVerts || TweakAuto) DrawVertexMarker(mesh, mesh.Hover.Vertex, kWhite);
        if ((TweakEdges || TweakAuto) && ea >= 0 && eb >= 0) {
            RS::ResetShaderOverride();
            RS::SetDepthTest(false);
            app::DrawLine3D(mesh.PositionOf(ea), mesh.PositionOf(eb), kWhite, kWhite);
            RS::FlushAll();
            DrawVertexMarker(mesh, ea, kWhite);
            DrawVertexMarker(mesh, eb, kWhite);
        }
        if ((TweakFaces || TweakAuto) && mesh.Hover.Face >= 0) DrawFaceOutline(mesh, mesh.Hover.Face, kWhite);
        RS::FlushAll();
        if (ExtrudeArmed && cursor && cursor->Hit) DrawExtrudePreview(mesh, cursorPoint, true);
    }

    if (MergeTarget >= 0) {
        DrawVertexMarker(mesh, MergeTarget, 0xffff0000u);
        mesh.Hover.Vertex = MergeTarget;
    }

    DrawPlacementPreview();
}

void UV_map_Tool::DrawPlacementPreview() {
    FollowPlacementGizmo();
    // A box whose placement ended from its own panel ("CloseDialog") goes
    // here, outside the panel's command.
    if (!PendingImportMesh && !TransformingSelection) {
        DropIdleGizmo();
        return;
    }
    if (!PlacementGizmo) return;
    // The mesh waiting to be imported goes where the box carries it; then
    // the box's handles are dragged and drawn.
    if (ImportPreviewMesh) PlacementGizmo->DrawPreviewMesh(ImportPreviewMesh, PlacementGizmo->CP.placement[3]);
    PlacementGizmo->CP.Process();
}

}  // namespace retopo

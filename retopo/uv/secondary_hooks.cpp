// The right button of the UV and retopology tool in the 3D view: the press
// removes path points, makes a face from the open points around the cursor
// in the points mode, and otherwise starts a right drag of the element under
// the pointer (a temporary selection in the selection modes); the release
// caps the nearest hole in the caps mode and lands a dragged vertex on a
// vertex within 16 pixels.
#include <algorithm>

#include "app/input/input_queries.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/model/paint_scene.h"

namespace retopo {

using comms::cVec3;

namespace {

constexpr int kModeUVPath = 16, kModeSelPath = 17;

bool ValidVertex(const ClusteredMesh& mesh, int v) { return v >= 0 && v < mesh.Positions.NValues; }

// The sculpture under the pointer this frame.
const scene::SurfacePick* SurfaceUnderPointer() {
    const scene::PaintScene* s = scene::CurrentPaintScene;
    return s && s->PenHit.Hit ? &s->PenHit : nullptr;
}

void SelectVertexOnce(ClusteredMesh& mesh, int v) {
    if (!ValidVertex(mesh, v)) return;
    for (int s : mesh.SelVerts)
        if (s == v) return;
    mesh.SelVerts.Add(v);
    mesh.SelWeights.Add(1.0f);
}

void DropSelections(ClusteredMesh& mesh) {
    mesh.SelVerts.NValues = mesh.SelWeights.NValues = 0;
    mesh.SelEdges.NValues = 0;
    mesh.SelFaces.NValues = 0;
}

}  // namespace

void ClusteredMesh::RemoveHoveredPathPoint() {
    const int v = Hover.Vertex;
    if (v >= 0)
        for (int i = 0; i < PathPoints.NValues; ++i)
            if (PathPoints[i] == v) {
                PushRetopoUndo(1);
                PathPoints.RemoveRange(i, 1);
                break;
            }
    PathCursor = std::max(0, std::min(PathCursor, PathPoints.NValues - 1));
}

bool UV_map_Tool::PointsFaceAt(const cVec3& p, DynArray<int>& corners) {
    corners.NValues = 0;
    Mesh.FindOpenVerts(corners, p, app::IsShiftPressed() ? 3 : 4);
    if (corners.NValues == 4) Mesh.OrderNewFace(corners);
    if (corners.NValues > 2 && Mesh.CandidateFaceContainsPoint(corners, p)) return true;
    corners.NValues = 0;
    return false;
}

bool UV_map_Tool::OnRightButtonDown() {
    ClusteredMesh& mesh = Mesh;
    if (app::IsAltPressed()) return true;
    DragState = 0;
    RightButtonSlide = false;
    RightPressSelected = false;
    const int stored = UV_WorkMode;
    if (stored == kModeUVPath || stored == kModeSelPath) {
        mesh.RemoveHoveredPathPoint();
        UpdatePathVerts();
        return true;
    }
    const scene::SurfacePick* surface = SurfaceUnderPointer();
    if (!surface) return true;
    PushRetopoUndo(0);

    // A face through the open points around the cursor.
    if (IsAddPointsMode() && mesh.Hover.Vertex == -1) {
        DynArray<int> corners;
        if (PointsFaceAt(surface->Point, corners)) {
            // Its mirror comes first; it faces the viewer and gets the upkeep.
            mesh.AddPolygon(corners);
            RebuildFaceIndex();
            mesh.DropDeadSelections();
            return false;
        }
    }

    if (mesh.RetopoMode) DragState = 2;
    DragAnchor = surface->Point;
    const int hv = mesh.Hover.Vertex, ea = mesh.Hover.EdgeA, eb = mesh.Hover.EdgeB;
    const bool hoverEdge = ValidVertex(mesh, ea) && ValidVertex(mesh, eb);
    if (KeepsSelection()) {
        if (PicksEdges()) {
            RightButtonSlide = true;
            if (mesh.SelEdges.NValues > 0) return true;
            if (hoverEdge) mesh.SelEdges.Add(IntPair{std::min(ea, eb), std::max(ea, eb)});
        } else if (PicksVertices() && mesh.SelVerts.NValues == 0 && ValidVertex(mesh, hv)) {
            SelectVertexOnce(mesh, hv);
        } else {
            return true;
        }
        RightPressSelected = true;
        return true;
    }
    mesh.SelVerts.NValues = mesh.SelWeights.NValues = 0;
    if (ValidVertex(mesh, hv)) {
        SelectVertexOnce(mesh, hv);
    } else if (hoverEdge) {
        SelectVertexOnce(mesh, ea);
        SelectVertexOnce(mesh, eb);
    } else if (mesh.Hover.Face >= 0 && mesh.Hover.Face < mesh.Faces.NValues) {
        ForEachRingEntry(mesh.FaceVerts, mesh.Hover.Face, [&](int v) { SelectVertexOnce(mesh, v); });
    }
    return true;
}

bool UV_map_Tool::OnRightButtonUp() {
    ClusteredMesh& mesh = Mesh;
    const scene::SurfacePick* surface = SurfaceUnderPointer();
    if (IsAddCapsMode() && surface) {
        DynArray<int> loop;
        mesh.FindBorderChain(loop, surface->Point);
        if (loop.NValues > 2) {
            PushRetopoUndo(0);
            mesh.AddPolygon(loop);
            RebuildFaceIndex();
        }
    }
    bool result = false;
    if (DragState != 0 && mesh.SelVerts.NValues == 1) {
        const int v = mesh.SelVerts[0], h = mesh.Hover.Vertex;
        if (ValidVertex(mesh, v) && ValidVertex(mesh, h) && h != v &&
            ScreenDistance(mesh.Positions[v], mesh.Positions[h]) < 16.0f) {
            mesh.Positions[v] = mesh.Positions[h];
            const int flags = paint::SymmetryFlags & 7;
            const int mv = mesh.GetMirrorVert(v), mh = mesh.GetMirrorVert(h);
            if (flags != 0 && ValidVertex(mesh, mv) && ValidVertex(mesh, mh)) {
                if (h == mv) {
                    // A vertex dragged onto its own partner: both on the plane.
                    for (int k = 0; k < 3; ++k)
                        if (flags & (1 << k)) mesh.Positions[v][k] = mesh.Positions[h][k] = paint::SymmetryCentre[k];
                } else {
                    mesh.Positions[mv] = mesh.Positions[mh];
                }
            }
        }
        if (mesh.WeldSelectedVerts()) {
            mesh.ValidateTopology(false);
            mesh.UpdateNormals(true);
            RebuildFaceIndex();
        }
        mesh.Changed = true;
        if (RightPressSelected) {
            RightPressSelected = false;
            DropSelections(mesh);
        }
        result = true;
    } else {
        if (RightPressSelected) {
            RightPressSelected = false;
            DropSelections(mesh);
        }
        if (mesh.RetopoMode && !surface) ToggleToolWindow();
    }
    DragState = 0;
    return result;
}

}  // namespace retopo

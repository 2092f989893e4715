// The left button and the pointer moves of the UV and retopology tool in
// the 3D view: a press edits the mesh by work mode (marking, paths, caps,
// points, selection, strokes, deletions, drags, polygons by clicks, loop
// cuts, edge deletes and collapses), the moves carry drags and strokes on,
// and the release ends them with snapping and welding.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "app/frame/paint_room_state.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/mesh/edge_rings.h"
#include "retopo/mesh/mesh_symmetry.h"
#include "retopo/mesh/ring_walk.h"
#include "paint/tools/tool_registry.h"
#include "retopo/uv/surface_slice.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/mesh/retopo_undo.h"
#include "voxel/primitives/geometric_prims.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "ui/options/draw2d.h"
#include "ui/options/option_values.h"
#include "voxel/brush/stage_timer.h"
#include "voxel/data/surface_jobs.h"

namespace retopo {

using comms::cVec3;

namespace {

// The two path modes are compared with the stored UV_WorkMode, while the other numbers are
// compared with the result of GetWorkMode(). OnLeftButtonDown keeps both values, so a new mode
// test has to pick the right one.
constexpr int kModeMarkClusters = 0, kModeMarkEdges = 1, kModeMarkLoops = 2, kModeQuads = 4;
constexpr int kModeDeletePolygons = 5, kModeStrokes = 12, kModeUVPath = 16, kModeSelPath = 17;
constexpr int kCleanupSlot = 6;

// The point has a meaning only while onSurface is true, so users of it test the flag first.
struct Cursor {
    bool onSurface = false;
    cVec3 point{0, 0, 0};
    cVec3 normal{0, 0, 1};
};

// Without a current camera the view looks down the negative Z axis, which makes the cursor normal
// +Z, the same as the default in Cursor.
cVec3 ViewDirection() {
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    return camera ? camera->forward : cVec3(0, 0, -1);
}

// The frame's pick of the sculpture under the pointer; the normal faces the
// viewer (the vertex normals are rebuilt from the faces afterwards).
Cursor FrameCursor() {
    Cursor c;
    const scene::PaintScene* s = scene::CurrentPaintScene;
    // The comma joins both assignments under the one if. The point is copied even when the pick
    // missed, so it can be a leftover from an earlier hit.
    if (s) c.onSurface = s->PenHit.Hit != 0, c.point = s->PenHit.Point;
    c.normal = ViewDirection() * -1.0f;
    return c;
}

// The rectangle is left, top, width, height, and its borders count as inside. With {100, 50, 800,
// 600} the pointer (900, 650) is still in the view and (901, 650) is not.
bool PointerInViewport() {
    // Both in client pixels, y from the top.
    const float* r = app::Frame().workViewport;
    const float* p = app::Frame().pointer;
    // A viewport without a size cannot exclude anything, so every pointer position passes then.
    // The negated comparison also catches NaN sizes.
    if (!(r[2] > 0) || !(r[3] > 0)) return true;
    return p[0] >= r[0] && p[0] <= r[0] + r[2] && p[1] >= r[1] && p[1] <= r[1] + r[3];
}

// The pointer in the window pixels of the screen projections (y down).
comms::cVec2 PointerOnScreen() {
    float p[2] = {0, 0};
    app::GetCursorPos2D(p);
    return ui::PointerToScreen(p[0], p[1]);
}

// A left-button stroke runs in the view: the press fell on the view (and no
// tool took it), not on a panel the pointer has since left.
bool ViewStrokeActive() { return app::IsKeyPressed(1) && app::PaintRoom().strokeActive; }

// Tests the index range only. A vertex parked at kParkedX or beyond still passes, and
// ChainRefersToGoneVertices is the test that finds those.
bool ValidVertex(const ClusteredMesh& mesh, int v) { return v >= 0 && v < mesh.Positions.NValues; }

// Ties a chain point to an existing vertex. The edge fields are not set here and keep the defaults
// of CutPoint.
CutPoint PointOn(const ClusteredMesh& mesh, int v) {
    CutPoint p;
    p.Vertex = v;
    p.Position = mesh.PositionOf(v);
    return p;
}

// Shared ending of the loop cut, the dissolve and the collapse. The topology is validated before
// the face index is rebuilt from it, and dead selections are dropped after both, when the
// surviving elements are known.
void UpkeepAfterEdit(UV_map_Tool& tool) {
    ClusteredMesh& mesh = tool.Mesh;
    mesh.UpdateNormals(true);
    mesh.ValidateTopology(false);
    tool.RebuildFaceIndex();
    mesh.DropDeadSelections();
    mesh.Changed = true;
}

}  // namespace

// Looks for the shortest way from start to target over edges with at most one face, trying the
// neighbours recursively. It appends the way, target included, to the chain and returns its length
// added to lengthSoFar. On failure it returns FLT_MAX and leaves the chain as it was. A way has at
// most depth + 1 edges, so six for a depth of 5. Visited vertices are not remembered; the depth is
// what ends the recursion.
float BoundaryPathSearch(ClusteredMesh& mesh, int start, int target, DynArray<CutPoint>& chain, int depth,
                         float lengthSoFar) {
    if (!ValidVertex(mesh, start) || !ValidVertex(mesh, target)) return FLT_MAX;
    DynArray<int> neighbours;
    // The neighbours are copied into a list first, so the loop below can return early and recurse
    // without being inside the ring walk.
    ForEachRingEntry(mesh.VertNeighbours, start, [&](int w) { neighbours.Add(w); });
    float best = FLT_MAX;
    DynArray<CutPoint> bestChain;
    for (int c : neighbours) {
        // An edge with two or more faces lies inside the surface and cannot border a hole. Edges
        // with one face or none pass.
        if (!ValidVertex(mesh, c) || mesh.EdgeFaces.Count(EdgeKey(start, c)) > 1) continue;
        const float edge = (mesh.Positions[start] - mesh.Positions[c]).Length();
        // A direct edge ends the search at once, even if an earlier neighbour already gave a way,
        // because no detour can be shorter than the straight edge.
        if (c == target) {
            chain.Add(PointOn(mesh, c));
            return lengthSoFar + edge;
        }
        if (depth <= 0) return FLT_MAX;
        // Each branch extends its own copy of the chain, so the points of a failed or longer
        // branch never reach the caller's chain.
        DynArray<CutPoint> trial;
        for (const CutPoint& p : chain) trial.Add(p);
        trial.Add(PointOn(mesh, c));
        // The length walked so far goes down with the call, so results are whole lengths and can
        // be compared directly: edges of 2 and 3 from a start of 0 come back as 5.
        const float found = BoundaryPathSearch(mesh, c, target, trial, depth - 1, lengthSoFar + edge);
        if (found < best) {
            best = found;
            bestChain.NValues = 0;
            for (const CutPoint& p : trial) bestChain.Add(p);
        }
    }
    if (best == FLT_MAX) return FLT_MAX;
    chain.NValues = 0;
    for (const CutPoint& p : bestChain) chain.Add(p);
    return best;
}

// A negative index means that the field is not used and does not count as gone. An index past the
// end does, and so does a vertex whose x is not below kParkedX; written as a negation, the test
// also catches a NaN position.
bool ChainRefersToGoneVertices(const ClusteredMesh& mesh, const DynArray<CutPoint>& chain) {
    auto gone = [&](int v) {
        return v >= mesh.Positions.NValues || (v >= 0 && !(mesh.Positions[v].x < ClusteredMesh::kParkedX));
    };
    for (const CutPoint& p : chain)
        if (gone(p.Vertex) || gone(p.EdgeA) || gone(p.EdgeB)) return true;
    return false;
}

// One click on the polygon being built. The last point of PendingChain is the one that follows the
// cursor, and a click fixes it and adds a copy to follow next. The result is true only when a cut
// through existing faces was made; adding a polygon, starting a quad or just fixing a point
// returns false, and the press goes on to the later handlers.
bool UV_map_Tool::ChainClick() {
    ClusteredMesh& mesh = Mesh;
    DynArray<CutPoint>& chain = PendingChain;
    if (ChainRefersToGoneVertices(mesh, chain)) {
        chain.NValues = 0;  // a stale chain: an undo or a delete took its vertices
        return false;
    }
    const int mode = GetWorkMode();
    int n = chain.NValues;

    // A quad starts from the first selected edge.
    if (mode == kModeQuads) {
        bool consumed = false;
        // With this method a quad takes two clicks: the first only raises QuadCornerState from 0
        // to 1 and is used up, the second resets it to 0 and goes on to close the quad. A chain
        // without five points resets the state as well.
        if (EdgeExtrudeMethod == 3) {
            if (n == 5 && QuadCornerState == 0) QuadCornerState = 1, consumed = true;
            else QuadCornerState = 0;
        }
        // A quad chain has exactly five points, so another count means that none is running. The
        // chain is then rebuilt from the selected edge, or left empty if there is no usable one,
        // and the click ends here.
        if (!consumed && n != 5) {
            chain.NValues = 0;
            consumed = true;
            if (mesh.SelEdges.NValues > 0) {
                const IntPair e = mesh.SelEdges[0];
                if (ValidVertex(mesh, e.a) && ValidVertex(mesh, e.b)) {
                    const CutPoint a = PointOn(mesh, e.a), b = PointOn(mesh, e.b);
                    // For the edge a-b the chain becomes a, b, b, a, a: points 0 and 1 are the
                    // base, points 2 and 3 are the far side, still lying on the base, and point 4
                    // repeats point 0 to close the ring.
                    for (const CutPoint& p : {a, b, b, a, a}) chain.Add(p);
                    ClosedQuadRadius = paint::PenRadius;
                }
            }
        }
        if (consumed) return false;
    }

    bool ended = false;
    if (n > 1) {
        CutPoint& first = chain[0];
        // A cut that starts or ends on an edge.
        if (first.EdgeA != -1 || chain[n - 1].EdgeA != -1) {
            // Kept as it was: after a failure its ends go back onto their
            // edges, not onto split vertices the undo takes away.
            DynArray<CutPoint> kept;
            for (const CutPoint& p : chain) kept.Add(p);
            // The undo entry goes in before endVertex can split an edge, because the UndoStep
            // after a failed cut has to bring back the mesh without the splits.
            PushRetopoUndo(0);
            // Turns a chain end into a vertex index: its own vertex, or a new one from splitting
            // its edge at the point, or -1. The parameter must lie strictly between 0 and 1, so
            // 0.25 splits the edge while 0 and 1 are refused as they would fall on an end vertex.
            auto endVertex = [&](CutPoint& p) {
                if (p.Vertex >= 0) return p.Vertex;
                if (p.EdgeA < 0 || p.EdgeB < 0) return -1;
                const float t = mesh.GetEdgeParam(p.EdgeA, p.EdgeB, p.Position);
                if (!(t > 0 && t < 1)) return -1;
                return mesh.SplitEdgeAt(p.EdgeA, p.EdgeB, t, false).a;
            };
            const int va = endVertex(chain[0]);
            const int vb = endVertex(chain[n - 1]);
            bool built = false;
            if (va >= 0 && vb >= 0) {
                chain[0].Vertex = va, chain[n - 1].Vertex = vb;
                // Both ends now stand on vertices, so their edge references go back to -1, the
                // value that the test above reads as not on an edge.
                chain[0].EdgeA = chain[0].EdgeB = chain[n - 1].EdgeA = chain[n - 1].EdgeB = -1;
                built = mesh.CutFaceAlongPath(chain, false, false);
            }
            if (built) {
                // The next cut goes on from where this one ended: the chain shrinks to two equal
                // points at vb, one fixed and one to follow the cursor.
                chain[0] = PointOn(mesh, vb);
                chain[1] = chain[0];
                chain.NValues = 2;
                mesh.UpdateNormals(true);
                mesh.ValidateTopology(false);
                RebuildFaceIndex();
                mesh.Changed = true;
                return true;
            }
            // Take the splits back; the artist goes on from the same chain.
            scene::UndoStep();
            chain.NValues = 0;
            for (const CutPoint& p : kept) chain.Add(p);
            // The count is read again, as the closing tests below index the chain with it.
            n = chain.NValues;
        }
        // A cut between two vertices of one face.
        const int a = chain[0].Vertex, b = chain[n - 1].Vertex;
        if (a >= 0 && b >= 0 && mesh.SplitFaceAtVertices(a, b, true)) {
            voxel::StartStageTimer(kCleanupSlot);
            PushRetopoUndo(0);
            mesh.CutFaceAlongPath(chain, false, false);
            mesh.UpdateNormals(true);
            voxel::StopStageTimer("Cleanup0", kCleanupSlot);
            mesh.ValidateTopology(false);
            voxel::StopStageTimer("Cleanup1", kCleanupSlot);
            RebuildFaceIndex();
            voxel::StopStageTimer("Cleanup2", kCleanupSlot);
            mesh.Changed = true;
            chain.NValues = 0;
            voxel::StopStageTimer("Cleanup", kCleanupSlot);
            voxel::FlushStageTimes();
            return true;
        }
        // Closing.
        const float d = (chain[n - 1].Position - chain[0].Position).Length();
        // The ends coincide when the last point was put onto the first one. A quad chain gets here
        // too, because its fifth point repeats its first.
        if (d < 1e-10f) {
            PushRetopoUndo(0);
            AddChainPolygon(chain);
            ClosedQuadRadius = paint::PenRadius;
            bool strip = false;
            if (mode == kModeQuads && chain.NValues == 5) {
                // Tested after the polygon was added, so that the new face itself is counted.
                // Exactly one face on the far side 2-3 means that it is still open and the strip
                // can go on; a second face means that it has met other polygons.
                const int c3 = chain[3].Vertex, c2 = chain[2].Vertex;
                strip = ValidVertex(mesh, c3) && ValidVertex(mesh, c2) && mesh.EdgeFaces.Count(EdgeKey(c3, c2)) == 1;
            }
            if (strip) {
                // The far side becomes the next base. Corners A, B, C, D, A turn into D, C, C, D,
                // D, the same layout as a quad started from a selected edge. Point 4 must be set
                // after point 0, whose new value it takes.
                chain[0] = chain[3];
                chain[4] = chain[0];
                chain[1] = chain[2];
            } else {
                chain.NValues = 0;
            }
            ended = true;
        } else if (a >= 0 && b >= 0) {
            bool someFree = false;
            for (const CutPoint& p : chain) someFree |= p.Vertex < 0;
            // The ends are joined along the border only for a two-point chain or one with a point
            // that is not an existing vertex. A longer chain made of existing vertices alone stays
            // open until the artist closes it.
            if (n - 1 < 2 || someFree) {
                // The search runs from the last point back to the first and appends to the chain.
                // With a, x, b and a border b-q-a the chain becomes a, x, b, q, a, a closed ring
                // for AddChainPolygon. If no way is found the chain is unchanged and the click
                // just fixes a point.
                if (BoundaryPathSearch(mesh, b, a, chain, 5, 0) < FLT_MAX) {
                    PushRetopoUndo(0);
                    AddChainPolygon(chain);
                    chain.NValues = 0;
                    ended = true;
                }
            }
        }
    }
    // The click fixes the point under the cursor; a new one follows it.
    if (!ended && chain.NValues > 0) {
        // The point is copied out before Add, so the call does not rely on the array staying in
        // place while it grows.
        const CutPoint last = chain[chain.NValues - 1];
        chain.Add(last);
    }
    return false;
}

namespace {

// What a press of the left button sees: the pick under the pointer, the
// modifier keys and whether symmetry is on.
struct Press {
    // The first three members are filled by position in OnLeftButtonDown, so their order matters.
    // The two references point to the tool and its own mesh, and a Press lives only as long as
    // that call.
    UV_map_Tool& tool;
    ClusteredMesh& mesh;
    Cursor cursor;
    bool shift = false, ctrl = false, symmetry = false;
};

// A placement takes the press.
bool PressPlacement(UV_map_Tool& tool) {
    // While an import or a transformation waits for its placement, every press goes to the gizmo,
    // whether it hit a handle or not, so no work mode edits the mesh in the meantime.
    if ((tool.PendingImportMesh || tool.TransformingSelection) && PlacementGizmo) {
        PlacementGizmo->CP.OnMouseDown();
        return true;
    }
    return false;
}

// Path picks: the hovered vertex becomes the path's cursor when it is a
// path point, a new point after the nearest earlier one when it lies inside
// the path, else a point added at the end.
void PickPathPoint(ClusteredMesh& mesh, int stored) {
    const int hv = mesh.Hover.Vertex;
    if ((stored == kModeUVPath || stored == kModeSelPath) && ValidVertex(mesh, hv)) {
        // Set to the count first, which is the index that a point added at the end will get: with
        // three points it is 3. The other cases below overwrite it.
        mesh.PathCursor = mesh.PathPoints.NValues;
        int at = -1;
        for (int i = 0; i < mesh.PathPoints.NValues; ++i)
            if (mesh.PathPoints[i] == hv) at = i;
        int inner = -1;
        // The first and the last vertex of the path are left out, so only a vertex strictly
        // between them counts as lying inside.
        for (int m = 1; m + 1 < mesh.PathVerts.NValues; ++m)
            if (mesh.PathVerts[m] == hv) inner = m;
        if (at >= 0) {
            mesh.PathCursor = at;
        } else if (inner >= 0) {
            int e = -1;
            // Walks back along the path from the hovered vertex to the nearest vertex that is a
            // picked point. The break leaves only the inner loop; the test e < 0 stops the outer
            // one. If no point is met, the list stays as it is.
            for (int m = inner; m >= 0 && e < 0; --m)
                for (int i = 0; i < mesh.PathPoints.NValues; ++i)
                    if (mesh.PathPoints[i] == mesh.PathVerts[m]) {
                        e = i;
                        break;
                    }
            if (e >= 0) {
                PushRetopoUndo(1);
                mesh.PathPoints.Insert(e, hv);
                mesh.PathCursor = e;
            }
        } else {
            PushRetopoUndo(1);
            mesh.PathPoints.Add(hv);
        }
    }
}

// The hovered face fixes its cluster (and the mirrored one), or its UV
// island joins the face selection (ctrl takes it out, shift adds to it).
void MarkHoveredFace(Press& p, int mode, int hf) {
    ClusteredMesh& mesh = p.mesh;
    if (mode == kModeMarkClusters) {
        mesh.ToggleFixedCluster(mesh.Hover);
        if (p.symmetry) {
            const RetopoPick mirrored = p.tool.MirrorPick(mesh.Hover);
            // A face that mirrors onto itself is skipped, since a second toggle would cancel the
            // first.
            if (mirrored.Face >= 0 && mirrored.Face != hf) mesh.ToggleFixedCluster(mirrored);
        }
        return;
    }
    DynArray<int> island;
    island.Add(hf);
    mesh.RebuildUVEdgeFaces();
    // Each round extends the face list until GrowToUVIslands reports no more growth. The edge
    // table is rebuilt beforehand for this walk, and the limit of 1000 rounds bounds it.
    for (int round = 0; round < 1000 && mesh.GrowToUVIslands(island); ++round) {
    }
    if (!p.ctrl && !p.shift) mesh.SelFaces.NValues = 0;
    for (int f : island) {
        int found = -1;
        for (int i = 0; i < mesh.SelFaces.NValues; ++i)
            if (mesh.SelFaces[i] == f) found = i;
        // Ctrl is tested first, so with both keys held the island is taken out.
        if (p.ctrl) {
            if (found >= 0) mesh.SelFaces.RemoveRange(found, 1);
        } else if (found < 0) {
            mesh.SelFaces.Add(f);
        }
    }
}

// The selected edges become seams (ctrl clears them), and with symmetry the
// mirrored edge or loop too.
void MarkSelectedEdges(Press& p, int mode) {
    ClusteredMesh& mesh = p.mesh;
    mesh.MarkSelEdgesAsSeams(!p.ctrl);
    if (!p.symmetry) return;
    // Only the hovered edge is mirrored, not the whole selection; in loop mode the mirrored loop
    // is walked again from that edge.
    const RetopoPick mirrored = p.tool.MirrorPick(mesh.Hover);
    const bool other = mirrored.EdgeA >= 0 && mirrored.EdgeB >= 0 &&
                       !(mirrored.EdgeA == mesh.Hover.EdgeA && mirrored.EdgeB == mesh.Hover.EdgeB);
    if (!other) return;
    // The selection is replaced by the mirrored edges, because MarkSelEdgesAsSeams works on
    // whatever is selected. They stay selected afterwards.
    mesh.SelEdges.NValues = 0;
    if (mode == kModeMarkLoops) {
        WalkEdgeLoop(mesh, mirrored.EdgeA, mirrored.EdgeB, mesh.SelEdges, 300, p.ctrl);
    } else {
        // The smaller index goes first, as selected edges are compared field by field and a
        // reversed pair would not match.
        mesh.SelEdges.Add(
            IntPair{std::min(mirrored.EdgeA, mirrored.EdgeB), std::max(mirrored.EdgeA, mirrored.EdgeB)});
    }
    mesh.MarkSelEdgesAsSeams(!p.ctrl);
}

// The marking modes: true when the press marked something.
bool PressMarking(Press& p, int mode) {
    if (mode != kModeMarkClusters && mode != kModeMarkEdges && mode != kModeMarkLoops) return false;
    ClusteredMesh& mesh = p.mesh;
    bool handled = false;
    const int hf = mesh.Hover.Face;
    // The face and the edge part are independent: one press can do both, each with its own undo
    // entry. When neither applies the press stays free for the later handlers.
    if (hf >= 0 && hf < mesh.Faces.NValues) {
        PushRetopoUndo(0);
        MarkHoveredFace(p, mode, hf);
        handled = true;
    }
    if (mesh.SelEdges.NValues > 0) {
        PushRetopoUndo(0);
        MarkSelectedEdges(p, mode);
        handled = true;
    }
    if (handled) {
        mesh.Changed = true;
        p.tool.RebuildFaceIndex();
        mesh.FreeClusterCaches();
    }
    return handled;
}

// Caps over the nearest hole: a polygon with shift, else a fan around a
// new centre vertex.
void AddCapOverHole(Press& p) {
    if (!p.tool.IsAddCapsMode() || !p.cursor.onSurface) return;
    DynArray<int> loop;
    p.mesh.FindBorderChain(loop, p.cursor.point);
    // A loop of fewer than three vertices encloses nothing. The undo entry comes after this test,
    // so a press without a hole nearby leaves none.
    if (loop.NValues > 2) {
        PushRetopoUndo(0);
        if (p.shift) {
            p.mesh.AddPolygon(loop);
        } else {
            // The centre lies where the pointer hits the sculpture, not at the average of the
            // loop, so the fan follows the surface.
            const int centre = p.mesh.AddVertex(p.cursor.point, p.cursor.normal);
            p.mesh.AddCap(loop, centre);
        }
    }
}

// Lone points.
void AddLonePoint(Press& p) {
    if (!p.tool.IsAddPointsMode() || !p.cursor.onSurface) return;
    ClusteredMesh& mesh = p.mesh;
    PushRetopoUndo(0);
    const int v = mesh.AddVertex(p.cursor.point, p.cursor.normal);
    mesh.LoosePoints.Add(v);
    // While ShowMirrored is on, no mirrored vertex is made. A negative index from AddMirrorVert
    // means that there is none to list.
    if (p.symmetry && !ui::opt::ShowMirrored) {
        const int m = mesh.AddMirrorVert(v);
        if (m >= 0) mesh.LoosePoints.Add(m);
    }
    mesh.UpdateVisibleVerts();
    mesh.Changed = true;
}

// Pending edge operations need selected edges.
void DisarmEdgeOperations(UV_map_Tool& tool) {
    // This runs before PressSelection, so an extrusion whose edges are gone is disarmed first and
    // the same press can start a selection drag.
    if (tool.Mesh.SelEdges.NValues == 0) {
        tool.ExtrudeArmed = 0;
        tool.SelectionMove = 0;
        tool.SplitPreviewKeyFlag = false;
        tool.RightButtonSlide = false;
    }
}

// Select and operate: an armed extrusion goes to the pointer, else the
// press starts a selection drag. True when the press is taken.
bool PressSelection(Press& p, int stored) {
    UV_map_Tool& tool = p.tool;
    if (!tool.KeepsSelection()) return false;
    // Nothing here clears ExtrudeArmed, so the following presses extrude again as long as edges
    // stay selected.
    if (tool.ExtrudeArmed && p.cursor.onSurface) {
        PushRetopoUndo(0);
        ExtrudeEdgesTo(p.mesh, p.cursor.point);
        tool.RebuildFaceIndex();
        return true;
    }
    if (!tool.SplitPreviewActive && stored != kModeSelPath && tool.SelectionMove == 0 &&
        paint::InteractionLock() == 0) {
        // One undo entry covers the whole drag: it is pushed here, and the moves that follow call
        // SelectHovered(false), which pushes none.
        PushRetopoUndo(1);
        tool.SelectHovered(true);
        tool.SelectionDragActive = true;
        return true;
    }
    return false;
}

// Deleting the selected faces.
void DeleteSelectedFaces(UV_map_Tool& tool) {
    ClusteredMesh& mesh = tool.Mesh;
    PushRetopoUndo(0);
    // The faces are deleted from a copy, so the loop does not depend on the selection list staying
    // unchanged while DeleteFace edits the mesh.
    DynArray<int> faces;
    for (int f : mesh.SelFaces) faces.Add(f);
    for (int f : faces)
        if (f >= 0 && f < mesh.Faces.NValues) mesh.DeleteFace(f, false);
    mesh.SelFaces.NValues = 0;
    mesh.ValidateTopology(false);
    tool.RebuildFaceIndex();
    mesh.Changed = true;
}

// Drags: a press on the sculpture inside the view anchors the drag. True
// when the mode drags (the press is taken then even off the sculpture).
bool PressDrag(Press& p) {
    UV_map_Tool& tool = p.tool;
    if (!tool.PreviewsAffectedVertices() && !tool.SlidesEdges()) return false;
    if (p.cursor.onSurface && PointerInViewport()) {
        PushRetopoUndo(0);
        // The value is a countdown, not a flag: OnMouseMove lowers it on moves without a button,
        // and 0 means no drag.
        tool.DragState = 2;
        tool.DragAnchor = p.cursor.point;
    }
    return true;
}

// With symmetry the mirrors of the selected edges join the selection.
void AddMirroredSelEdges(ClusteredMesh& mesh) {
    // The count is fixed before the loop, so edges added here are not mirrored back in turn. An
    // edge that mirrors onto itself is found as present and not added twice.
    const int count = mesh.SelEdges.NValues;
    for (int i = 0; i < count; ++i) {
        const int ma = mesh.GetMirrorVert(mesh.SelEdges[i].a), mb = mesh.GetMirrorVert(mesh.SelEdges[i].b);
        if (ma < 0 || mb < 0) continue;
        const IntPair e{std::min(ma, mb), std::max(ma, mb)};
        bool present = false;
        for (const IntPair& s : mesh.SelEdges) present |= s == e;
        if (!present) mesh.SelEdges.Add(e);
    }
}

// The previewed loop cut through the selected edges, and its mirror.
void CutPreviewedLoop(Press& p) {
    UV_map_Tool& tool = p.tool;
    ClusteredMesh& mesh = p.mesh;
    if (!tool.SplitPreviewActive || mesh.SelEdges.NValues <= 0) return;
    PushRetopoUndo(0);
    const int a = tool.SplitPreviewEdge[0], b = tool.SplitPreviewEdge[1];
    if (p.symmetry) AddMirroredSelEdges(mesh);
    // The selection, mirrors included, is saved because the first LoopCut may change it, and the
    // second cut needs it as it was.
    DynArray<IntPair> saved;
    for (const IntPair& e : mesh.SelEdges) saved.Add(e);
    if (ValidVertex(mesh, a) && ValidVertex(mesh, b)) LoopCut(mesh, a, b, tool.SplitFraction);
    if (p.symmetry && ValidVertex(mesh, a) && ValidVertex(mesh, b)) {
        mesh.SelEdges.NValues = 0;
        for (const IntPair& e : saved) mesh.SelEdges.Add(e);
        const int c = mesh.GetMirrorVert(a), d = mesh.GetMirrorVert(b);
        // The mirrored edge must still have faces after the first cut. If that cut already ran
        // through it, for example on a loop that crosses the symmetry plane, there is nothing left
        // to cut.
        if (ValidVertex(mesh, c) && ValidVertex(mesh, d) && mesh.EdgeFaces.Count(EdgeKey(c, d)) > 0) {
            // Fetched after the first cut, which adds vertices, so the pointer refers to the
            // current array.
            const cVec3* P = mesh.Positions.Values;
            float r = tool.SplitFraction;
            // If the mirrored ends lie closer to the opposite ends of the first edge than to their
            // own, the fraction is turned round: 0.3 becomes 0.7.
            if ((P[c] - P[a]).Length() + (P[d] - P[b]).Length() > (P[d] - P[a]).Length() + (P[c] - P[b]).Length())
                r = 1 - r;
            LoopCut(mesh, c, d, r);
        }
    }
    mesh.SelEdges.NValues = 0;
    UpkeepAfterEdit(tool);
    tool.SplitPreviewActive = false;
}

// Dissolving the selected edges.
void DissolveSelectedEdges(UV_map_Tool& tool) {
    ClusteredMesh& mesh = tool.Mesh;
    PushRetopoUndo(0);
    // DissolveEdge changes the mesh during the walk, so the edges come from a copy and their
    // vertices are checked again just before each call.
    DynArray<IntPair> edges;
    for (const IntPair& e : mesh.SelEdges) edges.Add(e);
    for (const IntPair& e : edges)
        if (ValidVertex(mesh, e.a) && ValidVertex(mesh, e.b)) mesh.DissolveEdge(e.a, e.b);
    UpkeepAfterEdit(tool);
}

// Collapsing the selected edges on the pointer's side of the symmetry.
void CollapseSelectedEdges(Press& p) {
    ClusteredMesh& mesh = p.mesh;
    PushRetopoUndo(0);
    UniquePairs(mesh.SelEdges);
    DynArray<IntPair> edges;
    for (const IntPair& e : mesh.SelEdges) edges.Add(e);
    for (const IntPair& e : edges) {
        if (!ValidVertex(mesh, e.a) || !ValidVertex(mesh, e.b)) continue;
        // An earlier collapse in this loop can remove an edge further down the list, such as
        // another side of the same triangle. Without faces it is skipped.
        if (mesh.EdgeFaces.Count(EdgeKey(e.a, e.b)) == 0) continue;
        const cVec3 mid = (mesh.Positions[e.a] + mesh.Positions[e.b]) * 0.5f;
        // CollapseEdgeMirrored handles the mirrored edge too, so only edges on the pointer's side
        // are passed; otherwise a pair selected on both sides would be collapsed twice.
        if (!SameSymmetrySide(mid, p.cursor.point)) continue;
        mesh.CollapseEdgeMirrored(e.a, e.b, false);
    }
    UpkeepAfterEdit(p.tool);
}

}  // namespace

// Runs the handlers in a fixed order. A placement, a marking, a selection, a drag or a finished
// face cut takes the press and returns true. Path picks, caps, points, strokes, deletions and the
// edge edits let it go on, so the result can be false although the mesh was changed.
bool UV_map_Tool::OnLeftButtonDown() {
    Press press{*this, Mesh, FrameCursor()};
    press.shift = app::IsShiftPressed(), press.ctrl = app::IsCtrlPressed();
    press.symmetry = (paint::SymmetryFlags & 7) != 0;

    if (PressPlacement(*this)) return true;
    const int stored = UV_WorkMode;
    const int mode = GetWorkMode();
    PickPathPoint(Mesh, stored);
    // Drops a drag that an earlier release did not end; PressDrag sets it again if this press
    // starts one.
    DragState = 0;
    if (PressMarking(press, mode)) return true;
    DragState = 0;
    AddCapOverHole(press);
    AddLonePoint(press);
    DisarmEdgeOperations(*this);
    if (PressSelection(press, stored)) return true;
    // Also called off the sculpture, where StrokePress starts a straight cut instead of a stroke.
    if (mode == kModeStrokes && !app::IsUiCapturingInput()) StrokePress(press.cursor.onSurface, press.cursor.point);
    if (mode == kModeDeletePolygons) DeleteSelectedFaces(*this);
    if (PressDrag(press)) return true;
    // Building and edge edits.
    if (BuildsPolygon() && press.cursor.onSurface && ChainClick()) return true;
    CutPreviewedLoop(press);
    if (IsDeleteEdgesMode()) DissolveSelectedEdges(*this);
    if (IsCollapseEdgesMode()) CollapseSelectedEdges(press);
    return false;
}

bool UV_map_Tool::OnMouseMove() {
    ClusteredMesh& mesh = Mesh;
    const bool left = app::IsKeyPressed(1), right = app::IsKeyPressed(2);
    const bool uiHolds = app::IsUiCapturingInput();
    const bool ctrl = app::IsCtrlPressed();
    // 1. The selection drag.
    if (!left || uiHolds || !KeepsSelection() || SplitPreviewActive) {
        SelectionDragActive = false;
    } else if (SelectionMove == 0 && SelectionDragActive) {
        SelectHovered(false);
        return true;
    }
    // 2. Tweak and slide drags.
    if (DragState != 0) {
        // The drag outlives one move without a button: the first lowers 2 to 1 and still drags,
        // the second reaches 0 and stops. The right button keeps a drag going as well as the left.
        if ((!left && !right) || uiHolds) DragState -= 1;
        if (DragState != 0) {
            if (IsBrushRelaxStroke()) {
                // The vertices selected by the previous move are relaxed first, then the sphere is
                // selected anew at the current hit for the next move.
                RelaxSelectedVertices(mesh, KeepEdgesWhileSmoothing, true);
                const scene::PaintScene* s = scene::CurrentPaintScene;
                if (s) mesh.SoftSelectSphere(s->PenHit.Point, paint::PenRadius);
            } else {
                const comms::cVec2 pointer = PointerOnScreen();
                cVec3 q = DragAnchor;
                // The anchor goes to the screen, takes the pointer's x and y but keeps its own
                // depth, and comes back. The drag thus runs parallel to the screen at the depth of
                // the anchor, even when the pointer leaves the sculpture.
                paint::WorldToScreenPoint(q);
                q.x = pointer.x, q.y = pointer.y;
                paint::ScreenToWorld(q);
                // A projection that fails with infinite or NaN values must not reach the vertices,
                // and a move of zero length needs no update.
                if (std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && (q - DragAnchor).Length() > 0) {
                    const bool slides = SlidesEdges();
                    if (slides) SlideEdges(mesh, DragAnchor, q);
                    else MoveSelectedVertices(mesh, q - DragAnchor);
                    // Moving works in steps, so the anchor follows the pointer; sliding is
                    // measured from the press, so it stays. For a pointer going from 0 to 3 to 5,
                    // a move gets 3 and then 2, a slide gets 3 and then 5.
                    if (!slides) DragAnchor = q;
                    mesh.Changed = true;
                }
            }
        }
    }
    // 3. Strokes.
    if (GetWorkMode() != kModeStrokes) return false;
    const Cursor cursor = FrameCursor();
    if (cursor.onSurface && !uiHolds) {
        if (ctrl) {
            Strokes.RubberBand(cursor.point, mesh.Hover.Vertex);
        } else if (ViewStrokeActive()) {
            Strokes.DragKnotToCursor();
            Strokes.AddPoint(cursor.point, mesh.Hover.Vertex);
        }
    }
    // Ends the stroke even if its release never reached OnLeftButtonUp. Holding ctrl keeps it
    // open, so that it can be continued click by click.
    if (!ctrl && !left) Strokes.FinishCurrentStroke();
    return false;
}

bool UV_map_Tool::OnLeftButtonUp() {
    ClusteredMesh& mesh = Mesh;
    // A release over the tool window ends nothing here. DragState keeps its value, and the next
    // moves without a button count it down.
    if (PointerOverToolWindow()) return true;
    const bool ctrl = app::IsCtrlPressed();
    if (GetWorkMode() == kModeStrokes) {
        // Set by StrokePress for a press off the sculpture. The undo entry is pushed only now,
        // because the cut changes the strokes at the release and not at the press.
        if (StraightDrag) {
            PushRetopoUndo(0);
            float p[2];
            StraightCutEnd(p);
            SliceSurfaceAlongLine(Strokes, DragStart[0], DragStart[1], p[0], p[1]);
            StraightDrag = false;
            Strokes.StrokeDragActive = false;
        } else {
            if (!ctrl) Strokes.FinishCurrentStroke();
            Strokes.EndKnotDrag();
        }
    }
    const bool slides = SlidesEdges();
    if (PreviewsAffectedVertices()) {
        mesh.UpdateNormals(true);
        mesh.Changed = true;
    }
    // The weld needs a drag that is still running, so a plain click in a slide mode leaves the
    // mesh alone.
    if (slides && DragState != 0) {
        WeldSelectedEdgeEnds(mesh);
        mesh.ValidateTopology(false);
        mesh.UpdateNormals(true);
        RebuildFaceIndex();
        mesh.Changed = true;
    }
    // A single dragged vertex snaps to the hovered one when they are less than 12 apart on the
    // screen. It takes exactly the same position, so that WeldSelectedVerts can then merge the
    // two. The topology and the face index are renewed only if something was welded.
    if (!slides && DragState != 0 && mesh.SelVerts.NValues == 1) {
        const int s = mesh.SelVerts[0], h = mesh.Hover.Vertex;
        if (ValidVertex(mesh, s) && ValidVertex(mesh, h) && h != s &&
            ScreenDistance(mesh.Positions[h], mesh.Positions[s]) < 12.0f)
            mesh.Positions[s] = mesh.Positions[h];
        if (mesh.WeldSelectedVerts()) {
            mesh.ValidateTopology(false);
            mesh.UpdateNormals(true);
            RebuildFaceIndex();
        }
        mesh.Changed = true;
    }
    DragState = 0;
    return false;
}

void UV_map_Tool::StraightCutEnd(float out[2]) const {
    const comms::cVec2 pointer = PointerOnScreen();
    out[0] = pointer.x, out[1] = pointer.y;
    // The lock was read from shift at the press, so letting go of the key during the drag does not
    // change the line.
    if (StraightAxisLock) ConstrainLineToAxis(out);
}

void UV_map_Tool::StrokePress(bool onSurface, const cVec3& point) {
    scene::DrawnStrokeSet& set = Strokes;
    const bool ctrl = app::IsCtrlPressed();
    if (!onSurface) {
        set.StrokeDragActive = true;
        // All three indices are cleared, so the moves of a straight cut cannot pull a knot left
        // over from an earlier drag.
        set.DragStroke = set.PickedStroke = set.DragKnot = -1;
        const comms::cVec2 p = PointerOnScreen();
        DragStart[0] = p.x, DragStart[1] = p.y;
        StraightDrag = true;
        StraightAxisLock = app::IsShiftPressed();
        return;
    }
    PushRetopoUndo(0);
    const int count = set.StrokeList.Count();
    // The hovered index may be stale or point to an empty slot, so the range and the pointer are
    // both checked before it is used.
    const bool hoverValid = set.HoverStroke >= 0 && set.HoverStroke < count && set.StrokeList[set.HoverStroke];
    // Without a hovered knot the press only picks a stroke that has a point within 8 of the
    // pointer on the screen. The break leaves the loop over points only, so among several matching
    // strokes the last one is picked; with no match the earlier pick stays.
    if (set.HoverKnot == -1) {
        for (int i = 0; i < count; ++i) {
            const scene::OneDrawnStroke* s = set.StrokeList[i];
            if (!s) continue;
            for (const scene::DrawnStrokePoint& q : s->Points)
                if (ScreenDistance(q.Position, point) < 8.0f) {
                    set.PickedStroke = i;
                    break;
                }
        }
    } else if (hoverValid && !ctrl) {
        set.StrokeDragActive = true;
        set.DragStroke = set.PickedStroke = set.HoverStroke;
        set.DragKnot = set.HoverKnot;
    }
    // With ctrl the first action that succeeds wins: splitting at a knot, else joining at the
    // ends, else picking up a stroke's end and extending it to the pointer.
    if (ctrl && !set.SplitAtKnot() && !set.JoinAtEnds(point)) {
        PickUpStrokeEnd(point);
        set.AddPoint(point, Mesh.Hover.Vertex);
    }
}

}  // namespace retopo

// Selection by the pointer: what lies under it in the 3D view, UV elements
// at a point of the UV preview and inside a drawn shape, and the carrying
// of a selection over from one element kind to another. No modifier
// replaces, Shift adds, Ctrl removes.
#include <algorithm>

#include "ClassEngine/bitarray.h"
#include "app/input/input_queries.h"
#include "paint/pens/selection_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/stroke_shapes.h"
#include "retopo/mesh/marked_index_list.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_view.h"

namespace retopo {

namespace {

// Edge lists are searched with ==, which compares the pair as stored. Sorting makes 7-3 and 3-7
// the same entry.
IntPair Sorted(int a, int b) { return IntPair{std::min(a, b), std::max(a, b)}; }

// Returns the first position or -1. The scan is linear, so the bulk conversions further down mark
// entries in a bit array or a pair table instead.
template <class T>
int IndexIn(const DynArray<T>& list, const T& value) {
    for (int i = 0; i < list.NValues; ++i)
        if (list[i] == value) return i;
    return -1;
}

template <class T>
void AddOnce(DynArray<T>& list, const T& value) {
    if (IndexIn(list, value) < 0) list.Add(value);
}

// Closes the gaps in place and keeps the order: removing 4 from 4, 7, 4, 9 leaves 7, 9. The write
// index never passes the read index, so nothing is overwritten unread.
template <class T>
void RemoveAll(DynArray<T>& list, const T& value) {
    int k = 0;
    for (int i = 0; i < list.NValues; ++i)
        if (!(list[i] == value)) list[k++] = list[i];
    list.NValues = k;
}

// Adds a vertex with weight 1 unless selected.
void SelectVertex(ClusteredMesh& mesh, int v) {
    // SelVerts and SelWeights run in parallel, so a vertex and its weight are added together. A
    // vertex already selected keeps its weight, which may be below 1.
    if (IndexIn(mesh.SelVerts, v) >= 0) return;
    mesh.SelVerts.Add(v);
    mesh.SelWeights.Add(1.0f);
}

// Removes a vertex and the weight at its place; the others keep theirs.
void DeselectVertex(ClusteredMesh& mesh, int v) {
    int k = 0;
    // Weights are moved only if there is one for each vertex. With lists of different lengths the
    // positions do not correspond, and the weights are left alone.
    const bool weights = mesh.SelWeights.NValues == mesh.SelVerts.NValues;
    for (int i = 0; i < mesh.SelVerts.NValues; ++i) {
        if (mesh.SelVerts[i] == v) continue;
        if (weights) mesh.SelWeights[k] = mesh.SelWeights[i];
        mesh.SelVerts[k++] = mesh.SelVerts[i];
    }
    mesh.SelVerts.NValues = k;
    if (weights) mesh.SelWeights.NValues = k;
}

// Negative indices and edges from a vertex to itself are dropped. The table remembers what was
// listed, so a side shared by two faces comes out once without searching the list.
void AddEdgeOnce(PairTable& seen, DynArray<IntPair>& list, int a, int b) {
    if (a < 0 || b < 0 || a == b) return;
    const UniKey2 key = EdgeKey(a, b);
    if (seen.Get(key)) return;
    seen.Add(key, 1);
    list.Add(Sorted(a, b));
}

// The output is emptied first, so callers can reuse one array for many faces.
void FaceRing(const UniHash<int, int>& table, int f, DynArray<int>& out) {
    out.NValues = 0;
    ForEachRingEntry(table, f, [&](int v) { out.Add(v); });
}

}  // namespace

// ---------------------------------------------------------------------------
// The 3D view

void UV_map_Tool::SelectHovered(bool startOfGesture) {
    // Called with true at the press and with false on each move of the drag. Everything the pen
    // covers is added, or removed with ctrl, and the caller pushes the undo entry.
    ClusteredMesh& mesh = Mesh;
    const bool shift = app::IsShiftPressed(), ctrl = app::IsCtrlPressed();
    const RetopoPick& hover = mesh.Hover;
    const bool nothing = hover.Vertex == -1 && hover.EdgeA == -1 && hover.Face == -1;
    // This is the only place where the 3D selection is emptied: a plain press on an empty spot. A
    // plain press on an element adds to what is selected, just as with shift.
    if (startOfGesture && nothing && !shift && !ctrl) {
        mesh.SelVerts.NValues = mesh.SelWeights.NValues = 0;
        mesh.SelEdges.NValues = 0;
        mesh.SelFaces.NValues = 0;
    }
    // The first element met decides the kind, and TweakAuto goes off so that the rest of the drag
    // keeps it. The tests are independent: a hover that holds both an edge and a face turns on
    // both kinds.
    if (TweakAuto) {
        if (hover.EdgeA != -1 && hover.EdgeB != -1) TweakAuto = false, TweakEdges = true;
        if (hover.Vertex != -1) TweakAuto = false, TweakVerts = true;
        if (hover.Face != -1) TweakAuto = false, TweakFaces = true;
    }
    if (TweakVerts) {
        DynArray<int> picked;
        // Vertices are taken by the pen alone, without a hovered one being needed, unlike the
        // edges and faces below.
        mesh.SelectVertsInPen(picked);
        for (int v : picked) {
            const bool selected = IndexIn(mesh.SelVerts, v) >= 0;
            if (!selected && !ctrl) SelectVertex(mesh, v);
            else if (selected && ctrl) DeselectVertex(mesh, v);
        }
    }
    if (TweakEdges && hover.EdgeA != -1 && hover.EdgeB != -1) {
        DynArray<IntPair> picked;
        mesh.SelectEdgesInPen(picked);
        for (const IntPair& e : picked) {
            const bool selected = IndexIn(mesh.SelEdges, e) >= 0;
            if (!selected && !ctrl) mesh.SelEdges.Add(e);
            else if (selected && ctrl) RemoveAll(mesh.SelEdges, e);
        }
    }
    if (TweakFaces && hover.Face != -1) {
        DynArray<int> picked;
        mesh.SelectFacesInPen(picked);
        for (int f : picked) {
            const bool selected = IndexIn(mesh.SelFaces, f) >= 0;
            if (!selected && !ctrl) mesh.SelFaces.Add(f);
            else if (selected && ctrl) RemoveAll(mesh.SelFaces, f);
        }
    }
}

// ---------------------------------------------------------------------------
// The UV preview

bool ClusteredMesh::PickSelectUV(float u, float v, bool startOfGesture) {
    UV_map_Tool& tool = *GetUVMapTool();
    // In this mode the element flags are set again on every call, so that whole islands are picked
    // whatever kind was chosen before.
    if (tool.GetWorkMode() == 13) {
        tool.uvBody = true;
        tool.uvVerts = tool.uvEdges = tool.uvFaces = tool.uvBrush = tool.uvTweak = false;
        tool.TweakFaces = true;
        tool.TweakAuto = tool.TweakAutoPicked = tool.TweakVerts = tool.TweakEdges = false;
    }
    const bool shift = app::IsShiftPressed(), ctrl = app::IsCtrlPressed();
    if (tool.uvSelect) {
        if (tool.uvEdges) {
            // The start of a gesture drops the other two kinds even with shift or ctrl held, so
            // the selection does not mix kinds. The vertex and face branches do the same.
            if (startOfGesture) SelFaces.NValues = SelUVVerts.NValues = 0;
            const IntPair e = PickUVEdge(u, v);
            if (e.a >= 0 && e.b >= 0) {
                const IntPair key = Sorted(e.a, e.b);
                const bool present = IndexIn(SelUVEdges, key) >= 0;
                if (shift) {
                    if (!present) SelUVEdges.Add(key);
                } else if (ctrl) {
                    if (present) RemoveAll(SelUVEdges, key);
                } else if (startOfGesture) {
                    // A plain gesture replaces the selection once, with its first edge, and adds
                    // the edges met later in the drag. A press that hits no edge leaves the
                    // selected edges as they were, and the vertex branch behaves the same way.
                    SelUVEdges.NValues = 0;
                    SelUVEdges.Add(key);
                } else if (!present) {
                    SelUVEdges.Add(key);
                }
            }
        }
        if (tool.uvVerts) {
            if (startOfGesture) SelFaces.NValues = SelUVEdges.NValues = 0;
            const int t = PickUVVertex(u, v);
            if (t >= 0) {
                if (ctrl) {
                    RemoveAll(SelUVVerts, t);
                } else if (shift) {
                    AddOnce(SelUVVerts, t);
                } else {
                    if (startOfGesture) SelUVVerts.NValues = 0;
                    AddOnce(SelUVVerts, t);
                }
            }
        }
        if (tool.uvFaces || tool.uvBody) {
            if (startOfGesture) SelUVEdges.NValues = SelUVVerts.NValues = 0;
            DynArray<int> faces;
            const int f = PickUVFace(u, v);
            if (f >= 0) faces.Add(f);
            // The picked face grows to its whole island before the modifiers are applied, so ctrl
            // takes out complete islands too.
            if (tool.uvBody && faces.NValues > 0) {
                RebuildUVEdgeFaces();
                for (int round = 0; round < 1000 && GrowToUVIslands(faces); ++round) {
                }
            }
            if (ctrl) {
                for (int g : faces) RemoveAll(SelFaces, g);
            } else if (shift) {
                for (int g : faces) AddOnce(SelFaces, g);
            } else {
                // A plain press starts a new face selection, also on empty
                // UV space.
                if (startOfGesture) SelFaces.NValues = 0;
                for (int g : faces) AddOnce(SelFaces, g);
            }
        }
    }
    DropOutOfRangeSelections();
    return true;
}

void UV_map_Tool::DoDab(float x, float y, float width, float height) {
    // Both buffers are released first, so nothing of an earlier shape is reused. Only the lasso,
    // contour and spline shapes build a new mask from the stroke points.
    paint::SelectionShapeBuffer.Free();
    paint::ViewDepthBuffer.Free();
    const int shape = paint::ShapeMode;
    if (shape == paint::kShapeLasso || shape == paint::kShapeContour || shape == paint::kShapeSpline)
        paint::SelectionShapeBuffer.Build(paint::StrokePointList, false);
    const float rect[4] = {x, y, width, height};
    SelectUVByShape(rect);
}

bool UV_map_Tool::SelectUVByShape(const float rect[4]) {
    ClusteredMesh& mesh = Mesh;
    // The shape is reported as handled while such a gizmo handle is active, and the selection is
    // not touched.
    if (mesh.UVGizmoHandle >= 100) return true;
    // The scale is brought up to date before the view rectangle and UVToScreen are used, as both
    // tests below compare positions on the screen.
    UpdateUVViewScale();
    float view[4];
    GetUVViewRect(view);
    // Rectangles are left, top, width, height. A view from 0 to 500 and a shape starting at 600
    // are apart; ones that only touch are not. In that case the call returns false before any undo
    // entry or change.
    const bool apart = rect[0] > view[0] + view[2] || view[0] > rect[0] + rect[2] || rect[1] > view[1] + view[3] ||
                       view[1] > rect[1] + rect[3];
    if (!(view[2] > 0) || !(view[3] > 0) || apart) return false;
    // A UV vertex counts when it lies in the visible part of the preview and under the shape's
    // mask, so vertices scrolled out of the panel cannot be selected.
    auto inside = [&](int t) {
        if (t < 0 || t >= mesh.UVVerts.NValues) return false;
        const comms::cVec2 s = UVToScreen(mesh.UVVerts[t].TexU, mesh.UVVerts[t].TexV);
        if (s.x < view[0] || s.x > view[0] + view[2] || s.y < view[1] || s.y > view[1] + view[3]) return false;
        return paint::MaskShapeValue(s.x, s.y) > 0;
    };
    DynArray<int> uvs, faces;
    DynArray<IntPair> sides;
    if (uvVerts)
        for (int t = 0; t < mesh.UVVerts.NValues; ++t)
            if (mesh.UVVerts[t].UVSet == mesh.CurUVSet && inside(t)) uvs.Add(t);
    DynArray<int> ring;
    if (uvFaces || uvBody) {
        for (int f = 0; f < mesh.Faces.NValues; ++f) {
            if (mesh.Faces[f].UVSet != mesh.CurUVSet) continue;
            FaceRing(mesh.FaceUVs, f, ring);
            // One corner under the shape is enough to take a face. A shape drawn wholly inside a
            // large face touches no corner and does not select it.
            for (int t : ring)
                if (inside(t)) {
                    faces.Add(f);
                    break;
                }
        }
        if (uvBody && faces.NValues > 0) {
            mesh.RebuildUVEdgeFaces();
            for (int round = 0; round < 1000 && mesh.GrowToUVIslands(faces); ++round) {
            }
        }
    }
    if (uvEdges) {
        // Sides shared by several faces are met once per face, and the table keeps them single. A
        // side is taken when either of its ends is inside.
        PairTable seen(1024);
        for (int f = 0; f < mesh.Faces.NValues; ++f) {
            if (mesh.Faces[f].UVSet != mesh.CurUVSet) continue;
            FaceRing(mesh.FaceUVs, f, ring);
            for (int k = 1; k < ring.NValues; ++k)
                if (inside(ring[k - 1]) || inside(ring[k])) AddEdgeOnce(seen, sides, ring[k - 1], ring[k]);
        }
    }
    // The elements are gathered before this point and the selection changes only after it, so the
    // undo entry holds the old selection.
    PushRetopoUndo(0);
    const bool shift = app::IsShiftPressed(), ctrl = app::IsCtrlPressed();
    if (!shift && !ctrl) mesh.ClearSelections();
    // Ctrl is tested before shift, so with both held the elements are removed.
    if (ctrl) {
        for (int t : uvs) RemoveAll(mesh.SelUVVerts, t);
        for (const IntPair& e : sides) RemoveAll(mesh.SelUVEdges, e);
        for (int f : faces) RemoveAll(mesh.SelFaces, f);
    } else {
        for (int t : uvs) AddOnce(mesh.SelUVVerts, t);
        for (const IntPair& e : sides) AddOnce(mesh.SelUVEdges, e);
        for (int f : faces) AddOnce(mesh.SelFaces, f);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Conversions between the element kinds

void ClusteredMesh::SelectionToEdges(bool pushUndo) {
    // With nothing to convert, the present edge selection is kept. Otherwise it is replaced, not
    // extended, by the converted elements.
    if (SelVerts.NValues == 0 && SelFaces.NValues == 0) return;
    if (pushUndo) PushRetopoUndo(1);
    SelEdges.NValues = 0;
    PairTable seen(uint32_t(SelVerts.NValues * 4 + SelFaces.NValues * 4 + 16));
    // A vertex contributes all its edges, not just those between selected vertices: one selected
    // vertex with four neighbours gives four edges.
    for (int v : SelVerts) ForEachRingEntry(VertNeighbours, v, [&](int w) { AddEdgeOnce(seen, SelEdges, v, w); });
    DynArray<int> ring;
    for (int f : SelFaces) {
        FaceRing(FaceVerts, f, ring);
        for (int k = 1; k < ring.NValues; ++k) AddEdgeOnce(seen, SelEdges, ring[k - 1], ring[k]);
    }
    // The sources are emptied last, after both loops have read them. The weights go together with
    // the vertices.
    SelVerts.NValues = SelWeights.NValues = 0;
    SelFaces.NValues = 0;
}

// Faces are reached through edges: a selected edge gives the faces on it, a selected vertex the
// faces on all edges around it. The old face selection is replaced.
void ClusteredMesh::SelectionToFaces(bool pushUndo) {
    if (SelEdges.NValues == 0 && SelVerts.NValues == 0) return;
    if (pushUndo) PushRetopoUndo(1);
    SelFaces.NValues = 0;
    // A face around a vertex is met through more than one of its edges; the marks keep it from
    // being listed again.
    BitArray listed;
    auto addFacesOf = [&](int a, int b) {
        ForEachRingEntry(EdgeFaces, EdgeKey(a, b), [&](int f) {
            if (f >= 0) MarkedIndexList::AddMarked(SelFaces, f, listed);
        });
    };
    for (int v : SelVerts) ForEachRingEntry(VertNeighbours, v, [&](int w) { addFacesOf(v, w); });
    for (const IntPair& e : SelEdges) addFacesOf(e.a, e.b);
    SelVerts.NValues = SelWeights.NValues = 0;
    SelEdges.NValues = 0;
}

// Selected vertices alone are no reason to convert, so they and their weights stay. With edges or
// faces present, the old vertices are replaced by the ends and corners of those.
void ClusteredMesh::SelectionToVertices(bool pushUndo) {
    if (SelEdges.NValues == 0 && SelFaces.NValues == 0) return;
    if (pushUndo) PushRetopoUndo(1);
    SelVerts.NValues = 0;
    BitArray listed;
    auto add = [&](int v) {
        if (v >= 0 && v < Positions.NValues) MarkedIndexList::AddMarked(SelVerts, v, listed);
    };
    for (const IntPair& e : SelEdges) add(e.a), add(e.b);
    for (int f : SelFaces) ForEachRingEntry(FaceVerts, f, add);
    SelEdges.NValues = 0;
    SelFaces.NValues = 0;
    SelWeights.NValues = 0;
    // The old weights belonged to the old list, so the new list gets one full weight for each
    // vertex, which keeps both lists equally long.
    for (int i = 0; i < SelVerts.NValues; ++i) SelWeights.Add(1.0f);
}

void ClusteredMesh::UVSelectionToFaces() {
    if (SelUVEdges.NValues == 0 && SelUVVerts.NValues == 0) return;
    // The links are keyed by UV vertices, not mesh vertices, and are built only for this call.
    // Faces across a seam use other UV vertices and are therefore not picked up.
    UVTopology topology;
    topology.Build(*this);
    PushRetopoUndo(1);
    SelFaces.NValues = 0;
    BitArray listed;
    auto addFacesOf = [&](int a, int b) {
        ForEachRingEntry(topology.UVEdgeTable, EdgeKey(a, b), [&](int f) {
            if (f >= 0) MarkedIndexList::AddMarked(SelFaces, f, listed);
        });
    };
    for (int t : SelUVVerts) ForEachRingEntry(topology.UVLinks, t, [&](int w) { addFacesOf(t, w); });
    for (const IntPair& e : SelUVEdges) addFacesOf(e.a, e.b);
    SelUVVerts.NValues = 0;
    SelUVEdges.NValues = 0;
}

// The UV counterpart of SelectionToEdges: a UV vertex gives all its links, a face the sides of its
// UV ring. Both sources are emptied once the edges are listed.
void ClusteredMesh::UVSelectionToUVEdges() {
    if (SelFaces.NValues == 0 && SelUVVerts.NValues == 0) return;
    PushRetopoUndo(1);
    UVTopology topology;
    topology.Build(*this);
    SelUVEdges.NValues = 0;
    PairTable seen(uint32_t(SelUVVerts.NValues * 4 + SelFaces.NValues * 4 + 16));
    for (int t : SelUVVerts) ForEachRingEntry(topology.UVLinks, t, [&](int w) { AddEdgeOnce(seen, SelUVEdges, t, w); });
    DynArray<int> ring;
    for (int f : SelFaces) {
        FaceRing(FaceUVs, f, ring);
        for (int k = 1; k < ring.NValues; ++k) AddEdgeOnce(seen, SelUVEdges, ring[k - 1], ring[k]);
    }
    SelUVVerts.NValues = 0;
    SelFaces.NValues = 0;
}

// Collects the ends of the UV edges and the UV corners of the faces, each once. Unlike the 3D
// conversion it has no weights to rebuild.
void ClusteredMesh::UVSelectionToUVVertices() {
    if (SelUVEdges.NValues == 0 && SelFaces.NValues == 0) return;
    PushRetopoUndo(1);
    SelUVVerts.NValues = 0;
    BitArray listed;
    auto add = [&](int t) {
        // Indices outside the UV vertex array are dropped before they can reach the bit array or
        // the selection.
        if (t >= 0 && t < UVVerts.NValues) MarkedIndexList::AddMarked(SelUVVerts, t, listed);
    };
    for (const IntPair& e : SelUVEdges) add(e.a), add(e.b);
    for (int f : SelFaces) ForEachRingEntry(FaceUVs, f, add);
    SelUVEdges.NValues = 0;
    SelFaces.NValues = 0;
}

}  // namespace retopo

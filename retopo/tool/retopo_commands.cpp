// The context commands of the retopology room: the command lists of the
// work modes and what each entry does, the hide tool's commands, the face
// selection by corner count, the selection clearing, the parallel snapping
// of vertices onto the sculpture and the override of "MergeSelectedOnly".
#include <cstring>
#include <string>
#include <vector>

#include <tbb/parallel_for.h>

#include "app/input/input_queries.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/snapping.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/uv/uv_commands.h"
#include "retopo/tool/retopo_room_tool.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/ray_tests.h"
#include "ui/options/option_values.h"

namespace retopo {

namespace {

// The registry keeps the list under its name, so it is filled while still empty and not again. An
// entry's number is its place in the list, headings included.
Enumerator* FilledList(Enumerator* e, std::initializer_list<const char*> entries) {
    if (e->GetCount() == 0)
        for (const char* k : entries) e->Add(k, e->GetCount());
    return e;
}

Enumerator* StrokeCommands() {
    return FilledList(EnumeratorRegistry::GetOrCreate("RETOPOCMD_STROKES"),
                      {"*Commands", "ClearLines", "SmoothLines", "DelStroke"});
}

Enumerator* EdgeCommands() {
    return FilledList(EnumeratorRegistry::GetOrCreate("RETOPOCMD_EDGE"),
                      {"*Commands", "sfTransform", "seSpin", "seSpinBack", "seExtrude", "seSplit", "seCollapse",
                       "seDelete", "seEdgeLoop", "seEdgeRing", "seSelSharp", "seBevel", "uvSeams", "uvClrSeams"});
}

Enumerator* FaceCommands() {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("RETOPOCMD_FACE");
    if (e->GetCount() == 0) {
        for (const char* k : {"*Commands", "sfTransform", "sfDelete", "sfClone"}) e->Add(k, e->GetCount());
        // The option counts at the first fill; a later change leaves a filled list as it is. With
        // these two entries sfSubdiv has index 5, without them 3, so an index means something only
        // together with its list.
        if (ui::opt::ShowBetaTools)
            for (const char* k : {"sfExtrudeNormal", "sfExtrudeFree"}) e->Add(k, e->GetCount());
        for (const char* k : {"sfSubdiv", "sfHide", "sfInvHidden", "sfUnhide"}) e->Add(k, e->GetCount());
    }
    return e;
}

Enumerator* DefaultCommands() {
    return FilledList(EnumeratorRegistry::GetOrCreate("RETOPOCMD"), {"*Commands", "sfTransform", "ImportRM", "ExportRM",
                                                                     "SnapRT", "ApplyTS", "ClearTM", "ApplyTSm",
                                                                     "ApplyTSym"});
}

// The text of the index-th numbered entry (headings begin with "*").
const char* NumberedEntry(Enumerator* list, int index) {
    if (!list || index < 0) return nullptr;
    int position = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
        const char* name = list->GetName(i);
        // Headings and nameless entries take no number: index 0 in the stroke list is
        // "ClearLines", though it stands at place 1.
        if (!name || name[0] == '*') continue;
        if (position++ == index) return name;
    }
    return nullptr;
}

}  // namespace

// Adds the mirror images of the selected faces and vertices to the selection and leaves the edges
// to the mesh. Without symmetry the selection stays as it is.
void MirrorSelection(ClusteredMesh& m) {
    if (paint::SymmetryFlags == 0) return;
    // The count is taken before the loop, so the images added at the end are not mirrored in turn.
    const int faces = m.SelFaces.NValues;
    for (int i = 0; i < faces; ++i) {
        const int r = m.GetMirrorFace(m.SelFaces[i]);
        if (r < 0 || r == m.SelFaces[i]) continue;
        bool listed = false;
        for (int k = 0; k < m.SelFaces.NValues && !listed; ++k) listed = m.SelFaces[k] == r;
        if (!listed) m.SelFaces.Add(r);
    }
    const int verts = m.SelVerts.NValues;
    for (int i = 0; i < verts; ++i) {
        const int r = m.GetMirrorVert(m.SelVerts[i]);
        if (r < 0 || r == m.SelVerts[i]) continue;
        bool listed = false;
        for (int k = 0; k < m.SelVerts.NValues && !listed; ++k) listed = m.SelVerts[k] == r;
        if (listed) continue;
        m.SelVerts.Add(r);
        // Weights run parallel to the vertices when there are any: an image takes the weight of
        // its source, 0.5 for 0.5, and 1 where the source has none.
        if (m.SelWeights.NValues > 0) m.SelWeights.Add(i < m.SelWeights.NValues ? m.SelWeights[i] : 1.0f);
    }
    m.SymmetrizeSelEdges();
}

namespace {

// The state the snapping loop's tasks read: one loop at a time.
struct SnapLoop {
    ClusteredMesh* mesh = nullptr;
    const int* vertices = nullptr;
    int count = 0;
};
SnapLoop g_snap;

// How much surface the nearest-vertex search covers: the paint model's
// faces.
int SurfaceSizeEstimate() { return scene::AppScene.Faces.NValues; }

// Snaps the listed vertices along their normals; the nearest-vertex search
// gets its box tree only for jobs larger than the estimate / divisor.
void SnapInParallel(ClusteredMesh& m, const std::vector<int>& vertices, int divisor) {
    if (vertices.empty()) return;
    // The division is whole-numbered: 1,000,000 faces and a divisor of 20000 give 50, so the tree
    // is built from 51 vertices on. With fewer faces than the divisor the quotient is 0 and a
    // single vertex is enough.
    const bool index =
        ui::opt::SnappingMethod2 == kSnapToNearestVertex && int(vertices.size()) > SurfaceSizeEstimate() / divisor;
    // The tree is complete before the tasks start and freed after the last one ends, since
    // parallel_for waits for them.
    if (index) scene::BuildSurfaceBoxTree();
    g_snap = SnapLoop{&m, vertices.data(), int(vertices.size())};
    // Every task reads the normals and the sculpture and writes its own
    // vertex only.
    tbb::parallel_for(0, g_snap.count, [](int i) {
        ClusteredMesh& mesh = *g_snap.mesh;
        const int v = g_snap.vertices[i];
        // The normal of the faces around the vertex; a loose point has none
        // and takes the nearest point of the surface.
        const comms::cVec3 n = mesh.VertexNormalFromFaces(v);
        mesh.Positions[v] = mesh.SnapToSurface(mesh.Positions[v], n, nullptr, false);
    });
    // Drops the pointers into the caller's list, which may be gone after this call.
    g_snap = SnapLoop{};
    if (index) scene::FreeSurfaceBoxTree();
}

// One value deep: a second override before the restore would replace the value first saved.
bool g_savedMergeSelectedOnly = false;

}  // namespace

void SnapVertexList(ClusteredMesh& mesh, const DynArray<int>& vertices) {
    std::vector<int> list;
    list.reserve(size_t(vertices.NValues));
    // Seen as unsigned, -1 is 4294967295, so one comparison turns away negative indices as well as
    // those past the end.
    for (int v : vertices)
        if (uint32_t(v) < uint32_t(mesh.Positions.NValues)) list.push_back(v);
    SnapInParallel(mesh, list, 5000);
}

// The order of the tests decides: in mode 13 edges win over faces if both are on, and mode 13 with
// neither gets the default list.
Enumerator* RetopoTool::GetCommandList() {
    const int stored = UV_WorkMode;
    if (stored == 12) return StrokeCommands();
    if ((stored == 13 && TweakEdges) || stored == 17) return EdgeCommands();
    if (stored == 13 && TweakFaces) return FaceCommands();
    if (stored < 3) return UVCommandList(*this, true);
    return DefaultCommands();
}

// The index counts entries of the list that belongs to the present mode, so mode and tweak flags
// must not change between showing the list and running the entry.
void RetopoTool::RunCommand(int index) {
    FreeOverlayMesh();
    if (UV_WorkMode < 3) {
        RunUVCommandCode(*this, UVCommandCode(index, true));
        return;
    }
    if (const char* name = NumberedEntry(GetCommandList(), index)) RunCommandByName(name);
}

// True says that the name was known, even if an empty selection left nothing to do.
bool RetopoTool::RunCommandByName(const char* nameText) {
    if (!nameText) return false;
    const std::string name = nameText;
    ClusteredMesh& m = Mesh;
    // For commands that remove or rebuild faces: the connectivity is renewed first, then the
    // check, the tool's face index and the clearing of dead selections follow. Commands that
    // change just visibility or seams do without it.
    auto cleanUp = [&] {
        m.RebuildConnectivity();
        m.ValidateTopology(false);
        RebuildFaceIndex();
        m.DropDeadSelections();
        m.Changed = true;
    };
    if (name == "ClearLines") {
        // The undo step comes before the change, so that it can hold the former state. Branches
        // without one hand the work to another function or set a flag.
        PushRetopoUndo(0);
        ClearStrokes();
    } else if (name == "SmoothLines") {
        PushRetopoUndo(0);
        Strokes.SmoothAll();
    } else if (name == "DelStroke") {
        PushRetopoUndo(0);
        DropPickedStroke();
    } else if (name == "sfTransform") {
        TransformSelection();
    } else if (name == "seSpin") {
        SpinEdges();
    } else if (name == "seSpinBack") {
        SpinEdgesBack();
    } else if (name == "seExtrude") {
        ExtrudeArmed = 1;
    } else if (name == "seSplit") {
        SplitPreviewKeyFlag = true;
    } else if (name == "seCollapse") {
        PushRetopoUndo(0);
        // A copy, because the collapses may change SelEdges while the loop is still running.
        const std::vector<IntPair> edges(m.SelEdges.begin(), m.SelEdges.end());
        for (const IntPair& e : edges) m.CollapseEdgeMirrored(e.a, e.b, false);
        cleanUp();
    } else if (name == "seDelete") {
        PushRetopoUndo(0);
        MirrorSelection(m);
        const std::vector<IntPair> edges(m.SelEdges.begin(), m.SelEdges.end());
        for (const IntPair& e : edges) m.DissolveEdge(e.a, e.b);
        cleanUp();
    } else if (name == "seEdgeLoop") {
        PushRetopoUndo(0);
        m.GrowSelEdgeLoops();
    } else if (name == "seEdgeRing") {
        PushRetopoUndo(0);
        m.ExtendSelectedEdgesToRings();
    } else if (name == "seSelSharp") {
        SelectSharpEdgesCommand();
    } else if (name == "seBevel") {
        BevelEdges();
    } else if (name == "uvSeams" || name == "uvClrSeams") {
        PushRetopoUndo(0);
        for (const IntPair& e : m.SelEdges) {
            // Seams are kept by edge key apart from the faces, so marking or clearing them is
            // followed by a new face index but no repair of the connectivity.
            const UniKey2 key = EdgeKey(e.a, e.b);
            if (name == "uvSeams") {
                m.SeamEdges.Replace(key, 1);
            } else {
                m.SeamEdges.RemoveNth(key, -1);
            }
        }
        RebuildFaceIndex();
        m.Changed = true;
    } else if (name == "sfDelete") {
        PushRetopoUndo(0);
        // The deletions go by index, so a face must keep its index while others are removed.
        const std::vector<int> faces(m.SelFaces.begin(), m.SelFaces.end());
        for (int f : faces) m.DeleteFace(f, false);
        cleanUp();
    } else if (name == "sfClone") {
        CloneSelection();
    } else if (name == "sfExtrudeNormal") {
        ExtrudeAlongNormal();
    } else if (name == "sfExtrudeFree") {
        ExtrudeFree(true);
    } else if (name == "sfSubdiv") {
        PushRetopoUndo(0);
        MirrorSelection(m);
        SplitFacesToQuads(m, m.SelFaces);
        m.RebuildConnectivity();
        m.UpdateNormals(true);
        cleanUp();
    } else if (name == "sfHide") {
        PushRetopoUndo(0);
        MirrorSelection(m);
        for (int f : m.SelFaces)
            if (uint32_t(f) < uint32_t(m.Faces.NValues)) m.Faces[f].Shown = false;
        // Hidden faces must not stay selected, or the next face command would still act on them.
        m.SelFaces.NValues = 0;
        m.Changed = true;
    } else if (name == "sfInvHidden") {
        PushRetopoUndo(0);
        for (ClusteredFace& f : m.Faces) f.Shown = !f.Shown;
        m.Changed = true;
    } else if (name == "sfUnhide") {
        PushRetopoUndo(0);
        for (ClusteredFace& f : m.Faces) f.Shown = true;
        m.Changed = true;
    } else if (name == "ImportRM") {
        ImportRawMesh();
    } else if (name == "ExportRM") {
        ExportRawMesh();
    } else if (name == "SnapRT") {
        // SnapToSurface pushes its own undo step, so none is pushed here.
        SnapToSurface();
    } else if (name == "ApplyTS") {
        PushRetopoUndo(0);
        SubdivideCurrentGroup(m);
        RebuildFaceIndex();
    } else if (name == "ClearTM") {
        PushRetopoUndo(0);
        m.Clear();
        RebuildFaceIndex();
    } else if (name == "ApplyTSm") {
        PushRetopoUndo(0);
        SmoothMesh(m);
    } else if (name == "ApplyTSym") {
        PushRetopoUndo(0);
        ApplySymmetry(m, false);
        RebuildFaceIndex();
    } else {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The hide tool's commands

void RetopoTool::OnUnhideObject() {
    if (!IsActive()) return;
    PushRetopoUndo(0);
    for (ClusteredFace& f : Mesh.Faces) f.Shown = true;
    Mesh.Changed = true;
}

void RetopoTool::OnInvertHide() {
    if (!IsActive()) return;
    PushRetopoUndo(0);
    for (ClusteredFace& f : Mesh.Faces) f.Shown = !f.Shown;
    Mesh.Changed = true;
}

void RetopoTool::OnDeleteHidden() {
    if (!IsActive()) return;
    PushRetopoUndo(0);
    DynArray<int> ring;
    for (int f = 0; f < Mesh.Faces.NValues; ++f)
        if (!Mesh.Faces[f].Shown && Mesh.GetFaceVertRing(f, ring) > 0) Mesh.DeleteFace(f, false);
    Mesh.RebuildConnectivity();
    Mesh.ValidateTopology(false);
    RebuildFaceIndex();
    Mesh.DropDeadSelections();
    Mesh.Changed = true;
}

namespace {

// The faces of the other state next to the faces that are shown == from;
// they all change only after the whole scan, so one call moves one ring.
void MoveHiddenBorder(ClusteredMesh& m, bool fromShown) {
    // Faces wait here because an immediate change would spread: in a strip 0 to 4 with 2 hidden,
    // hiding 3 at once would make the scan hide 4 as well. Collected first, the result is 1, 2 and
    // 3.
    std::vector<int> collected;
    DynArray<FaceNeighbour> around;
    for (int f = 0; f < m.Faces.NValues; ++f) {
        if (m.Faces[f].Shown != fromShown) continue;
        m.GetFaceNeighbours(f, around);
        for (const FaceNeighbour& n : around)
            if (uint32_t(n.Face) < uint32_t(m.Faces.NValues) && m.Faces[n.Face].Shown != fromShown)
                collected.push_back(n.Face);
    }
    for (int f : collected) m.Faces[f].Shown = fromShown;
    m.Changed = true;
}

}  // namespace

void RetopoTool::OnExpandHide() {
    // The state passed in is the one that spreads: false lets the hidden region grow by a ring,
    // true takes a ring off it.
    if (IsActive()) MoveHiddenBorder(Mesh, false);
}

void RetopoTool::OnContractHide() {
    if (IsActive()) MoveHiddenBorder(Mesh, true);
}

// ---------------------------------------------------------------------------
// Selections

void RetopoTool::SelectFacesByCornerCount(int kind) {
    PushRetopoUndo(1);
    TweakFaces = true;
    TweakVerts = TweakEdges = TweakAuto = false;
    UV_WorkMode = 13;
    if (!app::IsShiftPressed()) Mesh.SelFaces.NValues = 0;
    // One flag per face keeps new entries free of duplicates without a search; with Shift the
    // faces already selected are flagged first.
    std::vector<char> listed(size_t(Mesh.Faces.NValues), 0);
    for (int f : Mesh.SelFaces)
        if (uint32_t(f) < listed.size()) listed[size_t(f)] = 1;
    DynArray<int> ring;
    for (int f = 0; f < Mesh.Faces.NValues; ++f) {
        if (!Mesh.Faces[f].Shown) continue;
        const int n = Mesh.GetFaceVertRing(f, ring);
        if (n < 1) continue;
        // Kind 5 stands for five corners or more. A kind other than 3, 4 and 5 takes no face, yet
        // without Shift the old selection is already gone by then.
        const bool taken = kind == 3 ? n == 3 : kind == 4 ? n == 4 : kind == 5 ? n > 4 : false;
        if (!taken || listed[size_t(f)]) continue;
        listed[size_t(f)] = 1;
        Mesh.SelFaces.Add(f);
    }
    Mesh.Changed = true;
    // The command list depends on the mode and flags set above, so the panel of the active tool
    // has to be built anew.
    if (paint::GetActiveTool() == this) paint::RebuildToolPanel();
}

void RetopoTool::ClearSelection() {
    PushRetopoUndo(0);
    Mesh.SelFaces.NValues = 0;
    Mesh.SelVerts.NValues = 0;
    Mesh.SelWeights.NValues = 0;
    Mesh.SelEdges.NValues = 0;
    TweakAuto = true;
    TweakAutoPicked = TweakEdges = TweakVerts = TweakFaces = false;
    Mesh.Changed = true;
}

void RetopoTool::SnapToSurface() {
    PushRetopoUndo(0);
    const bool autoSnap = AutoSnap;
    // Forced on for the length of the snap and put back at the end, so the code between must not
    // return early.
    AutoSnap = true;
    // The vertices in use: the corners of the shown faces of the current
    // group and UV set, and the loose points.
    Mesh.UpdateVisibleVerts();
    const BitArray& used = Mesh.VisibleVerts;
    const int count = Mesh.Positions.NValues;
    std::vector<int> list;
    // A vertex selection narrows the job just in mode 13 with vertex tweaking; otherwise the
    // vertices in use are all snapped. A selected vertex that is not in use is left out.
    if (UV_WorkMode == 13 && TweakVerts && Mesh.SelVerts.NValues > 0) {
        for (int v : Mesh.SelVerts)
            if (uint32_t(v) < uint32_t(count) && used.Test(v)) list.push_back(v);
    } else {
        for (int v = 0; v < count; ++v)
            if (used.Test(v)) list.push_back(v);
    }
    SnapInParallel(Mesh, list, 20000);
    Mesh.Changed = true;
    AutoSnap = autoSnap;
}

void RetopoTool::OverrideMergeSelectedOnly(bool value) {
    g_savedMergeSelectedOnly = MergeSelectedOnly;
    MergeSelectedOnly = value;
}

// Without an override before it this writes false, the initial value.
void RetopoTool::RestoreMergeSelectedOnly() { MergeSelectedOnly = g_savedMergeSelectedOnly; }

}  // namespace retopo

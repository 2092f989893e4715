// The command lists of the UV modes, the code dispatch, and the bodies of
// the UV commands, the group buttons and the retopology room's menu items.
#include "retopo/uv/uv_commands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/bitarray.h"
#include "app/input/input_queries.h"
#include "paint/tools/hide_tool.h"
#include "paint/tools/store_files.h"
#include "retopo/auto/quad_mesher.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_layout_ops.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/file/paint_undo.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/widget_tree.h"

namespace retopo {

using comms::cVec2;
using comms::cVec3;

namespace {

// The commands after the head, by element digit.
const char* const kTail4[] = {"RotateCW", "RotateCCW", "FlipU",     "FlipV",     "Strict",      "toABF",  "toLSCM",
                              "toPlanar", "uvHide",    "uvInvHide", "uvUnhide",  "uvUnhideAll", "CopyUV", "PasteUV"};
// The first five names match kTail4, so codes 18 to 22 mean the same for faces and for the body.
// After that the lists part: "uvHide" is code 23 here and 26 in kTail4. Inserting a name shifts
// the code of each name behind it, and RunUVCommandCode holds those codes as plain numbers.
const char* const kTail1[] = {"RotateCW", "RotateCCW", "FlipU",    "FlipV",      "Strict",
                              "uvHide",   "uvInvHide", "uvUnhide", "uvUnhideAll"};
// After the four shared turns and flips, the last eight names take codes 22 to 29 of the edge
// branch in RunUVCommandCode, in this order: "uvToLine" is 22, "uvClrSeams" is 29.
const char* const kTail2[] = {"RotateCW",     "RotateCCW",  "FlipU",  "FlipV",  "uvToLine",  "uvEquidist",
                              "uvHorizontal", "uvVertical", "uvLoop", "uvRing", "uvSeams", "uvClrSeams"};
// "uvRelax" falls on code 22, where the body and face lists have "Strict"; all three branches run
// RelaxSelectedUVs with 200.
const char* const kTail3[] = {"RotateCW", "RotateCCW", "FlipU", "FlipV", "uvRelax"};

// An entry's value is the list's count just before it is added, so the values run on from the head
// written by FillList, with the "*" headers counted too.
template <size_t N>
void AddAll(Enumerator* e, const char* const (&names)[N]) {
    for (const char* n : names) e->Add(n, e->GetCount());
}

// The order of the entries is the numbering that UVCommandCode relies on: button 0 is the entry
// after "*Commands", and "*Selected" takes no button number. With digit 0 no tail is added and the
// list ends at "uvInvSel".
void FillList(Enumerator* e, int digit, bool retopo) {
    auto add = [&](const char* n) { e->Add(n, e->GetCount()); };
    add("*Commands");
    // Leaving this name out moves the retopology buttons down by one. "RestoreUV" and "ApplyUV",
    // left out further on, move those from "STORE_UV" onwards down by two more.
    if (!retopo) add("ClearClusters");
    add("ClearEdges");
    add("AutoEdges");
    // Only the label depends on the element; under either name the button gives code 6.
    add(digit == 4 ? "SharpEdges" : "SharpSeams");
    for (const char* n : {"Unwrap", "PackUV", "PackUnf", "AutoSc", "UpdateIsl"}) add(n);
    if (!retopo) add("RestoreUV"), add("ApplyUV");
    for (const char* n : {"STORE_UV", "RESTORE_UV", "*Selected", "ClearSel", "uvInvSel"}) add(n);
    switch (digit) {
        case 4: AddAll(e, kTail4); break;
        case 1: AddAll(e, kTail1); break;
        case 2: AddAll(e, kTail2); break;
        case 3: AddAll(e, kTail3); break;
        default: break;
    }
}

constexpr float kQuarterTurn = 1.5707964f;

// The upkeep after faces went away.
void AfterFaceRemoval(UV_map_Tool& tool) {
    // The faces are already gone when this runs. Selections are pruned only after the topology and
    // the face index have been brought up to date.
    tool.Mesh.ValidateTopology(false);
    tool.RebuildFaceIndex();
    tool.Mesh.DropDeadSelections();
    tool.Mesh.Changed = true;
}

// The face qualifies for the group and UV set filters.
bool InCurrent(const ClusteredMesh& mesh, int f, bool group, bool uvSet) {
    // A filter that is off lets any face through. The index is used unchecked, so the caller tests
    // its range first, as SelectSharpEdges does.
    const ClusteredFace& face = mesh.Faces[f];
    return (!group || face.Group == mesh.CurGroup) && (!uvSet || face.UVSet == mesh.CurUVSet);
}

}  // namespace

// ---------------------------------------------------------------------------
// Lists and codes

int UVElementDigit(const UV_map_Tool& tool) {
    // The order decides when several flags are on, and it must stay the same as that of the
    // branches in RunUVCommandCode. Otherwise the panel would show one element's list while the
    // dispatch ran another element's commands.
    if (tool.uvBody) return 4;
    if (tool.uvFaces) return 1;
    if (tool.uvEdges) return 2;
    if (tool.uvVerts) return 3;
    return 0;
}

// The two inputs that shape a list are both part of its name, for example "RTPUV2" for retopology
// edges, so a filled list never needs refreshing. An empty count is the sign that it has not been
// built yet.
Enumerator* UVCommandList(const UV_map_Tool& tool, bool retopoNumbering) {
    const int digit = UVElementDigit(tool);
    const std::string name = std::string(retopoNumbering ? "RTPUV" : "UVMODES") + char('0' + digit);
    Enumerator* e = EnumeratorRegistry::GetOrCreate(name.c_str());
    if (e->GetCount() == 0) FillList(e, digit, retopoNumbering);
    return e;
}

// In the UV tool, button 0 is "ClearClusters" with code 3 and "uvInvSel" is button 14 with code
// 17. Codes below 3 belong to no button.
int UVCommandCode(int button, bool retopoNumbering) {
    if (!retopoNumbering) return button + 3;
    // The retopology lists lack "ClearClusters", "RestoreUV" and "ApplyUV".
    const int c = button + 4;
    // Up to "UpdateIsl", button 7 and code 11, only "ClearClusters" is lacking and 4 is added.
    // "STORE_UV" is button 8, which would give 12; skipping codes 12 and 13 as well makes it 14,
    // the code it has in the UV tool.
    return c > 11 ? button + 6 : c;
}

DynArray<int>& UVClipboard() {
    static DynArray<int> clipboard;
    return clipboard;
}

// Codes 3 to 21 run the same operation whatever element is chosen; 22 to 31 depend on the element
// flags. Some cases push the undo step here, while others leave it to the function they call, so
// look at the callee before adding or removing a push.
void RunUVCommandCode(UV_map_Tool& tool, int code) {
    ClusteredMesh& mesh = tool.Mesh;
    const bool verts = tool.uvVerts, edges = tool.uvEdges, faces = tool.uvFaces, body = tool.uvBody;
    switch (code) {
        case 3: ClearUVClusters(tool); return;
        case 4: ClearUVSeams(tool); return;
        case 5: AutoUVSeams(tool); return;
        case 6: tool.MarkSharpEdgesAsSeams(); return;
        case 7:
            PushRetopoUndo(0);
            mesh.UnwrapAndPackCharts();
            if (tool.UVView) tool.UVView->State |= ui::kStateVisible;
            mesh.Changed = true;
            ReportUnwrapFailures(mesh);
            return;
        case 8:
        case 9:
            PushRetopoUndo(0);
            // "PackUV" passes true and "PackUnf" false; nothing else differs between the two
            // codes.
            mesh.PackIntoRect(code == 8);
            mesh.Changed = true;
            return;
        case 10:
            mesh.AutoScaleCharts();
            mesh.Changed = true;
            return;
        case 11:
            PushRetopoUndo(0);
            // The same five steps follow a change of seams under codes 28 and 29. The face index
            // is rebuilt both before and after the islands are reread.
            mesh.ClearSelections();
            tool.RebuildFaceIndex();
            mesh.RereadIslands();
            tool.RebuildFaceIndex();
            return;
        case 12:
            mesh.Clear();
            // The last argument is true for the UV mesh of the paint model; the "UseCurrMesh" menu
            // item calls the same builder with false.
            BuildFromPaintScene(mesh, scene::AppScene, true);
            mesh.Changed = true;
            return;
        case 13: mesh.ApplyUVSetsToScene(1, 0, 0); return;
        case 14: paint::StoreToolData(&tool); return;
        case 15: paint::RestoreToolData(&tool); return;
        case 16: ClearUVSelections(tool); return;
        case 17: InvertUVSelection(tool); return;
        // The turn is in radians. With an aspect of 1, a positive quarter turn takes an offset of
        // (1, 0) from the pivot to (0, 1), and the negative one takes it to (0, -1).
        case 18: TransformSelectedUVs(tool, kQuarterTurn, false, false); return;
        case 19: TransformSelectedUVs(tool, -kQuarterTurn, false, false); return;
        case 20: TransformSelectedUVs(tool, 0, true, false); return;
        case 21: TransformSelectedUVs(tool, 0, false, true); return;
        default: break;
    }
    // From here the same number means different things: 26 is "uvHide" for the body, "uvUnhideAll"
    // for faces and "uvLoop" for edges. Numbers that the chosen element does not list fall through
    // without effect.
    if (code < 22 || code > 31) return;
    if (body) {
        switch (code) {
            // RelaxSelectedUVs pushes no undo step itself, so the dispatch does it first.
            // UnwrapSelectedFaces in the next case pushes its own; a second push here would make
            // the user undo twice.
            case 22: PushRetopoUndo(0), RelaxSelectedUVs(mesh, 200); break;
            case 23: UnwrapSelectedFaces(mesh, 0); break;
            case 24: UnwrapSelectedFaces(mesh, 1); break;
            case 25:
                PushRetopoUndo(0);
                mesh.ProjectSelectedChartsPlanar();
                mesh.Changed = true;
                break;
            // Subtracting the first code of the run gives the command number 0 to 3 of
            // SetUVFacesVisibility. The face branch subtracts 23 for the same reason.
            case 26: case 27: case 28: case 29: SetUVFacesVisibility(mesh, code - 26); break;
            case 30: mesh.CopySelectedFaces(UVClipboard()); break;
            case 31:
                // The mesh is marked as changed only when the paste reports success.
                if (mesh.PasteUV(UVClipboard())) mesh.Changed = true;
                break;
        }
    } else if (faces) {
        if (code == 22) PushRetopoUndo(0), RelaxSelectedUVs(mesh, 200);
        else if (code >= 23 && code <= 26) SetUVFacesVisibility(mesh, code - 23);
    } else if (edges) {
        switch (code) {
            // The chain functions, like the relaxation, leave the undo step to this switch.
            case 22: PushRetopoUndo(0), StraightenUVChains(mesh, false, false); break;
            case 23: PushRetopoUndo(0), SpaceUVChainsEvenly(mesh); break;
            case 24: PushRetopoUndo(0), StraightenUVChains(mesh, true, false); break;
            case 25: PushRetopoUndo(0), StraightenUVChains(mesh, false, true); break;
            case 26: case 27: PushRetopoUndo(0), ExtendSelectedUVEdges(mesh, code == 27); break;
            case 28: case 29:
                PushRetopoUndo(0);
                // UV vertices are translated to the mesh vertices they sit on, because seams are
                // keyed by mesh edge. The two sides of a cut edge have different UV vertices but
                // give the same key, so selecting either side reaches the same seam.
                for (const IntPair& e : mesh.SelUVEdges) {
                    if (e.a < 0 || e.b < 0 || e.a >= mesh.UVVerts.NValues || e.b >= mesh.UVVerts.NValues) continue;
                    const UniKey2 key = EdgeKey(mesh.UVVerts[e.a].Vert, mesh.UVVerts[e.b].Vert);
                    // The key is taken out for both commands and put back only for "uvSeams".
                    mesh.SeamEdges.RemoveNth(key, -1);
                    if (code == 28) mesh.SeamEdges.Add(key, 1);
                }
                // The selection can be cleared only now, since the loop above reads SelUVEdges.
                mesh.ClearSelections();
                tool.RebuildFaceIndex();
                mesh.RereadIslands();
                tool.RebuildFaceIndex();
                break;
        }
    } else if (verts) {
        if (code == 22) PushRetopoUndo(0), RelaxSelectedUVs(mesh, 200);
    }
}

// ---------------------------------------------------------------------------
// UV command bodies

void ClearUVClusters(UV_map_Tool& tool) {
    PushRetopoUndo(0);
    ClusteredMesh& mesh = tool.Mesh;
    // The caches are freed while Clusters still has its count; setting NValues to 0 first would
    // hide the entries from anything that walks the table.
    mesh.FreeClusterCaches();
    mesh.Clusters.NValues = 0;
    mesh.FixedClusters = 0;
    tool.RebuildFaceIndex();
}

void ClearUVSeams(UV_map_Tool& tool) {
    PushRetopoUndo(0);
    tool.Mesh.ClearSeams();
    tool.RebuildFaceIndex();
}

void AutoUVSeams(UV_map_Tool& tool) {
    PushRetopoUndo(0);
    // The argument is true only outside retopology mode.
    tool.Mesh.AutoSeamsByAxes(!tool.Mesh.RetopoMode);
    tool.Mesh.Changed = true;
}

void ClearUVSelections(UV_map_Tool& tool) {
    PushRetopoUndo(0);
    tool.Mesh.ClearSelections();
    tool.Mesh.Changed = true;
}

void InvertUVSelection(UV_map_Tool& tool) {
    PushRetopoUndo(0);
    ClusteredMesh& m = tool.Mesh;
    // A kind of element that is neither selected nor active is skipped. Without this test,
    // inverting while working on faces would also select each UV vertex of the set.
    if (m.SelUVVerts.NValues > 0 || tool.uvVerts) {
        BitArray was;
        for (int t : m.SelUVVerts)
            if (t >= 0) was.Set(t, true);
        DynArray<int> fresh;
        // Only the current UV set is scanned, so what was selected in another set is dropped, not
        // inverted. With vertices 0 to 4 in the set and 1 and 3 selected, the new selection is 0,
        // 2, 4.
        for (int t = 0; t < m.UVVerts.NValues; ++t)
            if (m.UVVerts[t].UVSet == m.CurUVSet && !was.Test(t)) fresh.Add(t);
        m.SelUVVerts.Free();
        for (int t : fresh) m.SelUVVerts.Add(t);
    }
    if (m.SelFaces.NValues > 0 || tool.uvFaces || tool.uvBody) {
        BitArray was;
        for (int f : m.SelFaces)
            if (f >= 0) was.Set(f, true);
        DynArray<int> fresh;
        for (int f = 0; f < m.Faces.NValues; ++f)
            if (m.Faces[f].UVSet == m.CurUVSet && !was.Test(f)) fresh.Add(f);
        m.SelFaces.Free();
        for (int f : fresh) m.SelFaces.Add(f);
    }
    if (m.SelUVEdges.NValues > 0 || tool.uvEdges) {
        // "was" holds the edges selected before and "listed" those already taken. An edge between
        // two faces is met once from each of them, and "listed" keeps it from being added twice.
        PairTable was(uint32_t(m.SelUVEdges.NValues) + 16), listed(1024);
        for (const IntPair& e : m.SelUVEdges) was.AddIfMissing(EdgeKey(e.a, e.b), 1);
        DynArray<IntPair> fresh;
        DynArray<int> ring;
        for (int f = 0; f < m.Faces.NValues; ++f) {
            if (m.Faces[f].UVSet != m.CurUVSet) continue;
            int previous = -1;
            ForEachRingEntry(m.FaceUVs, f, [&](int t) {
                // Neighbouring entries of the face's UV ring form an edge; the first entry has no
                // predecessor, and a repeated index would give an edge of no length.
                if (previous >= 0 && t >= 0 && previous != t) {
                    const UniKey2 key = EdgeKey(previous, t);
                    if (!was.Get(key) && !listed.Get(key)) {
                        listed.Add(key, 1);
                        // The smaller index goes first, so an edge walked from 7 to 4 is stored as
                        // (4, 7) whichever face it came from.
                        fresh.Add(IntPair{std::min(previous, t), std::max(previous, t)});
                    }
                }
                previous = t;
            });
        }
        m.SelUVEdges.Free();
        for (const IntPair& e : fresh) m.SelUVEdges.Add(e);
    }
    m.Changed = true;
}

void TransformSelectedUVs(UV_map_Tool& tool, float angle, bool flipU, bool flipV) {
    PushRetopoUndo(0);
    // No shift and unit scales leave just the turn and the flips, made about the selection's mean
    // point. Body mode counts as faces. The last argument switches mirroring off, so even under
    // symmetry only the selected vertices move.
    tool.Mesh.TransformUVSelection(0, 0, angle, 1, 1, flipU, flipV, tool.uvFaces || tool.uvBody, tool.uvEdges,
                                   tool.uvVerts, true);
    tool.Mesh.Changed = true;
}

void RelaxSelectedUVs(ClusteredMesh& mesh, int count) {
    UVTopology topology;
    topology.Build(mesh);
    mesh.SoftFromUVSelection();
    // A count of 200 gives the calls (2.0, 100), (1.0, 101) and (0.5, 5), going from the strong to
    // the weak setting. For an odd count the halves round down.
    topology.Relax(2.0f, count / 2);
    topology.Relax(1.0f, count / 2 + 1);
    topology.Relax(0.5f, 5);
    // The soft set was filled from the selection just for this relaxation. Left in place, it would
    // be taken up by whatever reads it next, such as PullUVs.
    mesh.SoftIndices.Free();
    mesh.SoftWeights.Free();
    mesh.Changed = true;
}

namespace {

// Hands each chain of selected UV edges to the callback. "visited" is carried from call to call so
// that ChainSelUVEdges goes on where it stopped. A chain that is too short or has an index out of
// range is passed over without ending the walk, so callbacks may index UVVerts unchecked and
// divide by the length minus one.
template <class Each>
void ForEachSelectedUVChain(ClusteredMesh& mesh, Each each) {
    BitArray visited;
    DynArray<int> chain;
    while (mesh.ChainSelUVEdges(visited, chain)) {
        bool sound = chain.NValues >= 2;
        for (int t : chain) sound = sound && t >= 0 && t < mesh.UVVerts.NValues;
        if (sound) each(chain);
    }
}

}  // namespace

// Projects each vertex at a right angle onto a line through the first one, so spacing along the
// line survives. For ends (0.2, 0.2) and (0.6, 0.5) with horizontal set, the direction becomes (1,
// 0): all vertices get v = 0.2 and keep their u, the last one included. With neither flag both
// ends stay put, apart from rounding.
void StraightenUVChains(ClusteredMesh& mesh, bool horizontal, bool vertical) {
    ForEachSelectedUVChain(mesh, [&](const DynArray<int>& chain) {
        const cVec2 P = UVOf(mesh.UVVerts, chain[0]);
        cVec2 d = UVOf(mesh.UVVerts, chain[chain.NValues - 1]) - P;
        if (horizontal) d.y = 0;
        if (vertical) d.x = 0;
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        // A closed chain, or one whose ends differ only in the dropped coordinate, has no
        // direction and is left as it is. Written as a negated comparison, the test also catches
        // NaN.
        if (!(len > 0) || !std::isfinite(len)) return;
        d = d * (1.0f / len);
        for (int i = 1; i < chain.NValues; ++i) {
            UVVertex& X = mesh.UVVerts[chain[i]];
            // The distance along the line needs both old coordinates, so it is computed before
            // either is overwritten.
            const float t = (X.TexU - P.x) * d.x + (X.TexV - P.y) * d.y;
            X.TexU = P.x + t * d.x;
            X.TexV = P.y + t * d.y;
        }
    });
    mesh.Changed = true;
}

// Unlike StraightenUVChains, this ignores where the inner vertices were and uses only their order.
// With five vertices from (0, 0) to (1, 0.4), the second goes to (0.25, 0.1).
void SpaceUVChainsEvenly(ClusteredMesh& mesh) {
    ForEachSelectedUVChain(mesh, [&](const DynArray<int>& chain) {
        const int n = chain.NValues;
        const cVec2 P = UVOf(mesh.UVVerts, chain[0]), Q = UVOf(mesh.UVVerts, chain[n - 1]);
        // Coinciding ends, as in a closed chain, would pull all the vertices onto one point.
        if (P.x == Q.x && P.y == Q.y) return;
        for (int i = 1; i < n; ++i) {
            // P + (Q - P) i / (n - 1): the unit direction times i L / (n - 1).
            const float s = float(i) / float(n - 1);
            mesh.UVVerts[chain[i]].TexU = P.x + (Q.x - P.x) * s;
            mesh.UVVerts[chain[i]].TexV = P.y + (Q.y - P.y) * s;
        }
    });
    mesh.Changed = true;
}

void ExtendSelectedUVEdges(ClusteredMesh& mesh, bool rings) {
    UVTopology topology;
    topology.Build(mesh);
    if (rings)
        topology.ExtendUVRings();
    else
        topology.ExtendUVLoops();
    mesh.Changed = true;
}

void UnwrapSelectedFaces(ClusteredMesh& mesh, int method) {
    PushRetopoUndo(0);
    mesh.UnwrapSelectedCharts(method);
    mesh.Changed = true;
    // The report comes after the unwrap because it reads the outcome from the mesh.
    ReportUnwrapFailures(mesh);
}

// In retopology mode the Shown flags of the mesh's own faces change; otherwise the Visible flags
// of the paint scene's faces do, with that scene's own undo for hiding.
void SetUVFacesVisibility(ClusteredMesh& mesh, int command) {
    if (mesh.RetopoMode) {
        PushRetopoUndo(0);
        for (int i = 0; i < mesh.Faces.NValues; ++i) {
            ClusteredFace& f = mesh.Faces[i];
            if (command == 1) f.Shown = !f.Shown;
            if (command == 2) f.Shown = true;
        }
        if (command == 0 || command == 3)
            for (int f : mesh.SelFaces)
                if (f >= 0 && f < mesh.Faces.NValues) mesh.Faces[f].Shown = command == 3;
        mesh.Changed = true;
        return;
    }
    scene::PaintScene& s = scene::AppScene;
    switch (command) {
        case 0: {
            scene::PushHideUndo();
            // Scene faces are matched to the selected polygons through MapFaceIndex, and several
            // may belong to one polygon. The bit array makes each match a single lookup instead of
            // a search through the selection.
            BitArray selected;
            for (int f : mesh.SelFaces)
                if (f >= 0) selected.Set(f, true);
            for (int i = 0; i < s.Faces.NValues; ++i) {
                const int polygon = s.MapFaceIndex(i);
                if (polygon < 0 || !selected.Test(polygon)) continue;
                s.Faces[i].Visible = 0;
                s.InvalidateFaceCells(i);
            }
            // Each hidden face invalidates its own cells, but the meshes are rebuilt once, after
            // the loop.
            s.CreateMeshes();
            break;
        }
        case 1: paint::InvertHiddenFaces(s); break;
        case 2:
            for (int f : mesh.SelFaces) {
                if (f < 0 || f >= s.Faces.NValues) continue;
                s.Faces[f].Visible = 1;
                s.InvalidateFaceCells(f);
            }
            s.CreateMeshes();
            break;
        case 3: s.ShowAllFaces(); break;
        // An unknown command returns before the mesh is marked as changed.
        default: return;
    }
    mesh.Changed = true;
}

// ---------------------------------------------------------------------------
// Bodies of panels and hooks

void UnwrapNewFaces(ClusteredMesh& mesh) {
    PushRetopoUndo(0);
    DynArray<int> saved;
    // UnwrapSelectedCharts works on SelFaces, so the user's selection is copied, replaced by the
    // faces to unwrap and put back afterwards.
    for (int f : mesh.SelFaces) saved.Add(f);
    mesh.SelFaces.Free();
    for (int f = 0; f < mesh.Faces.NValues; ++f)
        if (mesh.Faces[f].UVSet == mesh.CurUVSet && mesh.FaceVerts.Get(f) && !mesh.FaceUVs.Get(f))
            mesh.SelFaces.Add(f);
    mesh.UnwrapSelectedCharts(0);
    mesh.SelFaces.Free();
    for (int f : saved) mesh.SelFaces.Add(f);
    ReportUnwrapFailures(mesh);
}

void MoveSelectedFacesToUVSet(ClusteredMesh& mesh, int j) {
    // A refused call returns before the undo push and so leaves no empty step behind.
    if (j < 0 || j >= scene::AppScene.UVSets.Count() || mesh.SelFaces.NValues == 0) return;
    PushRetopoUndo(0);
    for (int f : mesh.SelFaces)
        if (f >= 0 && f < mesh.Faces.NValues) mesh.Faces[f].UVSet = j;
    mesh.Changed = true;
    // The seams follow from the UV set of each face, so they are added after the faces have moved.
    mesh.AddUVSetSeams();
    mesh.SelFaces.Free();
}

void CloseHoles(UV_map_Tool& tool) {
    PushRetopoUndo(0);
    CloseMeshHoles(tool.Mesh);
    tool.Mesh.UpdateNormals(true);
    tool.RebuildFaceIndex();
    tool.Mesh.Changed = true;
}

void MoveSelectionToGroup(ClusteredMesh& mesh) {
    PushRetopoUndo(0);
    for (int f : mesh.SelFaces)
        if (f >= 0 && f < mesh.Faces.NValues) mesh.Faces[f].Group = mesh.CurGroup;
    mesh.Changed = true;
}

void DeleteGroupFaces(UV_map_Tool& tool) {
    PushRetopoUndo(0);
    ClusteredMesh& mesh = tool.Mesh;
    // The corner test is made just before each deletion, so a face that has no corners any more,
    // for example because it went as the mirror of an earlier one, is passed over.
    for (int f = 0; f < mesh.Faces.NValues; ++f)
        if (mesh.Faces[f].Group == mesh.CurGroup && mesh.FaceVerts.Get(f)) mesh.DeleteFace(f, false);
    AfterFaceRemoval(tool);
}

void SelectGroupFaces(UV_map_Tool& tool) {
    ClusteredMesh& mesh = tool.Mesh;
    PushRetopoUndo(0);
    // With Shift held, the group's faces join the present selection instead of replacing it.
    if (!app::IsShiftPressed()) mesh.SelFaces.Free();
    tool.UV_WorkMode = 13;  // TopToolSelectAndOperate
    // Face tweaking is turned on and the other element modes off, so that the tool works on the
    // kind of element selected here.
    tool.TweakFaces = true;
    tool.TweakAuto = tool.TweakVerts = tool.TweakEdges = tool.TweakEdgeLoops = false;
    for (int f = 0; f < mesh.Faces.NValues; ++f)
        if (mesh.Faces[f].Group == mesh.CurGroup && mesh.FaceVerts.Get(f)) mesh.SelFaces.Add(f);
    mesh.Changed = true;
}

// Entry for callers that take no tool; it dereferences the result of GetRetopoTool, so the tool
// has to exist by then.
void SelectCurrentGroupFaces() { SelectGroupFaces(*GetRetopoTool()); }

void SymmetrizeGroup(UV_map_Tool& tool) {
    PushRetopoUndo(0);
    // True limits the symmetry to the current group, as for the "ApplyTopoSymmCurr" menu item.
    ApplySymmetry(tool.Mesh, true);
    tool.RebuildFaceIndex();
}

void SubdivideGroup(UV_map_Tool& tool) {
    PushRetopoUndo(0);
    ClusteredMesh& mesh = tool.Mesh;
    // The faces are listed before any is split. Splitting adds faces, and a direct scan up to the
    // growing NValues could meet the new quads and split them again.
    DynArray<int> faces;
    for (int f = 0; f < mesh.Faces.NValues; ++f)
        if (mesh.Faces[f].Group == mesh.CurGroup && mesh.FaceVerts.Get(f)) faces.Add(f);
    for (int f : faces) SplitFaceToQuads(mesh, f, false);
    mesh.RebuildConnectivity();
    mesh.UpdateNormals(true);
    AfterFaceRemoval(tool);
}

void DeleteCurrentGroup(UV_map_Tool& tool) {
    ClusteredMesh& mesh = tool.Mesh;
    const int n = mesh.Groups.Count();
    // At least one group has to remain, so the last one cannot be deleted.
    if (n < 2) return;
    const int g = mesh.CurGroup;
    if (g < 0 || g >= n) return;
    PushRetopoUndo(0);
    for (int f = 0; f < mesh.Faces.NValues; ++f) {
        ClusteredFace& face = mesh.Faces[f];
        if (face.Group == g) {
            // Under symmetry the mirrored face goes with it, as every face
            // removal of the user's does.
            if (mesh.FaceVerts.Get(f)) mesh.DeleteFace(f, false);
        } else if (face.Group > g) {
            // Group numbers are positions in Groups, so removing one shifts those behind it.
            // Deleting group 1 of 0 to 3 turns 2 into 1 and 3 into 2; without this, those faces
            // would point at the wrong group or past the end.
            --face.Group;
        }
    }
    mesh.Groups.RemoveMember(g);
    // The group before the deleted one becomes current. When group 0 goes, the index stays 0 and
    // now means the former group 1.
    if (mesh.CurGroup > 0) --mesh.CurGroup;
    AfterFaceRemoval(tool);
}

void DeleteGroupOfWidget(UV_map_Tool& tool, const RetopoGroup* group) {
    ClusteredMesh& mesh = tool.Mesh;
    int i = -1;
    for (int k = 0; k < mesh.Groups.Count(); ++k)
        if (mesh.Groups[k] == group) i = k;
    if (i < 0 || !group) return;
    const int c = mesh.CurGroup;
    // DeleteCurrentGroup works on CurGroup, so the index is switched for the call and then worked
    // out anew.
    mesh.CurGroup = i;
    DeleteCurrentGroup(tool);
    // Deleting a group in front of the current one moves that one down: with 3 current, deleting 1
    // gives 2, while deleting 4 leaves 3. If the current group itself was deleted, the index
    // passes to its successor, or by the clamp to the last group.
    mesh.CurGroup = i < c ? c - 1 : c;
    mesh.CurGroup = std::clamp(mesh.CurGroup, 0, std::max(0, mesh.Groups.Count() - 1));
}

void SelectSharpEdges(ClusteredMesh& mesh, float angle, bool currentGroupOnly, bool currentUVSetOnly) {
    mesh.UpdateNormals(true);
    // Comparing cosines avoids an arc cosine per face pair. 60 degrees gives 0.5: normals 90
    // degrees apart have dot product 0 and the edge is taken, at 30 degrees it is about 0.87 and
    // it is not. This holds for unit normals, hence the update first.
    const float threshold = std::cos(angle * 3.14159265f / 180.0f);
    PushRetopoUndo(0);
    mesh.SelEdges.Free();
    auto qualifies = [&](int f) {
        return f >= 0 && f < mesh.Faces.NValues && mesh.Faces[f].Shown &&
               InCurrent(mesh, f, currentGroupOnly, currentUVSetOnly);
    };
    PairTable::Iterator it;
    mesh.EdgeFaces.Begin(it);
    // Each key once: its faces are walked when the key first comes up.
    PairTable seen(uint32_t(mesh.EdgeFaces.NodesInUse()) + 16);
    DynArray<int> faces;
    while (auto* node = mesh.EdgeFaces.NextNode(it)) {
        if (seen.Get(node->key)) continue;
        seen.Add(node->key, 1);
        faces.NValues = 0;
        ForEachRingEntry(mesh.EdgeFaces, node->key, [&](int f) { faces.Add(f); });
        // Every pair of faces at the edge is compared, so an edge with three faces gives three
        // tests. A border edge has a single face, hence no pair, and is never selected.
        for (int a = 0; a < faces.NValues; ++a)
            for (int b = a + 1; b < faces.NValues; ++b) {
                // One qualifying face is enough, so sharp edges on the border of the group or UV
                // set are found too. The other face may still have an invalid index, which the
                // next test sorts out before its normal is read.
                if (!qualifies(faces[a]) && !qualifies(faces[b])) continue;
                if (faces[a] < 0 || faces[b] < 0 || faces[a] >= mesh.Faces.NValues || faces[b] >= mesh.Faces.NValues)
                    continue;
                const float d = mesh.Faces[faces[a]].Normal.Dot(mesh.Faces[faces[b]].Normal);
                if (d < threshold) mesh.SelEdges.Add(IntPair{int(node->key.k1), int(node->key.k2)});
            }
    }
    mesh.Changed = true;
}

// ---------------------------------------------------------------------------
// The retopology room's menu items

bool RunRetopoMenuBody(UV_map_Tool& tool, const char* key) {
    if (!key) return false;
    ClusteredMesh& mesh = tool.Mesh;
    auto is = [&](const char* k) { return std::strcmp(key, k) == 0; };
    if (is("ApplyTopoSmooth")) {
        PushRetopoUndo(0);
        SmoothMesh(mesh);
    } else if (is("ApplyTopoSymm") || is("ApplyTopoSymmCurr")) {
        PushRetopoUndo(0);
        // The two symmetry items share this branch; only the "Curr" one passes true.
        ApplySymmetry(mesh, is("ApplyTopoSymmCurr"));
        tool.RebuildFaceIndex();
    } else if (is("ApplyTopoSubdiv")) {
        PushRetopoUndo(0);
        SubdivideCurrentGroup(mesh);
        tool.RebuildFaceIndex();
    } else if (is("ClearTopoMesh")) {
        PushRetopoUndo(0);
        mesh.Clear();
        tool.RebuildFaceIndex();
    } else if (is("UseCurrMesh")) {
        PushRetopoUndo(0);
        BuildFromPaintScene(mesh, scene::AppScene, false);
        // The faces are new: the face index and cluster table follow them.
        tool.RebuildFaceIndex();
    } else if (is("STORE_RETOPO_MESH")) {
        paint::StoreToolData(&tool);
    } else if (is("RESTORE_RETOPO_MESH")) {
        paint::RestoreToolData(&tool);
    } else {
        // Returns before the mesh is marked as changed, so an unknown key has no effect.
        return false;
    }
    mesh.Changed = true;
    return true;
}

}  // namespace retopo

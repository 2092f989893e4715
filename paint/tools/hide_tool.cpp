/*
 * Hides and shows paint-model faces by writing FacePatch::Visible in the application's scene. For
 * the pen, a collector fills DabFaceSet, ApplyHideDab filters those faces and writes their flags,
 * and the symmetry passes repeat both steps before one CreateMeshes call. The double click floods
 * outward from the same face set, while the menu commands and the store file work on the whole
 * face array. Changed faces have their cells invalidated before the meshes are built, and undo is
 * pushed before the flags change. While voxels are shown, the pen and some of the commands act on
 * the voxel tool too.
 */
#include "paint/tools/hide_tool.h"

#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/pool.h"
#include "paint/strokes/dab_faces.h"
#include "paint/tools/mask_commands.h"
#include "paint/strokes/screen_area.h"
#include "paint/pens/selection_shapes.h"
#include "paint/tools/std_pen_tool.h"
#include "paint/tools/store_files.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "scene/file/paint_undo.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "voxel/tool/voxel_tool.h"

namespace paint {

using comms::cVec3;
using scene::FacePatch;
using scene::PaintScene;

bool HidePicksHiddenFaces = true;

namespace {

constexpr uint32_t kHideFileTag = MakeFourCC("HIDE");
// The pen-bar mode that acts on one source polygon per dab.
constexpr int kSourcePolyMode = 9;

bool ShowsVoxels() { return ui::ShowVoxelsInPaintRoom; }

// A voxel-side hide action: the voxel masks take hidden or free only.
template <class F>
void OnVoxels(F&& f) {
    if (!ShowsVoxels()) return;
    // HideMaskMode is raised only for the duration of f and counted rather than set, so an outer
    // raise survives this one.
    ++HideMaskMode;
    f(voxel::GetVoxelTool());
    --HideMaskMode;
}

bool SubObjectShown(const PaintScene& s, int subObject) {
    // An index outside the list, like a null entry below, counts as shown, so a face without a
    // valid sub-object can still be edited by the pen.
    if (subObject < 0 || subObject >= s.SubObjects.Count()) return true;
    const scene::OneSubObject* o = s.SubObjects[subObject];
    return !o || o->Visible;
}

// The mean of the face's corner positions in display units.
cVec3 FaceCentre(const PaintScene& s, int face) {
    DynArray<int> corners;
    const int n = s.GetFaceCorners(face, corners);
    cVec3 sum(0, 0, 0);
    int used = 0;
    for (int i = 0; i < n; ++i) {
        const int c = corners[i];
        // Corners or vertices out of range are left out of both the sum and the count, so a quad
        // with one bad corner gives the mean of the other three.
        if (c < 0 || c >= s.Corners.NValues) continue;
        const uint32_t v = s.Corners[c].VertexIndex;
        if (v >= uint32_t(s.Vertices.NValues)) continue;
        sum += s.Vertices[int(v)].Position;
        ++used;
    }
    if (used == 0) return sum;
    // Averages and scales in one step: corner x values 0, 3 and 6 with DisplayScale 2 sum to 9,
    // and 9 x 2/3 gives 6, the mean 3 in display units.
    return sum * (s.DisplayScale / float(used));
}

// Every face's neighbours across its four patch sides.
template <class F>
void ForNeighbours(const FacePatch& f, F&& fn) {
    // A negative index means no neighbour on that side. The upper bound is not tested here, so
    // each fn has to compare n with the face count itself.
    for (int n : {f.NeighbourBelow, f.NeighbourAbove, f.NeighbourLeft, f.NeighbourRight})
        if (n >= 0) fn(n);
}

// Whether the face, centre c, lies in the stroke of this dab.
bool LiesInStroke(const PaintScene& s, const cVec3& c, bool showing) {
    const bool texturePick = s.PenHit.TextureHit != 0;
    if (ShapeMode == kShapeNone) {
        if (StrokeMode == kSourcePolyMode) return true;
        if (!showing && texturePick) return true;
        // The test is on the centre alone: a large face that the pen overlaps stays as it is until
        // its centre comes closer than the radius.
        return GetStrokeDistance(c) < Stroke.Radius;
    }
    if (showing) {
        // Hidden faces are not in the depth image's far plane: the shape's
        // coverage alone, which for the outline shapes is the outline grid.
        const cVec3 p = WorldToScreenCopy(c);
        return MaskShapeValue(p.x, p.y) > 0 && ViewDepthBuffer.SampleSmoothed(c.x, c.y, c.z, true) > 0.1f;
    }
    if (texturePick) return true;
    const cVec3 p = WorldToScreenDepth(c);
    // Hiding needs both a positive shape value at the centre's screen position and depth, and a
    // smoothed depth sample above 0.1. A centre that fails either one keeps its face shown.
    return MaskShapeValueDepth(p.x, p.y, p.z) > 0 && ViewDepthBuffer.SampleSmoothed(c.x, c.y, c.z, true) > 0.1f;
}

// Has the plain function form that ForEachSymmetryPass takes, with the tool as a void pointer.
// Collecting has to come first, because ApplyHideDab reads only what DabFaceSet holds at that
// moment.
void CollectAndStep(void* tool) {
    ApplyStrokeOperation();
    static_cast<CutFace*>(tool)->ApplyHideDab();
}

// Carries the rectangle into CollectRectAndStep, whose only argument is the tool. DoDab sets it
// before the first call, and the symmetry passes reuse it.
Rect PendingRect;

void CollectRectAndStep(void* tool) {
    CollectFacesInRect(PendingRect);
    static_cast<CutFace*>(tool)->ApplyHideDab();
}

// The row number is the command number: RunMenuCommand switches on it and GetMenuCommandCount
// returns 15, so a row inserted or moved here needs both changed with it. Keys 107 and 109 are the
// numeric keypad's plus and minus.
constexpr MaskCommandRow kCommands[15] = {
    {"MENU_HIDE_OBJECT", "MENU_HIDE_OBJECT_HINT", 0, false, false},
    {"MENU_HIDE_MTL", "MENU_HIDE_MTL_HINT", 0, false, false},
    {"", "", 0, false, false},
    {"MENU_UNHIDE_OBJECT", "MENU_UNHIDE_OBJECT_HINT", 0, false, false},
    {"MENU_UNHIDE_MTL", "MENU_UNHIDE_MTL_HINT", 0, false, false},
    {"MENU_UNHIDE_ALL", "MENU_UNHIDE_ALL_HINT", 88, false, true},
    {"", "", 0, false, false},
    {"MENU_INVERT_HIDE", "MENU_INVERT_HIDE_HINT", 0, false, false},
    {"MENU_DEL_PERMANENTLY", "MENU_DEL_PERMANENTLY_HINT", 0, false, false},
    {"", "", 0, false, false},
    {"MENU_EXPAND_HIDE", "MENU_EXPAND_HIDE_HINT", 107, false, false},
    {"MENU_CONTRACT_HIDE", "MENU_CONTRACT_HIDE_HINT", 109, false, false},
    {"", "", 0, false, false},
    {"STORE_HIDE_DATA", "STORE_HIDE_DATA_HINT", 0, false, false},
    {"RESTORE_HIDE_DATA", "RESTORE_HIDE_DATA_HINT", 0, false, false},
};

// Calls the hook on every registered tool in registry order.
void Broadcast(void (BasicTool::*hook)()) {
    for (int i = 0; i < ToolCount(); ++i)
        if (BasicTool* tool = ToolAt(i)) (tool->*hook)();
}

}  // namespace

QUIL_MEMBERS(CutFace)
    RegisterStoreMembers(this, "STORE_HIDE", &CutFace::StoreHide, "RESTORE_HIDE", &CutFace::RestoreHide, "HideMask");
QUIL_MEMBERS_END

void CutFace::StoreHide() { StoreToolData(this); }
void CutFace::RestoreHide() { RestoreToolData(this); }

ToolIcon CutFace::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 62;
    return icon;
}

bool CutFace::BuildOptionsPanel(ui::BaseWidget* panel) { return ui::BuildToolParamsPanel(panel, "CUTFACE_TOOL", this); }
void CutFace::BuildPenPanel() { ui::AddStrokeOptionsPanel(true, true); }
// Returns the global flag rather than a constant, so that OnLeftDoubleClick can switch it for the
// length of one collection.
bool CutFace::WorksOnHiddenFaces() { return HidePicksHiddenFaces; }

void CutFace::GetStoreKind(_str* kind, _str* extension) {
    // Has to stay the same text as the kind given to RegisterStoreMembers above, which names the
    // enumerator behind the recent-file pick.
    if (kind) kind->Set("HideMask");
    if (extension) extension->Set("hide");
}

void CutFace::SaveStoreFile(const char* path) { SaveHideFile(scene::AppScene, path); }
bool CutFace::LoadStoreFile(const char* path) { return LoadHideFile(scene::AppScene, path); }

const char* CutFace::GetMenuCommandCaption(int i) { return MaskCommandCaption(kCommands, i); }
const char* CutFace::GetMenuCommandHint(int i) { return MaskCommandHint(kCommands, i); }
bool CutFace::GetMenuCommandHotKey(int i, int* key, bool* shift, bool* ctrl, bool* alt) {
    return MaskCommandHotKey(kCommands, i, key, shift, ctrl, alt);
}

// ---- the brush

void CutFace::ApplyHideDab() {
    PaintScene& s = scene::AppScene;
    const bool showing = IsInvertActive();
    OnVoxels([&](voxel::VoxelSculptTool& v) { v.HideUnderPen(showing); });
    DynArray<int>& faces = DabFaceSet.Faces;
    // Shortens the shared set itself, not a copy, so the invalidation loop below sees the single
    // remaining face too.
    if (StrokeMode == kSourcePolyMode && faces.NValues > 1) faces.NValues = 1;
    for (int k = 0; k < faces.NValues; ++k) {
        const int i = faces[k];
        if (i < 0 || i >= s.Faces.NValues) continue;
        FacePatch& f = s.Faces[i];
        // Faces that are not Paintable, or whose sub-object is switched off, keep their flag even
        // when the stroke covers them.
        if (!f.Paintable || !SubObjectShown(s, f.SubObject)) continue;
        if (LiesInStroke(s, FaceCentre(s, i), showing)) f.Visible = showing ? 1 : 0;
    }
    // Covers all the collected faces, changed or not. The meshes are left to the caller, which
    // builds them once after the last symmetry pass instead of once per pass.
    for (int k = 0; k < faces.NValues; ++k) s.InvalidateFaceCells(faces[k]);
}

void CutFace::DoDab(float x, float y, float width, float height) {
    PendingRect = Rect{x, y, width, height};
    CollectRectAndStep(this);
    ForEachSymmetryPass(CollectRectAndStep, this);
    scene::AppScene.CreateMeshes();
}

void CutFace::ProcessInput() {
    const bool pressed = PenToolPaintsNow();
    if (pressed) {
        // Pushed only on the change from released to pressed and before the first dab, so a press
        // held for three frames makes one undo step, not three.
        if (!wasPressed) scene::PushHideUndo();
        CollectAndStep(this);
        ForEachSymmetryPass(CollectAndStep, this);
        scene::AppScene.CreateMeshes();
    }
    // Updated on released frames as well; otherwise the next press would not count as new and
    // would push no undo.
    wasPressed = pressed;
}

// ---- the double click

int CutFace::FloodHide(int value) {
    PaintScene& s = scene::AppScene;
    const uint8_t v = value ? 1 : 0;
    const bool edgesOnly = s.PenHit.TextureHit != 0;
    // A breadth-first flood: front starts as a copy of the collected faces, and each round
    // replaces it with the faces changed in that round.
    std::vector<int> front(DabFaceSet.Faces.begin(), DabFaceSet.Faces.end()), next;
    int count = 0;
    bool changed = true;
    while (changed) {
        changed = false;
        next.clear();
        for (int i : front) {
            if (i < 0 || i >= s.Faces.NValues || !s.Faces[i].Paintable) continue;
            // Matters for the seeds only, since later faces got the value when they were queued.
            s.Faces[i].Visible = v;
            ForNeighbours(s.Faces[i], [&](int n) {
                if (n >= s.Faces.NValues) return;
                FacePatch& g = s.Faces[n];
                // Faces already at the target value stop the flood. This also ends the loop,
                // because a face can be queued only once. In a strip A B C D with D hidden, hiding
                // from A changes B, then C, and stops at D with a count of 2.
                if (!g.Paintable || g.Visible == v) return;
                // With a texture hit, being a patch neighbour is not enough: the two faces must
                // also have a common edge in their corner loops.
                if (edgesOnly && !FacesShareEdge(s, i, n)) return;
                g.Visible = v;
                next.push_back(n);
                s.InvalidateFaceCells(n);
                ++count;
                changed = true;
            });
        }
        front.swap(next);
    }
    return count;
}

bool CutFace::OnLeftDoubleClick() {
    PaintScene& s = scene::AppScene;
    if (!s.PenHit.Hit || ShapeMode == kShapeSpline) return false;
    // Taken after the early return, so a refused click adds no undo step, and before the first
    // flood, so one step covers both floods.
    scene::PushHideUndo();
    const int v = IsInvertActive() ? 1 : 0;
    const int changed = FloodHide(v);
    if (v == 0 && changed == 0) {
        // The seeds were the faces under the pen already hidden: gather the
        // faces under the pen, hidden ones too, and flood from them.
        HidePicksHiddenFaces = false;
        ApplyPenDab(s, ui::opt::GeneralPen.PenRadius);
        ApplyStrokeOperation();
        HidePicksHiddenFaces = true;
        FloodHide(v);
    }
    s.CreateMeshes();
    return true;
}

// ---- the commands

namespace {

template <class Pick>
void SetFacesVisible(PaintScene& s, bool visible, Pick&& pick) {
    const uint8_t v = visible ? 1 : 0;
    for (int i = 0; i < s.Faces.NValues; ++i) {
        FacePatch& f = s.Faces[i];
        // Paintable is not tested, so commands on objects and materials also reach faces that the
        // pen leaves alone. Faces already at the wanted value are skipped and not invalidated.
        if (!pick(f) || f.Visible == v) continue;
        f.Visible = v;
        s.InvalidateFaceCells(i);
    }
    s.RebuildAllCellMeshes();
}

}  // namespace

void SetObjectFacesVisible(PaintScene& s, int subObject, bool visible) {
    SetFacesVisible(s, visible, [&](const FacePatch& f) { return f.SubObject == subObject; });
}

void SetMaterialFacesVisible(PaintScene& s, int material, bool visible) {
    SetFacesVisible(s, visible, [&](const FacePatch& f) { return f.Material == material; });
}

void InvertHiddenFaces(PaintScene& s) {
    for (int i = 0; i < s.Faces.NValues; ++i) {
        FacePatch& f = s.Faces[i];
        if (!f.Paintable) continue;
        f.Visible = f.Visible ? 0 : 1;
        s.InvalidateFaceCells(i);
    }
    s.CreateMeshes();
}

int GrowHiddenFaces(PaintScene& s, bool grow) {
    // Hiding spreads from the hidden set: grow takes the shown faces (state
    // 1) beside hidden ones, shrink the hidden faces (state 0) beside shown.
    const uint8_t state = grow ? 1 : 0;
    // Faces are collected first and changed afterwards, which limits the step to one ring. Growing
    // the row 0 1 1 1 collects only the second face and gives 0 0 1 1; writing during the scan
    // would let each newly hidden face pull in the next, up to the end.
    std::vector<int> collected;
    for (int i = 0; i < s.Faces.NValues; ++i) {
        const FacePatch& f = s.Faces[i];
        if (!f.Paintable || f.Visible != state) continue;
        bool border = false;
        ForNeighbours(f, [&](int n) {
            // The neighbour need not be Paintable to make a border; only the face being changed
            // must be.
            if (n < s.Faces.NValues && s.Faces[n].Visible != state) border = true;
        });
        if (border) collected.push_back(i);
    }
    for (int i : collected) {
        s.Faces[i].Visible = state == 0 ? 1 : 0;
        s.InvalidateFaceCells(i);
    }
    // The cells are invalidated but no mesh is built here; RunMenuCommand calls CreateMeshes after
    // this.
    return int(collected.size());
}

bool FacesShareEdge(const PaintScene& s, int a, int b) {
    DynArray<int> ca, cb;
    const int na = s.GetFaceCorners(a, ca), nb = s.GetFaceCorners(b, cb);
    auto vertex = [&](const DynArray<int>& list, int i) -> int64_t {
        const int c = list[i];
        return c >= 0 && c < s.Corners.NValues ? int64_t(s.Corners[c].VertexIndex) : -1 - int64_t(c);
    };
    for (int i = 0; i < na; ++i) {
        // The modulo closes the loop, pairing the last corner with the first. Faces wound the same
        // way run along a common edge in opposite directions, so loops 1 2 3 4 and 3 2 5 6 match
        // on 2-3 against 3-2. Two faces that both list 2 then 3 do not match.
        const int64_t p = vertex(ca, i), q = vertex(ca, (i + 1) % na);
        for (int j = 0; j < nb; ++j)
            if (vertex(cb, j) == q && vertex(cb, (j + 1) % nb) == p) return true;
    }
    return false;
}

void CutFace::RunMenuCommand(int i) {
    if (i < 0 || i >= 15 || !*kCommands[i].hint) return;
    PaintScene& s = scene::AppScene;
    scene::PushHideUndo();
    switch (i) {
    case 0:
    case 3: {
        const bool hide = i == 0;
        const int picked = ui::PickObjectDialog(hide ? "MENU_HIDE_OBJECT" : "MENU_UNHIDE_OBJECT");
        if (picked == -1) break;
        OnVoxels([&](voxel::VoxelSculptTool& v) {
            if (hide)
                v.HideSurfaceVertices(picked);
            else
                v.UnhideSurfaceVertices(picked);
        });
        // Only -1 leaves the case early; any other negative pick reaches the voxel tool but no
        // faces.
        if (picked >= 0) SetObjectFacesVisible(s, picked, !hide);
        if (!hide) Broadcast(&BasicTool::OnUnhideObject);
        break;
    }
    case 1:
    case 4: {
        const bool hide = i == 1;
        const int picked = ui::PickMaterialDialog(hide ? "MENU_HIDE_MTL" : "MENU_UNHIDE_MTL");
        if (picked != -1) SetMaterialFacesVisible(s, picked, !hide);
        break;
    }
    case 5:
        OnVoxels([](voxel::VoxelSculptTool& v) { v.UnhideSurfaceVertices(-1); });
        s.ShowAllFaces();
        break;
    case 7:
        OnVoxels([](voxel::VoxelSculptTool& v) { v.InvertHiddenSurfaceVertices(true); });
        InvertHiddenFaces(s);
        Broadcast(&BasicTool::OnInvertHide);
        break;
    case 8: {
        if (ui::ShowModalDialog("DELETE_MATERIAL", "NOT_UNDOABLE", ui::DialogButtonsOkCancel, 0) != 1) break;
        // The indices are gathered before anything is deleted, in ascending order and without a
        // Paintable test, so hidden faces that the pen cannot edit go as well.
        DynArray<int> hidden;
        for (int f = 0; f < s.Faces.NValues; ++f)
            if (!s.Faces[f].Visible) hidden.Add(f);
        s.DeleteFaces(hidden);
        Broadcast(&BasicTool::OnDeleteHidden);
        break;
    }
    case 10:
    case 11:
        GrowHiddenFaces(s, i == 10);
        s.CreateMeshes();
        Broadcast(i == 10 ? &BasicTool::OnExpandHide : &BasicTool::OnContractHide);
        break;
    case 13: StoreHide(); break;
    case 14: RestoreHide(); break;
    default: break;
    }
}

// ---- the store file

void SaveHideFile(PaintScene& s, const char* path) {
    if (!path) return;
    FileWriteBinStream out(path);
    if (!out.IsOpen()) {
        hooks::Log("Hide file \"%s\": cannot be written", path);
        return;
    }
    out.WriteDWORD(int(kHideFileTag));
    out.WriteDWORD(s.Faces.NValues);
    std::vector<uint8_t> flags(size_t(std::max(0, s.Faces.NValues)));
    // One byte per face in index order, after two 4-byte words: three faces shown, hidden, shown
    // give 1 0 1 and an 11-byte file.
    for (int i = 0; i < s.Faces.NValues; ++i) flags[size_t(i)] = s.Faces[i].Visible ? 1 : 0;
    if (!flags.empty()) out.Write(flags.data(), int(flags.size()));
    out.Close();
}

bool LoadHideFile(PaintScene& s, const char* path) {
    if (!path) return false;
    FileReadBinStream in(path);
    if (!in.IsOpen()) {
        hooks::Log("Hide file \"%s\": cannot be opened", path);
        return false;
    }
    const int64_t size = in.Size();
    // Eight bytes are the tag and the count, so both reads below have data. A file of exactly
    // eight bytes is valid for a model without faces.
    if (size < 8) {
        hooks::Log("Hide file \"%s\": too short", path);
        return false;
    }
    const uint32_t tag = uint32_t(in.ReadDWORD());
    const uint32_t count = uint32_t(in.ReadDWORD());
    if (tag != kHideFileTag) {
        hooks::Log("Hide file \"%s\": not a hide file", path);
        return false;
    }
    // The flags carry no face identity and are applied by index, so a different face count is
    // refused.
    if (count != uint32_t(s.Faces.NValues)) {
        hooks::Log("Hide file \"%s\": made for %u faces, the model has %d", path, count, s.Faces.NValues);
        return false;
    }
    // Every flag is read before one changes: a cut file changes nothing.
    if (size - 8 < int64_t(count)) {
        hooks::Log("Hide file \"%s\": cut off", path);
        return false;
    }
    std::vector<uint8_t> flags(count);
    if (count > 0 && in.Read(flags.data(), int(count)) != int(count)) {
        hooks::Log("Hide file \"%s\": cannot be read", path);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Any non-zero byte counts as visible and is stored as 1, which keeps the comparison with
        // Visible below exact.
        const uint8_t v = flags[i] != 0 ? 1 : 0;
        FacePatch& f = s.Faces[int(i)];
        if (f.Visible == v) continue;
        f.Visible = v;
        s.InvalidateFaceCells(int(i));
    }
    s.CreateMeshes();
    return true;
}

CutFace& GetCutFaceTool() {
    static CutFace* tool = new CutFace();  // lives until exit, like every tool
    return *tool;
}

void RegisterCutFaceTool() { RegisterTool(&GetCutFaceTool(), "CutFace"); }

}  // namespace paint

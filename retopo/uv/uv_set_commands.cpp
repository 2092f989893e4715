// The UV-set commands of the pen panel in both rooms. In the retopology
// room they edit the mesh's own UV sets; in the UV room the paint model's
// UV sets, where UV set i, render target i and the set's first material
// belong together.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/input/input_boxes.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/uv_dialog_records.h"
#include "retopo/uv/uv_layout_ops.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panel_builders.h"

namespace retopo {

// ---------------------------------------------------------------------------
// Retopology room

bool AddRetopoUVSet(ClusteredMesh& mesh, int x, int y) {
    // The box writes up to 511 characters and the terminator.
    char text[app::kInputTextBoxSize] = "TypeNameThere";
    // Cancelling returns before anything is allocated, so the mesh and the panel stay as they
    // were.
    if (!app::InputTextBox(x, y, text)) return false;
    auto* set = new RetopoUVSet();
    set->Name.Set(text);
    mesh.UVSets.Add(set);
    paint::RebuildPenPanel();
    return true;
}

bool RenameRetopoUVSet(ClusteredMesh& mesh, int x, int y) {
    const int i = mesh.CurUVSet;
    if (i < 0 || i >= mesh.UVSets.NValues || !mesh.UVSets[i]) return false;
    char text[app::kInputTextBoxSize] = {};
    // The box edits the text in place, so it is filled with the current name first; snprintf cuts
    // a longer name to fit and keeps the terminator.
    std::snprintf(text, sizeof text, "%s", mesh.UVSets[i]->Name.c_str());
    if (!app::InputTextBox(x, y, text)) return false;
    mesh.UVSets[i]->Name.Set(text);
    paint::RebuildPenPanel();
    return true;
}

// Marks the sets that faces use, removes the rest while building a table from old to new index,
// then rewrites the faces through that table.
void DeleteUnusedRetopoUVSets(ClusteredMesh& mesh) {
    const int count = mesh.UVSets.NValues;
    std::vector<char> used(size_t(std::max(count, 0)), 0);
    for (const ClusteredFace& f : mesh.Faces)
        if (f.UVSet >= 0 && f.UVSet < count) used[size_t(f.UVSet)] = 1;
    std::vector<int> renumber(size_t(std::max(count, 0)), 0);
    int next = 0;
    // `old` walks the original indices while `at` is the position in the shrinking list. A removal
    // pulls the next set into the same place, so `at` advances just for kept sets. With sets 0 and
    // 2 used out of four, 1 and 3 go and the table sends 0 to 0 and 2 to 1.
    for (int old = 0, at = 0; old < count; ++old) {
        renumber[size_t(old)] = next;
        if (used[size_t(old)]) {
            ++next;
            ++at;
        } else {
            mesh.UVSets.RemoveMember(at);
        }
    }
    // Runs after the removal loop because the table must be complete. Faces with an index outside
    // the old list are left alone.
    for (ClusteredFace& f : mesh.Faces)
        if (f.UVSet >= 0 && f.UVSet < count) f.UVSet = renumber[size_t(f.UVSet)];
    // An empty list gets its "Default" set again, and the current set stays
    // within the list.
    if (mesh.UVSets.NValues == 0) {
        auto* set = new RetopoUVSet();
        set->Name.Set("Default");
        mesh.UVSets.Add(set);
    }
    // std::clamp needs an upper bound not below the lower one, which the "Default" set added above
    // guarantees.
    mesh.CurUVSet = std::clamp(mesh.CurUVSet, 0, mesh.UVSets.NValues - 1);
    paint::RebuildPenPanel();
}

bool MoveSelectedFacesToRetopoUVSet(ClusteredMesh& mesh, int a) {
    if (a < 0 || a >= mesh.UVSets.NValues || mesh.SelFaces.NValues == 0) return false;
    // The undo step is taken after the checks, so a refused call leaves none, and before the first
    // face changes, so it holds the old assignment.
    PushRetopoUndo(0);
    for (int f : mesh.SelFaces)
        if (f >= 0 && f < mesh.Faces.NValues) mesh.Faces[f].UVSet = a;
    mesh.Changed = true;
    // The seams depend on the sets of the faces, so they are added once every selected face has
    // its new one.
    mesh.AddUVSetSeams();
    mesh.SelFaces.NValues = 0;
    paint::RebuildPenPanel();
    return true;
}

// ---------------------------------------------------------------------------
// UV room

bool AddPaintUVSet() {
    // Appends one render target, one UV set and one material under a shared name, keeping target
    // and set at the same index as long as both lists were of equal length.
    scene::PaintScene& s = scene::AppScene;
    // The dialog fields hold indices into the size list rather than pixel sizes, so the list is
    // filled before sizes are turned into indices. The last render target supplies the preselected
    // size.
    FillUVTextureSizeList();
    UV_set_params params;
    const scene::MRenderTarget* last =
        s.RenderTargets.NValues > 0 ? s.RenderTargets[s.RenderTargets.NValues - 1] : nullptr;
    params.TEXTURE_SIZE_X = UVTextureSizeIndex(last ? last->rtSizeX : 0);
    params.TEXTURE_SIZE_Y = UVTextureSizeIndex(last ? last->rtSizeY : 0);
    // Any result but 1 counts as cancelled, and nothing has been added to the scene by then.
    if (ui::ShowModalDialog("NEW_UVSET_HINT", " ", ui::DialogButtonsOkCancel, 0, &params) != 1) return false;
    const int width = UVTextureSizeOfIndex(params.TEXTURE_SIZE_X);
    const int height = UVTextureSizeOfIndex(params.TEXTURE_SIZE_Y);
    const char* name = params.UV_SetName.c_str() ? params.UV_SetName.c_str() : "";

    auto* target = new scene::MRenderTarget();
    target->Name.Set(name);
    target->rtSizeX = width;
    target->rtSizeY = height;
    s.RenderTargets.Add(target);
    auto* set = new scene::RTUVSet();
    set->Name.Set(name);
    set->TexSizeX = width;
    set->TexSizeY = height;
    auto* material = new scene::OneMaterial();
    material->Name.Set(name);
    // The set refers to its material by index, so the material has to be in the list before the
    // entry is made.
    const int m = s.Materials.Add(material);
    auto* entry = new scene::OneMtlInUVSet();
    entry->MtlIndex = m;
    set->MtlsList.Add(entry);
    s.UVSets.Add(set);
    // Called once the lists are complete, with the new target already carrying its size.
    s.CreateRenderTargets(0);
    paint::RebuildPenPanel();
    ui::RebuildMaterialsPanel();
    return true;
}

bool RenamePaintUVSet(const ClusteredMesh& mesh, int x, int y) {
    scene::PaintScene& s = scene::AppScene;
    const int i = mesh.CurUVSet;
    if (i < 0 || i >= s.RenderTargets.NValues || !s.RenderTargets[i]) return false;
    // A copy, because renaming the target below replaces its string while the old name is still
    // needed for comparing.
    const std::string old = s.RenderTargets[i]->Name.c_str() ? s.RenderTargets[i]->Name.c_str() : "";
    char text[app::kInputTextBoxSize] = {};
    std::snprintf(text, sizeof text, "%s", old.c_str());
    if (!app::InputTextBox(x, y, text)) return false;
    s.RenderTargets[i]->Name.Set(text);
    // The set and its first material follow the rename only while they still carry the target's
    // old name; one that was named separately keeps its own. A null string compares as empty.
    auto same = [&](const _str& name) { return old == (name.c_str() ? name.c_str() : ""); };
    if (i < s.UVSets.NValues && s.UVSets[i] && same(s.UVSets[i]->Name)) {
        scene::RTUVSet& set = *s.UVSets[i];
        set.Name.Set(text);
        if (set.MtlsList.NValues > 0 && set.MtlsList[0]) {
            const int m = set.MtlsList[0]->MtlIndex;
            if (m >= 0 && m < s.Materials.NValues && s.Materials[m] && same(s.Materials[m]->Name))
                s.Materials[m]->Name.Set(text);
        }
    }
    paint::RebuildPenPanel();
    return true;
}

bool DeletePaintUVSetsUnused(ClusteredMesh& mesh) {
    scene::PaintScene& s = scene::AppScene;
    // The mesh is rebuilt from the paint model below, which would lose set changes made only in
    // the mesh. A single mapped face whose set differs from its render target therefore stops the
    // command with a message.
    for (int i = 0; i < mesh.Faces.NValues; ++i) {
        const int a = s.UnmapFaceIndex(i);
        if (a < 0 || a >= s.Faces.NValues || s.Faces[a].RenderTarget == mesh.Faces[i].UVSet) continue;
        ui::ShowModalDialog("NEED_APPLY_UVSET", " ", ui::DialogButtonsOk, 0);
        ui::RebuildMaterialsPanel();
        return false;
    }
    // The order matters: the paint model is reduced first, the mesh is rebuilt from the result,
    // and the current index is then fitted to the new list. The inner max keeps the clamp valid
    // when that list is empty.
    s.RemoveUnusedElements();
    BuildFromPaintScene(mesh, s, true);
    mesh.CurUVSet = std::clamp(mesh.CurUVSet, 0, std::max(0, mesh.UVSets.NValues - 1));
    paint::RebuildPenPanel();
    ui::RebuildMaterialsPanel();
    return true;
}

void AddNewUVSetCommand() { AddPaintUVSet(); }

void RenameCurrentUVSetCommand() {
    // The name box opens at the middle of the pressed widget, or at 0, 0 when there is none.
    int x = 0, y = 0;
    if (const ui::BaseWidget* pressed = ui::GetCurrentWidget()) {
        x = int(pressed->ScreenX + pressed->Width / 2);
        y = int(pressed->ScreenY + pressed->Height / 2);
    }
    RenamePaintUVSet(GetUVMapTool()->Mesh, x, y);
}

void DeleteUnusedUVSetsCommand() { DeletePaintUVSetsUnused(GetUVMapTool()->Mesh); }

}  // namespace retopo

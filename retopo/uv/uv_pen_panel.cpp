// The pen panel of the UV tool: the UV-set choice with its commands, the
// move-to-set menu, the path criteria of the path mode or the element and
// sub-tool switches, the checker choice with its custom texture, the brush
// options and the islands preview switch.
#include "retopo/uv/uv_pen_panel.h"

#include <string>

#include "comms/core/log.h"
#include "comms/render/batches.h"
#include "paint/tools/tool_registry.h"
#include "retopo/uv/uv_commands.h"
#include "retopo/uv/uv_editing.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/mesh/vertex_paths.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"
#include "ui/panels/pen_bar_controls.h"
#include "ui/options/folder_states.h"
#include "ui/options/option_values.h"
#include "ui/options/texture_files.h"

namespace retopo {

namespace {

constexpr int kElementGroup = 123;

// The hint's key is derived from the label's, "uvVerts" giving "uvVerts_HINT". The checkbox is
// handed the address of the flag, so the flag has to outlive the panel; the callers pass tool
// members and options, not locals.
ui::TextWidget* Toggle(bool* flag, const char* key, int group = 0) {
    const std::string hint = std::string(key) + "_HINT";
    ui::TextWidget* box = ui::AddPanelCheckbox(flag, key, hint.c_str());
    if (!box) return nullptr;
    box->RadioGroup = group;
    box->Width = float(box->GetTextWidth() + 28);
    return box;
}

// j is the position the set had in the scene's list when the panel was built. Without a tool
// nothing is moved and the result is false.
bool MoveToSet(UV_map_Tool* tool, int j) {
    if (!tool) return false;
    MoveSelectedFacesToUVSet(tool->Mesh, j);
    return true;
}

// which is the position in kCommands of BuildPenPanel, so the cases here and the names there must
// keep the same order.
bool UVSetCommand(UV_map_Tool*, int which) {
    switch (which) {
        case 0: AddNewUVSetCommand(); break;
        case 1: DeleteUnusedUVSetsCommand(); break;
        case 2: RenameCurrentUVSetCommand(); break;
        default: return false;
    }
    return true;
}

bool CheckerChanged(UV_map_Tool* tool) {
    if (tool) OnUVCheckerChanged(*tool);
    return false;
}

// The position in this table is the value kept in ui::opt::UVChecker. OnUVCheckerChanged tests for
// 3, the custom texture, so reordering the entries means changing that test too.
const ui::PanelChoice kCheckers[4] = {
    {"NoChecker", nullptr}, {"SimpleChecker", nullptr}, {"ComplexChecker", nullptr}, {"CustomTexture", nullptr}};

}  // namespace

bool AdoptCustomChecker(int texture) {
    if (texture < 0) {
        comms::LogMessage("Custom checker texture not loaded: the previous one stays\n");
        return false;
    }
    const int previous = ui::opt::CustomCheckerTexture;
    ui::opt::CustomCheckerTexture = texture;
    // The option already names the new texture at this point, so it does not refer to a deleted
    // one. Going from 7 to 9 deletes 7; adopting 7 again deletes nothing, since that would destroy
    // the texture just taken.
    if (previous >= 0 && previous != texture) comms::RenderSystem::DeleteTexture(previous);
    return true;
}

void OnUVCheckerChanged(UV_map_Tool& tool) {
    // Set ahead of both early returns, so the faces are redrawn for the built-in checkers and
    // after a cancelled dialog as well.
    tool.Mesh.Changed = true;
    if (ui::opt::UVChecker != 3) return;
    static char folder[ui::kFolderBufferSize] = "";
    ui::GetRememberedFolder("SEL_TEXT", folder);
    ui::OpenFileDialog dialog;
    dialog.SetFilter("tga,bmp,jpg,png,dds - files", "*.tga;*.bmp;*.png;*.jpg;*.dds");
    if (!ui::RunFileDialog(dialog, folder, false)) return;
    // The folder is remembered once a file is chosen, even if that file then fails to load; a
    // cancelled dialog leaves the remembered folder alone.
    ui::SetRememberedFolder("SEL_TEXT", folder);
    AdoptCustomChecker(ui::LoadTextureFile(dialog.GetFileName(), false, true));
}

// Adds the controls section by section and ties them to the tool's own fields and to callbacks
// that hold this tool, which must therefore live as long as they can fire. The work mode decides
// which sections follow the two set lists.
void UV_map_Tool::BuildPenPanel() {
    const scene::PaintScene& s = scene::AppScene;
    UV_map_Tool* self = this;
    ui::PenInterface* pi = ui::GetPenInterface();
    // 1. The UV set, then its three commands.
    if (ui::ComboBox* sets = ui::AddPenBarCombo("UVSET_HINT", 100)) {
        sets->Name = "UVSET_HINT";
        // Row i has to stand for set i, because the list is bound to Mesh.CurUVSet. A null set is
        // therefore listed as a bare "#" instead of being skipped, which would shift the sets
        // after it.
        for (int i = 0; i < s.UVSets.Count(); ++i)
            sets->AddListItem(("#" + std::string(s.UVSets[i] ? s.UVSets[i]->Name.c_str() : "")).c_str(), "");
        // Counts the set rows only: with three sets the limit is 3, and the separator and commands
        // added below stand for no set index.
        sets->IndexLimit = s.UVSets.Count();
        sets->Bound = &Mesh.CurUVSet;
        sets->Selected = Mesh.CurUVSet;
        sets->AddSeparator();
        static const char* const kCommands[3] = {"add_new_uvset", "delete_unused_uvsets", "rename_curr_uvset"};
        for (int k = 0; k < 3; ++k)
            if (ui::TextWidget* item = sets->AddTextItem(kCommands[k], ""))
                item->SetCallback(ui::kEventLeftDown, ui::NewCallback(pi, &UVSetCommand, self, k));
    }
    // 2. The move of the selection into a set.
    if (ui::ComboBox* move = ui::AddPenBarCombo("UVMOVE_HINT", 100)) {
        move->Name = "UVMOVE_HINT";
        move->AddListItem("[moveto]", "");
        // Only the "[moveto]" caption counts as a choice. The sets below it act through their
        // callbacks, which carry j itself, so the caption's row does not shift the set numbers.
        move->IndexLimit = 1;
        for (int j = 0; j < s.UVSets.Count(); ++j)
            if (ui::TextWidget* item =
                    move->AddTextItem(("#" + std::string(s.UVSets[j] ? s.UVSets[j]->Name.c_str() : "")).c_str(), ""))
                item->SetCallback(ui::kEventLeftDown, ui::NewCallback(pi, &MoveToSet, self, j));
    }
    const int mode = GetWorkMode();
    // 3. The path criteria, and nothing else.
    if (mode == 16) {
        ui::AddPanelLabel("Criterium", "Criterium_HINT");
        Toggle(&PathLength, "Path_length");
        ui::AddPanelSeparator();
        Toggle(&PathStraightness, "Path_straightness");
        ui::AddPanelSeparator();
        Toggle(&PreferSeams, "Prefer_seams");
        return;
    }
    // 4. The element and sub-tool switches, the checker, the brush.
    for (auto [flag, key] : {std::pair{&uvVerts, "uvVerts"}, std::pair{&uvEdges, "uvEdges"},
                             std::pair{&uvFaces, "uvFaces"}, std::pair{&uvBody, "uvBody"},
                             std::pair{&uvBrush, "uvBrush"}, std::pair{&uvTweak, "uvTweak"}})
        Toggle(flag, key, kElementGroup);
    // Selecting and manipulating are offered only while neither the brush nor the tweak is on;
    // these two stay outside the radio group of the switches above.
    if (!uvBrush && !uvTweak) {
        ui::AddPanelSeparator();
        Toggle(&uvSelect, "uvSelect");
        Toggle(&uvManipulate, "uvManipulate");
    }
    ui::AddPanelSeparator();
    if (ui::ComboBox* checker =
            ui::AddPanelDropDown("UV_CHECKER_HINT", 100, &ui::opt::UVChecker, "UVCheckerChoice", kCheckers, 4)) {
        checker->Name = "UV_CHECKER_HINT";
        // The callback gets no value: OnUVCheckerChanged reads ui::opt::UVChecker, the option this
        // drop-down is bound to.
        checker->SetCallback(ui::kEventValueChanged, ui::NewCallback(pi, &CheckerChanged, self));
    }
    if (uvBrush) {
        ui::AddPanelSeparator();
        ui::AddStrokeOptionsPanel(false, false);
        ui::BuildPenOptionsBar(false);
        Toggle(&PreserveEdges, "PreserveEdges");
    }
    // 5.
    if (mode < 3) {
        ui::AddPanelSeparator();
        Toggle(&ui::opt::RealtimeUVPreview, "IslandsPreview");
    }
}

}  // namespace retopo

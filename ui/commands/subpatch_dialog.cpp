// The subpatch settings of the paint model's texture sets, edited together.
#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "ClassEngine/slider_range.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "ui/commands/commands.h"
#include "ui/menus/menu_commands.h"
#include "ui/kit/modal_dialog.h"

namespace ui {

// One texture set's row: its name, the two drawing switches and its level.
class OnePatchInfo : public BaseClass {
    QUIL_REFLECTED(OnePatchInfo)
    int GetMemberMask() override;
    _str UVSetName;
    bool ShowPolygonesAsIs = false;
    bool DontUseNormalmapForRender = false;
    int SubpatchLevel = 0;
};

namespace {
// The drawing clamps deeper levels to what it can tessellate.
IntSliderRange g_levelRange{0, 16, 0};
}  // namespace

// A line above each texture set's block; the name is shown always, the
// other rows as the mask says.
QUIL_MEMBERS(OnePatchInfo)
GetTypeHandler<CtrlISlider>();
(SetPendingNoSave(), QUIL_DELIMITER("D"));
QUIL_STR_MEMBER(UVSetName);
AddMember<_bool>(&ShowPolygonesAsIs, "ShowPolygonesAsIs", "bool", sizeof(bool), nullptr, 4);
AddMember<_bool>(&DontUseNormalmapForRender, "DontUseNormalmapForRender", "bool", sizeof(bool), nullptr, 1);
AddMember<CtrlISlider>(&SubpatchLevel, "SubpatchLevel", "int", sizeof(int), &g_levelRange, 2);
QUIL_MEMBERS_END

// Texture sets painted per texel have a level only; polygons shown as they
// are may skip the normal map, subdivided ones have a level instead.
int OnePatchInfo::GetMemberMask() {
    if (AnyUVSetMarked()) return 2;
    return ShowPolygonesAsIs ? 5 : 6;
}

bool AdjustSubpatching() {
    scene::PaintScene& scene = scene::AppScene;
    ClassArray<OnePatchInfo> rows;
    const int sets = scene.RenderTargets.Count();
    for (int i = 0; i < sets; ++i) {
        const scene::MRenderTarget* target = scene.RenderTargets[i];
        auto* row = new OnePatchInfo;
        row->RegisterMembers();
        if (target) {
            row->UVSetName.Set(target->Name.c_str());
            row->ShowPolygonesAsIs = target->DrawMicrovertices;
            row->DontUseNormalmapForRender = target->SkipNormalmap;
            row->SubpatchLevel = target->SubPatchLevel;
        }
        row->SetParent(&rows);
        rows.Add(row);
    }
    if (DialogButtonsOkCancel.empty()) InitDialogButtonSets();
    const int pressed = ShowModalDialog("SUBPATCH_INFO", "AdjustSubpatching", DialogButtonsOkCancel, 0, &rows);
    if (pressed == 1) {
        for (int i = 0; i < sets && i < rows.Count(); ++i) {
            scene::MRenderTarget* target = scene.RenderTargets[i];
            const OnePatchInfo* row = rows[i];
            if (!target || !row) continue;
            if (target->SubPatchLevel == row->SubpatchLevel && target->DrawMicrovertices == row->ShowPolygonesAsIs &&
                target->SkipNormalmap == row->DontUseNormalmapForRender)
                continue;
            target->SubPatchLevel = row->SubpatchLevel;
            target->DrawMicrovertices = row->ShowPolygonesAsIs;
            target->SkipNormalmap = row->DontUseNormalmapForRender;
            for (int f = 0; f < scene.Faces.Count(); ++f)
                if (scene.Faces[f].TextureSet == i) scene.InvalidateFaceCells(f);
        }
    }
    // Whatever the answer, the drawn meshes are made afresh once.
    scene.CreateMeshes();
    rows.ResetMembers(&rows);
    return false;
}

}  // namespace ui

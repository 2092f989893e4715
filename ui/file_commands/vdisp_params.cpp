// The vector-displacement options and their dialogs.
#include "ui/file_commands/vdisp_params.h"

#include "ClassEngine/members.h"
#include "ui/kit/modal_dialog.h"

namespace ui {

namespace {

void FillWhenEmpty(const char* name, std::initializer_list<const char*> entries) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate(name);
    if (e->GetCount() == 0)
        for (const char* entry : entries) e->AddName(entry);
}

bool Ask(const char* captionKey, int import, int spaceChoice) {
    VDispParams& p = DisplacementOptions();
    p.Import = import;
    p.SpaceChoice = spaceChoice;
    if (DialogButtonsOkCancel.empty()) InitDialogButtonSets();
    return ShowModalDialog("", captionKey, DialogButtonsOkCancel, 0, &p) == 1;
}

}  // namespace

QUIL_MEMBERS(VDispParams)
FillWhenEmpty("SPACETYPE", {"WORLDSPACE", "TANGENTSPACE", "ABSOLUTEPOS"});
FillWhenEmpty("VMAPTYPE", {"GREYBASED", "ZEROBASED", "ZEROBASED_NORM", "ZEROBASED_ABS"});
AddIndexMember(&SpaceType, "SpaceType", "SPACETYPE", 2);
AddIndexMember(&VMapType, "VMapType", "VMAPTYPE", -1);
QUIL_MEMBER_MASKED(_float, ScaleCoef, 1);
QUIL_MEMBERS_END

int VDispParams::GetMemberMask() {
    int mask = SpaceChoice ? 2 : 4;
    if (Import && VMapType != 1) mask |= 1;
    return mask;
}

VDispParams& DisplacementOptions() {
    static VDispParams params;
    return params;
}

bool AskDisplacementExportOptions(int spaceChoice) { return Ask("VDispExportHdr", 0, spaceChoice); }

bool AskDisplacementImportOptions(int spaceChoice) { return Ask("VDispImportHdr", 1, spaceChoice); }

}  // namespace ui

// The message of a failed mesh boolean and its "DontShowAgain" box, and the
// record of the boolean question.
#include "ClassEngine/baseclass.h"
#include "ClassEngine/members.h"
#include "ui/kit/modal_dialog.h"
#include "voxel/extensions/csg_mesh.h"

namespace voxel {

bool ShowBoolFail = true;
bool BooleanFailedMark = false;

class NoMoreBS : public BaseClass {
    QUIL_REFLECTED(NoMoreBS)
};

class ask2 : public BaseClass {
    QUIL_REFLECTED(ask2)

public:
    bool dontboolask = false;
};

BaseClass& NoMoreBSRecord() {
    static NoMoreBS record;
    return record;
}

BaseClass& Ask2Record() {
    static ask2 record;
    return record;
}

void ShowBooleanFailure() {
    if (!ShowBoolFail) return;
    ui::ShowModalDialog(" ", "BooleanFailure", ui::DialogButtonsOk, 0, &NoMoreBSRecord());
}

}  // namespace voxel

// The box edits the program-wide flag itself.
QUIL_MEMBERS(voxel::NoMoreBS)
SetPendingStatic();
AddMember<_bool>(&voxel::ShowBoolFail, "DontShowAgain", "bool", sizeof(bool));
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::ask2)
AddMember<_bool>(&dontboolask, "dontboolask", "bool", sizeof(bool));
QUIL_MEMBERS_END

#pragma once
// The options of the vector-displacement map export and import, and the
// dialogs that ask for them. Main thread only.

#include "ClassEngine/baseclass.h"

namespace ui {

class VDispParams : public BaseClass {
    QUIL_REFLECTED(VDispParams)
    // SpaceType is listed only when the caller offers a space choice,
    // ScaleCoef only on import and not for "ZEROBASED" maps.
    int GetMemberMask() override;

    int SpaceType = 1;  // "SPACETYPE": 0 world, 1 tangent, 2 absolute position
    int VMapType = 0;   // "VMAPTYPE": 0 grey based, 1 zero based, 2 normalised, 3 absolute
    float ScaleCoef = 1.0f;
    // Not members: set by the caller before the dialog.
    int Import = 0;
    int SpaceChoice = 0;
};
// The one instance the displacement commands share.
VDispParams& DisplacementOptions();

// The "VDispExportHdr" and "VDispImportHdr" dialogs over DisplacementOptions
// with the space choice offered when spaceChoice is set; true on "Ok".
bool AskDisplacementExportOptions(int spaceChoice);
bool AskDisplacementImportOptions(int spaceChoice);

}  // namespace ui

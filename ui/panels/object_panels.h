#pragma once
// The pickers with which the freeze and hide commands ask for one material
// or one sub-object of the paint model (PickMaterialDialog, PickObjectDialog
// in ui/panels/panels.h). Each keeps its last choice. Main thread only.

#include "ClassEngine/baseclass.h"

namespace ui {

// "MATERIAL", an index into "MTLLIST" (-1 at start).
class SelMtl : public BaseClass {
    QUIL_REFLECTED(SelMtl)
    int MATERIAL = -1;
};
// "OBJECT", an index into "OBJSLIST" (0 at start).
class SelObj : public BaseClass {
    QUIL_REFLECTED(SelObj)
    int OBJECT = 0;
};
SelMtl& MaterialChoice();
SelObj& ObjectChoice();

}  // namespace ui

#pragma once
// The curve pen: a pen whose cross-section the user draws. Curve 0 of Shape
// runs from the rim (curve x = 0) to the centre (x = 1) and gives the depth
// at radius r as its value at 1 - r; further curves are kept with the pen but
// never evaluated. Unlike the other pens it reflects under its own class
// name: the pens library stores it whole as ".curv" XML.
//
// Member masks: 2 (the normal state) shows Name, Shape and the pen settings
// to the files and only the pen settings to the pen panel; 5, while the
// curve dialog is open, shows Name and the curves.

#include "paint/pens/pen_shape.h"
#include "ui/kit/curve.h"

namespace paint {

class CurvyShape : public BasicPenShape {
    QUIL_REFLECTED(CurvyShape)
    CurvyShape();

    _str Name;
    int32_t MemberMask = 2;
    ClassArray<ui::One2DCurve> Shape;

    // Empties Shape and sets the mask to 2; Name and the pen settings stay.
    void ResetMembers(void* obj) override;
    // MemberMask; with exactly two curves the second is first marked unused.
    int GetMemberMask() override;

    // The curve profile; no focal shift, the level of detail is ignored.
    float Depth(float x, float y, float lod) override;
    // Removes Name.curv and Name.xml of the folder the pen belongs to.
    void DeleteItemFiles() override;
    // Rebuilds every curve and its value table (before evaluation).
    void LoadItemData() override;

    // The library folder (with its trailing separator) the pen was loaded
    // from or made in; its files are written there, not into whatever folder
    // is current when the settings are saved: after a folder is renamed or
    // deleted the current index can name another folder, and the pen would
    // be copied into a library it never belonged to.
    std::string Folder;
    // Folder + Name (no extension); empty without a name.
    std::string FileStem() const;
};

}  // namespace paint

#include "paint/pens/curvy_shape.h"

#include <cmath>

#include "comms/core/cio.h"

QUIL_MEMBERS(paint::CurvyShape)
GetTypeHandler<ui::One2DCurve>();  // loading creates the curves by class name
AddMember<_str>(&Name, "Name", "class", sizeof(_str), nullptr, 4);
AddObjectMember(Shape, "Shape", 1);
PendingFlags().hiddenInPanel = 1;
AddMember<_str>(&Name, "Name", "class", sizeof(_str), nullptr, 2);
PendingFlags().hiddenInPanel = 1;
AddObjectMember(Shape, "Shape", 2);
RegisterPenMembers(2);
QUIL_MEMBERS_END

namespace paint {

CurvyShape::CurvyShape() {
    Shape.SetParent(this);
    ResetMembers(this);
}

void CurvyShape::ResetMembers(void* obj) {
    if (!obj) return;
    CurvyShape& s = *static_cast<CurvyShape*>(obj);
    s.Shape.ResetMembers(&s.Shape);
    s.MemberMask = 2;
}

int CurvyShape::GetMemberMask() {
    if (Shape.Count() == 2 && Shape[1]) Shape[1]->enabled = 0;
    return MemberMask;
}

float CurvyShape::Depth(float x, float y, float) {
    if (Shape.Count() == 0 || !Shape[0]) return 0.0f;
    const float r = std::sqrt(x * x + y * y);
    // Written so that a NaN radius counts as outside.
    if (!(r < 1.0f)) return 0.0f;
    return Shape[0]->GetValue(1.0f - r);
}

std::string CurvyShape::FileStem() const {
    if (!Name.c_str()[0]) return {};
    return Folder + Name.c_str();
}

void CurvyShape::DeleteItemFiles() {
    const std::string stem = FileStem();
    if (stem.empty()) return;
    comms::cIO::RemoveFile((stem + ".curv").c_str());
    comms::cIO::RemoveFile((stem + ".xml").c_str());
}

void CurvyShape::LoadItemData() {
    // The second curve takes no part in the depth, so the editor stops
    // drawing it once the pen is in use. Cleared here, on the main thread
    // before any pass evaluates the pen, rather than from the parallel depth
    // calls themselves.
    if (Shape.Count() >= 2 && Shape[1]) Shape[1]->enabled = 0;
    for (int i = 0; i < Shape.Count(); ++i) {
        if (!Shape[i]) continue;
        Shape[i]->Rebuild();
        Shape[i]->DropTable();
        Shape[i]->GetValue(0.0f);
    }
}

}  // namespace paint

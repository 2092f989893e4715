// The built-in shapes of the primitives list, in button order, registered
// for creation by class name.
#include "voxel/primitives/geometric_prims.h"

namespace voxel {

namespace {

template <class Shape>
void AddBuiltIn(ClassArray<BasePrim>& list) {
    GetTypeHandler<Shape>();
    auto* shape = new Shape();
    list.Add(shape);
}

}  // namespace

void FillPrimitiveList(int kind) {
    ClassArray<BasePrim>& list = PrimitiveList;
    if (kind == 0) {
        AddBuiltIn<SpherePrim>(list);
        AddBuiltIn<CubPrim>(list);
        AddBuiltIn<EllipsePrim>(list);
        AddBuiltIn<CylinderPrim>(list);
        AddBuiltIn<ConePrim>(list);
        AddBuiltIn<CapsulePrim>(list);
        AddBuiltIn<TubePrim>(list);
        AddBuiltIn<NGonPrim>(list);
        AddBuiltIn<GearPrim>(list);
        GetTypeHandler<CubPrimClose>();
        for (int i = 0; i < list.Count(); ++i) {
            BasePrim* p = list[i];
            p->GeneralIndex = p->BaseIndex = p->CurIndex = i;
            p->SubIndex = 0;
        }
    }
    AppendPresetPrimitives(kind);
}

}  // namespace voxel

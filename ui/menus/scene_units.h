#pragma once
// The scene's units of measurement and the correspondence between the paint
// model's coordinates and the scene's: two records shown in the modal dialog
// by the voxel room's "DefineUnits" and "DefineScaleCorrespondence". Main
// thread only.

#include "ClassEngine/baseclass.h"

namespace ui {

class SceneUnitsClass : public BaseClass {
    QUIL_REFLECTED(SceneUnitsClass)
public:
    int Units = 0;               // "Units" over "METRICS"
    float VoxelsPerUnit = 10;    // scene units per unit of measurement
    float UnitsScale = 0;        // the general unit scale, filled before use
};
SceneUnitsClass& SceneUnits();

// No storage of its own: its members are the paint model's start shift and
// scale, edited in place.
class ScaleCorrespondenceClass : public BaseClass {
    QUIL_REFLECTED(ScaleCorrespondenceClass)
};
ScaleCorrespondenceClass& ScaleCorrespondence();

// The units dialog; the pressed button. On "Ok" the measure scale becomes
// 1 / "VoxelsPerUnit" (a value of 0 or below, or not a number, is refused
// with a message and nothing changes), the units scale and the measure
// tool's display unit take the record's values and the options are saved.
int DefineUnits();
// The scale dialog; the pressed button. On "Ok" a scale of 1 with a shift
// within 0.001 on every axis lets the voxel room ask for the scene scale
// again.
int DefineScaleCorrespondence();

}  // namespace ui

// Scene units and the scale correspondence.
#include "ui/menus/scene_units.h"

#include <cmath>

#include "ClassEngine/members.h"
#include "paint/tools/length_units.h"
#include "paint/tools/measure_tool.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "ui/options/app_options.h"
#include "ui/kit/modal_dialog.h"
#include "voxel/tool/voxel_tool.h"

namespace ui {

namespace {

// Two modal dialogs edit how lengths are shown and how the paint model maps to the scene. The
// units go through a shared record: it is filled from the measure tool's state before the dialog
// and written back after "Ok" once the values pass a check. The shift and scale members point
// straight at the scene's own fields, so they need no copying. A confirmed dialog marks the scene
// as modified.
constexpr float kShiftTolerance = 0.001f;

void FillUnits(SceneUnitsClass& units) {
    const float scale = paint::GeneralPen::MeasureScale;
    // The record holds the reciprocal: a measure scale of 0.1 is shown as 10, and TakeUnits turns
    // 10 back into 0.1. A scale of 0 is shown as 0, which avoids the division.
    units.VoxelsPerUnit = scale != 0 ? 1.0f / scale : 0.0f;
    units.Units = paint::GetMeasureTool().displayUnits;
}

// Takes the record's measure scale and unit; false (with a message) for a
// value that gives no finite scale.
bool TakeUnits(const SceneUnitsClass& units) {
    // Written as a negated comparison so that a value that is not a number is refused as well;
    // infinity would give a scale of 0.
    if (!(units.VoxelsPerUnit > 0) || !std::isfinite(units.VoxelsPerUnit)) {
        ShowModalDialog("WRONG_UNITS_VALUE", "DefineUnits", DialogButtonsOk, 0);
        return false;
    }
    paint::GeneralPen::MeasureScale = 1.0f / units.VoxelsPerUnit;
    paint::GetMeasureTool().displayUnits = paint::ValidUnit(units.Units);
    return true;
}

}  // namespace

SceneUnitsClass& SceneUnits() {
    static SceneUnitsClass* record = new SceneUnitsClass();  // lives until exit
    return *record;
}

ScaleCorrespondenceClass& ScaleCorrespondence() {
    static ScaleCorrespondenceClass* record = new ScaleCorrespondenceClass();  // lives until exit
    return *record;
}

int DefineUnits() {
    paint::RegisterUnitList();
    SceneUnitsClass& units = SceneUnits();
    FillUnits(units);
    // Filled here and not in FillUnits, because the scale dialog neither shows nor writes this
    // value.
    units.UnitsScale = paint::GeneralPen::UnitsScale;
    const int answer = ShowModalDialog("SceneUnitDesc", " ", DialogButtonsOkCancel, 0, &units);
    if (answer != 1) return answer;
    // Tested before TakeUnits writes anything, so that refusing either value leaves the measure
    // scale, the unit and the units scale as they were.
    if (!std::isfinite(units.UnitsScale)) {
        ShowModalDialog("WRONG_UNITS_VALUE", "DefineUnits", DialogButtonsOk, 0);
        return answer;
    }
    if (!TakeUnits(units)) return answer;
    paint::GeneralPen::UnitsScale = units.UnitsScale;
    // The units belong to the scene: unsaved until it is saved again.
    scene::MarkSceneModified();
    Options().SaveAllOptions(false, true, true);
    return answer;
}

int DefineScaleCorrespondence() {
    paint::RegisterUnitList();
    SceneUnitsClass& units = SceneUnits();
    FillUnits(units);
    const int answer =
        ShowModalDialog("DefineScaleCorrespondenceDesc", " ", DialogButtonsOkCancel, 0, &ScaleCorrespondence());
    if (answer != 1) return answer;
    TakeUnits(units);
    // The shift and the scale were edited in place: the scene is unsaved.
    scene::MarkSceneModified();
    const scene::PaintScene& s = scene::AppScene;
    // The scale must be exactly 1, while the shift has a tolerance: 0.0005 on an axis counts as no
    // shift, 0.002 does not.
    if (s.DisplayScale == 1.0f && std::fabs(s.ModelShift.x) <= kShiftTolerance &&
        std::fabs(s.ModelShift.y) <= kShiftTolerance && std::fabs(s.ModelShift.z) <= kShiftTolerance)
        voxel::MergeScaleAsked = 0;
    return answer;
}

}  // namespace ui

QUIL_MEMBERS(ui::SceneUnitsClass)
AddIndexMember(&Units, "Units", "METRICS");
AddMember<_float>(&VoxelsPerUnit, "VoxelsPerUnit", "float", sizeof(float));
AddMember<_float>(&UnitsScale, "UnitsScale", "float", sizeof(float));
QUIL_MEMBERS_END

QUIL_MEMBERS(ui::ScaleCorrespondenceClass)
SetPendingStatic();
// The address lies in the scene and not in this record, hence the SetPendingStatic call before
// each of the members here.
AddMember<_float>(&scene::AppScene.ModelShift.x, "Shift_X", "float", sizeof(float));
SetPendingStatic();
AddMember<_float>(&scene::AppScene.ModelShift.y, "Shift_Y", "float", sizeof(float));
SetPendingStatic();
AddMember<_float>(&scene::AppScene.ModelShift.z, "Shift_Z", "float", sizeof(float));
SetPendingStatic();
AddMember<_float>(&scene::AppScene.DisplayScale, "SceneScale", "float", sizeof(float));
QUIL_MEMBERS_END

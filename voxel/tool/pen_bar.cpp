// The voxel tool's pen bar: the controls of the current mode, bound to the
// tool's program-wide settings, and the two small buttons of the options
// panel that act on the tool's own state.
#include "ClassEngine/baseclass.h"
#include "app/startup/app_flags.h"
#include "paint/pens/brush_dabs.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "ui/options/option_values.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"
#include "ui/panels/pen_bar_controls.h"
#include "ui/kit/text_widgets.h"
#include "voxel/core/brush_callbacks.h"
#include "voxel/settings/extension.h"
#include "voxel/tool/pen_bar.h"
#include "voxel/brush/screen_shape_ops.h"
#include "voxel/brush/surface_brushes.h"
#include "voxel/tool/tool_services.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_dabs.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

// A reference to the stored option, so the pen bar's checkbox changes the option itself and there
// is no second copy to keep in step.
bool& UpdateRetopo = ui::opt::AutoUpdateRetopoPounts;
float TubeSmoothSpeed = 1.0f, MuscleSmoothSpeed = 1.0f;
bool StickToGround = false;
int MuscleType = 0;
float SplitBorderWidth = 0.5f;
float SurfaceSampling = 1.0f;
float PoseMaskOpacity = 1.0f;

namespace {

// The panel button takes a function that returns bool, so the editor is wrapped; OpenFlattenFlow
// does the same.
bool OpenPlaneParams() {
    EditPlaneParams();
    return false;
}
bool OpenFlattenFlow() {
    EditFlattenFlowCurve();
    return false;
}

void Sep() { ui::AddPanelSeparator(); }

// The slider writes straight to the pen's program-wide radius and starts at 0.1, so it cannot set
// a radius of 0.
void RadiusGroup() {
    ui::AddPanelToggle(&ui::AllowRadiusVariation, "ALLOW_RADIUS_VAR_HINT", 0);
    ui::AddPanelSlider("PEN_RADIUS", "PEN_RADIUS_HINT", 160, 0.1f, 200.0f, &paint::PenRadius);
    Sep();
}

void DepthGroup() {
    ui::AddPanelToggle(&paint::AllowDepthVariation, "ALLOW_DEPTH_VAR_HINT", 0);
    ui::AddPanelSlider("PEN_DEPTH", "PEN_DEPTH_HINT", 160, 0.0f, 2.0f, &ui::opt::GeneralPen.DeepDegree);
    Sep();
}

// Both ends belong to the range: Between(mode, 50, 52) holds for 50, 51 and 52.
bool Between(int v, int lo, int hi) { return v >= lo && v <= hi; }

// The drop-down is given the number of entries by hand, so a change in this table needs the 10 in
// BuildPenPanel changed with it.
const ui::PanelChoice kMeasure[] = {
    {"MeasNoAlign", nullptr},
    {"MeasAlongX", nullptr},
    {"MeasAlongY", nullptr},
    {"MeasAlongZ", nullptr},
    {"MeasInXY", nullptr},
    {"MeasInYZ", nullptr},
    {"MeasInZX", nullptr},
    {"Segmented_line_distance", "Segmented_line_distance_HINT"},
    {"Drawn_distance", "Drawn_distance_HINT"},
    {"Section_perimeter", "Section_perimeter_HINT"},
};
const ui::PanelChoice kMuscles[] = {{"Muscle1", nullptr}, {"Muscle2", nullptr}, {"Tendon", nullptr}};
// Used with two lengths: modes 50 to 52 offer all 7 entries, the area shapes only the first 6.
// InitialVertexNormal therefore has to stay last, and a new entry shifts what the 6 cuts off.
const ui::PanelChoice kExtrude[] = {
    {"AverageNormal", "AverageNormal_HINT"}, {"ViewDir", "ViewDir_HINT"},
    {"seAlongX", "seAlongX_HINT"},           {"seAlongY", "seAlongY_HINT"},
    {"seAlongZ", "seAlongZ_HINT"},           {"VertexNormal", "VertexNormal_HINT"},
    {"InitialVertexNormal", "InitialVertexNormal_HINT"},
};

}  // namespace

// The registry keeps the list under its name, so the names are added only while it is empty;
// without that test each rebuild of the panel would add them again.
Enumerator* SmoothTypesList() {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("SMOOTHTYPES");
    if (e->OwnCount() == 0)
        for (const char* k : {"Smooth", "SuperSmooth", "Relax", "TangentSmooth", "Reduce", "Decimate", "Rectonstruct",
                              "Detalize", "DetalizeMore"})
            e->AddName(k);
    return e;
}

// The values are given explicitly because an unattended run leaves out 1 and 2: Do_action_do_pick
// stays 3 there instead of moving up to 1. The flag matters only while the list is empty; later
// calls return the list as first filled.
Enumerator* GhostActiveList() {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("GHOSTACTIVE");
    if (e->OwnCount() == 0) {
        e->Add("No_pick_no_action", 0);
        if (!app::Flags().unattended) {
            e->Add("Do_action_no_pick", 1);
            e->Add("Do_pick_no_action", 2);
        }
        e->Add("Do_action_do_pick", 3);
    }
    return e;
}

// Adds the controls from top to bottom, so the order of the blocks is the order on the bar. The
// controls are bound to the address of a global setting, which therefore has to outlive the panel.
// Mode 20 and an extension that hides the pen options leave early; all other cases run down to the
// ghost volume list.
void VoxelSculptTool::BuildPenPanel() {
    const int mode = CurrentVoxMode;
    VoxelExtension* ext = CurrentVoxExtension;
    const bool area = paint::ShapeMode != 0;
    VolumeObject* v = CurrentVolume;
    if (mode == 21 || mode == 22) {
        ui::AddPanelCheckbox(&ClickToPickObject, "PickByClick", "PickByClick_HINT");
        Sep();
    }
    if (mode == 16 || mode == 17 || mode == 21) {
        ui::AddPanelCheckbox(&UpdateRetopo, "UpdateRetopo", "UpdateRetopo_HINT");
        Sep();
    }
    // The volume is tested for null before its fields are read. Of modes 41 to 60 only 52 is left
    // out, and 17 is let in from outside the range.
    if (ui::opt::ShowBetaTools && v && !v->inCache && v->surfaceMode && ((Between(mode, 41, 60) && mode != 52) || mode == 17)) {
        ui::AddPanelCheckbox(&RemoveStretching, "RemoveStretching", "RemoveStretching_HINT");
        Sep();
    }
    // An area shape counts here only when the tool does not work on the surface; the plane options
    // below use the same test.
    if ((ext && ext->ShowsThroughAllVolumes()) || mode == 16 || mode == 17 || (area && !WorksOnSurface())) {
        ui::AddPanelCheckbox(&ThroughAllVolumes, "ThroughAllVolumes", "ThroughAllVolumes_HINT");
        Sep();
    }
    // This mode has a bar of its own and returns, so neither the shift actions nor the ghost list
    // appear in it.
    if (mode == 20) {
        ui::AddPanelSlider("CopyExtrusion", "CopyExtrusion_HINT", 120, 0, 4, &CopyExtrusion);
        Sep();
        ui::AddPanelCheckbox(&CopyOnlySurface, "CopyOnlySurface", "CopyOnlySurface_HINT");
        Sep();
        RadiusGroup();
        return;
    }
    if (Between(mode, 34, 37) || (area && !WorksOnSurface())) {
        ui::AddPanelCheckbox(&DrawOnPlane, "DrawOnPlane", "DrawOnPlane_HINT");
        Sep();
        ui::AddPanelButton("Params", "DrawOnPlaneParams_HINT", &OpenPlaneParams);
        Sep();
    }
    // Hides only what follows: the checkboxes and plane options added above stay on the bar.
    if (ext && ext->HidesPenOptions()) return;
    if (mode == 59 || mode == 60) {
        ui::AddPanelSlider("NoiseDegree", "NoiseDegree_HINT", 80, 0, 1, &NoiseDegree);
        Sep();
    }
    if (mode == 4 || mode == 9) {
        ui::AddPanelCheckbox(&DoubleSided, "DoubleSided", "DoubleSided_HINT");
        Sep();
    }
    // Each mode has its own entry in InvertActionByMode, and the range test keeps the index within
    // 0 to 4095. The box may come back null, so it is named only when it exists.
    if (CanInvertAction() && mode >= 0 && mode < 4096) {
        if (ui::TextWidget* box = ui::AddPanelCheckbox(reinterpret_cast<bool*>(&InvertActionByMode[mode]),
                                                       "InvertToolAction", "InvertToolAction_HINT"))
            box->Name = "$INVACTION";
        Sep();
    }
    // Set by modes 0 and 44 or by the extension, and read further down, where it chooses between
    // the depth and the smoothing controls.
    bool depth = false;
    switch (mode) {
        case 14:
            ui::AddPanelDropDown("MeasureAlign_HINT", 100, &CurrentVoxSubMode, "VoxMeasureAlign", kMeasure, 10);
            Sep();
            break;
        case 11:
            ui::AddPanelCheckbox(&SoftScrape, "SoftScrape", "SoftScrape_HINT");
            Sep();
            break;
        case 53:
            ui::AddPanelCheckbox(&AsAirbrush, "AsAirbrush", "AsAirbrush_HINT");
            Sep();
            break;
        case 36:
        case 37:
            // The two modes share the slider's look but not its value: each binds its own speed,
            // so changing one leaves the other as it was.
            ui::AddPanelSlider("SmoothSpeed", "Smooth_HINT", 120, 0, 5, mode == 36 ? &TubeSmoothSpeed : &MuscleSmoothSpeed);
            Sep();
            ui::AddPanelCheckbox(&StickToGround, "StickToGround", "StickToGround_HINT");
            Sep();
            if (mode == 37) {
                ui::AddPanelDropDown("MuscleType_HINT", 100, &MuscleType, "VoxMuscleType", kMuscles, 3);
                Sep();
            }
            break;
        case 0:
            depth = true;
            break;
        case 28:
        case 29:
        case 30:
            ui::AddPanelSlider("SplitBorderWidth", "SplitBorderWidth_HINT", 120, 0, 1, &SplitBorderWidth);
            break;
        case 42:
            ui::AddPanelSlider("PinchPower", "PinchPower_HINT", 160, 0, 1, &PinchPower);
            Sep();
            break;
        case 43:
            ui::AddPanelSlider("FollowDegree", "FollowDegree_HINT", 160, 0, 1, &FollowDegree);
            Sep();
            break;
        default:
            break;
    }
    if (mode == 44) {
        ui::AddPanelCheckbox(&DontLiftEdges, "DontLiftEdges", "DontLiftEdges_HINT");
        Sep();
        // Modes 44 and 45 bind different entries of PlaneSoftnessByMode, so each keeps its own
        // softness.
        ui::AddPanelSlider("PlaneSoftness", "PlaneSoftness_HINT", 160, 0, 1, &PlaneSoftnessByMode[0]);
        Sep();
        ui::AddPanelSlider("Sampling", "Sampling_HINT", 160, 0, 2, &SurfaceSampling);
        Sep();
        depth = true;
    } else if (mode == 45) {
        ui::AddPanelCheckbox(&DontLiftEdges, "DontLiftEdges", "DontLiftEdges_HINT");
        Sep();
        ui::AddPanelSlider("PlaneSoftness", "PlaneSoftness_HINT", 160, 0, 1, &PlaneSoftnessByMode[1]);
        Sep();
    }
    if (Between(mode, 50, 52)) {
        // The checkbox is bound to no variable; the choice is held by the drop-down next to it,
        // where mode 52 has a direction of its own and 50 and 51 share one.
        ui::AddPanelCheckbox(nullptr, "ExtrudeDir", "ExtrudeDir_HINT");
        ui::AddPanelDropDown("ExtrudeDir_HINT", 80, mode == 52 ? &ExtrudeDirMode52 : &ExtrudeDir, "VoxExtrudeDir",
                             kExtrude, 7);
        Sep();
    } else if (area && WorksOnSurface()) {
        // Reached only outside modes 50 to 52, so the bar never shows two direction lists. The
        // area shapes keep their direction in a third variable.
        ui::AddPanelCheckbox(nullptr, "ExtrudeDir", "ExtrudeDir_HINT");
        ui::AddPanelDropDown("ExtrudeDir_HINT", 80, &AreaExtrudeDir, "VoxAreaExtrudeDir", kExtrude, 6);
        Sep();
    }
    bool radius = true;
    // An extension can switch the radius group off, but it can only add the depth controls, not
    // remove those the mode asked for.
    if (ext) {
        radius = ext->ShowsRadiusVariation();
        depth = depth || ext->ShowsPenDepth();
    }
    // The depth group depends on the radius group: with the radius hidden, depth has no effect.
    // Depth takes the place of the smoothing controls, and the five modes listed below get neither
    // unless depth is set.
    if (radius) {
        RadiusGroup();
        if (depth) {
            DepthGroup();
        } else if (mode != 14 && mode != 15 && mode != 27 && mode != 31 && mode != 38) {
            ui::AddPanelToggle(&paint::AllowSmoothVariation, "ALLOW_SMOOTH_VAR_HINT", 0);
            ui::AddPanelSlider("SMOOTH_DEG", "SMOOTH_DEG_HINT", 100, 0, 1, &paint::SmoothDegree);
            Sep();
        }
    }
    if (mode == 16) {
        ui::AddPanelSlider("MASK_OPACITY", "MASK_OPACITY_HINT", 120, 0, 2, &PoseMaskOpacity);
        Sep();
    }
    // The two values are not used; the call only asks whether the extension has a flow curve to
    // edit. The mode tests come first, so for the listed modes it is not asked at all.
    float y0 = 0, y1 = 0;
    if (mode == 46 || Between(mode, 55, 60) || (ext && ext->GetFlowCurveDefault(y0, y1))) {
        ui::AddPanelButton("EditFlatternFlow", "EditFlatternFlow_HINT", &OpenFlattenFlow);
        Sep();
    }
    // The shift actions need a surface-mode volume that is not cached and no area shape. Both
    // drop-downs share one list but store their choices apart.
    if (v && v->surfaceMode && !v->inCache && !area) {
        Enumerator* smooth = SmoothTypesList();
        Sep();
        ui::AddPanelLabel("SHIFT", "SURF_SHIFT_ACTION");
        ui::AddPanelDropDown("SURF_SHIFT_ACTION", 80, &ui::opt::m_VoxelSculptTool.SurfShiftAction, smooth);
        Sep();
        ui::AddPanelLabel("CTRL_SHIFT", "SURF_CTRL_SHIFT_ACTION");
        ui::AddPanelDropDown("SURF_CTRL_SHIFT_ACTION", 80, &ui::opt::m_VoxelSculptTool.SurfCtrlShiftAction, smooth);
    }
    Sep();
    Enumerator* ghost = GhostActiveList();
    ui::AddPanelLabel("GhostVolumes", "GHOST_ACTION_HINT");
    ui::AddPanelDropDown("GHOST_ACTION_HINT", 180, &GhostVolumes, ghost);
}

// Mode 39 has a curve set of its own, so clearing in that mode leaves the ordinary curves in
// place, and the other way round.
void VoxelSculptTool::ClearCurves() { (CurrentVoxMode == 39 ? TextCurves : Curves).Clear(); }

}  // namespace voxel

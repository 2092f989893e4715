/*
 * Sets up two surface tools: it holds the plane tool's program-wide settings, creates one shared
 * instance of either tool, registers their sample operations and builds their panels. The register
 * functions pair micro-vertex operations with their texel forms and then enter the tool in the
 * registry. The options panels are built from the tool object, whose member lists at the end point
 * at program-wide values, so the settings do not live in the tool itself.
 */
#include "paint/transform/pick_plane_tools.h"

#include "ClassEngine/slider_range.h"
#include "paint/tools/tool_registry.h"
#include "scene/mesh/surface_frames.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"

namespace paint {

int PlaneNormalSource = 1;
int PlaneMode = 0;
float PlaneExtrusion = 0.0f;
float PlaneDegree = 1.0f;

PickTool& GetPickTool() {
    static PickTool* tool = new PickTool();  // lives until exit, like every tool
    return *tool;
}

PlaneTool& GetPlaneTool() {
    static PlaneTool* tool = new PlaneTool();
    return *tool;
}

void RegisterPickTool() {
    scene::RegisterTexelOperation(PickColorSample, PickColorTexel);
    scene::RegisterTexelOperation(PickDepthSample, PickDepthTexel);
    scene::RegisterTexelOperation(PickLayerSample, PickLayerTexel);
    RegisterTool(&GetPickTool(), "PickTool");
}

void RegisterPlaneTool() {
    scene::RegisterTexelOperation(PlaneFitNormal, PlaneFitNormalTexel);
    scene::RegisterTexelOperation(PlaneFitOffset, PlaneFitOffsetTexel);
    scene::RegisterTexelOperation(PlaneMoveSample, PlaneMoveTexel);
    RegisterTool(&GetPlaneTool(), "PlaneTool");
}

ToolIcon PickTool::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 12;
    return icon;
}

bool PickTool::BuildOptionsPanel(ui::BaseWidget* panel) { return ui::BuildToolParamsPanel(panel, "PICK_TOOL", this); }

ToolIcon PlaneTool::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 27;
    return icon;
}

// Entries take their index from the order of the AddName calls, and the plane settings store that
// index, so CUT_OFF has to stay second to match value 1. The count test keeps a reopened panel
// from adding the names again.
void FillPlaneToolLists() {
    Enumerator* source = EnumeratorRegistry::GetOrCreate("NORM_SOURCE_ENUM");
    if (source->GetCount() == 0) {
        source->AddName("START_POS");
        source->AddName("CURR_POS");
    }
    Enumerator* mode = EnumeratorRegistry::GetOrCreate("PLANE_MODE_ENUM");
    if (mode->GetCount() == 0) {
        mode->AddName("MAKE_PLANAR");
        mode->AddName("CUT_OFF");
        mode->AddName("MOVE_TO");
    }
}

bool PlaneTool::BuildOptionsPanel(ui::BaseWidget* panel) {
    FillPlaneToolLists();
    return ui::BuildToolParamsPanel(panel, "PLANE_TOOL", this);
}

void PlaneTool::BuildPenPanel() {
    ui::AddStrokeOptionsPanel(true, true);
    ui::AddPanelSection("PLANE_DEGREE_SL");
    ui::AddPanelSlider("PLANE_DEGREE_SL", "PLANE_DEGREE_SL_HINT", 180, 0.0f, 1.0f, &PlaneDegree);
}

// The factor 0.5 turns a full size into a half size. Bounds from 2 to 6 on an axis give centre 4
// and, with scale 1.5, half size 4 * 0.75 = 3; the centre does not depend on the scale.
CentredBox BoxFromBounds(const comms::cBounds& bounds, float scale) {
    CentredBox box;
    box.centre = (bounds.min + bounds.max) * 0.5f;
    box.halfSize = (bounds.max - bounds.min) * (scale * 0.5f);
    return box;
}

}  // namespace paint

QUIL_MEMBERS(paint::PickTool)
SetPendingStatic();
AddMember<_bool>(&ui::opt::PickFromAllLayers, "PickFromAllLayers", "bool", sizeof(bool));
SetPendingStatic();
AddMember<_bool>(&ui::opt::PickDepthToo, "PickDepthToo", "bool", sizeof(bool));
SetPendingStatic();
AddMember<_bool>(&ui::opt::PickFromCentralPoint, "PickFromCentralPoint", "bool", sizeof(bool));
QUIL_MEMBERS_END

QUIL_MEMBERS(paint::PlaneTool)
SetPendingStatic();
AddIndexMember(&paint::PlaneNormalSource, "NORM_SOURCE", "NORM_SOURCE_ENUM");
SetPendingStatic();
AddIndexMember(&paint::PlaneMode, "PLANE_MODE", "PLANE_MODE_ENUM");
SetPendingStatic();
AddMember<CtrlFSlider>(&paint::PlaneExtrusion, "PlaneExtrusion", "float", sizeof(float),
                       new FloatSliderRange{0.0f, 20.0f, 0.0f, 1.0f, 0});
QUIL_MEMBERS_END

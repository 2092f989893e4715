/*
 * Scales existing relief up or down under the pen. DoDab and ProcessInput hold an OperationFlip
 * while they run, so the sample ops find the effective direction in the global HeightOperation.
 * Each op scales the height from the stroke's start by 1 + q and stores it only if it goes further
 * in that direction than the current height. Vertex samples carry a displacement vector and texels
 * a signed depth, so the two ops differ mainly in how they measure height.
 */
#include "paint/tools/change_height_tool.h"

#include <cmath>
#include <utility>

#include "app/startup/app_main.h"
#include "app/frame/paint_room_state.h"
#include "paint/tools/change_color_tool.h"
#include "paint/tools/colour_dependence.h"
#include "paint/fill/fill_members.h"
#include "paint/strokes/modificators.h"
#include "paint/pens/paint_modulation.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/pen_tool_samples.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/picture_sampling.h"
#include "paint/strokes/screen_area.h"
#include "paint/tools/std_pen_tool.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/tools/tool_registry.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/mesh/surface_frames.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"

namespace paint {

using comms::cVec3;

// Holds the user's choice between frames, but the flipped value during a dab or stroke step while
// invert is on.
int HeightOperation = 0;
float HeightModDegree = 0.5f;

void ChangeHeightTool::Magnify() { HeightOperation = 0; }
void ChangeHeightTool::Minify() { HeightOperation = 1; }

QUIL_MEMBERS(ChangeHeightTool)
    fillreg::PrepareHandlers();
    fillreg::NextFlags(false);
    ::RegisterMember<Delimiter>(this, &separator, "2", nullptr);
    // The order matters: MarkOperationButtons takes the first matching button as operation 0 and
    // the second as 1.
    for (auto [name, f] : {std::pair{"MAGNIFY", &ChangeHeightTool::Magnify}, std::pair{"MINIFY", &ChangeHeightTool::Minify}}) {
        if (auto* command = _method<ChangeHeightTool>::Make(f)) {
            fillreg::NextFlags(false);
            RegisterMember(this, command, this, name, nullptr, GetClassName(), 0, -1);
        }
    }
QUIL_MEMBERS_END

namespace {

// The material's share of q: its depth picture's ((G - zero) A / 255) / 256;
// with the depth channel on but no picture, the tile mask at the point's
// pattern position; 1 while no material depth is in use.
float MaterialDepthShare(const cVec3& world, const cVec3& normal) {
    // A green of 192 over a zero level of 128 with full alpha gives 64 / 256 = 0.25. A green below
    // the zero level makes the share negative; with a positive weight q is then negative too, and
    // the comparisons in the ops turn that step down.
    PenPictureRead read;
    if (ReadPenMaterialPicture(world, &normal, read))
        return ((read.channel[1] - read.baseLevel[0]) * read.channel[3] / 255.0f) / 256.0f;
    if (PenMaterial.StyleIndex == 0 || !PenMaterial.InUse[0]) return 1.0f;  // channel 0: depth
    float uv[2];
    ProjectPointToPattern(PatternSlot::Material, world, &normal, uv);
    return TileMask(uv);
}

// The operation in effect: the chosen one, flipped while the invert state is on.
struct OperationFlip {
    // The initialiser runs before the constructor body, so this holds the unflipped choice.
    int saved = HeightOperation;
    OperationFlip() {
        // 1 - x swaps 0 and 1, so HeightOperation must hold no other value here.
        if (IsInvertActive()) HeightOperation = 1 - HeightOperation;
    }
    // Restoring in the destructor covers the early returns in ProcessInput; otherwise the choice
    // would flip back and forth from frame to frame.
    ~OperationFlip() { HeightOperation = saved; }
};

}  // namespace

// Moves one surface point's displacement. The returned weight is the pen's, whether or not the
// displacement changed, and 0 for a rejected point.
float ChangeHeightVertexOp(float scale, void* sample, float, float) {
    PaintTarget& t = *static_cast<PaintTarget*>(sample);
    if (!t.MicroVertex || !t.Current) return 0.0f;
    const float u = t.PenX, v = t.PenY;
    if (!InPenDisc(u, v) || FacesAwayFromView(t.MicroVertex->Normal)) return 0.0f;
    const cVec3 n = t.MicroVertex->Normal;
    t.Normal = n;
    float colour[4] = {1, 1, 1, 1}, extra[4] = {1, 1, 0, 0};
    if (CurrentPen) {
        CurrentPen->ColorAndSpecular(u, v, colour, extra, 0);
        // A frozen point keeps its relief: the pen's weight shrinks with it.
        const float free = 1.0f - t.MicroVertex->Freeze;
        for (float& e : extra) e *= free;
    }
    const cVec3 world = t.ReferencePoint * scale;
    // A stroke with direct points takes its weight from the dab list, any other from the pen shape
    // at the point's place in the disc.
    float weight = Stroke.DirectPoints ? DabListWeight(world) : PenShapeDepth(u, v);
    if (DependenceMode != 0) PaintModulation(&weight, t);
    // A weight of 0.8, a pen factor of 1, a degree of 0.5 and no material give q = 0.4, so
    // magnifying multiplies by 1.4.
    const float q = weight * extra[0] * HeightModDegree * MaterialDepthShare(world, n);
    const cVec3 d = t.Current->Displacement;
    // Scaling from the start keeps overlapping dabs from compounding; without a start copy they do
    // compound.
    const cVec3 start = t.Start ? t.Start->Displacement : d;
    // The whole vector is scaled, sideways part included, but only its extent along the normal
    // decides whether the step is kept.
    const float now = std::fabs(n.Dot(d));
    if (HeightOperation == 0) {
        const cVec3 next = start * (1.0f + q);
        // From a start of 10, q 0.5 gives 15. A later dab with q 0.2 offers 12 and is dropped, so
        // the soft rim of the pen cannot lower what its centre raised.
        if (std::fabs(n.Dot(next)) > now) t.Current->Displacement = next;
    } else {
        // Dividing undoes an equal magnify, 15 / 1.5 being 10 again, and for q of 0 or more it
        // cannot carry the point through the surface. A displacement of 0 stays 0 in both
        // directions.
        const cVec3 next = start / (1.0f + q);
        if (now > std::fabs(n.Dot(next))) t.Current->Displacement = next;
    }
    return weight;
}

// The texel counterpart, working on one signed depth.
float ChangeHeightMicroVertexOp(float scale, void* sample, float, float) {
    TexelTarget& t = *static_cast<TexelTarget*>(sample);
    if (!t.Current) return 0.0f;
    const float u = t.PenX, v = t.PenY;
    if (!InPenDisc(u, v) || FacesAwayFromView(t.Normal)) return 0.0f;
    const cVec3 world = t.Position * scale;
    float weight = Stroke.DirectPoints ? DabListWeight(world) : PenShapeDepth(u, v);
    if (DependenceMode != 0) ApplyColorDependence(weight, t);
    const float q = weight * HeightModDegree * MaterialDepthShare(world, t.Normal);
    const float h = t.Current->Depth;
    const float start = t.Start ? t.Start->Depth : h;
    if (HeightOperation == 0) {
        const float next = start * (1.0f + q);
        // Absolute values let dents deepen as bumps grow: -4 with q 0.5 becomes -6.
        if (std::fabs(h) < std::fabs(next)) t.Current->Depth = next;
    } else {
        const float next = start / (1.0f + q);
        if (std::fabs(h) > std::fabs(next)) t.Current->Depth = next;
    }
    return weight;
}

ToolIcon ChangeHeightTool::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 63;
    return icon;
}

// Asks the standard pen tool, so both tools answer alike.
bool ChangeHeightTool::SpotPenFlag() { return GetStdPenTool().SpotPenFlag(); }

void ChangeHeightTool::BuildPenPanel() {
    AddStrokeAndChannelToggles();
    ui::AddPanelLabel("HEIGHTOPERATION", "HEIGHTOP_HINT");
    ui::AddToolBarGap(5);
    ui::AddPanelSection("MOD_DEGREE");
    ui::AddPanelSlider("MOD_DEGREE", "MOD_DEGREE_HINT", 250, 0, 1, &HeightModDegree);
}

bool ChangeHeightTool::MarkOperationButtons(ui::BaseWidget* panel) {
    // The "MAGNIFY" and "MINIFY" buttons, numbered 0 and 1 in walking order.
    MarkChoiceButtons(panel, "NIFY", HeightOperation);
    return false;
}

// The paint callback is bound to the rows container, which may be null; the panel's own result is
// returned either way.
bool ChangeHeightTool::BuildOptionsPanel(ui::BaseWidget* panel) {
    const bool built = ui::BuildToolParamsPanel(panel, "HEIGHTOPERATION", this);
    if (ui::BaseWidget* rows = ui::ToolParamsContent())
        rows->SetCallback(ui::kEventPaint, ui::NewCallback(this, &ChangeHeightTool::MarkOperationButtons, rows));
    return built;
}

void ChangeHeightTool::DoDab(float x, float y, float width, float height) {
    // Must be alive before the dab is applied, since the op reads the direction for each sample.
    OperationFlip flip;
    const Rect rect{x, y, width, height};
    CollectFacesInRect(rect);
    ApplyDabWithSymmetry(ChangeHeightVertexOp, rect, 0, true);
}

void ChangeHeightTool::ProcessInput() {
    // With button 0 up the flag is cleared, so the next press begins with it false.
    if (!app::Frame().buttons[0]) StrokePreviewStarted = false;
    OperationFlip flip;
    if (!PenToolPaintsNow()) return;
    RefreshStrokePreview();
    // Smoothing replaces the height operation for this frame and ignores the chosen direction.
    if (app::PaintRoom().shiftSmoothing) {
        TheSmoothModificator().Apply();
        return;
    }
    RefreshStrokePreview();
    RunModificatorMirrored(ChangeHeightVertexOp, true, true);
}

ChangeHeightTool& GetChangeHeightTool() {
    static ChangeHeightTool* tool = new ChangeHeightTool();
    return *tool;
}

// Registers both sample forms together, then the tool under its name.
void RegisterChangeHeightTool() {
    scene::RegisterTexelOperation(ChangeHeightVertexOp, ChangeHeightMicroVertexOp);
    RegisterTool(&GetChangeHeightTool(), "ChangeHeight");
}

}  // namespace paint

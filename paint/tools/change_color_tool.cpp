#include "paint/tools/change_color_tool.h"

#include <cmath>
#include <cstring>

#include "app/startup/app_main.h"
#include "app/frame/paint_room_state.h"
#include "comms/widgets/widget.h"
#include "paint/pens/brush_dabs.h"
#include "paint/tools/colour_dependence.h"
#include "paint/pens/colour_ops.h"
#include "paint/fill/fill_members.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/packed_colour.h"
#include "paint/pens/paint_modulation.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/pen_tool_samples.h"
#include "paint/strokes/screen_area.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/mesh/surface_frames.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"

namespace paint {

using comms::cVec3;

const char* const kColorOperationKeys[10] = {
    "COLOROP_DESATURATE", "COLOROP_COLORIZE", "COLOROP_DARKEN",  "COLOROP_LIGHTEN",   "COLOROP_SHARPEN",
    "COLOROP_SMOOTH",     "COLOROP_INC_HUE", "COLOROP_DEC_HUE", "COLOROP_SUBST_HUE", "COLOROP_SUBST_HUESAT"};

QUIL_MEMBERS(ChangeColorTool)
    fillreg::PrepareHandlers();
    using Select = void (ChangeColorTool::*)();
    const Select selects[10] = {&ChangeColorTool::Select<0>, &ChangeColorTool::Select<1>, &ChangeColorTool::Select<2>,
                                &ChangeColorTool::Select<3>, &ChangeColorTool::Select<4>, &ChangeColorTool::Select<5>,
                                &ChangeColorTool::Select<6>, &ChangeColorTool::Select<7>, &ChangeColorTool::Select<8>,
                                &ChangeColorTool::Select<9>};
    for (int i = 0; i < 10; ++i) {
        if (i % 2 == 0) {
            fillreg::NextFlags(false);
            ::RegisterMember<Delimiter>(this, &separator, "2", nullptr);
        }
        if (auto* command = _method<ChangeColorTool>::Make(selects[i])) {
            fillreg::NextFlags(false);
            RegisterMember(this, command, this, kColorOperationKeys[i], nullptr, GetClassName(), 0, -1);
        }
    }
QUIL_MEMBERS_END

void BlendTowardTarget(const float a[4], const float b[4], const float s[4], float w, float coverage,
                       float out[4]) {
    const float wb = (1.0f - w) * coverage, total = w + wb;
    if (!(total > 0)) {
        for (int k = 0; k < 4; ++k) out[k] = a[k];
        return;
    }
    float blendOff = 0, currentOff = 0;
    for (int k = 0; k < 3; ++k) {
        out[k] = (wb * a[k] + w * s[k]) / total;
        blendOff += std::fabs(out[k] - s[k]);
        currentOff += std::fabs(b[k] - s[k]);
    }
    out[3] = a[3];
    if (blendOff > currentOff)
        for (int k = 0; k < 3; ++k) out[k] = b[k];
}

namespace {

// Steps shared by both forms once the weight is known: the shaded target,
// the opacity that the shader leaves, the blend.
template <class Sample>
uint32_t ShadeAndBlend(uint32_t startColour, uint32_t currentColour, float weight, float shapeAlpha, float coverage,
                       Sample* sample) {
    float a[4], b[4], s[4], out[4];
    UnpackColor(startColour, a);
    UnpackColor(currentColour, b);
    std::memcpy(s, a, sizeof s);
    float& opacity = ui::opt::GeneralPen.ColorOpacity;
    const float before = opacity;
    ShadeColor(CurrentColorShader, s, IsInvertActive(), sample);
    const float after = opacity;
    opacity = before;
    const float w = std::min(1.0f, weight * shapeAlpha * after);
    BlendTowardTarget(a, b, s, w, coverage, out);
    ClampColor255(out);
    return PackColor(out);
}

}  // namespace

float ChangeColorVertexOp(float scale, void* sample, float, float) {
    PaintTarget& t = *static_cast<PaintTarget*>(sample);
    if (!t.MicroVertex || !t.Current) return 0.0f;
    const float u = t.PenX, v = t.PenY;
    if (!InPenDisc(u, v) || FacesAwayFromView(t.MicroVertex->Normal)) return 0.0f;
    t.Normal = t.MicroVertex->Normal;
    float colour[4] = {1, 1, 1, 1}, extra[4] = {1, 1, 0, 0};
    if (CurrentPen) CurrentPen->ColorAndSpecular(u, v, colour, extra, 0);
    const cVec3 world = t.ReferencePoint * scale;
    float weight = Stroke.DirectPoints ? DabListWeight(world) : PenShapeDepth(u, v) * SecondShapeDepth(t.StripS, t.StripT);
    weight *= PenMaskFactor(world, t.Normal);
    if (DependenceMode != 0) PaintModulation(&weight, t);
    const scene::LayerMicroVertex& start = t.Start ? *t.Start : *t.Current;
    if (t.Layer && t.Layer->LayerID > 0) t.Current->Opacity *= 1.0f - extra[2];
    t.Current->Color = ShadeAndBlend(start.Color, t.Current->Color, weight, colour[3], t.Current->Opacity, &t);
    return weight;
}

float ChangeColorMicroVertexOp(float scale, void* sample, float, float) {
    TexelTarget& t = *static_cast<TexelTarget*>(sample);
    if (!t.Current) return 0.0f;
    const float u = t.PenX, v = t.PenY;
    if (!InPenDisc(u, v) || FacesAwayFromView(t.Normal)) return 0.0f;
    float colour[4] = {1, 1, 1, 1}, extra[4] = {1, 1, 0, 0};
    if (CurrentPen) CurrentPen->ColorAndSpecular(u, v, colour, extra, 0);
    const cVec3 world = t.Position * scale;
    float weight = Stroke.DirectPoints ? DabListWeight(world) : PenShapeDepth(u, v) * SecondShapeDepth(t.StripS, t.StripT);
    weight *= PenMaskFactor(world, t.Normal);
    if (DependenceMode != 0) ApplyColorDependence(weight, t);
    const uint32_t start = t.Start ? t.Start->Colour : t.Current->Colour;
    const float coverage = float(t.Current->Colour >> 24) / 255.0f;
    t.Current->Colour = ShadeAndBlend(start, t.Current->Colour, weight, colour[3], coverage, &t);
    return weight;
}

ToolIcon ChangeColorTool::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 30;
    return icon;
}

void ChangeColorTool::BuildPenPanel() {
    AddStrokeAndChannelToggles();
    ui::AddPanelSection("PEN_MASK");
    ui::AddPanelToggle(&AllowOpacityVariation, "ALLOW_OPACITY_VAR_HINT", 2);
    ui::AddPanelSlider("PEN_MASK", "PEN_MASK_HINT", 250, 0, 2, &ui::opt::GeneralPen.ColorOpacity);
    // The hue operations turn the hue by this much.
    if (operation == 6 || operation == 7) ui::AddPanelSlider("HueShift", "HueShift_HINT", 250, -180, 180, &HueShift);
}

bool ChangeColorTool::BuildOptionsPanel(ui::BaseWidget* panel) {
    return ui::BuildToolParamsPanel(panel, "COLOROPERATION", this);
}

void ChangeColorTool::DoDab(float x, float y, float width, float height) {
    CurrentColorShader = operation + 1;
    const Rect rect{x, y, width, height};
    CollectFacesInRect(rect);
    ApplyDabWithSymmetry(ChangeColorVertexOp, rect, 0, true);
    CurrentColorShader = 0;
}

void ChangeColorTool::ProcessInput() {
    if (!app::Frame().buttons[0]) StrokePreviewStarted = false;
    CurrentColorShader = operation + 1;
    // The hue shift slider comes and goes with the operation.
    if (shownOperation_ != operation) {
        if (shownOperation_ != -1) RebuildPenPanel();
        shownOperation_ = operation;
    }
    if (PenToolPaintsNow()) {
        RefreshStrokePreview();
        if (app::PaintRoom().shiftSmoothing)
            TheSmoothModificator().Apply();
        else
            RunModificatorMirrored(ChangeColorVertexOp, true, PenToolDabListMode());
    }
    CurrentColorShader = 0;
}

ChangeColorTool& GetChangeColorTool() {
    static ChangeColorTool* tool = new ChangeColorTool();
    return *tool;
}

void RegisterChangeColorTool() {
    scene::RegisterTexelOperation(ChangeColorVertexOp, ChangeColorMicroVertexOp);
    RegisterTool(&GetChangeColorTool(), "ChangeColor");
}

}  // namespace paint

/*
 * Recolours existing paint under the pen. ProcessInput handles a live stroke and DoDab a single
 * dab; both publish the chosen operation in CurrentColorShader, have the stroke code run a sample
 * op over the points, and set the shader back to 0. The vertex op and the texel op work out a pen
 * weight in their own way, then share ShadeAndBlend, which shades the stroke-start colour and
 * mixes it in. RegisterChangeColorTool pairs the two ops, so they should keep the same rules.
 */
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
#include "paint/strokes/picture_sampling.h"
#include "paint/pens/texel_paint.h"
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
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/text_widgets.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"

namespace paint {

using comms::cVec3;

// The position of a key is its operation number: it picks Select<N>, the hue slider test for 6 and
// 7, the pressed button and the shader number. Reordering the keys means changing all of these
// together.
const char* const kColorOperationKeys[10] = {
    "COLOROP_DESATURATE", "COLOROP_COLORIZE", "COLOROP_DARKEN",  "COLOROP_LIGHTEN",   "COLOROP_SHARPEN",
    "COLOROP_SMOOTH",     "COLOROP_INC_HUE", "COLOROP_DEC_HUE", "COLOROP_SUBST_HUE", "COLOROP_SUBST_HUESAT"};

QUIL_MEMBERS(ChangeColorTool)
    fillreg::PrepareHandlers();
    using Select = void (ChangeColorTool::*)();
    // Template arguments must be compile-time constants, so this table lets the loop below reach
    // Select<N> from its run-time index.
    const Select selects[10] = {&ChangeColorTool::Select<0>, &ChangeColorTool::Select<1>, &ChangeColorTool::Select<2>,
                                &ChangeColorTool::Select<3>, &ChangeColorTool::Select<4>, &ChangeColorTool::Select<5>,
                                &ChangeColorTool::Select<6>, &ChangeColorTool::Select<7>, &ChangeColorTool::Select<8>,
                                &ChangeColorTool::Select<9>};
    for (int i = 0; i < 10; ++i) {
        // A delimiter goes in before operations 0, 2, 4, 6 and 8, so the commands stand in pairs,
        // such as darken with lighten.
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
    // The start colour's share shrinks with the coverage already there. With w 0.25 and coverage
    // 0.5, wb is 0.375 and total 0.625, so the result is 0.6 of a plus 0.4 of s. At coverage 0 any
    // positive w gives s in full.
    const float wb = (1.0f - w) * coverage, total = w + wb;
    // Weight and coverage both 0 would divide by zero, so the start colour comes back instead. The
    // negated test also catches a NaN total.
    if (!(total > 0)) {
        for (int k = 0; k < 4; ++k) out[k] = a[k];
        return;
    }
    // Distances to the target are summed absolute differences over the three colour channels; the
    // fourth plays no part.
    float blendOff = 0, currentOff = 0;
    for (int k = 0; k < 3; ++k) {
        out[k] = (wb * a[k] + w * s[k]) / total;
        blendOff += std::fabs(out[k] - s[k]);
        currentOff += std::fabs(b[k] - s[k]);
    }
    out[3] = a[3];
    // With a 100, s 0, w 0.5 and full coverage the blend is 50; if an earlier dab already reached
    // 40, 40 stays. Without this a weak dab would undo a stronger one. On a tie the blend is used.
    if (blendOff > currentOff)
        for (int k = 0; k < 3; ++k) out[k] = b[k];
}

namespace {

// Either pixel store is enough, but a picture with a zero side counts as absent.
bool HasPixels(const PatternImage* p) { return p && p->Width > 0 && p->Height > 0 && (p->Pixels || p->GreyPixels); }

// Marks the n-th frame widget whose text holds the fragment pressed when n
// is the current choice, the others not, walking the shown widgets depth first.
void MarkChoice(ui::BaseWidget* w, const char* fragment, int choice, int& n) {
    if (!w) return;
    // The count is shared by reference through the recursion, so numbering runs on from one branch
    // to the next.
    if (auto* button = dynamic_cast<ui::TextWidget*>(w))
        if (w->Name.find(fragment) != std::string::npos) button->Pressed = n++ == choice;
    for (ui::BaseWidget* child : w->Children)
        if (child && !child->Dead) MarkChoice(child, fragment, choice, n);
}

// Steps shared by both forms once the weight is known: the shaded target,
// the opacity that the shader leaves, the blend.
template <class Sample>
uint32_t ShadeAndBlend(uint32_t startColour, uint32_t currentColour, float weight, float shapeAlpha, float coverage,
                       Sample* sample, const cVec3& world, const cVec3& normal) {
    float a[4], b[4], s[4], out[4];
    UnpackColor(startColour, a);
    UnpackColor(currentColour, b);
    // Shading starts from the stroke-start colour, so overlapping dabs do not apply the operation
    // on top of its own result.
    std::memcpy(s, a, sizeof s);
    // This refers to the global opacity setting, which the shader call may change. The changed
    // value is taken for this sample and the old one put back, or the change would carry over to
    // the next sample and to the slider.
    float& opacity = ui::opt::GeneralPen.ColorOpacity;
    const float before = opacity;
    ShadeColor(CurrentColorShader, s, IsInvertActive(), sample);
    const float after = opacity;
    opacity = before;
    // The cap at 1 keeps 1 - w in the blend from turning negative.
    float w = std::min(1.0f, weight * shapeAlpha * after);
    // The material edits both target and weight in place, so it has to come before the blend.
    ApplyMaterialToColourOperation(world, normal, s, w);
    BlendTowardTarget(a, b, s, w, coverage, out);
    ClampColor255(out);
    return PackColor(out);
}

}  // namespace

void MarkChoiceButtons(ui::BaseWidget* panel, const char* fragment, int choice) {
    // Each walk counts from 0; a choice beyond the last match leaves all matching widgets
    // unpressed.
    int n = 0;
    MarkChoice(panel, fragment, choice, n);
}

void ApplyMaterialToColourOperation(const cVec3& world, const cVec3& normal, float target[4], float& weight) {
    if (PenMaterial.StyleIndex == 0) return;
    static const float kNone[4] = {0, 0, 0, 0};
    PatternCoords at;
    // One projection serves both pictures and the tile mask, so they line up at the point.
    ProjectToPatternUV(PatternSlot::Material, world, normal, at);
    // Channel slots of a material: 0 depth, 1 colour, 3 specular.
    const PatternImage* colour = PenMaterial.InUse[1] ? PenMaterial.Pictures[1] : nullptr;
    // A green of 128 halves the target, 200 becoming 100, and an alpha of 64 leaves a quarter of
    // the weight. Dividing by 256 means that 255 gives slightly less than 1.
    if (HasPixels(colour)) {
        float c[4];
        SampleTextureBlended(*colour, at, false, kNone, c);
        for (int k = 0; k < 3; ++k) target[k] *= c[1] / 256.0f;
        weight *= c[3] / 256.0f;
    } else if (PenMaterial.InUse[1]) {
        weight *= TileMask(at.uv);
    }
    // This slot has no tile mask to fall back on: without a picture the weight stays as it is.
    const PatternImage* specular = PenMaterial.InUse[3] ? PenMaterial.Pictures[3] : nullptr;
    if (HasPixels(specular)) {
        float c[4];
        SampleTextureBlended(*specular, at, false, kNone, c);
        weight *= c[1] / 256.0f;
    }
}

// Weighs one surface point and recolours it in place. The returned weight leaves out the pen's
// alpha, the shader's opacity and the material, since ShadeAndBlend applies those to its own copy.
// Rejected points return 0 and keep their colour.
float ChangeColorVertexOp(float scale, void* sample, float, float) {
    PaintTarget& t = *static_cast<PaintTarget*>(sample);
    if (!t.MicroVertex || !t.Current) return 0.0f;
    const float u = t.PenX, v = t.PenY;
    if (!InPenDisc(u, v) || FacesAwayFromView(t.MicroVertex->Normal)) return 0.0f;
    // Stored in the sample before PaintModulation receives it.
    t.Normal = t.MicroVertex->Normal;
    float colour[4] = {1, 1, 1, 1}, extra[4] = {1, 1, 0, 0};
    if (CurrentPen) {
        CurrentPen->ColorAndSpecular(u, v, colour, extra, 0);
        const float free = 1.0f - t.MicroVertex->Freeze;
        for (float& e : extra) e *= free;
    }
    const cVec3 world = t.ReferencePoint * scale;
    float weight = Stroke.DirectPoints ? DabListWeight(world) : PenShapeDepth(u, v) * SecondShapeDepth(t.StripS, t.StripT);
    weight *= PenMaskFactor(world, t.Normal);
    if (DependenceMode != 0) PaintModulation(&weight, t);
    // Without a stroke-start copy the current sample stands in, and successive dabs then build on
    // each other.
    const scene::LayerMicroVertex& start = t.Start ? *t.Start : *t.Current;
    // The fade comes before the blend because the reduced opacity is passed on as coverage:
    // opacity 1 with extra[2] at 0.4 blends at 0.6. Layers with an id of 0 or below do not fade.
    if (t.Layer && t.Layer->LayerID > 0) t.Current->Opacity *= 1.0f - extra[2];
    t.Current->Color =
        ShadeAndBlend(start.Color, t.Current->Color, weight, colour[3], t.Current->Opacity, &t, world, t.Normal);
    return weight;
}

// The texel counterpart of ChangeColorVertexOp. It reads its normal from the sample and uses
// ApplyColorDependence for the dependence modes.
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
    // A texel keeps its coverage in the top byte of its packed colour: 128 there gives about 0.5.
    const float coverage = float(t.Current->Colour >> 24) / 255.0f;
    t.Current->Colour = ShadeAndBlend(start, t.Current->Colour, weight, colour[3], coverage, &t, world, t.Normal);
    return weight;
}

ToolIcon ChangeColorTool::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 30;
    return icon;
}

// The opacity slider edits the same global value that ShadeAndBlend reads. The hue slider is
// present for two operations only, so the panel must be rebuilt when the operation changes, which
// ProcessInput does.
void ChangeColorTool::BuildPenPanel() {
    AddStrokeAndChannelToggles();
    ui::AddPanelSection("PEN_MASK");
    ui::AddPanelToggle(&AllowOpacityVariation, "ALLOW_OPACITY_VAR_HINT", 2);
    ui::AddPanelSlider("PEN_MASK", "PEN_MASK_HINT", 250, 0, 2, &ui::opt::GeneralPen.ColorOpacity);
    // The hue operations turn the hue by this much.
    if (operation == 6 || operation == 7) ui::AddPanelSlider("HueShift", "HueShift_HINT", 250, -180, 180, &HueShift);
}

bool ChangeColorTool::MarkOperationButtons(ui::BaseWidget* panel) {
    // The ten keys share this prefix. The underscore keeps the panel key "COLOROPERATION" from
    // matching and shifting the count.
    MarkChoiceButtons(panel, "COLOROP_", operation);
    return false;
}

bool ChangeColorTool::BuildOptionsPanel(ui::BaseWidget* panel) {
    const bool built = ui::BuildToolParamsPanel(panel, "COLOROPERATION", this);
    // The button of the current operation shows pressed on every paint.
    if (ui::BaseWidget* rows = ui::ToolParamsContent())
        rows->SetCallback(ui::kEventPaint, ui::NewCallback(this, &ChangeColorTool::MarkOperationButtons, rows));
    return built;
}

void ChangeColorTool::DoDab(float x, float y, float width, float height) {
    // Operations 0..9 become shaders 1..10, which leaves 0 for the idle state. It must be set
    // before the op runs, because ShadeAndBlend reads it for each sample.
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
        // On the first frame the stored operation is still -1, so it is recorded without a
        // rebuild.
        if (shownOperation_ != -1) RebuildPenPanel();
        shownOperation_ = operation;
    }
    if (PenToolPaintsNow()) {
        RefreshStrokePreview();
        // Shift smoothing takes the place of the colour operation for the frame; the two never run
        // together.
        if (app::PaintRoom().shiftSmoothing)
            TheSmoothModificator().Apply();
        else
            RunModificatorMirrored(ChangeColorVertexOp, true, PenToolDabListMode());
    }
    CurrentColorShader = 0;
}

// Created on the first call and not deleted here, so the pointer given to the registry stays
// valid.
ChangeColorTool& GetChangeColorTool() {
    static ChangeColorTool* tool = new ChangeColorTool();
    return *tool;
}

void RegisterChangeColorTool() {
    scene::RegisterTexelOperation(ChangeColorVertexOp, ChangeColorMicroVertexOp);
    RegisterTool(&GetChangeColorTool(), "ChangeColor");
}

}  // namespace paint

/*
 * Lowers the opacity, specular and depth of layer samples under the pen, or raises opacity again
 * while Ctrl is held. ProcessInput picks the vertex operation and hands it to the stroke code;
 * registration pairs it with an operation for tile texels. Each operation builds a weight from pen
 * shape, freeze and mask, scales it by the shared Degree and measures the result from the sample's
 * Start when it has one, so repeated passes keep the strongest effect instead of adding up.
 * Activation switches to the eraser's own pen shape and deactivation brings the former one back.
 */
#include "paint/tools/eraser_tool.h"

#include <algorithm>
#include <cmath>

#include "app/input/input_queries.h"
#include "app/frame/paint_room_state.h"
#include "paint/tools/colour_dependence.h"
#include "paint/fill/fill_members.h"
#include "paint/strokes/modificators.h"
#include "paint/pens/paint_modulation.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/pen_tool_samples.h"
#include "paint/strokes/picture_sampling.h"
#include "paint/strokes/screen_area.h"
#include "paint/tools/std_pen_tool.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/mesh/surface_frames.h"
#include "paint/pens/texel_paint.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"

namespace paint {

using comms::cVec3;

float EraserTool::Degree = 1.0f;
// -1 until the tool is first activated; afterwards the pen shape the eraser was last left with.
int EraserTool::EraserPenIndex = -1;
int EraserTool::SavedPenIndex = 0;

QUIL_MEMBERS(EraserTool)
    fillreg::NextFlags(true, true);
    AddMember<_float>(&EraserTool::Degree, "Degree", "float", sizeof(float));
QUIL_MEMBERS_END

namespace {

// A material depth picture scales the amount: 1 + ((G - zero) A / 255) / 128.
float MaterialDepthFactor(const cVec3& world, const cVec3& normal) {
    PenPictureRead read;
    if (!ReadPenMaterialPicture(world, &normal, read)) return 1.0f;
    // With full alpha, a G value 64 above the base level gives 1.5 and 64 below gives 0.5; alpha 0
    // gives 1, whatever G is.
    return 1.0f + ((read.channel[1] - read.baseLevel[0]) * read.channel[3] / 255.0f) / 128.0f;
}

// The weight of a micro-vertex sample before the degree: the pen disc and
// facing tests, the shape, the freeze value and the mask; 0 when skipped.
float VertexWeight(float scale, PaintTarget& t, bool facingTest) {
    // Skipped samples yield -1, which the callers test with w < 0; a true weight of 0 still runs
    // through and changes nothing.
    if (!t.MicroVertex || !t.Current) return -1.0f;
    const float u = t.PenX, v = t.PenY;
    if (!InPenDisc(u, v)) return -1.0f;
    if (facingTest && FacesAwayFromView(t.MicroVertex->Normal)) return -1.0f;
    // Callers read t.Normal after this call, for the material depth picture among others, so it
    // must be set here first.
    t.Normal = t.MicroVertex->Normal;
    const cVec3 world = t.ReferencePoint * scale;
    float w = PenShapeDepth(u, v) * (1.0f - t.MicroVertex->Freeze);
    w *= PenMaskFactor(world, t.Normal);
    return w;
}

// The texel counterpart of VertexWeight, also negative for a skipped sample. With direct points
// the dab list replaces the pen shape, and the freeze value is an integer up to 65535 rather than
// a fraction.
float TexelWeight(float scale, TexelTarget& t, bool facingTest) {
    if (!t.Tile || !t.Current) return -1.0f;
    const float u = t.PenX, v = t.PenY;
    if (!InPenDisc(u, v)) return -1.0f;
    if (facingTest && FacesAwayFromView(t.Normal)) return -1.0f;
    const cVec3 world = t.Position * scale;
    float w = Stroke.DirectPoints ? DabListWeight(world) : PenShapeDepth(u, v);
    w *= 1.0f - float(t.Tile->Freeze) / 65535.0f;
    w *= PenMaskFactor(world, t.Normal);
    return w;
}

// Without a Start the current value is the base, so each further dab then works on the result of
// the one before.
const scene::TileLayerTexel& StartOf(const TexelTarget& t) { return t.Start ? *t.Start : *t.Current; }
const scene::LayerMicroVertex& StartOf(const PaintTarget& t) { return t.Start ? *t.Start : *t.Current; }

}  // namespace

// Scales the start values by keep and stores a result only where it is lower than the current one.
// Start opacity 0.8 with r 0.25 gives 0.6; a later, weaker dab with r 0.1 would give 0.72 and
// leaves 0.6 alone.
float EraseVertexOp(float scale, void* sample, float b, float c) {
    PaintTarget& t = *static_cast<PaintTarget*>(sample);
    float w = VertexWeight(scale, t, true);
    if (w < 0) return 0.0f;
    if (DependenceMode != 0) PaintModulation(&w, t);
    const cVec3 world = t.ReferencePoint * scale;
    w *= Stroke.DirectPoints ? DabListWeight(world) : PenShapeDepth(t.PenX, t.PenY);
    w *= DabRatio(b, c) * t.Weight;
    const float r = w * EraserTool::Degree * MaterialDepthFactor(world, t.Normal);
    // The material depth factor can push r above 1; the clamp stops at fully erased instead of
    // flipping signs.
    const float keep = std::max(0.0f, 1.0f - r);
    const PaintChannels ch = PenChannelsOn();
    scene::LayerMicroVertex& cur = *t.Current;
    const scene::LayerMicroVertex& start = StartOf(t);
    if (ch.colour) cur.Opacity = std::min(cur.Opacity, start.Opacity * keep);
    // A micro-vertex keeps specular in the top byte of Color and opacity in a float of its own,
    // whereas a texel keeps opacity in that top byte and specular in its own byte.
    if (ch.specular) {
        const uint32_t s = uint32_t(std::floor(keep * float(start.Color >> 24)));
        if (s < (cur.Color >> 24)) cur.Color = (cur.Color & 0x00FFFFFFu) | (s << 24);
    }
    // Displacement is left alone on the layer with ID 0 and when the sample has no layer.
    if (ch.depth && t.Layer && t.Layer->LayerID > 0) {
        const cVec3 d = start.Displacement * keep;
        if (d.LengthSq() < cur.Displacement.LengthSq()) cur.Displacement = d;
    }
    return w;
}

float EraseMicroVertexOp(float scale, void* sample, float, float) {
    TexelTarget& t = *static_cast<TexelTarget*>(sample);
    float w = TexelWeight(scale, t, true);
    if (w < 0) return 0.0f;
    w *= t.Weight;
    if (DependenceMode != 0) ApplyColorDependence(w, t);
    const float r = w * EraserTool::Degree * MaterialDepthFactor(t.Position * scale, t.Normal);
    const float keep = std::max(0.0f, 1.0f - r);
    const PaintChannels ch = PenChannelsOn();
    scene::TileLayerTexel& cur = *t.Current;
    const scene::TileLayerTexel& start = StartOf(t);
    if (ch.colour) {
        // Rounding down means a small positive weight still takes off a step: 200 at keep 0.999
        // becomes 199.
        const uint32_t a = uint32_t(std::floor(float(start.Colour >> 24) * keep));
        if (a < (cur.Colour >> 24)) cur.Colour = (cur.Colour & 0x00FFFFFFu) | (a << 24);
    }
    if (ch.specular) {
        const int s = int(std::floor(keep * float(start.Specular)));
        if (s < cur.Specular) cur.Specular = uint8_t(s);
    }
    if (ch.depth) {
        const float h = start.Depth * keep;
        // Magnitudes are compared because depth may be negative: -0.4 at keep 0.5 rises to -0.2,
        // moving towards zero just as a raised spot does.
        if (std::fabs(cur.Depth) > std::fabs(h)) cur.Depth = h;
    }
    return w;
}

// Adds to the start opacity, up to 1, and never lowers the current one. Unlike erasing it skips
// the facing test, so samples turned away from the view are restored too, and it leaves specular
// and depth untouched.
float RestoreVertexOp(float scale, void* sample, float b, float c) {
    PaintTarget& t = *static_cast<PaintTarget*>(sample);
    float w = VertexWeight(scale, t, false);
    if (w < 0) return 0.0f;
    w *= Stroke.DirectPoints ? DabListWeight(t.ReferencePoint * scale) : PenShapeDepth(t.PenX, t.PenY);
    w *= DabRatio(b, c);
    const float amount = w * EraserTool::Degree;
    if (PenChannelsOn().colour) {
        const float o = std::min(1.0f, StartOf(t).Opacity + amount);
        if (o > t.Current->Opacity) t.Current->Opacity = o;
    }
    return w;
}

float RestoreMicroVertexOp(float scale, void* sample, float b, float c) {
    TexelTarget& t = *static_cast<TexelTarget*>(sample);
    float w = TexelWeight(scale, t, false);
    if (w < 0) return 0.0f;
    w *= SecondShapeDepth(t.StripS, t.StripT) * DabRatio(b, c);
    const float amount = w * EraserTool::Degree;
    const uint32_t startAlpha = StartOf(t).Colour >> 24;
    // Texels that were fully transparent at the start stay so; only those with some opacity left
    // are brought back.
    if (PenChannelsOn().colour && startAlpha > 0) {
        // Start alpha 100 with amount 0.25 gives 163.75, stored as 163.
        const float l = std::min(255.0f, float(startAlpha) + amount * 255.0f);
        if (float(t.Current->Colour >> 24) < l)
            t.Current->Colour = (t.Current->Colour & 0x00FFFFFFu) | (uint32_t(l) << 24);
    }
    return w;
}

void EraserTool::BuildPenPanel() {
    AddStrokeAndChannelToggles();
    ui::AddPanelSection("ERASE_DEGREE");
    ui::AddPanelSlider("ERASE_DEGREE", "ERASE_DEGREE_HINT", 200, 0, 1, &Degree);
}

ToolIcon EraserTool::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 45;
    return icon;
}

void EraserTool::OnActivate() {
    active = true;
    // Must be recorded before SelectPenShape below, or the eraser's own shape would be taken for
    // the one to bring back.
    SavedPenIndex = CurrentPenIndex;
    if (EraserPenIndex == -1 || EraserPenIndex >= PenShapeCount()) EraserPenIndex = CurrentPenIndex;
    if (EraserPenIndex != CurrentPenIndex && EraserPenIndex >= 0) SelectPenShape(EraserPenIndex, false);
}

void EraserTool::OnDeactivate() {
    active = false;
    EraserPenIndex = CurrentPenIndex;
    // The range is checked again because the number of pen shapes may have changed while the
    // eraser was active.
    if (SavedPenIndex >= 0 && SavedPenIndex < PenShapeCount() && SavedPenIndex != CurrentPenIndex)
        SelectPenShape(SavedPenIndex, false);
}

void EraserTool::ProcessInput() {
    if (!PenToolPaintsNow()) return;
    RefreshStrokePreview();
    if (app::PaintRoom().shiftSmoothing) {
        TheSmoothModificator().Apply();
        return;
    }
    scene::PaintScene& s = scene::AppScene;
    const scene::OneLayerInfo* layer = nullptr;
    for (int i = 0; i < s.Layers.NValues; ++i)
        if (s.Layers[i] && s.Layers[i]->LayerID == s.CurrentLayerId) layer = s.Layers[i];
    // On a normal map layer erasing means painting the flat normal, so the pen's colours are
    // overridden for one run of the drawing modificator. These are shared settings: any new exit
    // between the overrides and the copies back must restore them as well.
    if (layer && layer->ColorOp == scene::LOP_NORMALMAP) {
        // The neutral normal (blue 1, green 0.5, red 0.5) at the eraser's degree.
        ui::opt::GeneralPenOptions& pen = ui::opt::GeneralPen;
        app::PaintRoomState& room = app::PaintRoom();
        float colour[4], colour2[4], current1[4], current2[4];
        std::copy(pen.Color, pen.Color + 4, colour);
        std::copy(pen.Color2, pen.Color2 + 4, colour2);
        std::copy(CurrentColor, CurrentColor + 4, current1);
        std::copy(room.current2, room.current2 + 4, current2);
        const float opacity = pen.ColorOpacity;
        const bool colourChannel = ui::opt::EnableChannels[1];
        const float neutral[4] = {1.0f, 0.5f, 0.5f, 1.0f};
        std::copy(neutral, neutral + 4, pen.Color);
        std::copy(neutral, neutral + 4, pen.Color2);
        std::copy(neutral, neutral + 4, CurrentColor);
        std::copy(neutral, neutral + 4, room.current2);
        pen.ColorOpacity = Degree;
        // Forced on so the neutral colour is painted even when the user has switched the colour
        // channel off.
        ui::opt::EnableChannels[1] = true;
        TheDrawingModificator().Apply();
        std::copy(colour, colour + 4, pen.Color);
        std::copy(colour2, colour2 + 4, pen.Color2);
        std::copy(current1, current1 + 4, CurrentColor);
        std::copy(current2, current2 + 4, room.current2);
        pen.ColorOpacity = opacity;
        ui::opt::EnableChannels[1] = colourChannel;
        return;
    }
    RunModificatorMirrored(app::IsCtrlPressed() ? RestoreVertexOp : EraseVertexOp, true, PenToolDabListMode());
}

// Gathers the faces under the rectangle first, as the dab works on them. It erases even with Ctrl
// held, since only ProcessInput looks at that key.
void EraserTool::DoDab(float x, float y, float width, float height) {
    const Rect rect{x, y, width, height};
    CollectFacesInRect(rect);
    ApplyDabWithSymmetry(EraseVertexOp, rect, 0, true);
}

// Created on first use and never deleted, so the pointer given to the tool registry stays valid
// until the program ends.
EraserTool& GetEraserTool() {
    static EraserTool* tool = new EraserTool();
    return *tool;
}

void RegisterEraserTool() {
    // The stroke calls above pass only the vertex operation, so a new one needs its texel partner
    // registered here too.
    scene::RegisterTexelOperation(EraseVertexOp, EraseMicroVertexOp);
    scene::RegisterTexelOperation(RestoreVertexOp, RestoreMicroVertexOp);
    RegisterTool(&GetEraserTool(), "EraserTool");
}

}  // namespace paint

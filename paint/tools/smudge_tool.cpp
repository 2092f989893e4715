/*
 * Drags, gathers or spreads paint by reading a captured view at shifted positions. Each frame
 * ProcessInput turns the pen's travel into a drag, sees to the capture and, while the button is
 * held and the pen moves, runs a pass over the samples under the pen. The two sample operations
 * look up an accumulated displacement in a shared table and blend in the texel captured at the
 * displaced place. Table and capture belong together and are cleared together, only with the
 * button up. With Shift held the pass smooths instead.
 */
#include "paint/tools/smudge_tool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <utility>

#include "ClassEngine/spinlock.h"
#include "ClassEngine/unihash.h"
#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "app/frame/paint_room_state.h"
#include "paint/strokes/dab_faces.h"
#include "paint/fill/fill_members.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/packed_colour.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/pen_tool_samples.h"
#include "paint/tools/std_pen_tool.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/mesh/surface_frames.h"
#include "ui/options/option_values.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/text_widgets.h"
#include "ui/panels/panels.h"

namespace paint {

using comms::cVec3;

int SmudgeTool::Mode = 0;
float SmudgeTool::Degree = 0.5f;
float SmudgeTool::Drag[2] = {0, 0};
float SmudgeTool::Centre[2] = {0, 0};

namespace {

// The offset gathered so far for one sample, with the stamp of the frame that last changed it.
struct Displacement {
    float dx = 0, dy = 0, stamp = 0;
};
UniHash<UniKey3, Displacement> g_displacements{262144};
// Held for the whole of a lookup and while the table is cleared, since a lookup keeps a pointer
// into the table.
std::atomic<uint8_t> g_displacementLock{0};

// The stamp of the frame: the pointer's integer coordinates a + 32 b.
float FrameStamp() {
    // The stamp stays the same while the pointer rests on one pixel; (100, 50) gives 100 + 1600 =
    // 1700.
    const float* p = app::Frame().pointer;
    return float(int(p[0])) + 32.0f * float(int(p[1]));
}

// The window position of a model point.
void ScreenPoint(const cVec3& model, float scale, float out[2]) {
    cVec3 p = model * scale;
    WorldToScreenClipped(p);
    out[0] = p.x;
    out[1] = p.y;
}

// The point's displacement for this frame (under the table's lock): the new
// offset added to the stored one once per frame; micro-vertex samples keep
// the stored offset within a frame (keepWithinFrame).
void DisplacedLookup(const UniKey3& key, const float p[2], float w, bool keepWithinFrame, float offset[2]) {
    SpinLock::Scoped guard(&g_displacementLock);
    Displacement* e = g_displacements.Get(key, 0, true);
    const float stamp = FrameStamp();
    float o[2] = {0, 0};
    const float* c = SmudgeTool::Centre;
    // The offset says where to read, so paint moves the opposite way. Mode 1 reads farther from
    // the centre and draws paint in; the last mode reads nearer to it and spreads paint out. With
    // weight 1 and degree 0.5 the factor is 0.05, so in the last mode a fresh sample 10 pixels
    // right of the centre reads half a pixel closer to it.
    switch (SmudgeTool::Mode) {
        case 0:
            o[0] = SmudgeTool::Drag[0] * w, o[1] = SmudgeTool::Drag[1] * w;
            break;
        case 1: {
            const float k = w * SmudgeTool::Degree * 0.1f;
            o[0] = (p[0] - e->dx - c[0]) * k, o[1] = (p[1] - e->dy - c[1]) * k;
            break;
        }
        default: {
            const float k = w * SmudgeTool::Degree * 0.1f;
            o[0] = (c[0] - (p[0] + e->dx)) * k, o[1] = (c[1] - (p[1] + e->dy)) * k;
            break;
        }
    }
    // Stamps are whole numbers, so two different ones are at least 1 apart and the tolerance only
    // absorbs float noise.
    const bool newFrame = std::fabs(e->stamp - stamp) > 0.1f;
    // A new stamp stores the sum of old and new offsets. Under the same stamp a vertex sample gets
    // the sum without storing it, so repeated visits don't pile up; a micro-vertex sample gets the
    // stored offset as it is.
    if (newFrame || !keepWithinFrame) {
        o[0] += e->dx, o[1] += e->dy;
        if (newFrame) *e = {o[0], o[1], stamp};
    } else {
        o[0] = e->dx, o[1] = e->dy;
    }
    offset[0] = o[0], offset[1] = o[1];
}

}  // namespace

void SmudgeDrag(float dx, float dy, float dz, float degree, float pressure, float out[2]) {
    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Written as a negation so that a length that is not a number also ends here, as well as zero,
    // which could not be divided by.
    if (!(len > 0)) {
        out[0] = out[1] = 0;
        return;
    }
    const float k = -std::min(len, 10.0f) * degree * pressure / len;
    out[0] = dx * k, out[1] = dy * k;
}

void ClearSmudgeDisplacements() {
    SpinLock::Scoped guard(&g_displacementLock);
    g_displacements.Clear();
}

QUIL_MEMBERS(SmudgeTool)
    fillreg::PrepareHandlers();
    fillreg::NextFlags(false);
    ::RegisterMember<Delimiter>(this, &separator, "3", nullptr);
    // The order matters: the panel marks the button whose position among the "SMUD_" names equals
    // Mode, so these must stay in the order 0, 1, 2.
    for (auto [name, f] : {std::pair{"SMUD_Smudge", &SmudgeTool::Smudge}, std::pair{"SMUD_Collapse", &SmudgeTool::Collapse},
                           std::pair{"SMUD_Expand", &SmudgeTool::Expand}}) {
        if (auto* command = _method<SmudgeTool>::Make(f)) {
            fillreg::NextFlags(false);
            RegisterMember(this, command, this, name, nullptr, GetClassName(), 0, -1);
        }
    }
    fillreg::NextFlags(true);
    AddMember<CtrlFSlider>(&SmudgeTool::Degree, "Degree", "float", sizeof(float), fillreg::Range(0.0f, 1.0f, 0.5f));
QUIL_MEMBERS_END

float SmudgeVertexOp(float scale, void* sample, float, float) {
    // Returns the weight used; a sample outside the pen disc or without its records gives 0 and
    // stays untouched.
    PaintTarget& t = *static_cast<PaintTarget*>(sample);
    if (!t.MicroVertex || !t.Current) return 0.0f;
    if (!InPenDisc(t.PenX, t.PenY)) return 0.0f;
    // Frozen paint stays as it is.
    float w = (1.0f - t.MicroVertex->Freeze) * PenShapeDepth(t.PenX, t.PenY);
    // A fully frozen sample ends here, before it gets an entry in the displacement table.
    if (w <= 0) return w;
    float p[2];
    if (ViewCaptureInTextureSpace())
        p[0] = t.PixelX, p[1] = t.PixelY;
    else
        ScreenPoint(t.ReferencePoint, scale, p);
    float offset[2];
    DisplacedLookup(UniKey3(uint32_t(t.Face), uint32_t(t.Column), uint32_t(t.Row)), p, w, false, offset);
    CapturedTexel texel;
    LookupViewCapture(p[0] + offset[0], p[1] + offset[1], texel);
    const PaintChannels ch = PenChannelsOn();
    scene::LayerMicroVertex& cur = *t.Current;
    // Depth is blended only on layers with an ID above 0, along the normal of the micro-vertex.
    if (ch.depth && t.Layer && t.Layer->LayerID > 0)
        cur.Displacement = cur.Displacement * (1.0f - w) + t.MicroVertex->Normal * (texel.Height * w);
    if (ch.colour || ch.specular) {
        float c[4];
        UnpackColor(cur.Color, c);
        float target[4] = {texel.Colour[0], texel.Colour[1], texel.Colour[2], texel.Specular};
        // A channel that is switched off takes its current value as the target, so the common
        // blend below leaves it unchanged.
        if (!ch.specular) target[3] = c[3];
        if (!ch.colour) target[0] = c[0], target[1] = c[1], target[2] = c[2];
        // With transparency locked, see-through source paint counts for less: weight 0.5 and
        // opacity 0.5 give 0.25.
        if (t.Layer && t.Layer->LockTransparency) w = std::min(w * texel.Opacity, 1.0f);
        for (int k = 0; k < 4; ++k) c[k] = c[k] * (1.0f - w) + target[k] * w;
        ClampColor255(c);
        cur.Color = PackColor(c);
        cur.Opacity = (1.0f - w) * cur.Opacity + texel.Opacity * w;
    }
    return w;
}

float SmudgeMicroVertexOp(float scale, void* sample, float, float) {
    // The counterpart of SmudgeVertexOp for texture tiles. Freeze is a 16-bit value here, 65535
    // being fully frozen, and a sample without a tile counts as not frozen.
    TexelTarget& t = *static_cast<TexelTarget*>(sample);
    if (!t.Current || !InPenDisc(t.PenX, t.PenY)) return 0.0f;
    // Frozen paint stays as it is.
    float w = t.Tile ? 1.0f - float(t.Tile->Freeze) / 65535.0f : 1.0f;
    // A stroke made of direct points has its weight from the dab list at the scaled position,
    // capped at 1; otherwise the pen shape gives it.
    if (Stroke.DirectPoints)
        w = std::min(1.0f, w * DabListWeight(t.Position * scale));
    else
        w *= PenShapeDepth(t.PenX, t.PenY);
    if (w <= 0) return w;
    float p[2];
    if (ViewCaptureInTextureSpace())
        p[0] = float(t.PixelX), p[1] = float(t.PixelY);
    else
        ScreenPoint(t.Position, scale, p);
    float offset[2];
    // The key is the face and the pixel, and the last flag keeps the offset fixed within a frame,
    // so a texel visited twice reads the same place.
    DisplacedLookup(UniKey3(uint32_t(t.Face), uint32_t(t.PixelX), uint32_t(t.PixelY)), p, w, true, offset);
    CapturedTexel texel;
    LookupViewCapture(p[0] + offset[0], p[1] + offset[1], texel);
    const PaintChannels ch = PenChannelsOn();
    scene::TileLayerTexel& cur = *t.Current;
    if (ch.depth) cur.Depth = (1.0f - w) * cur.Depth + texel.Height * w;
    // Specular is a byte of its own here, so it is blended apart from the colour, whose fourth
    // part holds opacity.
    if (ch.specular) {
        w = std::min(w, 1.0f);
        cur.Specular = uint8_t(std::clamp(float(cur.Specular) * (1.0f - w) + texel.Specular * w, 0.0f, 255.0f));
    }
    if (ch.colour) {
        float c[4];
        UnpackColor(cur.Colour, c);
        // Opacity runs from 0 to 1 in the capture and from 0 to 255 in the packed colour, hence
        // the factor.
        const float target[4] = {texel.Colour[0], texel.Colour[1], texel.Colour[2], 255.0f * texel.Opacity};
        const bool locked = t.Layer && t.Layer->LockTransparency;
        const float k = locked ? std::min(w * texel.Opacity, 1.0f) : w;
        for (int q = 0; q < 4; ++q) c[q] = c[q] * (1.0f - k) + target[q] * k;
        ClampColor255(c);
        const uint32_t packed = PackColor(c);
        // Unlocked, the whole packed value is replaced. Locked, the top byte keeps the old opacity
        // and only the colour bytes change; a blend whose colour bytes are all zero leaves the
        // texel as it was.
        if (!locked)
            cur.Colour = packed;
        else if (packed & 0x00FFFFFFu)
            cur.Colour = (cur.Colour & 0xFF000000u) | (packed & 0x00FFFFFFu);
    }
    return w;
}

ToolIcon SmudgeTool::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 29;
    return icon;
}

void SmudgeTool::BuildPenPanel() { AddStrokeAndChannelToggles(); }

namespace {
// The counter is passed by reference through the recursion, so buttons are numbered in tree order
// across all levels. Only text widgets with a matching name advance it, and dead children are
// skipped so they cannot shift the numbers.
void MarkSmudgeButtons(ui::BaseWidget* w, int& n) {
    if (!w) return;
    if (auto* button = dynamic_cast<ui::TextWidget*>(w))
        if (w->Name.find("SMUD_") != std::string::npos) button->Pressed = n++ == SmudgeTool::Mode;
    for (ui::BaseWidget* child : w->Children)
        if (child && !child->Dead) MarkSmudgeButtons(child, n);
}
}  // namespace

bool SmudgeTool::MarkModeButtons(ui::BaseWidget* panel) {
    int n = 0;
    MarkSmudgeButtons(panel, n);
    return false;
}

bool SmudgeTool::BuildOptionsPanel(ui::BaseWidget* panel) {
    const bool built = ui::BuildToolParamsPanel(panel, "SMUDGE_TOOL", this);
    // The rows are made again when the panel changes size: the marking runs
    // after that, on every paint of the rows.
    if (ui::BaseWidget* rows = ui::ToolParamsContent())
        rows->SetCallback(ui::kEventPaint, ui::NewCallback(this, &SmudgeTool::MarkModeButtons, rows));
    return built;
}

namespace {
// Run for each symmetry pass: the stroke operation is applied first and the smoothing follows it.
void SmoothOnce(void*) {
    ApplyStrokeOperation();
    TheSmoothModificator().Apply();
}
}  // namespace

void SmudgeTool::ProcessInput() {
    const bool pressed = app::Frame().buttons[0];
    // Copies, because the projection below changes them in place and the stroke must keep its own
    // points.
    cVec3 now = Stroke.CurPoint, before = Stroke.PrevPoint;
    // In the 2D texture view the pen's points are texel coordinates already,
    // the space that view's capture is kept and read in; on the model they
    // are projected to the window.
    if (!ui::TextureViewIsPaintReceiver()) {
        WorldToScreenClipped(now);
        WorldToScreenClipped(before);
    }
    Centre[0] = now.x, Centre[1] = now.y;
    const cVec3 delta = now - before;
    // Drag already includes the pressure, so it is worked out with the unscaled Degree, before the
    // pass below changes it.
    SmudgeDrag(delta.x, delta.y, delta.z, Degree, PenPressure, Drag);
    if (app::IsCtrlPressed() || app::IsAltPressed() || ShapeMode != 0) return;
    // Nothing is cleared while the button is held, so a stroke keeps reading the picture it began
    // with. Stored offsets only make sense against that capture and go with it.
    if (!pressed && ViewCaptureStale()) {
        ClearViewCapture();
        ClearSmudgeDisplacements();
    }
    // Done with the button up as well, so a capture is at hand when a press begins.
    CaptureViewRegion(2.0f);
    PrepareViewCapture(0);
    // A pen at rest has no drag and stops here, which holds for the gathering and spreading modes
    // too, although they don't use the drag itself.
    if ((Drag[0] == 0 && Drag[1] == 0) || !pressed) return;
    if (!app::IsShiftPressed()) {
        PrepareViewCapture(1);
        const bool multiCore = ui::opt::UseMultiCore;
        // The pass runs on one core; the user's setting is put back right after it.
        ui::opt::UseMultiCore = false;
        // No pen shape carries a flag for dabs only while the pen moves, and
        // none is needed here: a pen that stands still gives no drag, and
        // the pass does not run.
        const float degree = Degree;
        // The lookup reads Degree directly in the gathering and spreading modes, so pressure is
        // worked in for the length of the pass: 0.5 at pressure 0.4 acts as 0.2. Restoring the
        // value keeps the slider from drifting.
        Degree *= PenPressure;
        RunModificatorMirrored(SmudgeVertexOp, true, false);
        Degree = degree;
        ui::opt::UseMultiCore = multiCore;
    } else {
        // Smooths the current stroke first, then goes through the symmetry passes with SmoothOnce.
        TheSmoothModificator().Apply();
        ForEachSymmetryPass(SmoothOnce, nullptr);
    }
}

// Created on first use and kept for the life of the program. The two sample operations are
// registered as a pair at that moment, since the pass in ProcessInput names only the vertex one.
SmudgeTool& GetSmudgeTool() {
    static SmudgeTool* tool = [] {
        auto* t = new SmudgeTool();
        scene::RegisterTexelOperation(SmudgeVertexOp, SmudgeMicroVertexOp);
        return t;
    }();
    return *tool;
}

void RegisterSmudgeTool() { RegisterTool(&GetSmudgeTool(), "SmudgeTool"); }

}  // namespace paint

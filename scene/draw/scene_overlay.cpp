/*
 * Draws the grid, the axes, the mirror planes and the navigation frame over the 3D view.
 * DrawSceneOverlay runs the parts in that order; the other functions compute geometry, prepare
 * render states or put lines and quads in the render system's queue. Queued geometry is drawn with
 * the state in force at RS::Flush, so state changes and flushes have to keep their order. The
 * grid's half extent is handed on as the length of the axes.
 */
#include "scene/draw/scene_overlay.h"

#include <algorithm>
#include <cmath>

#include "app/frame/paint_room_state.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "paint/tools/length_units.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/widget_tree.h"
#include "ui/options/draw2d.h"
#include "ui/options/navi_system.h"
#include "ui/options/option_values.h"
#include "ui/options/text_draw.h"
#include "ui/panels/panel_builders.h"

namespace scene {

// Written only when a grid is queued; with the grid off it keeps the step of the last one.
float CurrentGridStep = 0;
bool WorldUnitsMode = false;

namespace RS = comms::RenderSystem;
using comms::cVec3;

namespace {

constexpr float kDefaultAxisLength = 600;

int DepthState() {
    static comms::cRender::RendererCached<int> state;
    if (!comms::cRender::GetRenderer()) return -1;
    return state.Get([] { return comms::cRender::CreateDepthState(true, false, comms::CmpLessEqual); });
}

// The planes are see-through (their fill colours carry alpha 0x30): blended
// over what the view shows whatever blending the room drew its model with.
int PlaneBlendState() {
    static comms::cRender::RendererCached<int> state;
    if (!comms::cRender::GetRenderer()) return -1;
    return state.Get([] {
        return comms::cRender::CreateBlendState(comms::BlendSrcAlpha, comms::BlendInvSrcAlpha, comms::BlendAdd, 0xF);
    });
}

void BindDepthState() {
    const int state = DepthState();
    if (state >= 0) comms::cRender::SetDepthState(state);
}

}  // namespace

// Brings s to at least 30 and below 150 by factors of 2 and 5 in turn. Going down may overshoot,
// and the second loop climbs back: 100 goes 50, 10, 20, 100, while 300 goes 150, 30 and stays.
// From below, 1 goes 2, 10, 20, 100.
float AutomaticGridStep(float s) {
    // Written as !(s > 0) so that NaN fails too. Zero would never leave the second loop, nor
    // infinity the first.
    if (!(s > 0) || !std::isfinite(s)) return 0;
    while (s > 30) {
        s /= 2;
        if (s > 30) s /= 5;
    }
    while (s < 30) {
        s *= 2;
        if (s < 30) s *= 5;
    }
    return s;
}

bool ComputeOverlayGrid(float units, float scale, OverlayGrid* out) {
    if (!(units > 0) || !std::isfinite(units)) return false;
    // The length of one unit in the scene: units of 0.1 give 10, which AutomaticGridStep raises to
    // 20 and then 100.
    float s = 1.0f / units;
    if (WorldUnitsMode) s *= scale;
    if (!(s > 0) || !std::isfinite(s)) return false;  // a hostile calibration
    OverlayGrid g;
    g.lines = 10;
    g.sub = 1;
    if (ui::opt::CustomGrid) {
        // The option panel's limits.
        g.lines = std::clamp(ui::opt::GridStepsCount, 1, 1000);
        g.sub = std::clamp(ui::opt::GridSubSections, 0, 100);
        g.step = s * ui::opt::GridStep3D;
        if (!(g.step > 0) || !std::isfinite(g.step)) return false;
    } else {
        if (ui::opt::RareGrid) g.sub = 0;
        if (ui::opt::DenseGrid) g.sub = 4;
        g.step = AutomaticGridStep(s);
    }
    *out = g;
    return true;
}

float QueueOverlayGrid(const OverlayGrid& g) {
    const int n = g.lines;
    const float step = g.step;
    // Half the grid's width: 10 lines of step 100 reach from -1000 to 1000.
    const float e = float(n) * step;
    CurrentGridStep = step;
    const uint32_t colour = ui::opt::GridColor1;
    // The mask keeps the colour and a single bit of the alpha: 0xFF becomes 0x40, while an alpha
    // without that bit, such as 0x80, becomes 0.
    const uint32_t faint = colour & 0x40FFFFFFu;
    // At i = 0 the line of constant x lies on the Z axis, and the other on the X axis. Each is
    // left out when QueueOverlayAxes draws its own line there.
    const bool keepZ = !(ui::opt::ShowAxis && ui::opt::ShowAxisZ);
    const bool keepX = !(ui::opt::ShowAxis && ui::opt::ShowAxisX);
    for (int i = -n; i <= n; ++i) {
        const float a = float(i) * step;
        if (i != 0 || keepZ) RS::QueueWorldLine(cVec3(a, 0, e), cVec3(a, 0, -e), colour, colour);
        if (i != 0 || keepX) RS::QueueWorldLine(cVec3(e, 0, a), cVec3(-e, 0, a), colour, colour);
    }
    for (int j = 0; j < g.sub; ++j) {
        // Splits each cell into sub + 1 equal parts: step 100 with sub 4 gives 20, 40, 60 and 80.
        // k stops before n because the offset already lies in the gap after line k.
        const float offset = float(j + 1) * step / float(g.sub + 1);
        for (int k = -n; k < n; ++k) {
            const float a = float(k) * step + offset;
            RS::QueueWorldLine(cVec3(a, 0, e), cVec3(a, 0, -e), colour, faint);
            RS::QueueWorldLine(cVec3(e, 0, a), cVec3(-e, 0, a), colour, faint);
        }
    }
    return e;
}

void QueueOverlayAxes(float l) {
    const uint32_t hub = 0x80808080u;
    const cVec3 o(0, 0, 0);
    if (ui::opt::ShowAxisX) {
        RS::QueueWorldLine(o, cVec3(l, 0, 0), hub, 0xFFFF0000u);
        RS::QueueWorldLine(o, cVec3(-l, 0, 0), hub, 0xFF00FFFFu);
    }
    if (ui::opt::ShowAxisY) {
        RS::QueueWorldLine(o, cVec3(0, l, 0), hub, 0xFF00FF00u);
        RS::QueueWorldLine(o, cVec3(0, -l, 0), hub, 0xFFFF00FFu);
    }
    if (ui::opt::ShowAxisZ) {
        RS::QueueWorldLine(o, cVec3(0, 0, l), hub, 0xFF0000FFu);
        RS::QueueWorldLine(o, cVec3(0, 0, -l), hub, 0xFFFFFF00u);
    }
}

// Bit 0 of mask asks for the plane across x, bit 1 for y, bit 2 for z, so 5 draws two planes. b
// holds the three minima, then the three maxima. The corners go round the rectangle, which the
// outline's (k + 1) % 4 relies on.
void QueueSymmetryPlanes(int mask, const cVec3& at, const float b[6], const comms::cMat4& m) {
    static const uint32_t kFill[3] = {0x30FF0000u, 0x3000FF00u, 0x300000FFu};
    for (int axis = 0; axis < 3; ++axis) {
        if (!(mask & (1 << axis))) continue;
        cVec3 p[4];
        if (axis == 0) {
            p[0] = cVec3(at.x, b[1], b[2]), p[1] = cVec3(at.x, b[4], b[2]);
            p[2] = cVec3(at.x, b[4], b[5]), p[3] = cVec3(at.x, b[1], b[5]);
        } else if (axis == 1) {
            p[0] = cVec3(b[0], at.y, b[2]), p[1] = cVec3(b[3], at.y, b[2]);
            p[2] = cVec3(b[3], at.y, b[5]), p[3] = cVec3(b[0], at.y, b[5]);
        } else {
            p[0] = cVec3(b[0], b[1], at.z), p[1] = cVec3(b[3], b[1], at.z);
            p[2] = cVec3(b[3], b[4], at.z), p[3] = cVec3(b[0], b[4], at.z);
        }
        for (cVec3& q : p) {
            const comms::cVec4 t = m.TransformPoint(q);
            q = cVec3(t.x, t.y, t.z);
        }
        RS::QueueWorldQuadColor(p, kFill[axis]);
        for (int k = 0; k < 4; ++k) RS::QueueWorldLineColor(p[k], p[(k + 1) % 4], 0xFFFFFF00u);
    }
}

// On false neither output is written. rect is left, top, width, height: a 1000 by 800 panel at 0,
// 0 with a margin of 50 and a tool panel 100 wide gives 150, 78, 800, 672.
bool NavigationFrame(float rect[4], uint32_t* colour) {
    const ui::NaviSystem& navi = ui::NaviScheme();
    const ui::BaseWidget* panel = ui::CentralDockSpace();
    if (!navi.DisplayNaviZone || !panel) return false;
    const float margin = float(navi.NaviZoneWidth), left = float(ui::ToolPanel().width);
    rect[0] = panel->ScreenX + margin + left;
    rect[1] = panel->ScreenY + margin + 28;
    rect[2] = panel->Width - 2 * margin - left;
    rect[3] = panel->Height - 2 * margin - 28;
    // The opacity comes from the options file: kept within 0..1 so that the
    // alpha stays one byte and does not spill into the colour.
    const float opacity = navi.NaviZoneOpacity > 0 ? std::min(navi.NaviZoneOpacity, 1.0f) : 0.0f;
    *colour = uint32_t(opacity * 255.0f) << 24 | 0x00FFFFFFu;
    return true;
}

void DrawSceneOverlay() {
    RS::Flush(true, true, true, true);
    RS::ResetShaderOverride();
    RS::SetDepthTest(true);
    // The mirror planes lie in the space of the object the active tool edits
    // (a moved volume carries its planes with it).
    comms::cMat4 m = comms::cMat4::Identity;
    if (paint::AnyToolActive()) paint::GetActiveTool()->GetObjectTransform(&m);
    float axisLength = kDefaultAxisLength;

    if (ui::opt::ShowGrid) {
        RS::SetDepthTest(false);
        RS::Flush(true, true, true, true);
        RS::SetDepthTest(true);
        BindDepthState();  // depth-tested, not written
        OverlayGrid grid;
        const float units = paint::GeneralPen::MeasureScale * paint::GeneralPen::UnitsScale;
        if (ComputeOverlayGrid(units, AppScene.DisplayScale, &grid)) {
            axisLength = QueueOverlayGrid(grid);
            RS::Flush(true, true, true, true);
        }
    }

    if (ui::opt::ShowAxis) {
        const float l = axisLength;
        if (ui::opt::ShowAxisX) ui::DrawText3D(l, 0, 0, 0xFFFF0000u, "X");
        if (ui::opt::ShowAxisY) ui::DrawText3D(0, l, 0, 0xFF0000FFu, "Y");
        if (ui::opt::ShowAxisZ) ui::DrawText3D(0, 0, l, 0xFF00FF00u, "Z");
        RS::Flush(true, true, true, true);
        QueueOverlayAxes(l);
        RS::Flush(true, true, true, true);
        RS::SetDepthTest(true);
    }

    if (paint::SymmetryFlags != 0) {
        BindDepthState();
        if (comms::cRender::GetRenderer()) comms::cRender::SetCullMode(comms::CullNone);
        if (app::PaintRoom().showSymmetryPlane) {
            // The box is taken when the menu chooses an axis; a mirror that
            // came another way (a scene opened with it, a tool that turns it
            // on) has none yet and would draw a plane of no size.
            float* b = paint::SymmetryBox;
            // Holds only when no side of the box has a positive length, so a box flat in one
            // direction is kept. GetFocusBounds is handed the shared paint::SymmetryBox itself, so
            // what it fills in stays for later frames.
            if (!(b[3] > b[0] || b[4] > b[1] || b[5] > b[2]) && paint::AnyToolActive())
                paint::GetActiveTool()->GetFocusBounds(b);
            QueueSymmetryPlanes(paint::SymmetryFlags, paint::SymmetryCentre, b, m);
        }
        // The planes are only queued so far, so their blend state has to be in place at the Flush
        // below; the former one is put back after it.
        const int blendBefore = comms::cRender::GetStateCache().blendState, blend = PlaneBlendState();
        if (blend >= 0) comms::cRender::SetBlendState(blend);
        RS::Flush(true, true, true, true);
        if (blend >= 0 && blendBefore >= 0) comms::cRender::SetBlendState(blendBefore);
        RS::SetDepthTest(true);
    }

    float frame[4];
    uint32_t frameColour = 0;
    if (NavigationFrame(frame, &frameColour)) {
        ui::DrawRectFrame(frame, 0, frameColour);
        RS::Flush(true, true, true, true);
    }
}

}  // namespace scene

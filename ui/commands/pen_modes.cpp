// Pen drawing modes, tool sub-mode items, pen parameter steps and wheel
// actions.
#include "ui/commands/pen_modes.h"

#include <algorithm>
#include <cmath>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "paint/tools/basic_tool.h"
#include "paint/pens/brush_dabs.h"
#include "paint/strokes/modificators.h"
#include "paint/pens/pen_edit_state.h"
#include "paint/pens/spline_points.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "ui/kit/input_routing.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/kit/widget_tree.h"

namespace ui {

namespace {

// Turns option bar buttons, hot keys and the mouse wheel into changes of the live stroke mode and
// the pen parameters. A mode is an index into kPenModes: SelectPenMode writes the row's pair to
// paint::StrokeMode and paint::ShapeMode, and FindPenMode searches the table to get the index
// back. Steps share g_step: StartPenStep records the command and its key, and StepPenParameter,
// run every frame, applies it while the key or button is held. ApplyPenStep and ApplyWheelAction
// read no input themselves.
struct PenMode {
    int pressureType, selectionMode, icon;
};
// The option bar's modes; the pairs are the stroke engine's table.
constexpr PenMode kPenModes[kPenModeCount] = {
    {0, 0, 14}, {1, 0, 15}, {7, 0, 22}, {8, 0, 24}, {2, 0, 16},  {3, 0, 17}, {4, 0, 36},
    {5, 0, 46}, {20, 0, 4}, {6, 0, 61}, {11, 0, 60}, {0, 11, 49}, {0, 1, 44}, {0, 2, 50},
    {0, 3, 41}, {0, 14, 51}, {0, 4, 55}, {0, 5, 39}, {9, 0, 37},
};

constexpr float kTwoPi = 6.28318530717958647692f;

// A command of -1 means that no step runs. A key of 0 means that the step came from a click, so
// the mouse button keeps it going.
struct StepState {
    int command = -1;
    int key = 0;
    bool ctrl = false, alt = false, shift = false;
    uint32_t previous = 0;
    bool started = false;
} g_step;

uint32_t SystemClock() { return app::Ticks(); }
uint32_t (*g_clock)() = &SystemClock;

// Stops at the floor instead of passing it: 0.05 lowered by 0.1 with floor 0 gives 0.
void Lower(float& v, float by, float floor) { v = std::max(floor, v - by); }
void Raise(float& v, float by, float ceiling) { v = std::min(ceiling, v + by); }

}  // namespace

// Does not check the range of i; SelectPenMode does that before it calls.
bool PenModeAvailable(int i) {
    if (!paint::AnyToolActive()) return true;
    return paint::ToolAllowsStrokeMode(*paint::GetActiveTool(), i);
}

// Returns false on every path, so the result does not tell whether the mode was taken.
bool SelectPenMode(int i) {
    if (i < 0 || i >= kPenModeCount || !PenModeAvailable(i)) return false;
    paint::StrokeMode = kPenModes[i].pressureType;
    paint::ShapeMode = kPenModes[i].selectionMode;
    if (paint::ShapeMode != 0) {
        // A shape mode begins with an empty point list and leaves the variation switches as they
        // were.
        paint::StrokePointList.NValues = 0;
    } else {
        // The switches go by table index, so reordering kPenModes changes them. Mode 0 varies
        // depth and radius, mode 1 everything but radius, modes 2 and 3 everything, and later
        // free-stroke modes nothing.
        paint::AllowDepthVariation = i < 4;
        paint::AllowOpacityVariation = paint::AllowSpecularVariation = i >= 1 && i <= 3;
        AllowRadiusVariation = i == 0 || i == 2 || i == 3;
    }
    return false;
}

bool PenModeButtonDraw(int i) {
    BaseWidget* button = GetCurrentWidget();
    if (!button) return false;
    const uint32_t rgb = opt::FontColor1 & 0x00FFFFFFu;
    // A refused mode is drawn with alpha 48, an accepted one with 176, and an accepted one under
    // the mouse with the font colour's own alpha.
    uint32_t alpha = 48;
    if (PenModeAvailable(i)) alpha = button->IsHovered() ? (opt::FontColor1 >> 24) : 176;
    button->Colour = alpha << 24 | rgb;
    return false;
}

// No two rows hold the same pair, so the search returns the index that was selected: pressure 0
// with selection 2 gives 13.
int FindPenMode(int pressureType, int selectionMode) {
    for (int i = 0; i < kPenModeCount; ++i)
        if (kPenModes[i].pressureType == pressureType && kPenModes[i].selectionMode == selectionMode) return i;
    return -1;
}

int CurrentPenModeIndex() { return std::max(0, FindPenMode(paint::StrokeMode, paint::ShapeMode)); }

// The parameters stand in the opposite order to FindPenMode's; both are int, so the compiler does
// not notice a swap.
int PenModeIcon(int selectionMode, int pressureType) {
    return kPenModes[std::max(0, FindPenMode(pressureType, selectionMode))].icon;
}

int PenModeIconCell(int i) { return i >= 0 && i < kPenModeCount ? kPenModes[i].icon : -1; }

void EnsurePenModeAvailable() {
    if (PenModeAvailable(CurrentPenModeIndex())) return;
    // Modes 0, 6 to 9 and 16 to 18 are never the fallback. When the tool accepts none of those
    // tried, the mode stays as it is.
    for (int i = 1; i <= 15; ++i) {
        if (i >= 6 && i <= 9) continue;
        if (PenModeAvailable(i)) {
            SelectPenMode(i);
            return;
        }
    }
}

bool SelectToolSubMode(int v) {
    if (!paint::AnyToolActive()) return false;
    paint::BasicTool* tool = paint::GetActiveTool();
    // Items from 1024 up are the entries of the tool's command list.
    if (v >= 1024)
        tool->RunCommand(v - 1024);
    else
        tool->SetMode(v);
    return false;
}

// ---------------------------------------------------------------------------
// Steps and the wheel

void ApplyPenStep(int step, float c) {
    constexpr float kMaxHeldRadius = 100000.0f;
    opt::GeneralPenOptions& pen = opt::GeneralPen;
    switch (step) {
    case 0: Lower(pen.ColorOpacity, c, 0); break;
    case 1: Raise(pen.ColorOpacity, c, 2); break;
    case 2:
        // With c in units of three seconds, holding the button turns the pen 2 radians in 3
        // seconds, about 9.4 seconds for a full turn. One correction by a full turn is enough
        // while a single step stays below that.
        pen.PenRotation -= 2 * c;
        if (pen.PenRotation < 0) pen.PenRotation += kTwoPi;
        break;
    case 3:
        pen.PenRotation += 2 * c;
        if (pen.PenRotation > kTwoPi) pen.PenRotation -= kTwoPi;
        break;
    // Scaling by an exponential makes the change depend on the time held and not on the frame
    // rate: 100 ms gives c = 0.033 and a factor of about 0.82.
    case 4: pen.PenRadius *= std::exp(-6 * c); break;
    case 5:
        // A radius of zero would stay zero under any factor, so growth starts from 0.1.
        if (pen.PenRadius == 0) pen.PenRadius = 0.1f;
        // A long hold grows the radius without end: it stops at a size no
        // scene needs, so that it stays a number.
        pen.PenRadius = std::min(pen.PenRadius * std::exp(6 * c), kMaxHeldRadius);
        break;
    case 6: Lower(pen.DeepDegree, c, 0); break;
    case 7: Raise(pen.DeepDegree, c, 1); break;
    case 8: Lower(paint::SmoothDegree, c, 0); break;
    case 9: Raise(paint::SmoothDegree, c, 1); break;
    case 10: Lower(paint::SpecularOpacity, c, 0); break;
    case 11: Raise(paint::SpecularOpacity, c, 1); break;
    case 12: Lower(pen.SpecularDegree, c, 0); break;
    case 13: Raise(pen.SpecularDegree, c, 1); break;
    default: break;
    }
}

void ApplyWheelAction(int action, float n) {
    opt::GeneralPenOptions& pen = opt::GeneralPen;
    // One notch multiplies by about 1.065 and the opposite notch undoes it. The factor is above
    // zero, so the products below need no lower limit.
    const float k = std::exp(n / 16);
    switch (action) {
    case 0: pen.PenRadius *= k; break;
    case 1: pen.DeepDegree = std::min(1.0f, pen.DeepDegree * k); break;
    case 2: pen.ColorOpacity *= k; break;
    case 3: paint::SmoothDegree = std::min(1.0f, paint::SmoothDegree * k); break;
    case 4: pen.SpecularDegree = std::min(1.0f, pen.SpecularDegree * k); break;
    case 5: paint::SpecularOpacity *= k; break;
    case 6:
        // A notch turns the pen by a 64th of a turn, kept in 0 .. 2 pi like
        // the step buttons.
        pen.PenRotation = std::fmod(pen.PenRotation + n * kTwoPi / 64, kTwoPi);
        if (pen.PenRotation < 0) pen.PenRotation += kTwoPi;
        break;
    case 7:
        pen.FocalShift = std::clamp(pen.FocalShift + n * 0.1f, -1.0f, 1.0f);
        // Steps of 0.1 miss zero by a rounding error, so a shift this small is set to exactly 0.
        if (std::fabs(pen.FocalShift) < 0.001f) pen.FocalShift = 0;
        break;
    case 8: pen.Falloff = std::clamp(pen.Falloff + n * 0.1f, 0.0f, 1.0f); break;
    default: break;
    }
}

void SetPenStepClock(uint32_t (*clock)()) {
    g_clock = clock ? clock : &SystemClock;
    // The next step then takes its first time from the new clock, so that times of two clocks are
    // never subtracted.
    g_step.started = false;
}

bool StartPenStep(BaseWidget* button, int step) {
    g_step.command = step;
    g_step.key = 0;
    if (button && button->HotKey != 0) {
        const bool shift = (button->Flags & kFlagHotKeyShift) != 0;
        const bool alt = (button->Flags & kFlagHotKeyAlt) != 0;
        const bool ctrl = (button->Flags2 & kFlag2HotKeyCtrl) != 0;
        // The modifiers must match exactly: an extra Shift makes this count as a click.
        if (app::IsKeyPressed(button->HotKey) && app::IsShiftPressed() == shift && app::IsAltPressed() == alt &&
            app::IsCtrlPressed() == ctrl) {
            g_step.key = button->HotKey;
            g_step.shift = shift;
            g_step.alt = alt;
            g_step.ctrl = ctrl;
            return true;
        }
    }
    StepPenParameter();
    return true;
}

void StepPenParameter() {
    const uint32_t now = g_clock();
    if (!g_step.started) {
        g_step.started = true;
        g_step.previous = now;
    }
    // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 0x10 it gives 32 ms.
    const float c = float(now - g_step.previous) / 3000.0f;
    // Updated even while no command runs, so that a new step does not receive the whole pause
    // before it as its time.
    g_step.previous = now;
    if (g_step.command < 0) return;
    const bool holds = g_step.key != 0
                           ? app::IsKeyPressed(g_step.key) && app::IsCtrlPressed() == g_step.ctrl &&
                                 app::IsAltPressed() == g_step.alt && app::IsShiftPressed() == g_step.shift
                           : app::IsKeyPressed(1);
    // A release ends the command before anything is applied in this frame.
    if (!holds) {
        g_step.command = -1;
        g_step.key = 0;
        return;
    }
    ApplyPenStep(g_step.command, c);
}

void ApplyWheelToPen() {
    InputState& in = Input();
    if (in.WheelStep == 0) return;
    // 120 units make one notch, so a delta of 60 counts as half a notch.
    const float notches = float(in.WheelStep) / 120.0f;
    in.WheelStep = 0;
    int action = opt::WHEEL_ACTION;
    // With several modifiers held, Ctrl wins over Alt and Alt over Shift.
    if (app::IsCtrlPressed())
        action = opt::CTRL_WHEEL_ACTION;
    else if (app::IsAltPressed())
        action = opt::ALT_WHEEL_ACTION;
    else if (app::IsShiftPressed())
        action = opt::SHIFT_WHEEL_ACTION;
    ApplyWheelAction(action, notches);
}

void HeldKeyPenAdjust() {
    StepPenParameter();
    ApplyWheelToPen();
}

}  // namespace ui

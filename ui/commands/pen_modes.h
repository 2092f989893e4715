#pragma once
// The pen drawing modes of the tool option bar ("$PENOP" buttons): the 19
// pairs of pressure type and selection mode, which of them the active tool
// accepts, choosing one, and the per-frame fallback; the tool sub-mode items;
// the pen parameter step buttons and the wheel actions on the pen. Main
// thread only.

#include <cstdint>

namespace ui {

class BaseWidget;

constexpr int kPenModeCount = 19;

// Whether the active tool accepts mode i (every mode without an active tool).
bool PenModeAvailable(int i);
// Makes mode i the live pressure type and selection mode; a free-stroke mode
// also sets the variation switches. Nothing for a mode the tool refuses.
bool SelectPenMode(int i);
// Draw callback of "$PENOP" button i: its text colour.
bool PenModeButtonDraw(int i);
// The first mode with the live pressure type and selection mode; 0 for none.
int CurrentPenModeIndex();
// The icon of the first mode with both values; 14 when no mode has them.
int PenModeIcon(int selectionMode, int pressureType);
// The mode with both values, or -1; the icon cell of mode i (-1 outside).
int FindPenMode(int pressureType, int selectionMode);
int PenModeIconCell(int i);
// The per-frame fallback to the first accepted of modes 1..15 (not 6..9).
void EnsurePenModeAvailable();
// Sub-mode item v of the option bar: from 1024 on the tool's secondary option
// v - 1024, else its mode v.
bool SelectToolSubMode(int v);

// ---- pen parameter steps and the wheel

// The fourteen step commands ("DEC_OPACITY" 0 .. "INC_SPEC_DEGREE" 13).
constexpr int kPenStepCount = 14;
// Left-button-down of a step button carrying step value `step`: with its hot
// key held (with the same modifiers) the frame steps take over; from a click
// one step runs at once.
bool StartPenStep(BaseWidget* button, int step);
// Called every frame: changes the parameter of the running step command by
// the time since the last call.
void StepPenParameter();
// Called by the frame step: the waiting wheel delta changes the pen
// parameter that the wheel options choose.
void ApplyWheelToPen();
// One step of command `step` over c = elapsed ms / 3000, and one wheel
// action over `notches` notches (values outside the tables do nothing).
void ApplyPenStep(int step, float c);
void ApplyWheelAction(int action, float notches);
// The clock of the steps (milliseconds); null puts the system clock back.
void SetPenStepClock(uint32_t (*clock)());

}  // namespace ui

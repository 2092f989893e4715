/*
 * Keeps the pointer positions of the last press and the last release, each with a flag that says
 * whether it may still be handed out. A press sets its own flag and drops the release's, and
 * taking a position clears its flag.
 */
#include "scene/picks/press_position.h"

#include "app/input/input_queries.h"
#include "comms/core/input.h"

namespace scene {

float LastCursorPosition[2] = {0.0f, 0.0f};

namespace {
float g_release[2] = {0.0f, 0.0f};
bool g_releaseKept = false;
float g_pressMouse[2] = {0.0f, 0.0f};
bool g_pressMouseKept = false;
}  // namespace

void RecordPressPosition() {
    app::GetCursorPos2D(LastCursorPosition);
    const comms::cVec2& m = comms::cInput::GetMousePos();
    g_pressMouse[0] = m.x, g_pressMouse[1] = m.y;
    g_pressMouseKept = true;
    g_releaseKept = false;
}

bool TakePressMousePosition(float out[2]) {
    if (!g_pressMouseKept) return false;
    g_pressMouseKept = false;
    out[0] = g_pressMouse[0], out[1] = g_pressMouse[1];
    return true;
}

// The query's result becomes the flag, so a false result also drops an earlier release.
void RecordReleasePosition() { g_releaseKept = app::GetCursorPos2D(g_release); }

bool KeptReleasePosition(float out[2]) {
    if (!g_releaseKept) return false;
    out[0] = g_release[0], out[1] = g_release[1];
    return true;
}

bool TakeReleasePosition(float out[2]) {
    if (!KeptReleasePosition(out)) return false;
    g_releaseKept = false;
    return true;
}

}  // namespace scene

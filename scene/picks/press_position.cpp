#include "scene/picks/press_position.h"

#include "app/input/input_queries.h"

namespace scene {

float LastCursorPosition[2] = {0.0f, 0.0f};

namespace {
float g_release[2] = {0.0f, 0.0f};
bool g_releaseKept = false;
}  // namespace

void RecordPressPosition() {
    app::GetCursorPos2D(LastCursorPosition);
    g_releaseKept = false;
}

void RecordReleasePosition() { g_releaseKept = app::GetCursorPos2D(g_release); }

bool TakeReleasePosition(float out[2]) {
    if (!g_releaseKept) return false;
    g_releaseKept = false;
    out[0] = g_release[0], out[1] = g_release[1];
    return true;
}

}  // namespace scene

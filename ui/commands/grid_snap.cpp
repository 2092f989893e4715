// The 3D grid snap of a picked point.

#include <cmath>

#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "scene/model/paint_scene.h"
#include "ui/commands/commands.h"
#include "ui/commands/grid2d.h"
#include "ui/options/option_values.h"

namespace ui {

namespace {

// A coordinate within a third of a grid step of a step moves onto it.
float SnapCoordinate(float v, float step) {
    const float units = v / step, nearest = std::round(units);
    return std::fabs(units - nearest) <= 0.33f ? nearest * step : v;
}

}  // namespace

// The point's x and z move onto the grid steps near them, then the point
// drops along the vertical axis onto the paint model.
void SnapPointToGrid(comms::cVec3& point) {
    const float g = opt::GridStep3D;
    if (!(g > 0) || !std::isfinite(g)) return;
    point.x = SnapCoordinate(point.x, g);
    point.z = SnapCoordinate(point.z, g);
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    const float up = camera && camera->up.y < 0 ? -1.0f : 1.0f;
    int face = -1;
    point = scene::AppScene.RayCast(point, comms::cVec3(0, up, 0), &face);
}

void SnapPoint3D(comms::cVec3& point) {
    if (ViewOption("SNAP_TO_GRID") && ViewOption("SHOW_GRID")) SnapPointToGrid(point);
}

}  // namespace ui

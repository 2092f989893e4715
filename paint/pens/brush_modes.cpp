/*
 * Answers three yes or no questions about the current voxel brush from global state alone. Each
 * asks the brush extension first: the first two go on to the mode tests when it says no, while the
 * third takes its answer as final, so an extension also switches off the plane modes and the
 * DrawOnPlane option.
 */
#include "paint/pens/brush_modes.h"

#include <initializer_list>

#include "app/input/input_queries.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/settings/extension.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace paint {

namespace {
bool OneOf(int m, std::initializer_list<int> list) {
    for (int v : list)
        if (m == v) return true;
    return false;
}
constexpr int kSplineOnModel = 20;  // stroke mode: spline points placed on the model
}  // namespace

bool VoxelModePicksEmptySpace() {
    if (voxel::CurrentVoxExtension && voxel::CurrentVoxExtension->PicksEmptySpace()) return true;
    const int m = voxel::CurrentVoxMode;
    if (m == 8 || m == 43) return true;
    if (m == 14 && voxel::CurrentVoxSubMode == 9) return true;
    return OneOf(m, {34, 35, 37}) && StrokeMode == kSplineOnModel;
}

bool VoxelModeIsAirbrush() {
    if (voxel::CurrentVoxExtension && voxel::CurrentVoxExtension->IsAirbrushStroke()) return true;
    if (OneOf(voxel::CurrentVoxMode, {0, 1, 6, 45, 47, 48})) return true;
    // The Shift latch is read last, so it counts only with a current volume in surface mode.
    return voxel::CurrentVolume && voxel::InSurfaceMode(voxel::CurrentVolume) && app::IsShiftPressed();
}

bool VoxelModeDrawsOnPlane() {
    if (voxel::CurrentVoxExtension) return voxel::CurrentVoxExtension->DrawsOnPlane();
    const int m = voxel::CurrentVoxMode;
    if (m == 9 || m == 10) return true;
    if (OneOf(m, {34, 35, 36, 37}) || (ShapeMode != 0 && !voxel::WorksOnSurface())) return voxel::DrawOnPlane;
    return false;
}

}  // namespace paint

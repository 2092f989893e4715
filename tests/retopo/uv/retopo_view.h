#pragma once
// A view for the retopology picks: a camera at (0, 0, 50) looking down -z
// at the origin over a 400 x 200 viewport, the screen projections reading
// it, and symmetry, pen radius and shape mode restored afterwards.

#include <gtest/gtest.h>

#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/uv/uv_map_tool.h"
#include "ui/options/draw2d.h"

namespace retopo::testing {

class RetopoView : public ::testing::Test {
protected:
    static constexpr int kWidth = 400, kHeight = 200;

    void SetUp() override {
        const float v[4] = {0, 0, float(kWidth), float(kHeight)};
        camera.SetLookAt(comms::cVec3(0, 0, 50), comms::cVec3(0, 0, 0), 60, v, 0.1f, 1000);
        comms::cRender::SetCurrentCamera(&camera);
        projection.viewProjection = camera.viewProjection;
        projection.width = float(kWidth);
        projection.height = float(kHeight);
        projection.up = camera.up;
        paint::SetScreenProjectionOverride(&projection);
        flags = paint::SymmetryFlags;
        centre = paint::SymmetryCentre;
        radius = paint::PenRadius;
        shape = paint::ShapeMode;
        mode = GetUVMapTool()->UV_WorkMode;
        GetUVMapTool()->UV_WorkMode = 3;
    }
    void TearDown() override {
        paint::SymmetryFlags = flags;
        paint::SymmetryCentre = centre;
        paint::PenRadius = radius;
        paint::ShapeMode = shape;
        GetUVMapTool()->UV_WorkMode = mode;
        paint::SetScreenProjectionOverride(nullptr);
        comms::cRender::SetCurrentCamera(nullptr);
    }

    // The window point (y down) over a world point, as the pick ray reads it.
    comms::cVec2 WindowPoint(const comms::cVec3& p) const {
        const comms::cVec4 s = camera.worldToPixel.TransformPoint(p);
        return {s.x / s.w, ui::ScreenRect()[3] - s.y / s.w};
    }
    // The pointer over a world point as the pointer queries give it (y up
    // from the viewport's bottom; without a window the engine's pixels).
    comms::cVec2 PointerPoint(const comms::cVec3& p) const {
        const comms::cVec4 s = camera.worldToPixel.TransformPoint(p);
        return {s.x / s.w, s.y / s.w};
    }

    comms::cViewer camera;
    paint::ScreenProjection projection;
    int flags = 0, shape = 0, mode = 0;
    comms::cVec3 centre{0, 0, 0};
    float radius = 5;
};

}  // namespace retopo::testing

#include <gtest/gtest.h>

#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_geometry.h"
#include "tests/comms/render/recording_renderer.h"
#include "voxel/render/debug_overlay.h"

namespace voxel {
namespace {

class DebugOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        const float viewport[4] = {0, 0, 400, 400};
        camera.SetLookAt(comms::cVec3(0, 0, 100), comms::cVec3(0, 0, 0), 40.0f, viewport, 1.0f, 1000.0f);
        comms::cRender::SetCurrentCamera(&camera);
        projection.viewProjection = camera.viewProjection;
        projection.width = projection.height = 400;
        paint::SetScreenProjectionOverride(&projection);
    }
    void TearDown() override {
        FreeVoxelTempBuffers();
        paint::SetScreenProjectionOverride(nullptr);
        comms::cRender::SetCurrentCamera(nullptr);
        comms::RenderSystem::ResetForNewRenderer();
    }
    // Vertices drawn as lines and as triangles.
    static void Count(const render_testing::RecordingRenderer& r, int& lineVertices, int& triangleVertices) {
        lineVertices = triangleVertices = 0;
        for (const auto& d : r.draws) (d.primitive == comms::PrimLines ? lineVertices : triangleVertices) += d.vertexCount;
    }
    comms::cViewer camera;
    paint::ScreenProjection projection;
};

TEST_F(DebugOverlay, PairsOfWorldLinesAndPointsInFrontAreDrawnAndKept) {
    render_testing::RecordingRenderer renderer;
    // Three world-line points: one line, the odd point left out.
    for (float x : {0.0f, 10.0f, 20.0f}) ScratchSegments.Add(comms::cVec3(x, 0, 0));
    ScratchSegmentColours.Add(0xFF00FF00u);  // the others take the missing colour
    renderer.Clear();
    DrawVoxelDebugOverlay();
    int lines = 0, triangles = 0;
    Count(renderer, lines, triangles);
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(ScratchSegments.Count(), 3);  // kept without Escape

    // A point in front of the camera fills two squares; one behind it none.
    FreeVoxelTempBuffers();
    ScratchPoints.Add(comms::cVec3(0, 0, 200));  // behind the eye at z = 100
    renderer.Clear();
    DrawVoxelDebugOverlay();
    Count(renderer, lines, triangles);
    EXPECT_EQ(triangles, 0);
    ScratchPoints.Add(comms::cVec3(0, 0, 0));
    renderer.Clear();
    DrawVoxelDebugOverlay();
    Count(renderer, lines, triangles);
    EXPECT_EQ(triangles, 2 * 6);
}

}  // namespace
}  // namespace voxel

#include <gtest/gtest.h>

#include <cmath>

#include "app/input/input_queries.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/mesh_draw.h"
#include "retopo/uv/uv_map_tool.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/retopo/uv/retopo_view.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

using comms::cVec3;

class DrawStep : public testing::RetopoView {
protected:
    void SetUp() override {
        RetopoView::SetUp();
        ResetMeshDrawState();
        fixture::Grid(tool.Mesh, 2, 1);
        tool.Mesh.UpdateVisibleVerts();
        tool.Mesh.BuildFaceTree();
    }
    void TearDown() override {
        app::SetCursorOverride(false, 0, 0);
        RetopoView::TearDown();
    }
    void PointAt(const cVec3& p) {
        const comms::cVec2 w = PointerPoint(p);
        app::SetCursorOverride(true, w.x, w.y);
    }
    render_testing::RecordingRenderer renderer;
    UV_map_Tool tool;
};

// The voxel tool stand-in: counts its scene draws.
struct SculptureDraw : paint::BasicTool {
    int drawn = 0;
    void RenderScene() override { ++drawn; }
};

TEST_F(DrawStep, TheRetopologyStepDrawsTheSculptureItIsBuiltOver) {
    SculptureDraw sculpt;
    paint::RegisterTool(&sculpt, paint::kVoxelToolName);
    tool.RenderScene();
    EXPECT_EQ(sculpt.drawn, 0);  // the UV room's step draws no sculpture
    tool.DrawsScene = true;      // as the retopology tool sets it
    tool.RenderScene();
    EXPECT_EQ(sculpt.drawn, 1);
    paint::ResetToolRegistryForTests();
}

TEST_F(DrawStep, PathModesPickVerticesFarOffAndKeepThePenRadius) {
    paint::PenRadius = 0.01f;
    PointAt(cVec3(0.5f, 0.5f, 0));  // the middle of the first face
    tool.UV_WorkMode = 16;
    tool.RenderScene();
    EXPECT_EQ(paint::PenRadius, 0.01f);
    EXPECT_NE(tool.Mesh.Hover.Vertex, -1);
    EXPECT_GT(tool.Mesh.RenderBatches.Count(), 0);  // the mesh was drawn

    // Marking clusters picks the face, and the hovered face is the preview.
    tool.UV_WorkMode = 0;
    tool.RenderScene();
    EXPECT_EQ(tool.Mesh.Hover.Vertex, -1);
    EXPECT_EQ(tool.Mesh.Hover.Face, 0);
}

TEST_F(DrawStep, ADraggedVertexShowsItsMergeTargetOnlyAlone) {
    tool.UV_WorkMode = 16;
    tool.DragState = 1;
    tool.Mesh.SelVerts.Add(0);
    tool.Mesh.SelWeights.Add(1);
    PointAt(cVec3(1, 0, 0));
    tool.RenderScene();
    EXPECT_EQ(tool.MergeTarget, 1);
    EXPECT_EQ(tool.Mesh.Hover.Vertex, 1);

    tool.Mesh.SelVerts.Add(4);
    tool.Mesh.SelWeights.Add(1);
    tool.RenderScene();
    EXPECT_EQ(tool.MergeTarget, -1);
}

TEST_F(DrawStep, SymmetryAndLiftChangesRebuildTheChunks) {
    tool.UV_WorkMode = 1;
    PointAt(cVec3(5, 5, 0));
    tool.RenderScene();
    tool.RenderScene();
    const int stamp = tool.Mesh.BatchStamp;
    tool.RenderScene();
    EXPECT_EQ(tool.Mesh.BatchStamp, stamp);
    for (int change = 0; change < 3; ++change) {
        if (change == 0) tool.RetopoExtrusion += 0.5f;
        if (change == 1) paint::SymmetryCentre.x += 1;
        if (change == 2) ui::opt::SymmSnapValue += 0.1f;
        const int before = tool.Mesh.BatchStamp;
        tool.RenderScene();
        EXPECT_NE(tool.Mesh.BatchStamp, before) << change;
    }
    ui::opt::SymmSnapValue -= 0.1f;
}

}  // namespace
}  // namespace retopo

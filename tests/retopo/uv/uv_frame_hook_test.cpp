/*
 * Checks the per-frame work of the UV tool: unwrapping new faces when the work mode changes,
 * moving the current group off a hidden one, tidying path points and stepping the UV brush. The
 * tests work on the fixture's tool and its mesh, and compare Steps() before and after a call to
 * see whether an undo step was recorded. The mode tests run the hook once before building the
 * mesh, so that the next run sees a change from mode 1 to 2. Global options are saved first and
 * put back at the end.
 */
#include "retopo/uv/uv_frame_hook.h"

#include <gtest/gtest.h>

#include <string>

#include "paint/pens/brush_dabs.h"
#include "retopo/mesh/retopo_groups.h"
#include "retopo/uv/uv_map_tool.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/retopo/uv/pointer_fixture.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

using namespace fixture;

class UVFrameHook : public testing::PointerView {};

TEST_F(UVFrameHook, ModeChangeUnwrapsNewFacesOnce) {
    const bool option = ui::opt::AutoUnwrapAttachedFaces;
    ui::opt::AutoUnwrapAttachedFaces = true;
    tool.UV_WorkMode = 1;
    tool.RunFrameHook();  // whatever the mode before, now 1 is remembered
    Grid(tool.Mesh, 2, 1, true);
    // Face 1 has corners but no UV corners; both are one chart.
    tool.Mesh.SetFaceUVs(1, nullptr, 0);
    tool.RebuildFaceIndex();
    ASSERT_TRUE(tool.Mesh.IsUVSetPartlyMapped());
    tool.Mesh.SelFaces.Add(0);
    // Read after the mesh is set up, so the difference counts just what the hook records.
    const int before = Steps();
    tool.UV_WorkMode = 2;
    tool.RunFrameHook();
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_TRUE(tool.Mesh.FaceUVs.Get(1));
    EXPECT_FALSE(tool.Mesh.IsUVSetPartlyMapped());
    EXPECT_EQ(tool.Mesh.SelFaces.NValues, 0);
    // Going back is a mode change too, but no face lacks UVs by now, so no second step is
    // recorded.
    tool.UV_WorkMode = 1;
    tool.RunFrameHook();
    EXPECT_EQ(Steps(), before + 1);
    // A mesh without groups got its first one.
    ASSERT_EQ(tool.Mesh.Groups.Count(), 1);
    EXPECT_STREQ(tool.Mesh.Groups[0]->Name.c_str(), "RetopoGroup1");
    ui::opt::AutoUnwrapAttachedFaces = option;
}

// With "AutoUnwrapAttachedFaces" off a change of mode leaves the new faces
// without UVs, and the selection as it was.
TEST_F(UVFrameHook, ModeChangeLeavesNewFacesAloneWithTheOptionOff) {
    const bool option = ui::opt::AutoUnwrapAttachedFaces;
    ui::opt::AutoUnwrapAttachedFaces = false;
    tool.UV_WorkMode = 1;
    tool.RunFrameHook();
    Grid(tool.Mesh, 2, 1, true);
    tool.Mesh.SetFaceUVs(1, nullptr, 0);
    tool.RebuildFaceIndex();
    tool.Mesh.SelFaces.Add(0);
    const int before = Steps();
    tool.UV_WorkMode = 2;
    tool.RunFrameHook();
    EXPECT_EQ(Steps(), before);
    EXPECT_FALSE(tool.Mesh.FaceUVs.Get(1));
    EXPECT_TRUE(tool.Mesh.IsUVSetPartlyMapped());
    ASSERT_EQ(tool.Mesh.SelFaces.NValues, 1);
    ui::opt::AutoUnwrapAttachedFaces = option;
}

TEST_F(UVFrameHook, HiddenCurrentGroupFallsBack) {
    ClusteredMesh& m = tool.Mesh;
    for (int i = 0; i < 4; ++i) m.Groups.Add(new RetopoGroup);
    // Character i of the pattern sets group i: "1001" shows groups 0 and 3.
    auto visible = [&](const char* pattern) {
        for (int i = 0; i < 4; ++i) m.Groups[i]->Visible = pattern[i] == '1';
    };
    struct Case {
        const char* visible;
        int current, expected;
    };
    // From hidden group 1 in "1001" the choice is 3, not the closer 0, so higher indices win. In
    // "1100" nothing above 2 is visible, and 1 is taken. With every group hidden the current one
    // stays.
    for (const Case& c : {Case{"1001", 1, 3}, Case{"1100", 2, 1}, Case{"0000", 2, 2}, Case{"0110", 1, 1}}) {
        visible(c.visible);
        m.CurGroup = c.current;
        FallBackToVisibleGroup(m);
        EXPECT_EQ(m.CurGroup, c.expected) << c.visible << " from " << c.current;
    }
}

TEST_F(UVFrameHook, PathPointsAreTidied) {
    Grid(tool.Mesh, 2, 1);
    DynArray<int>& p = tool.Mesh.PathPoints;
    // The repeated 4 at the end must go, leaving 0 and 4 for one undo step.
    for (int v : {0, 4, 4}) p.Add(v);
    const int before = Steps();
    TidyPathPoints(tool.Mesh, true);
    EXPECT_EQ(Steps(), before + 1);
    ASSERT_EQ(p.NValues, 2);
    EXPECT_EQ(p[1], 4);
    TidyPathPoints(tool.Mesh, true);
    EXPECT_EQ(Steps(), before + 1);
    // The grid has 6 vertices, so index 6 is one past the last. A single such point empties the
    // whole path, valid points included.
    p.Add(tool.Mesh.Positions.NValues);  // a vertex that is gone
    TidyPathPoints(tool.Mesh, false);
    EXPECT_EQ(p.NValues, 0);
    EXPECT_EQ(tool.Mesh.PathCursor, 0);
}

TEST_F(UVFrameHook, BrushStrengthIsCappedAndReleaseEmptiesTheSet) {
    const float depth = ui::opt::GeneralPen.DeepDegree;
    const bool variation = paint::AllowDepthVariation;
    paint::AllowDepthVariation = false;
    ui::opt::GeneralPen.DeepDegree = 0.6f;
    // 300 * 0.6 / 1500 = 0.12.
    EXPECT_FLOAT_EQ(UVBrushStrength(300), 300 * 0.6f / 1500);
    EXPECT_FLOAT_EQ(UVBrushStrength(20000), UVBrushStrength(500));
    ui::opt::GeneralPen.DeepDegree = depth;
    paint::AllowDepthVariation = variation;

    Grid(tool.Mesh, 1, 1, true);
    tool.Mesh.SoftIndices.Add(3);
    tool.Mesh.SoftWeights.Add(0.5f);
    // Vertex 3 starts at (1, 1), and its weight of 0.5 halves the drag: 1 + 0.1 = 1.1 and 1 - 0.2
    // = 0.8.
    DragUVBrushSet(tool.Mesh, comms::cVec2(0.2f, -0.4f));
    EXPECT_FLOAT_EQ(tool.Mesh.UVVerts[3].TexU, 1.1f);
    EXPECT_FLOAT_EQ(tool.Mesh.UVVerts[3].TexV, 0.8f);
    UVBrushStep(tool, 0, comms::cVec2(0, 0), comms::cVec2(0, 0), false, false, false);
    EXPECT_EQ(tool.Mesh.SoftIndices.NValues, 0);
    EXPECT_EQ(tool.Mesh.SoftWeights.NValues, 0);
}

}  // namespace
}  // namespace retopo

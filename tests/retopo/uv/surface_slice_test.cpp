#include "retopo/uv/surface_slice.h"

#include <gtest/gtest.h>

#include <cmath>

#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/model/paint_scene.h"
#include "scene/model/uv_tool_records.h"
#include "tests/scene/patched_grid_fixture.h"
#include "tests/voxel/surface_fixture.h"

namespace retopo {
namespace {

using comms::cVec3;

// A 3 x 3 grid of unit quads seen from above: the world point (x, y) lands
// on window pixel (10x, 10y) at scale 1.
class SurfaceSlice : public ::testing::Test {
protected:
    void SetUp() override {
        paint::ResetStrokeState();
        scene_testing::BuildPatchedGrid(s, 3, 2, 2);
        s.DisplayScale = 1;
        paint::Stroke.Scene = &s;
        projection.viewProjection = comms::cMat4::Identity;
        projection.viewProjection.At(0, 0) = 0.2f;
        projection.viewProjection.At(3, 0) = -1;
        projection.viewProjection.At(1, 1) = -0.2f;
        projection.viewProjection.At(3, 1) = 1;
        projection.width = projection.height = 100;
        paint::SetScreenProjectionOverride(&projection);
    }
    void TearDown() override {
        paint::SetScreenProjectionOverride(nullptr);
        paint::DabFaceSet.ClearLists();
        paint::ResetStrokeState();
    }
    scene::PaintScene s;
    paint::ScreenProjection projection;
    scene::DrawnStrokeSet set;
};

TEST_F(SurfaceSlice, AnOpenSheetGivesOneOpenStroke) {
    SliceSurfaceAlongLine(set, -5, 15, 35, 15);
    ASSERT_EQ(set.StrokeList.Count(), 1);
    const scene::OneDrawnStroke& stroke = *set.StrokeList[0];
    EXPECT_FALSE(stroke.Closed);
    EXPECT_TRUE(stroke.Finished);
    ASSERT_EQ(stroke.Points.NValues, 4);
    // From one end of the chain to the other, every crossing on a grid line.
    const float x0 = stroke.Points[0].Position.x;
    EXPECT_TRUE(x0 == 0 || x0 == 3);
    for (const auto& p : stroke.Points) {
        EXPECT_NEAR(p.Position.y, 1.5f, 1e-4f);
        EXPECT_NEAR(p.Position.x, std::round(p.Position.x), 1e-4f);
    }
    // The stored normal is turned around.
    EXPECT_NEAR(stroke.Points[0].Direction.z, -1, 1e-5f);

    // A line that crosses nothing, and a zero-length drag, add no stroke.
    SliceSurfaceAlongLine(set, 60, 60, 90, 90);
    SliceSurfaceAlongLine(set, 15, 15, 15, 15);
    const float nan = std::nanf("");
    SliceSurfaceAlongLine(set, nan, 15, 35, 15);
    EXPECT_EQ(set.StrokeList.Count(), 1);
    // A line reaching far beyond the view cuts the same sheet.
    SliceSurfaceAlongLine(set, -1e30f, 15, 1e30f, 15);
    ASSERT_EQ(set.StrokeList.Count(), 2);
    EXPECT_EQ(set.StrokeList[1]->Points.NValues, 4);
}

TEST_F(SurfaceSlice, EndsWithinEightPixelsCloseTheStroke) {
    s.DisplayScale = 0.25f;  // the grid spans 7.5 pixels
    SliceSurfaceAlongLine(set, -5, 3.75f, 10, 3.75f);
    ASSERT_EQ(set.StrokeList.Count(), 1);
    const scene::OneDrawnStroke& stroke = *set.StrokeList[0];
    EXPECT_TRUE(stroke.Closed);
    ASSERT_EQ(stroke.Points.NValues, 4);
    EXPECT_EQ(stroke.Points[0].Position.x, stroke.Points[3].Position.x);
}

TEST(SurfaceSliceLock, ShiftLocksTheLineToTheNearerAxis) {
    UV_map_Tool& tool = *GetUVMapTool();
    const float saved[2] = {tool.DragStart[0], tool.DragStart[1]};
    tool.DragStart[0] = 100, tool.DragStart[1] = 50;
    struct Case {
        float x, y, wantX, wantY;
    };
    for (const Case& c : {Case{130, 60, 130, 50}, Case{110, 80, 100, 80}, Case{120, 70, 100, 70}}) {
        float p[2] = {c.x, c.y};
        ConstrainLineToAxis(p);
        EXPECT_EQ(p[0], c.wantX);
        EXPECT_EQ(p[1], c.wantY);
    }
    tool.DragStart[0] = saved[0], tool.DragStart[1] = saved[1];
}

}  // namespace
}  // namespace retopo

namespace voxel::testing {
namespace {

// A closed box surface in one cell of the current volume, seen from above
// as the paint grid is.
class VoxelSlice : public SurfaceScene {
protected:
    void SetUp() override {
        SurfaceScene::SetUp();
        paint::ResetStrokeState();
        projection.viewProjection = comms::cMat4::Identity;
        projection.viewProjection.At(0, 0) = 0.2f;
        projection.viewProjection.At(3, 0) = -1;
        projection.viewProjection.At(1, 1) = -0.2f;
        projection.viewProjection.At(3, 1) = 1;
        projection.width = projection.height = 100;
        paint::SetScreenProjectionOverride(&projection);
    }
    void TearDown() override {
        paint::SetScreenProjectionOverride(nullptr);
        paint::ResetStrokeState();
        SurfaceScene::TearDown();
    }
    paint::ScreenProjection projection;
};

// A closed unit box (x and y 1 .. 2, z 0.2 .. 0.8) in cell (0, 0, 0) of a
// new surface volume, every vertex normal (0, 0, 1).
VolumeObject* BoxVolume() {
    VolumeObject* v = SurfaceScene::NewSurfaceVolume();
    v->volumeToWorld.SetIdentity();
    CellMesh& m = SurfaceScene::MeshAt(*v, 0, 0, 0);
    int c[8];
    for (int k = 0; k < 8; ++k)
        c[k] = SurfaceScene::Vertex(m, 1.0f + float(k & 1), 1.0f + float((k >> 1) & 1), 0.2f + 0.6f * float(k >> 2));
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        SurfaceScene::Triangle(m, c[q[0]], c[q[1]], c[q[2]]);
        SurfaceScene::Triangle(m, c[q[0]], c[q[2]], c[q[3]]);
    }
    SurfaceScene::BuildOctree(*v);
    return v;
}

TEST_F(VoxelSlice, ALineAcrossAClosedSurfaceGivesAClosedLoop) {
    VolumeObject* v = BoxVolume();
    CurrentVolume = v;
    scene::DrawnStrokeSet set;
    retopo::SliceSurfaceAlongLine(set, 0, 15, 30, 15);
    ASSERT_EQ(set.StrokeList.Count(), 1);
    const scene::OneDrawnStroke& loop = *set.StrokeList[0];
    EXPECT_TRUE(loop.Closed);
    // Front and back, both sides: eight crossings, the start met again.
    EXPECT_EQ(loop.Points.NValues, 9);
    for (const auto& p : loop.Points) EXPECT_NEAR(p.Position.y, 1.5f, 1e-4f);
    CurrentVolume = nullptr;
}

// Only the shown instances of the current volume are cut, each at its
// placement; a crossing's normal is the placement's 3x3 applied to the
// surface normal, unnormalised.
TEST_F(VoxelSlice, OnlyTheCurrentVolumesInstancesAreCut) {
    struct Case {
        const char* name;
        float scale;       // of the current volume's instance
        bool otherShown;   // a second volume shown at x + 3 on the same line
        float lineY;       // window pixels
        int strokes;
        float normalLength;
        float maxX;        // world x of every crossing stays below
    };
    const Case cases[] = {
        {"another volume on the line is not cut", 1, true, 15, 1, 1, 2.5f},
        {"a scaled instance gives normals of its scale", 2, false, 30, 1, 2, 4.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VolumeObject* v = BoxVolume();
        VolumeObject* w = BoxVolume();
        VisibleInstances.Free();
        VolumeInstance e;
        e.volume = v;
        e.transform.SetIdentity();
        for (int k = 0; k < 3; ++k) e.transform.At(k, k) = c.scale;
        VisibleInstances.Add(e);
        if (c.otherShown) {
            VolumeInstance o;
            o.volume = w;
            o.transform.SetIdentity();
            o.transform.At(3, 0) = 3;
            VisibleInstances.Add(o);
        }
        CurrentVolume = v;
        scene::DrawnStrokeSet set;
        retopo::SliceSurfaceAlongLine(set, 0, c.lineY, 60, c.lineY);
        VisibleInstances.Free();
        CurrentVolume = nullptr;
        EXPECT_EQ(set.StrokeList.Count(), c.strokes);
        if (set.StrokeList.Count() == 0) continue;
        for (const auto& p : set.StrokeList[0]->Points) {
            EXPECT_LT(p.Position.x, c.maxX);
            EXPECT_NEAR(p.Direction.Length(), c.normalLength, 1e-4f);
        }
    }
}

}  // namespace
}  // namespace voxel::testing

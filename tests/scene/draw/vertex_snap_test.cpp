#include <gtest/gtest.h>

#include "scene/model/paint_scene.h"
#include "scene/picks/cursor_pick.h"
#include "tests/scene/topology_fixture.h"

namespace {

using comms::cVec3;
using scene::test::AddFace;

// The paint model: a 20 x 20 square at z = 0. The imported scene's unit
// squares float above it.
class VertexSnap : public ::testing::Test {
protected:
    void SetUp() override {
        scene::PaintScene& g = scene::AppScene;
        g.Clear(false);
        g.DisplayScale = 1;
        const int v[4] = {g.AddVertex(-10, -10, 0), g.AddVertex(10, -10, 0), g.AddVertex(10, 10, 0),
                          g.AddVertex(-10, 10, 0)};
        AddFace(g, {v[0], v[1], v[2], v[3]});
        g.PutFacesInCells();
        scene::RefreshInvalidCellBoxes(g);
        imported.DisplayScale = 1;
    }
    void TearDown() override { scene::AppScene.Clear(false); }
    void Square(float x, float z) {
        const int v[4] = {imported.AddVertex(x, 0, z), imported.AddVertex(x + 1, 0, z),
                          imported.AddVertex(x + 1, 1, z), imported.AddVertex(x, 1, z)};
        AddFace(imported, {v[0], v[1], v[2], v[3]});
        for (int k = 0; k < 4; ++k) imported.Normals.Add(cVec3(0, 0, 1));  // corner k of vertex k
    }
    scene::PaintScene imported;
};

TEST_F(VertexSnap, NearVerticesLandOnTheModelFarAndMissingOnesStay) {
    Square(0, 0.5f);    // half an edge above: snapped
    Square(3, 500);     // 500 edges above: beyond the reach of 200 edges
    Square(50, 0.5f);   // beside the model: the ray misses
    imported.SnapVerticesToScene();
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(imported.Vertices[i].Position.z, 0, 1e-4f) << i;
    for (int i = 4; i < 8; ++i) EXPECT_FLOAT_EQ(imported.Vertices[i].Position.z, 500) << i;
    for (int i = 8; i < 12; ++i) EXPECT_FLOAT_EQ(imported.Vertices[i].Position.z, 0.5f) << i;
}

TEST_F(VertexSnap, AShiftedAndScaledSceneSnapsInModelUnits) {
    imported.DisplayScale = 2;
    imported.ModelShift = cVec3(0, 0, 1);
    Square(0, 1.25f);  // (1.25 - 1) x 2 = 0.5 above the model
    imported.SnapVerticesToScene();
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(imported.Vertices[i].Position.z, 1, 1e-4f) << i;
}

TEST_F(VertexSnap, ASceneWithoutFacesIsLeftAlone) {
    imported.AddVertex(0, 0, 0.5f);
    imported.SnapVerticesToScene();
    EXPECT_FLOAT_EQ(imported.Vertices[0].Position.z, 0.5f);
}

}  // namespace

/*
 * Checks that SnapVerticesToScene moves the vertices of an imported scene onto what lies beneath
 * them: a flat paint model in the first fixture, a meshed voxel volume in the second. Each test
 * places unit squares at a known height, runs the snap once per setup and compares the resulting z
 * by vertex index. The target is global state (AppScene, the visible instances and two UI
 * options), so the fixtures build it in SetUp and clear or restore it in TearDown.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "scene/model/paint_scene.h"
#include "scene/picks/cursor_pick.h"
#include "tests/scene/topology_fixture.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"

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
        // The face has to exist before it is sorted into cells, and the cells before their boxes
        // are refreshed.
        g.PutFacesInCells();
        scene::RefreshInvalidCellBoxes(g);
        imported.DisplayScale = 1;
    }
    void TearDown() override { scene::AppScene.Clear(false); }
    void Square(float x, float z) {
        const int v[4] = {imported.AddVertex(x, 0, z), imported.AddVertex(x + 1, 0, z),
                          imported.AddVertex(x + 1, 1, z), imported.AddVertex(x, 1, z)};
        AddFace(imported, {v[0], v[1], v[2], v[3]});
        // Four normals per square keep Normals in step with Vertices over repeated calls: the
        // second square owns entries 4 to 7 of both.
        for (int k = 0; k < 4; ++k) imported.Normals.Add(cVec3(0, 0, 1));  // corner k of vertex k
    }
    scene::PaintScene imported;
};

TEST_F(VertexSnap, NearVerticesLandOnTheModelFarAndMissingOnesStay) {
    // Squares add their vertices in call order, so the loops below read 0 to 3, 4 to 7 and 8 to
    // 11. An edge is one unit long, which makes the reach 200 units.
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
    // The snapped height is stored in the imported scene's own units: the model's z = 0 is z = 1
    // there, since (1 - 1) x 2 = 0.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(imported.Vertices[i].Position.z, 1, 1e-4f) << i;
}

TEST_F(VertexSnap, ASceneWithoutFacesIsLeftAlone) {
    // This height is the one that snaps in the first test; here the vertex belongs to no face and
    // has no normal, and it must stay.
    imported.AddVertex(0, 0, 0.5f);
    imported.SnapVerticesToScene();
    EXPECT_FLOAT_EQ(imported.Vertices[0].Position.z, 0.5f);
}

// Full below z = 20, empty above.
uint16_t RockBelow20(int32_t, int32_t, int32_t z) {
    // A ramp four units wide rather than a hard step: z = 18 gives 65535, z = 20 gives 32767 (the
    // half level) and z = 22 gives 0, so the surface lies at z = 20.
    return uint16_t(std::clamp((20.0f - float(z)) / 4.0f + 0.5f, 0.0f, 1.0f) * 65535.0f);
}

// Under names correspondence a material's vertices snap only onto the
// volumes named after it: "Rock_skin" (layer "Rock", texture set "skin")
// onto the rock, "Water" onto nothing. Without it both land on the rock.
class VertexSnapByNames : public voxel::testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        scene::AppScene.Clear(false);
        scene::AppScene.DisplayScale = 1;
        savedNames = ui::opt::BakeWithNamesCorrespondence;
        savedShown = ui::ShowVoxelsInPaintRoom;
        ui::ShowVoxelsInPaintRoom = true;  // the paint model's casts meet the volumes
        voxel::VolumeObject* v = NewVolume();
        voxel::testing::FillCells(*v, 0, 3, 0, 3, 0, 4, RockBelow20);
        // The bounds are inclusive and repeat the ranges given to FillCells, 4 x 4 x 5 cells. The
        // meshes must exist before the octree update, which works from their boxes.
        for (int cz = 0; cz <= 4; ++cz)
            for (int cy = 0; cy <= 3; ++cy)
                for (int cx = 0; cx <= 3; ++cx) v->PolygoniseCell(cx, cy, cz);
        v->octreeRebuild = 1;  // the picks descend the boxes of the meshes
        v->octree.Update(*v);
        AddBranch(&voxel::VoxLayerTree, v)->Name.Set("Rock");
        voxel::CurrentVolume = v;
        // Emptied first and collected after the branch is in the tree, so that the list holds this
        // one volume; the test counts it again after the snap.
        voxel::VisibleInstances.Free();
        voxel::VoxLayerTree.CollectInstances(voxel::VisibleInstances, true, true);
    }
    void TearDown() override {
        ui::opt::BakeWithNamesCorrespondence = savedNames;
        ui::ShowVoxelsInPaintRoom = savedShown;
        voxel::VisibleInstances.Free();
        scene::AppScene.Clear(false);
        VoxelScene::TearDown();
    }
    bool savedNames = false, savedShown = false;
};

TEST_F(VertexSnapByNames, EachMaterialMeetsOnlyTheVolumesNamedAfterIt) {
    for (bool byNames : {false, true}) {
        SCOPED_TRACE(byNames);
        // A new scene for each pass, because the snap overwrites the vertex positions.
        scene::PaintScene imported;
        imported.DisplayScale = 1;
        auto* set = new scene::RTUVSet();
        set->Name.Set("skin");
        imported.UVSets.Add(set);
        for (const char* name : {"Rock_skin", "Water"}) {
            auto* m = new scene::OneMaterial();
            m->Name.Set(name);
            imported.Materials.Add(m);
        }
        for (int f = 0; f < 2; ++f) {
            // Face 0 starts at x = 10 and face 1 at x = 16, both one unit above the rock, so that
            // only the material name can tell their results apart.
            const float x = 10.0f + 6.0f * float(f);
            const int v[4] = {imported.AddVertex(x, 10, 21), imported.AddVertex(x + 1, 10, 21),
                              imported.AddVertex(x + 1, 11, 21), imported.AddVertex(x, 11, 21)};
            AddFace(imported, {v[0], v[1], v[2], v[3]});
            for (int k = 0; k < 4; ++k) imported.Normals.Add(cVec3(0, 0, 1));
            imported.Faces[f].Material = uint16_t(f);
        }
        imported.Faces[1].Visible = 0;  // hidden faces stay hidden
        ui::opt::BakeWithNamesCorrespondence = byNames;
        imported.SnapVerticesToScene();
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(imported.Vertices[i].Position.z, 20, 0.3f) << i;
        // Face 1 is hidden, yet without name matching its vertices still snap: visibility does not
        // exclude a face from the move.
        for (int i = 4; i < 8; ++i) {
            if (byNames)
                EXPECT_FLOAT_EQ(imported.Vertices[i].Position.z, 21) << i;
            else
                EXPECT_NEAR(imported.Vertices[i].Position.z, 20, 0.3f) << i;
        }
        EXPECT_EQ(imported.Faces[0].Visible, 1);
        EXPECT_EQ(imported.Faces[1].Visible, 0);
        EXPECT_EQ(voxel::VisibleInstances.Count(), 1);
    }
}

}  // namespace

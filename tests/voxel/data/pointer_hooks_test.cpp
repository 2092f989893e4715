// The voxel tool's panel buttons that hand the placed mesh on: "DROP_TO_RETOPO"
// takes the mesh into the retopology mesh where it shows.
#include <gtest/gtest.h>

#include "comms/io/polymesh.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/brush/cloth.h"
#include "voxel/brush/placement_mesh.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {
namespace {

using comms::cVec3;

// Runs against the global scene, whose display scale and shift the test overwrites, so both are
// kept in SetUp and put back in TearDown for the tests that follow.
class DropToRetopoTest : public testing::VoxelScene {
protected:
    void SetUp() override {
        testing::VoxelScene::SetUp();
        scene::RegisterUndoMakers();
        scene::ClearUndoStore();
        keptScale = scene::AppScene.DisplayScale;
        keptShift = scene::AppScene.ModelShift;
    }
    void TearDown() override {
        // Teardown runs against the order of SetUp: the undo store is emptied while its makers are
        // still registered, and the base fixture goes last.
        FreePlacementMesh();
        scene::AppScene.DisplayScale = keptScale;
        scene::AppScene.ModelShift = keptShift;
        scene::ClearUndoStore();
        scene::FreeUndoMakers();
        testing::VoxelScene::TearDown();
    }
    float keptScale = 1;
    cVec3 keptShift;
};

TEST_F(DropToRetopoTest, TheMeshLandsWhereItShowsWhateverTheSceneUnits) {
    struct Case {
        float scale;
        cVec3 shift;
    };
    const cVec3 corners[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}};
    // Neutral units first, then scale alone, shift alone and both together, so a failing case
    // tells which of the two was mishandled.
    for (const Case& c : {Case{1, {0, 0, 0}}, Case{2, {0, 0, 0}}, Case{1, {5, -3, 2}}, Case{0.5f, {-7, 1, 4}}}) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " shift " << c.shift.x << "," << c.shift.y << ","
                                        << c.shift.z);
        scene::AppScene.DisplayScale = c.scale;
        scene::AppScene.ModelShift = c.shift;
        auto* mesh = new comms::PolyMesh();
        for (const cVec3& p : corners) mesh->positions.Add(p);
        mesh->AddHeader(3, 0, 0);
        for (int k = 0; k < 3; ++k) mesh->AddCorner(k);
        // Releases the mesh of the case before, so that the assignment below does not overwrite a
        // pointer still in use.
        FreePlacementMesh();
        MergeObject.mesh = mesh;
        retopo::ClusteredMesh& retopo = retopo::GetRetopoTool()->Mesh;
        // The loop does not empty the tool's mesh between cases, so new points are counted and
        // read from this offset.
        const int before = retopo.Positions.NValues;
        GetVoxelTool().DropToRetopo();
        ASSERT_EQ(retopo.Positions.NValues, before + 3);
        for (int k = 0; k < 3; ++k) {
            const cVec3 p = retopo.Positions[before + k];
            // The expected corners are the untouched input: at scale 2, (1, 2, 3) must still
            // arrive as (1, 2, 3).
            EXPECT_FLOAT_EQ(p.x, corners[k].x);
            EXPECT_FLOAT_EQ(p.y, corners[k].y);
            EXPECT_FLOAT_EQ(p.z, corners[k].z);
        }
        // The scene keeps its own units.
        EXPECT_EQ(scene::AppScene.DisplayScale, c.scale);
        EXPECT_EQ(scene::AppScene.ModelShift.x, c.shift.x);
        EXPECT_EQ(scene::AppScene.ModelShift.z, c.shift.z);
    }
}

}  // namespace
}  // namespace voxel

// The voxel room's imports: placement, fit factors and the reusable volume.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "comms/io/polymesh.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "ui/menus/file_menu.h"
#include "ui/menus/voxel_imports.h"
#include "voxel/layers/merge_files.h"
#include "voxel/core/volume.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using comms::cBounds;
using comms::cMat4;
using comms::cVec3;

cVec3 Apply(const cMat4& m, const cVec3& p) {
    cVec3 out;
    for (int c = 0; c < 3; ++c) out[c] = p.x * m.m[c] + p.y * m.m[4 + c] + p.z * m.m[8 + c] + m.m[12 + c];
    return out;
}

TEST(VoxelImports, TheScenePlacementScalesAboutTheSceneShift) {
    const cMat4 m = ui::ScenePlacementMatrix(2.0f, cVec3(1, 2, 3));
    const cVec3 p = Apply(m, cVec3(2, 2, 2));
    EXPECT_FLOAT_EQ(p.x, 2.0f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    EXPECT_FLOAT_EQ(p.z, -2.0f);
}

TEST(VoxelImports, FitByBoundsCentresOnlyTheAxesOnOneSideOfZero) {
    struct Case {
        cBounds box;
        cVec3 centreGoesTo;
        bool tiny;
    };
    const Case cases[] = {
        // x straddles zero and is kept; y lies wholly above; z wholly below.
        {cBounds(cVec3(-1, 3, -8), cVec3(3, 5, -6)), cVec3(2, 0, 0), false},
        {cBounds(cVec3(-2, -2, -2), cVec3(2, 2, 2)), cVec3(0, 0, 0), false},
        // A box of diagonal 0.4 wholly at positive x.
        {cBounds(cVec3(1.0f, 0, 0), cVec3(1.4f, 0, 0)), cVec3(0, 0, 0), true},
    };
    for (const Case& c : cases) {
        bool tiny = false;
        const cMat4 m = ui::FitByBoundsMatrix(c.box, 2.0f, &tiny);
        const cVec3 centre = (c.box.min + c.box.max) * 0.5f;
        const cVec3 p = Apply(m, centre);
        EXPECT_NEAR(p.x, c.centreGoesTo.x, 1e-5f);
        EXPECT_NEAR(p.y, c.centreGoesTo.y, 1e-5f);
        EXPECT_NEAR(p.z, c.centreGoesTo.z, 1e-5f);
        EXPECT_EQ(tiny, c.tiny);
    }
}

TEST(VoxelImports, FitFactorsFollowTheVertexDensity) {
    const float areas[3] = {-10.0f, 20.0f, 30.0f};
    EXPECT_NEAR(ui::SolidFitFactor(6000, areas), std::sqrt(4.0f * 6000 / 60.1f), 1e-4f);
    EXPECT_NEAR(ui::SurfaceFitFactor(800, 100.0f), 4.0f, 1e-5f);
    EXPECT_EQ(ui::SurfaceFitFactor(800, 0.0f), 1.0f);
    // 5,000 vertices are scaled as 100,000; more count as they are.
    EXPECT_FLOAT_EQ(ui::RepairFitFactor(5000, false, 0, areas), ui::RepairFitFactor(100000, false, 0, areas));
    EXPECT_NEAR(ui::RepairFitFactor(5000, false, 0, areas), std::sqrt(400000.0f / 60.1f), 1e-3f);
    EXPECT_NEAR(ui::RepairFitFactor(200000, true, 1000.0f, areas), std::sqrt(800000.0f / 300.1f), 1e-3f);
}

TEST(VoxelImports, OnlyAnEmptyUntransformedVolumeIsReused) {
    EXPECT_FALSE(ui::IsReusableVolume(nullptr));
    voxel::VolumeObject v;
    v.volumeToWorld.SetIdentity();
    EXPECT_TRUE(ui::IsReusableVolume(&v));
    v.volumeToWorld.m[12] = 1e-3f;
    EXPECT_FALSE(ui::IsReusableVolume(&v));
}

TEST(VoxelImports, ACancelledReliefDialogImportsNothing) {
    testing_support::ModalAnswers answers({2});
    EXPECT_TRUE(ui::ImportImageAsMesh());
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], "ImageAsMesh_HINT| ");
    EXPECT_STREQ(ui::ImageAsMeshSettings().BottomStrencilTexture.c_str(), "");
}

TEST(VoxelImports, TheMeshBoundsSpanItsPositions) {
    comms::PolyMesh mesh;
    mesh.positions.Add(cVec3(1, -2, 3));
    mesh.positions.Add(cVec3(-1, 4, 0));
    const cBounds b = ui::MeshBounds(mesh);
    EXPECT_EQ(b.min.x, -1);
    EXPECT_EQ(b.max.y, 4);
    EXPECT_EQ(b.min.z, 0);
}

}  // namespace

namespace {

TEST(VoxelImports, ASimpleImportWithoutAModelLeavesAnEmptyVolume) {
    ui::PendingVoxelImportFile = "missing_model.obj";
    EXPECT_TRUE(ui::SimpleImportForVoxelizing());
    ui::PendingVoxelImportFile.clear();
    EXPECT_FALSE(voxel::SimpleImportActive);
    ASSERT_NE(voxel::CurrentVolume, nullptr);
    EXPECT_EQ(voxel::CurrentVolume->TriangleCount(), 0);
    EXPECT_TRUE(voxel::MergeMeshPath.c_str()[0] == 0);
}

}  // namespace

namespace {

// A model at another program's scale (a cube 2.7 units across, as a
// Suzanne of Blender's is) imported for voxelizing: the merge panel's
// estimate tells the triangles the merge would make, from the cube's areas
// projected on the three planes (two sides of 2.7 x 2.7 on each) in the
// volume's units, and Auto scale brings the cube to the size at which the
// estimate is four times its vertex count.
TEST(VoxelImports, AModelAtAnotherScaleIsEstimatedAndAutoScaled) {
    const std::string folder = testing_support::MakeTempDir("quil_import_");
    std::string obj;
    for (int i = 0; i < 8; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "v %g %g %g\n", i & 1 ? 1.35 : -1.35, i & 2 ? 1.35 : -1.35,
                      i & 4 ? 1.35 : -1.35);
        obj += line;
    }
    obj += "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
    testing_support::PutFile(folder, "cube.obj", obj);
    ui::PendingVoxelImportFile = folder + "/cube.obj";
    EXPECT_TRUE(ui::ImportForVoxelizing());
    ui::PendingVoxelImportFile.clear();
    ASSERT_TRUE(voxel::MergeObjectLoaded());
    ASSERT_NE(voxel::CurrentVolume, nullptr);
    cVec3 unit(1, 0, 0);
    voxel::CurrentVolume->WorldVectorToVolume(unit);
    const float s = unit.Length();
    voxel::GetVoxelTool().ProcessInput();
    EXPECT_NEAR(voxel::EstimatedPolycount, 2 * 3 * 2.7 * 2.7 * 2 * s * s, 1.5);
    voxel::GetVoxelTool().AutoScale();
    voxel::GetVoxelTool().ProcessInput();
    voxel::GetVoxelTool().ProcessInput();
    EXPECT_NEAR(voxel::EstimatedPolycount, 4 * 8, 1.5);
    testing_support::RemoveTree(folder);
}

}  // namespace

// The branch menu's quadrangulation: the parameter dialog, the run of the
// method the option chooses on the branch's volume, and a cancel.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "retopo/auto/quad_mesher.h"
#include "tests/support/modal_answers.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "ui/kit/widget_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/layer_panel.h"
#include "voxel/tool/retopo_wizard.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/vox_tree.h"

namespace voxel {
namespace {

// Runs the quadrangulation of a layer branch with scripted dialog answers and looks for its result
// in the hand-off file. The fixture deletes that file first, so a mesh found later was written by
// the test itself. It hangs a ball on the branch but makes another, empty volume current, so that
// a switch to the branch's volume can be seen. Afterwards it resets the option and the stored
// choice and clears away leftover panels before the scene goes down.
class QuadrangulateCommand : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        std::remove(retopo::QuadHandOffFile().c_str());
        other = NewVolume();
        ball = NewVolume();
        testing::PolygoniseField(*ball, -3, 2, testing::Ball(0, 0, 0, 14));
        branch = AddBranch(&VoxLayerTree, ball);
        CurrentVolume = other;
    }
    void TearDown() override {
        EdgeLoopFriendlyQuadrangulation = false;
        AfterRetopologyChoice = -1;
        // Marking the widgets only flags them; the processing call after the loop then deals with
        // the dead ones while the scene still exists.
        for (ui::BaseWidget* w : ui::TopLevelWidgets()) w->MarkDead();
        ui::GlobalProcessWidgets();
        VoxelScene::TearDown();
    }
    VolumeObject* ball = nullptr;
    VolumeObject* other = nullptr;
    VoxTreeBranch* branch = nullptr;
};

TEST_F(QuadrangulateCommand, OkRunsTheClusterMethodOnTheBranchVolume) {
    testing_support::ModalAnswers answers({1});
    QuadrangulateBranch(branch, -1);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], " |QuadranParams");
    EXPECT_EQ(CurrentVolume, ball);
    std::unique_ptr<comms::PolyMesh> mesh(comms::cMeshIO::LoadMesh(retopo::QuadHandOffFile().c_str()));
    ASSERT_TRUE(mesh);
    // Without this check an empty mesh would pass, since the loop below would not run at all.
    EXPECT_GT(mesh->polygons.count, 0);
    // The polygon list is flat: an entry with the corner count is followed by that many corner
    // entries. Stepping by a + 1 moves from header to header, so with quads h is 0, 5, 10 and so
    // on.
    for (int h = 0; h < mesh->polygons.count; h += mesh->polygons[h].a + 1) EXPECT_EQ(mesh->polygons[h].a, 4);
}

TEST_F(QuadrangulateCommand, CancelRunsNothingAndTheOptionStartsTheWizard) {
    {
        // The inner block ends the first set of answers before the second one is created.
        testing_support::ModalAnswers answers({2});
        QuadrangulateBranch(branch, 0);
        EXPECT_EQ(CurrentVolume, ball);  // the branch is made current first
        // The load gives null because no file was written after the fixture removed the old one.
        EXPECT_FALSE(std::unique_ptr<comms::PolyMesh>(comms::cMeshIO::LoadMesh(retopo::QuadHandOffFile().c_str())));
    }
    EdgeLoopFriendlyQuadrangulation = true;
    testing_support::ModalAnswers answers({1});
    QuadrangulateBranch(branch, 2);
    ASSERT_GE(answers.asked.size(), 1u);  // then the wizard's first panel
    EXPECT_EQ(answers.asked[0], " |EgeLoopQuadParams");
    // The last argument is kept for later, when the wizard has finished.
    EXPECT_EQ(AfterRetopologyChoice, 2);
    EXPECT_EQ(CurrentVoxMode, 53);  // the dense-area step
}

}  // namespace
}  // namespace voxel

// The branch menu's quadrangulation: the parameter dialog, the run of the
// method the option chooses on the branch's volume, and a cancel.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "retopo/auto/quad_mesher.h"
#include "retopo/tool/retopo_room_tool.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/kit/text_widgets.h"
#include "ui/menus/main_interface.h"
#include "ui/options/app_options.h"
#include "ui/options/option_values.h"
#include "voxel/settings/param_records.h"
#include "tests/support/modal_answers.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/layers/branch_menu_items.h"
#include "tests/voxel/voxel_fixture.h"
#include "ui/kit/widget_tree.h"
#include "voxel/core/volume.h"
#include "voxel/layers/layer_panel.h"
#include "voxel/layers/retopo_wizard.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"

namespace voxel {
namespace {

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
        ui::opt::EdgeLoopFriendlyQuadrangulation = true;  // its start value
        AfterRetopologyChoice = -1;
        for (ui::BaseWidget* w : ui::TopLevelWidgets()) w->MarkDead();
        ui::GlobalProcessWidgets();
        VoxelScene::TearDown();
    }
    VolumeObject* ball = nullptr;
    VolumeObject* other = nullptr;
    VoxTreeBranch* branch = nullptr;
};

TEST_F(QuadrangulateCommand, OkRunsTheClusterMethodOnTheBranchVolume) {
    ui::opt::EdgeLoopFriendlyQuadrangulation = false;
    testing_support::ModalAnswers answers({1});
    QuadrangulateBranch(branch, -1);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], " |QuadranParams");
    EXPECT_EQ(CurrentVolume, ball);
    std::unique_ptr<comms::PolyMesh> mesh(comms::cMeshIO::LoadMesh(retopo::QuadHandOffFile().c_str()));
    ASSERT_TRUE(mesh);
    EXPECT_GT(mesh->polygons.count, 0);
    for (int h = 0; h < mesh->polygons.count; h += mesh->polygons[h].a + 1) EXPECT_EQ(mesh->polygons[h].a, 4);
}

TEST_F(QuadrangulateCommand, CancelRunsNothingAndTheOptionStartsTheWizard) {
    ui::opt::EdgeLoopFriendlyQuadrangulation = false;
    {
        testing_support::ModalAnswers answers({2});
        QuadrangulateBranch(branch, 0);
        EXPECT_EQ(CurrentVolume, ball);  // the branch is made current first
        EXPECT_FALSE(std::unique_ptr<comms::PolyMesh>(comms::cMeshIO::LoadMesh(retopo::QuadHandOffFile().c_str())));
    }
    ui::opt::EdgeLoopFriendlyQuadrangulation = true;
    testing_support::ModalAnswers answers({1});
    QuadrangulateBranch(branch, 2);
    ASSERT_GE(answers.asked.size(), 1u);  // then the wizard's first panel
    EXPECT_EQ(answers.asked[0], " |EgeLoopQuadParams");
    EXPECT_EQ(AfterRetopologyChoice, 2);
    EXPECT_EQ(CurrentVoxMode, 53);  // the dense-area step
}

// The "AUTOPO" menu's tick is the application option: on a fresh user folder
// it shows the option's start value (on) and the run takes the wizard of the
// cross field; ticked off, the run takes the cluster method, and the choice
// is written with the option files and read back at the next start.
TEST_F(QuadrangulateCommand, TheTickIsTheSavedOptionAndChoosesTheMethod) {
    ui::Options().RegisterMembers();
    ui::Options().InitOptions();  // the fresh folder holds no option files
    CurrentVolume = ball;
    auto askedOnRun = [](ui::BaseWidget& run) {
        testing_support::ModalAnswers answers({2});  // cancel the parameters
        run.SendEvent(ui::kEventLeftDown);
        return answers.asked.empty() ? std::string() : answers.asked[0];
    };
    testing::WithQuadrangulateItems(branch, [&](ui::TextWidget& tick, ui::BaseWidget& run) {
        EXPECT_TRUE(*tick.CheckTarget);
        EXPECT_EQ(askedOnRun(run), " |EgeLoopQuadParams");
        tick.Pressed = true;
        tick.SendEvent(ui::kEventLeftDown);
        EXPECT_FALSE(*tick.CheckTarget);
    });
    CurrentVolume = ball;
    ASSERT_TRUE(ui::Options().SaveAllOptions(false, false, false));
    // The next start: the variable holds its start value until the files
    // are read.
    ui::opt::EdgeLoopFriendlyQuadrangulation = true;
    ui::Options().InitOptions();
    testing::WithQuadrangulateItems(branch, [&](ui::TextWidget& tick, ui::BaseWidget& run) {
        EXPECT_FALSE(*tick.CheckTarget);
        EXPECT_EQ(askedOnRun(run), " |QuadranParams");
    });
}

// The layer menu's run on the sculpture already open (an unnamed layer), by
// the wizard: its two steps confirmed, the quads are the retopology mesh's
// new current group, framed in the view and reported in the hint line.
TEST_F(QuadrangulateCommand, TheWizardOnTheOpenSculptureHandsItsQuadsToTheRetopologyMesh) {
    retopo::RetopoTool& retopology = retopo::GlobalRetopoTool();
    retopology.ResetState();
    comms::cViewer camera;
    const float viewport[4] = {0, 0, 400, 200};
    camera.SetLookAt(comms::cVec3(100, 0, 100), comms::cVec3(100, 0, 0), 60, viewport, 0.1f, 1000);
    comms::cRender::SetCurrentCamera(&camera);
    auto* root = new ui::BaseWidget;
    auto* hint = new ui::FrameWidget;
    hint->Name = "MessageBox";
    root->AddChild(hint);
    ui::BaseWidget* savedRoot = ui::MainPanelRoot();
    ui::MainPanelRoot() = root;
    QuadranParams2& params = EdgeLoopQuadParams();
    const QuadranParams2 saved = params;
    params.IntermediateKFaces = 2;  // a quick run of a few hundred quads
    params.ApproxPolycount = 300;
    ui::opt::EdgeLoopFriendlyQuadrangulation = true;
    auto press = [] {
        ui::GlobalProcessWidgets();
        for (ui::BaseWidget* w : ui::TopLevelWidgets())
            if (ui::BaseWidget* b = w->FindChild("$DialogButton#1", false)) {
                b->SendEvent(ui::kEventLeftDown);
                return true;
            }
        return false;
    };
    {
        testing_support::ModalAnswers answers({1});
        QuadrangulateBranch(branch, -1);
        EXPECT_TRUE(press());  // the dense areas
        EXPECT_TRUE(press());  // the guide strokes: the run
    }
    params = saved;
    const retopo::ClusteredMesh& m = retopology.Mesh;
    const int faces = m.Faces.Count();
    EXPECT_GT(faces, 20);
    int inGroup = 0;
    for (int f = 0; f < faces; ++f) inGroup += m.Faces[f].Group == m.CurGroup;
    EXPECT_EQ(inGroup, faces);
    EXPECT_EQ(m.CurGroup, m.Groups.Count() - 1);
    // The report of a result, with its count where the text has one.
    std::string done = ui::GetLocalizedText("AutoRetopologyDone");
    if (const size_t at = done.find("%d"); at != std::string::npos) done.replace(at, 2, std::to_string(faces));
    EXPECT_EQ(hint->Text, done);
    // The ball (at the origin) is in the middle of the view.
    const comms::cVec4 s = camera.worldToPixel.TransformPoint(comms::cVec3(0, 0, 0));
    EXPECT_NEAR(s.x / s.w, 200, 10);
    EXPECT_NEAR(s.y / s.w, 100, 10);
    comms::cRender::SetCurrentCamera(nullptr);
    ui::MainPanelRoot() = savedRoot;
    delete root;
    retopology.ResetState();
}

}  // namespace
}  // namespace voxel

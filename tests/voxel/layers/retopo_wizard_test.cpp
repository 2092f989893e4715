// The guided automatic retopology: the import scale, the import of a model
// file into a new layer, the chain of wizard steps and the merge of the
// result into the paint model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "paint/pens/selection_shapes.h"
#include "paint/tools/length_units.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/voxel/voxel_fixture.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "ui/kit/widget_tree.h"
#include "voxel/settings/param_records.h"
#include "retopo/tool/retopo_room_tool.h"
#include "tests/retopo/mesh_fixture.h"
#include "voxel/layers/retopo_wizard.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_dabs.h"

namespace voxel {
namespace {

TEST(RetopoWizard, ImportScaleAimsAtTheIntermediateFaceCount) {
    struct Case {
        float kFaces, areaSum, scale;
    } cases[] = {{180, 180000, 1}, {20, 500, std::sqrt(40.0f)}, {180, 0, 1}, {180, -4, 1}, {180, NAN, 1}, {0, 10, 1}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(RetopoImportScale(c.kFaces, c.areaSum), c.scale) << c.areaSum;
}

class RetopoImport : public testing::VoxelScene {
protected:
    std::string folder;
    bool hints = false;
    void SetUp() override {
        VoxelScene::SetUp();
        // The paint scene that the imports and merges fill starts empty, and
        // so does the retopology mesh, as the tools' reset of a new scene
        // leaves it.
        scene::AppScene.Clear(false);
        retopo::GlobalRetopoTool().ResetState();
        folder = testing_support::MakeTempDir("quil_autopo_");
        AfterRetopologyChoice = -1;
        paint::EnableFarPlane = true;
        if (ui::DialogButtonsOk.empty()) ui::InitDialogButtonSets();
        // The once-a-run notice of the surface tools stays for its own tests.
        hints = ui::opt::ShowHints;
        ui::opt::ShowHints = false;
        paint::GeneralPen::SceneScale = 1.0f;
    }
    void TearDown() override {
        for (ui::BaseWidget* w : ui::TopLevelWidgets()) w->MarkDead();
        ui::GlobalProcessWidgets();
        testing_support::RemoveTree(folder);
        paint::EnableFarPlane = false;
        paint::GeneralPen::SceneScale = 1.0f;
        ui::opt::ShowHints = hints;
        scene::AppScene.Clear(false);
        retopo::GlobalRetopoTool().ResetState();
        VoxelScene::TearDown();
    }
    // A closed box of side 10 centred at the origin.
    std::string WriteBox() {
        std::string obj;
        for (int i = 0; i < 8; ++i)
            obj += "v " + std::to_string(i & 1 ? 5 : -5) + " " + std::to_string(i & 2 ? 5 : -5) + " " +
                   std::to_string(i & 4 ? 5 : -5) + "\n";
        obj += "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
        testing_support::PutFile(folder, "box.obj", obj);
        return folder + "/box.obj";
    }
    // Presses a button of the open wizard panel; false when none is open.
    static bool Press(int button) {
        ui::GlobalProcessWidgets();
        const std::string name = "$DialogButton#" + std::to_string(button);
        for (ui::BaseWidget* w : ui::TopLevelWidgets())
            if (ui::BaseWidget* b = w->FindChild(name.c_str(), false)) {
                b->SendEvent(ui::kEventLeftDown);
                return true;
            }
        return false;
    }
};

TEST_F(RetopoImport, UnreadableOrCancelledModelsChangeNothing) {
    testing_support::ModalAnswers answers({2});
    EXPECT_FALSE(AutoRetopoFromFile((folder + "/missing.obj").c_str()));
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_FALSE(AutoRetopoFromFile(WriteBox().c_str()));
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], " |EgeLoopQuadParams");
    EXPECT_EQ(VoxLayerTree.ChildObjects.Count(), 0);
    EXPECT_EQ(CurrentVolume, nullptr);
    EXPECT_TRUE(paint::EnableFarPlane);
}

TEST_F(RetopoImport, ImportRunsTheStepsAndKeepsDepthLimit) {
    testing_support::ModalAnswers answers({1});
    ASSERT_TRUE(AutoRetopoFromFile(WriteBox().c_str()));
    ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 1);
    VoxTreeBranch* branch = VoxLayerTree.ChildObjects[0];
    EXPECT_STREQ(branch->Name.c_str(), "box.obj");
    EXPECT_EQ(CurrentVolume, branch->volume);
    // Six faces of 100: E = 1200, s = sqrt(1000 * 180 / 1200).
    EXPECT_NEAR(paint::GeneralPen::SceneScale, std::sqrt(150.0f), 1e-4f);
    EXPECT_GT(CurrentVolume->cells.NodesInUse(), 0);
    // The dense-area step: mode 53, depth limit off, its panel open.
    EXPECT_EQ(CurrentVoxMode, 53);
    EXPECT_FALSE(paint::EnableFarPlane);
    EXPECT_FALSE(RetopoWizardSwitchesModes());
    ASSERT_TRUE(Press(1));
    // The guide-stroke step: the depth limit is back, the next panel opens.
    EXPECT_TRUE(paint::EnableFarPlane);
    // The retopology that the last step runs works on a coarsened copy of
    // about 20,000 triangles instead of the 180,000 the import aimed at.
    QuadranParams2& params = EdgeLoopQuadParams();
    const float kFaces = params.IntermediateKFaces;
    params.IntermediateKFaces = 20;
    ASSERT_TRUE(Press(1));
    params.IntermediateKFaces = kFaces;
    // Finished with nothing to merge: back to mode 0, the volume kept.
    EXPECT_EQ(CurrentVoxMode, 0);
    EXPECT_EQ(VoxLayerTree.ChildObjects.Count(), 1);
}

// With the option "EdgeLoopFriendlyQuadrangulation" off the voxelised model
// is quadrangulated by the cluster method: its parameters are asked, no
// wizard step starts, and the retopology mesh takes the quads.
TEST_F(RetopoImport, WithTheOptionOffTheImportRunsTheClusterMethod) {
    ui::opt::EdgeLoopFriendlyQuadrangulation = false;
    QuadranParams& params = QuadrangulationParams();
    const QuadranParams saved = params;
    params.IntermediateMillions = 0.01f;
    testing_support::ModalAnswers answers({1, 1});
    const bool imported = AutoRetopoFromFile(WriteBox().c_str());
    params = saved;
    ui::opt::EdgeLoopFriendlyQuadrangulation = true;
    ASSERT_TRUE(imported);
    ASSERT_EQ(answers.asked.size(), 2u);
    EXPECT_EQ(answers.asked[0], " |EgeLoopQuadParams");
    EXPECT_EQ(answers.asked[1], " |QuadranParams");
    EXPECT_NE(CurrentVoxMode, 53);
    EXPECT_FALSE(Press(1));  // no wizard panel
    EXPECT_GT(retopo::GlobalRetopoTool().Mesh.Faces.Count(), 0);
}

TEST_F(RetopoImport, CancelledGuideStepRestoresDepthLimit) {
    paint::EnableFarPlane = true;
    MarkDenseAreasStep();
    EXPECT_FALSE(paint::EnableFarPlane);
    ASSERT_TRUE(Press(2));
    EXPECT_TRUE(paint::EnableFarPlane);
    EXPECT_FALSE(Press(1));  // the chain has ended
}

TEST_F(RetopoImport, MergeIntoPaintGivesEveryFlagBack) {
    VolumeObject* a = NewVolume();
    VolumeObject* b = NewVolume();
    VoxTreeBranch* ba = AddBranch(&VoxLayerTree, a);
    VoxTreeBranch* bb = AddBranch(&VoxLayerTree, b, false, false);
    b->visible = 0;
    CurrentVolume = a;
    scene::PaintScene& s = scene::AppScene;
    s.SubObjects.Add(new scene::OneSubObject());
    s.SubObjects.Add(new scene::OneSubObject());
    s.SubObjects[1]->Visible = false;
    s.Faces.AddCopies(scene::FacePatch(), 40);
    s.Faces[33].Visible = 0;
    s.ChangeMark = 0;
    // The retopology mesh has a face but none is selected: the merge takes
    // the selected faces only, so it says there is nothing and adds nothing;
    // the user's switch (all shown faces) is back afterwards.
    retopo::RetopoTool& retopology = retopo::GlobalRetopoTool();
    retopology.Mesh.Clear();
    retopo::fixture::Grid(retopology.Mesh, 1, 1);
    retopo::MergeSelectedOnly = false;
    testing_support::ModalAnswers answers({1});
    ba->MergeRetopoIntoPaint(0);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], "The_model_is_empty|Warning");
    EXPECT_FALSE(retopo::MergeSelectedOnly);
    retopology.Mesh.Clear();
    EXPECT_EQ(s.Faces.NValues, 40);
    EXPECT_EQ(a->visible, 1);
    EXPECT_EQ(b->visible, 0);
    EXPECT_TRUE(ba->Visible);
    EXPECT_FALSE(bb->Visible);
    EXPECT_TRUE(s.SubObjects[0]->Visible);
    EXPECT_FALSE(s.SubObjects[1]->Visible);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(s.Faces[i].Visible, i == 33 ? 0 : 1) << i;
    EXPECT_EQ(s.ChangeMark, 1);
    s.SubObjects.ResetMembers(&s.SubObjects);
    s.Faces.Free();
}

}  // namespace
}  // namespace voxel

// The start window's sample cells: what each code opens, the cell of the
// user's own model, and the previews freed with the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "comms/core/cio.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "script/start_menu.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/support/user_data_folder.h"
#include "tests/ui/kit_fixture.h"
#include "ui/commands/start_window.h"
#include "ui/commands/widget_state.h"
#include "ui/menus/file_menu.h"
#include "ui/menus/interface.h"
#include "ui/menus/main_interface.h"
#include "ui/kit/widget_tree.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/core/volume.h"
#include "voxel/tool/command_services.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using testing_support::PutFile;

// Remembers the file of every texture and each deletion.
class PreviewRenderer : public render_testing::RecordingRenderer {
public:
    std::map<int, std::unique_ptr<comms::cTextureRecord>> records;
    std::vector<int> loaded, deleted;
    int GetTexture(const char* fileName) override {
        const int t = RecordingRenderer::GetTexture(fileName);
        if (t < 0) return t;
        records[t] = std::make_unique<comms::cTextureRecord>();
        records[t]->name = fileName;
        loaded.push_back(t);
        return t;
    }
    const comms::cTextureRecord* GetTextureRecord(int t) override {
        auto it = records.find(t);
        return it == records.end() ? nullptr : it->second.get();
    }
    void DeleteTexture(int t) override { deleted.push_back(t); }
};

// One quad with its UVs.
const char* const kQuad =
    "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 4/4 3/3 2/2\n";

class SampleModels : public kit_testing::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        root = testing_support::MakeTempDir("quil_samples_");
        savedFolder = comms::cIO::GetProgramFolder().text;
        comms::cIO::DefaultSource()->SetFolder(root.c_str());
        // Each row: the plane, a sphere and the user's own model, in name order.
        for (const char* row : {"MicroVertex", "PerPixel"})
            for (const char* name : {"plane1x1", "Sphere", "your_custom"})
                PutFile(root, std::string("Samples/Previews/") + row + "/" + name + ".png", "picture");
        PutFile(root, "Samples/Sphere.obj", kQuad);
        PutFile(root, "Own/mine.obj", kQuad);
        PutFile(root, "Samples/TiledSubdividedPlane.obj",
                testing_support::ReadFile(QUIL_SHIPPED_DATA_DIR "Samples/TiledSubdividedPlane.obj"));
        const float rect[4] = {0, 0, 1000, 800};
        ui::CreateWidgetRoots(rect);
        scene::ClearUndoStore();
        paint::ResetToolRegistryForTests();
        paint::RegisterTool(&voxel::GetVoxelTool(), paint::kVoxelToolName);
        app::Frame().rebuildRequest = false;
    }
    void TearDown() override {
        ui::CloseStartWindow();
        ui::DestroyDeadWidgets();
        scene::AppScene.Clear(false);
        scene::ClearUndoStore();
        paint::ResetToolRegistryForTests();
        voxel::CurrentVolume = nullptr;
        ui::ClearTopLevelWidgets();
        ui::InterfaceRoot() = nullptr;
        ui::HintRoot() = nullptr;
        ui::MainPanelRoot() = nullptr;
        ui::MainDockSpace() = nullptr;
        ui::CentralDockSpace() = nullptr;
        comms::cIO::DefaultSource()->SetFolder(savedFolder.c_str());
        testing_support::RemoveTree(root);
        KitFixture::TearDown();
    }
    // The previews loaded (the interface loads pictures of its own).
    std::set<int> Loaded() const {
        std::set<int> out;
        for (int t : renderer.loaded)
            if (std::string(renderer.records.at(t)->name.text).find("Samples/Previews/") != std::string::npos)
                out.insert(t);
        return out;
    }
    std::set<int> Deleted() const { return {renderer.deleted.begin(), renderer.deleted.end()}; }

    PreviewRenderer renderer;
    testing_support::TempUserDataFolder user;
    std::string root, savedFolder;
};

TEST_F(SampleModels, TheWindowListsEachRowsPreviewsAndTheVoxelStarts) {
    ASSERT_TRUE(ui::ShowStartWindow());
    ASSERT_NE(ui::StartWindow(), nullptr);
    // Cells in name order, each row's codes starting at its base.
    const struct {
        int code;
        const char* name;
    } cells[] = {{0, "plane1x1"}, {1, "Sphere"}, {2, "your_custom"}, {100, "plane1x1"}, {102, "your_custom"}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ui::SampleNameOfTexture(ui::SamplePreviewTexture(c.code)), c.name);
    }
    for (int code : {3, 99, 103, 200, -1}) EXPECT_EQ(ui::SamplePreviewTexture(code), -1) << code;
    for (int code : {0, 2, 100, 102, 200, 206})
        EXPECT_NE(ui::StartWindow()->FindChild("$START_SAMPLE_" + std::to_string(code), true), nullptr) << code;
    EXPECT_EQ(ui::StartWindow()->FindChild("$START_SAMPLE_3", true), nullptr);
}

// The model cells open their sample the way their row paints, close the
// window and free every preview; a cell that holds no sample does nothing.
TEST_F(SampleModels, EachModelCellOpensItsSampleInItsRow) {
    const struct Case {
        int code;
        bool opens;          // the window closes and the scene gets faces
        bool microVertices;  // painted with micro-vertices
        int atLeastFaces;
    } cases[] = {
        {1, true, true, 1},        // Samples/Sphere.obj, micro-vertices
        {101, true, false, 1},     // the same file per pixel
        {100, true, false, 1024},  // the per-pixel plane: the tiled plane file
        {7, false, false, 0},      // no such cell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        scene::AppScene.Clear(false);
        renderer.loaded.clear();
        renderer.deleted.clear();
        ASSERT_TRUE(ui::ShowStartWindow());
        testing_support::ModalAnswers importOptions({1});  // the importers' questions: Ok
        ui::OpenSampleModel(c.code);
        EXPECT_EQ(ui::StartWindow() == nullptr, c.opens);
        // Every preview freed, each once (the import frees textures of its own).
        for (int t : Loaded())
            EXPECT_EQ(std::count(renderer.deleted.begin(), renderer.deleted.end(), t), c.opens ? 1 : 0) << t;
        EXPECT_GE(scene::AppScene.Faces.Count(), c.atLeastFaces);
        if (c.opens) {
            EXPECT_EQ(ui::AnyFaceHasPatch(), c.microVertices);
            EXPECT_TRUE(app::Frame().rebuildRequest);
        } else {
            EXPECT_EQ(scene::AppScene.Faces.Count(), 0);
        }
        ui::CloseStartWindow();
    }
}

TEST_F(SampleModels, TheMicroVertexPlaneIsTheImagePlaneImport) {
    ASSERT_TRUE(ui::ShowStartWindow());
    testing_support::ModalAnswers answers({2});  // the plane's settings: Cancel
    ui::OpenSampleModel(0);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], "IMAGE_PLANE_DESC|IMAGE_PLANE_HDR");
    EXPECT_EQ(ui::StartWindow(), nullptr);
    EXPECT_EQ(scene::AppScene.Faces.Count(), 0);
}

// "_custom" asks for the model; Cancel leaves everything as it was.
TEST_F(SampleModels, TheCustomCellAsksForTheModel) {
    testing_support::ScriptedDialogs dialogs;
    std::vector<win32::FileDialogRequest> requests;
    win32::FileDialogAnswer answer;
    dialogs.file = [&](const win32::FileDialogRequest& r) {
        requests.push_back(r);
        return answer;
    };
    ASSERT_TRUE(ui::ShowStartWindow());
    ui::OpenSampleModel(102);
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(requests[0].filters.size(), 1u);  // models, no scene files
    const std::vector<std::string>& patterns = requests[0].filters[0].patterns;
    EXPECT_NE(std::find(patterns.begin(), patterns.end(), "*.obj"), patterns.end());
    EXPECT_EQ(std::find(patterns.begin(), patterns.end(), "*.qx"), patterns.end());
    EXPECT_NE(ui::StartWindow(), nullptr);
    EXPECT_TRUE(renderer.deleted.empty());
    EXPECT_EQ(scene::AppScene.Faces.Count(), 0);

    answer.ok = true;
    answer.path = root + "/Own/mine.obj";
    testing_support::ModalAnswers importOptions({1});
    ui::OpenSampleModel(2);  // the micro-vertex row's own model
    EXPECT_EQ(ui::StartWindow(), nullptr);
    EXPECT_GT(scene::AppScene.Faces.Count(), 0);
    EXPECT_TRUE(ui::AnyFaceHasPatch());
}

// A sample replaces the scene: a modified one is offered for saving first.
TEST_F(SampleModels, AModifiedSceneIsOfferedForSavingFirst) {
    scene::AppScene.Faces.Add(scene::FacePatch{});
    scene::UndoStore().modified = 1;
    ASSERT_TRUE(ui::ShowStartWindow());
    testing_support::ModalAnswers answers({3});  // Cancel
    ui::OpenSampleModel(101);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], "WANT_TO_SAVE_BEFORE_CLEAR| ");
    EXPECT_NE(ui::StartWindow(), nullptr);
    EXPECT_EQ(scene::AppScene.Faces.Count(), 1);
}

float FarthestVertex(voxel::VolumeObject& v) {
    voxel::ExtractedMesh mesh;
    v.ExtractSurfaceMesh(mesh);
    float far = 0;
    for (int i = 0; i < mesh.positions.count; ++i) {
        const comms::cVec3& p = mesh.positions[i];
        far = std::max(far, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
    }
    return far;
}

// Every voxel cell starts a new volume in the voxel tool; then its own step.
TEST_F(SampleModels, VoxelCellsStartANewVolume) {
    testing_support::ScriptedDialogs dialogs;
    int fileDialogs = 0;
    dialogs.file = [&](const win32::FileDialogRequest&) {
        ++fileDialogs;
        return win32::FileDialogAnswer{};
    };
    const struct Case {
        int code;
        int mode;    // the voxel mode afterwards, -1: left as it was
        int shape;   // the primitive shape, -1: not set
        float radius;  // the sphere filled, 0: the volume stays empty
        int dialogs;   // file dialogs asked
    } cases[] = {
        {200, 31, -1, 0, 1}, {201, -1, -1, 0, 0}, {202, -1, -1, 20, 0}, {203, -1, -1, 40, 0},
        {204, -1, -1, 80, 0}, {205, 38, 1, 0, 0},  {206, 38, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        voxel::GetVoxelTool().SelectMode(0, true);
        voxel::PrimitiveShapeIndex = -1;
        fileDialogs = 0;
        app::Frame().rebuildRequest = false;
        const int before = voxel::VolumeList.Count();
        ui::OpenSampleModel(c.code);
        ASSERT_EQ(voxel::VolumeList.Count(), before + 1);
        ASSERT_NE(voxel::CurrentVolume, nullptr);
        EXPECT_EQ(paint::GetActiveTool(), &voxel::GetVoxelTool());
        EXPECT_EQ(voxel::CurrentVoxMode, c.mode < 0 ? 0 : c.mode);
        EXPECT_EQ(voxel::PrimitiveShapeIndex, c.shape);
        EXPECT_EQ(fileDialogs, c.dialogs);
        EXPECT_TRUE(app::Frame().rebuildRequest);
        const float far = FarthestVertex(*voxel::CurrentVolume);
        if (c.radius > 0)
            EXPECT_NEAR(far, c.radius, 1.5f);
        else
            EXPECT_EQ(far, 0.0f);
    }
}

// However the window goes, its previews go with it, and only its own: a
// window closed before a new one opened does not take the new one's.
TEST_F(SampleModels, ClosingFreesThePreviews) {
    ASSERT_TRUE(ui::ShowStartWindow());
    const std::set<int> first = Loaded();
    EXPECT_EQ(first.size(), 6u + 7u);
    ui::BaseWidget* old = ui::StartWindow();
    ui::CloseStartWindow();
    EXPECT_TRUE(old->Dead);
    EXPECT_EQ(Deleted(), first);

    renderer.loaded.clear();
    renderer.deleted.clear();
    ASSERT_TRUE(ui::ShowStartWindow());
    ui::DestroyDeadWidgets();  // the first window is destroyed now
    EXPECT_TRUE(renderer.deleted.empty());
    // The window's own close, then the sweep.
    ui::StartWindow()->MarkDead();
    EXPECT_EQ(ui::StartWindow(), nullptr);
    ui::DestroyDeadWidgets();
    EXPECT_EQ(Deleted(), Loaded());
}

// A start-menu command that clicks the Popups item opens the window (and the
// start menu does not come back over it); the interface built over a scene
// with a model closes it.
TEST_F(SampleModels, ThePopupsItemOpensItAndAModelClosesIt) {
    ui::SetCurrentRoomIndex(0);
    ui::BuildMainInterface();
    DrawFrame();
    script::CloseStartMenu();
    script::InterpretCommandText("cmd:$StartSamples;");
    ASSERT_NE(ui::StartWindow(), nullptr);
    ui::BaseWidget* menu = ui::InterfaceRoot()->FindChild("STARTMENU", false);
    EXPECT_TRUE(!menu || menu->Dead);  // the window stands alone

    scene::AppScene.Faces.Add(scene::FacePatch{});
    ui::BuildMainInterface();
    EXPECT_EQ(ui::StartWindow(), nullptr);
    // Every preview of the window goes. (The rebuild also makes other
    // panels anew, which free pictures of their own.)
    std::set<int> deleted;
    for (int t : Deleted())
        if (std::string(renderer.records.at(t)->name.text).find("Samples/Previews/") != std::string::npos)
            deleted.insert(t);
    EXPECT_EQ(deleted, Loaded());
}

// The game's samples are copied where the dialog may write and it opens
// there, also after a model was imported from another folder (whose folder
// the dialog of the model formats would otherwise bring back).
TEST_F(SampleModels, TheGameSamplesDialogOpensInTheirFolderAfterAnyImport) {
    PutFile(root, "Samples/TF2/hat.obj", kQuad);
    testing_support::ScriptedDialogs dialogs;
    std::vector<win32::FileDialogRequest> requests;
    win32::FileDialogAnswer answer;
    answer.ok = true;
    answer.path = root + "/Own/mine.obj";
    dialogs.file = [&](const win32::FileDialogRequest& r) {
        requests.push_back(r);
        return answer;
    };
    {
        testing_support::ModalAnswers importOptions({1, 1, 1});
        ui::ImportPerPixelModelDialog(0);
    }
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_GT(scene::AppScene.Faces.Count(), 0);
    answer = win32::FileDialogAnswer{};  // Cancel
    requests.clear();
    ui::ImportGameSampleMesh(0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].initialFolder, root + "/Samples/TF2/");
}

}  // namespace

// The open dialogs of the merge commands start where the user last took a
// model or a scene from.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/dialogs.h"
#include "tests/support/temp_files.h"
#include "voxel/layers/merge_files.h"
#include "voxel/tool/voxel_tool.h"
#include "tests/voxel/voxel_fixture.h"

namespace voxel::testing {
namespace {

namespace fs = std::filesystem;

std::string Slashed(std::string s) {
    for (char& c : s)
        if (c == '\\') c = '/';
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

class MergeDialogs : public VoxelScene {
protected:
    std::string folder;
    // The model merge's own start folder, the shipped samples beside the
    // program: a dialog opens only in a folder that is there.
    fs::path samples = fs::current_path() / "Samples";
    bool madeSamples = false;
    void SetUp() override {
        VoxelScene::SetUp();
        folder = testing_support::MakeTempDir("quil_merge_dlg_");
        MergeMeshPath.Set("");
        madeSamples = fs::create_directory(samples);
    }
    void TearDown() override {
        fs::remove_all(folder);
        if (madeSamples) fs::remove(samples);
        VoxelScene::TearDown();
    }
};

// Each command's first dialog opens in its own start folder; once a file was
// chosen (even one that turns out unreadable), the next opens in its folder.
TEST_F(MergeDialogs, NextDialogOpensInTheFolderLastChosen) {
    struct Case {
        const char* name;
        const char* firstFolderEnd;
        void (*run)();
        const char* file;
    };
    const Case cases[] = {
        {"model", "Samples", [] { OpenMeshForMerge(GetVoxelTool()); }, "empty.obj"},
        {"scene", "UserData", [] { AskAndMergeSceneVolumes(nullptr); }, "empty.qx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(folder + "/" + c.file).put('\n');
        std::vector<std::string> started;
        testing_support::ScriptedDialogs boxes;
        boxes.message = [](const win32::MessageBoxRequest&) { return 1; };
        boxes.file = [&](const win32::FileDialogRequest& r) {
            started.push_back(Slashed(r.initialFolder));
            return win32::FileDialogAnswer{true, folder + "/" + c.file, 1};
        };
        c.run();
        c.run();
        ASSERT_EQ(started.size(), 2u);
        const std::string first = started[0];
        ASSERT_GE(first.size(), std::string(c.firstFolderEnd).size()) << first;
        EXPECT_EQ(first.substr(first.size() - std::string(c.firstFolderEnd).size()), c.firstFolderEnd) << first;
        EXPECT_EQ(started[1], Slashed(folder));
    }
}

}  // namespace
}  // namespace voxel::testing

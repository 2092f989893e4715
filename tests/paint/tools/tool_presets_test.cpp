// Custom presets of voxel extensions and tools, and the store-file frame:
// folders, proposed names, the engine's file dialogs (answered through the
// platform dialog seam), the recent lists and the recent-file pick.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/members.h"
#include "scene/file/scene_files.h"
#include "comms/core/cio.h"
#include "paint/tools/store_files.h"
#include "paint/tools/tool_presets.h"
#include "paint/tools/tool_registry.h"
#include "tests/support/dialogs.h"
#include "tests/support/temp_files.h"
#include "voxel/settings/extension.h"

namespace {

// A voxel extension with reflected members, named "TestExtension" while it
// has no name string; it is not in the extension list.
class TestExtension : public voxel::VoxelExtension {
    QUIL_REFLECTED(TestExtension)
public:
    TestExtension() { RegisterMembers(); }
    const char* GetName() override { return "TestExtension"; }
    // The defaults 0.5 and 3 differ from the values the tests store, so a load that merely left or
    // restored them would be noticed.
    float strength = 0.5f;
    int steps = 3;
};
QUIL_MEMBERS(TestExtension)
QUIL_MEMBER(_float, strength);
QUIL_MEMBER(_int, steps);
QUIL_MEMBERS_END

class PresetTool : public paint::BasicTool {
    QUIL_REFLECTED(PresetTool)
public:
    PresetTool() { RegisterMembers(); }
    int level = 1;
    bool active = false;
    bool IsActive() override { return active; }
    // Store files of kind "Clip", extension "clip".
    void GetStoreKind(_str* kind, _str* extension) override {
        // Leaves both strings as they came, which is how this tool shows that it has no store
        // kind.
        if (!withKind) return;
        kind->Set("Clip");
        extension->Set("clip");
    }
    void SaveStoreFile(const char* path) override { saved.push_back(path); }
    bool LoadStoreFile(const char* path) override {
        // The path is noted before the answer is given, so a refused load also lengthens the list.
        // The tests use that to tell a refused load from one that was never tried.
        loaded.push_back(path);
        return loadAnswer;
    }
    bool withKind = true;
    bool loadAnswer = true;
    std::vector<std::string> saved, loaded;
};
QUIL_MEMBERS(PresetTool)
QUIL_MEMBER(_int, level);
QUIL_MEMBERS_END

std::string g_root;

const char* UserDataPath(const char* relative) {
    static std::string buffer;
    std::string r = relative;
    for (char& c : r)
        if (c == '\\') c = '/';
    buffer = g_root + "/" + r;
    return buffer.c_str();
}

// Gives a test its own folder tree and points three lookups at it: the working directory, the
// program folder and the user data hook. TearDown puts the first two back and clears the hook,
// because they belong to the process and would reach later tests.
class PresetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir("quil_presets");
        ASSERT_TRUE(getcwd(oldDir, sizeof oldDir));
        ASSERT_EQ(chdir(dir.c_str()), 0);
        g_root = dir;
        oldProgramFolder = comms::cIO::GetProgramFolder().text;
        comms::cIO::DefaultSource()->SetFolder(dir.c_str());
        hooks::Get().getUserDataPath = UserDataPath;
        // The stem of this path, Statue, becomes the first part of the proposed store file names.
        scene::CurrentSceneName.Set("/models/Statue.qx");
        paint::ResetToolRegistryForTests();
        paint::ResetRecentStoreFilesForTests();
        // The person at the file dialogs: cancels unless an answer is set.
        dialogs.file = [this](const win32::FileDialogRequest& r) {
            lastDialog = r;
            win32::FileDialogAnswer a;
            a.ok = !dialogAnswer.empty();
            a.path = dialogAnswer;
            return a;
        };
    }
    void TearDown() override {
        // The registry holds bare pointers to the tools, so it is emptied before they are deleted.
        paint::ResetToolRegistryForTests();
        for (BasicToolPtr& t : owned) delete t;
        scene::CurrentSceneName.Set("");
        hooks::Get().getUserDataPath = nullptr;
        comms::cIO::DefaultSource()->SetFolder(oldProgramFolder.c_str());
        // Leaves the temporary folder before the tree is removed, so the process does not end up
        // standing in a deleted directory.
        EXPECT_EQ(chdir(oldDir), 0);
        testing_support::RemoveTree(dir);
    }
    using BasicToolPtr = paint::BasicTool*;
    std::string dir, oldProgramFolder;
    testing_support::ScriptedDialogs dialogs;
    win32::FileDialogRequest lastDialog;
    std::string dialogAnswer;
    char oldDir[4096] = {};
    // Tools made with new by a test, and the copies made by the preset loader. TearDown deletes
    // them.
    std::vector<BasicToolPtr> owned;
};

TEST_F(PresetsTest, PresetNamesStayInsideThePresetFolder) {
    struct Case {
        const char* name;
        const char* file;  // below ToolsPresets/Custom/
    };
    // Each slash, backslash, colon, dot and round bracket becomes one underscore, so "a/../b" gets
    // four between its letters. Spaces stay, and .txt is added afterwards.
    const Case cases[] = {
        {"a/../b", "a____b.txt"},
        {"C:x", "C_x.txt"},
        {"..\\up", "___up.txt"},
        {"Plain name.v2", "Plain name_v2.txt"},  // the tool preset characters go too
        {"Brush (2)", "Brush _2_.txt"},
    };
    for (const Case& c : cases) {
        TestExtension e;
        voxel::SetVoxelExtensionNameString(&e, c.name);
        ASSERT_TRUE(paint::SaveExtensionPreset(&e)) << c.name;
        EXPECT_TRUE(testing_support::PathExists(dir + "/ToolsPresets/Custom/" + c.file)) << c.name;
        EXPECT_TRUE(testing_support::PathExists(dir + "/ToolsPresets/Backup/" + c.file)) << c.name;
    }
    EXPECT_FALSE(testing_support::PathExists(dir + "/ToolsPresets/b.txt"));
    EXPECT_FALSE(testing_support::PathExists(dir + "/ToolsPresets/up.txt"));
}

TEST_F(PresetsTest, ExtensionPresetRoundTripsThroughItsBackup) {
    TestExtension e;
    e.strength = 0.25f;
    e.steps = 7;
    // Without a name string the file takes the built-in name, the extension's name.
    EXPECT_EQ(paint::ExtensionPresetName(&e), "TestExtension");
    ASSERT_TRUE(paint::SaveExtensionPreset(&e));
    EXPECT_TRUE(testing_support::PathExists(dir + "/ToolsPresets/Custom/TestExtension.txt"));
    EXPECT_TRUE(testing_support::PathExists(dir + "/ToolsPresets/Backup/TestExtension.txt"));

    // A third pair of values, neither the defaults nor the saved ones, so 0.25 and 7 below must
    // come from the backup file.
    e.strength = 1.0f;
    e.steps = 1;
    ASSERT_TRUE(paint::LoadExtensionBackup(&e));
    EXPECT_FLOAT_EQ(e.strength, 0.25f);
    EXPECT_EQ(e.steps, 7);
}

TEST_F(PresetsTest, ExtensionPresetsWaitForTheExtensionList) {
    TestExtension e;
    e.steps = 9;
    // The file now holds 9 and steps then goes to 4, so a preset loaded by mistake would show as
    // 9.
    ASSERT_TRUE(paint::SaveExtensionPreset(&e));
    e.steps = 4;
    EXPECT_EQ(paint::LoadCustomPresets(), 0);  // no registered extension of the class
    EXPECT_EQ(e.steps, 4);
    paint::SaveCurrentExtensionPreset();  // no current extension: nothing
}

TEST_F(PresetsTest, ToolPresetAddsOneToolPerLoad) {
    auto* tool = new PresetTool();
    owned.push_back(tool);
    paint::RegisterTool(tool, "Picker");
    testing_support::PutFile(dir, "ToolsPresets/Custom/a.txt",
                             "<Preset>\n<BasicTool>PresetTool</BasicTool>\n"
                             "<BasicToolParam><PresetTool><level>5</level></PresetTool></BasicToolParam>\n"
                             "</Preset>\n");
    EXPECT_EQ(paint::LoadCustomPresets(), 1);
    EXPECT_EQ(paint::LoadCustomPresets(), 1);
    // The original plus one new tool from each of the two loads: a preset is not merged into a
    // tool that it made before.
    ASSERT_EQ(paint::ToolCount(), 3);
    for (int i = 1; i < 3; ++i) {
        auto* copy = dynamic_cast<PresetTool*>(paint::ToolAt(i));
        ASSERT_NE(copy, nullptr);
        owned.push_back(copy);
        EXPECT_EQ(copy->level, 5);
        EXPECT_STREQ(copy->name.c_str(), "");
    }
    // The 5 from the preset went into the copies, and the registered original keeps its own value.
    EXPECT_EQ(tool->level, 1);
}

TEST_F(PresetsTest, BrokenAndUnmatchedPresetFilesAreSkipped) {
    const char* files[][2] = {
        {"broken.txt", "<Preset><VoxelExtension>Clay</VoxelExt"},
        {"empty.txt", ""},
        {"binary.txt", "\x01\x02\xff<<<>>>"},
        {"noclass.txt", "<P><BasicTool>NoSuchTool</BasicTool></P>"},
        {"noext.txt", "<P><VoxelExtension>X</VoxelExtension><VoxelExtensionParams><Nope/></VoxelExtensionParams></P>"},
        {"noparams.txt", "<P><VoxelExtension>Clay</VoxelExtension><VoxelExtensionParams></VoxelExtensionParams></P>"},
        {"noname.txt", "<P><VoxelExtension></VoxelExtension><VoxelExtensionParams><TestExtension/></VoxelExtensionParams></P>"},
        {"other.xml", "<P><BasicTool>PresetTool</BasicTool></P>"},
    };
    for (auto& f : files) testing_support::PutFile(dir, std::string("ToolsPresets/Custom/") + f[0], f[1]);
    // None of the files counts as loaded, and a bad one leaves no half-made tool in the registry.
    EXPECT_EQ(paint::LoadCustomPresets(), 0);
    EXPECT_EQ(paint::ToolCount(), 0);

    // A broken backup changes nothing.
    TestExtension e;
    e.steps = 6;
    testing_support::PutFile(dir, "ToolsPresets/Backup/TestExtension.txt", "<P><VoxelExtension>Clay");
    EXPECT_FALSE(paint::LoadExtensionBackup(&e));
    EXPECT_EQ(e.steps, 6);
}

TEST_F(PresetsTest, ProposedNameTakesTheFirstFreeNumber) {
    const std::string folder = paint::PrepareStoreFolder("Clip");
    // The kind gets a plural s for its folder, and the folder exists once the call has returned.
    EXPECT_EQ(folder, dir + "/UserData/StoreData/Clips/");
    EXPECT_TRUE(testing_support::PathExists(folder));
    EXPECT_EQ(paint::ProposeStoreFileName(folder.c_str(), "Clip", "clip"), "Statue_Clip0.clip");
    // Files 0 to 3 are made here, which leaves 4 as the first number without a file.
    for (int i = 0; i < 4; ++i)
        testing_support::PutFile(folder, "Statue_Clip" + std::to_string(i) + ".clip", "x");
    EXPECT_EQ(paint::ProposeStoreFileName(folder.c_str(), "Clip", "clip"), "Statue_Clip4.clip");
    EXPECT_EQ(paint::StoreFolderOf("HideMask"), "UserData\\StoreData\\HideMasks\\");
}

// Runs one tool through store and restore in steps that build on each other. The list entry made
// by the store is what the later restores must leave alone, so the order of the blocks matters.
TEST_F(PresetsTest, StoreAndRestoreFillTheRecentListOnce) {
    auto* tool = new PresetTool();
    owned.push_back(tool);
    paint::RegisterTool(tool, "Clipper");

    // Cancelled: nothing happens.
    paint::StoreToolData(tool);
    EXPECT_TRUE(tool->saved.empty());
    EXPECT_FALSE(lastDialog.open);
    EXPECT_TRUE(lastDialog.overwritePrompt);
    ASSERT_EQ(lastDialog.filters.size(), 1u);
    EXPECT_EQ(lastDialog.filters[0].description, "clip - files");
    EXPECT_EQ(lastDialog.filters[0].patterns, std::vector<std::string>{"*.clip"});
    EXPECT_EQ(lastDialog.fileName, "Statue_Clip0.clip");
    EXPECT_EQ(lastDialog.initialFolder, dir + "/UserData/StoreData/Clips/");

    // A name without its extension gets the default one.
    dialogAnswer = dir + "/a/part";
    paint::StoreToolData(tool);
    ASSERT_EQ(tool->saved.size(), 1u);
    EXPECT_EQ(tool->saved[0], comms::cIO::FullPath((dir + "/a/part.clip").c_str()).text);  // the engine's form
    Enumerator* list = paint::RecentStoreFileList("Clip");
    // Entry 0 is a heading with the value 0, so files start at 1 and a count of two means one
    // file.
    ASSERT_EQ(list->GetCount(), 2);
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(std::string(list->GetName(0)).rfind("#( [", 0), 0u);
    EXPECT_EQ(list->GetValue(0), 0);
    EXPECT_STREQ(list->GetName(1), "#part");
    EXPECT_EQ(list->GetValue(1), 1);

    // Same display text from another folder: one entry only.
    testing_support::PutFile(dir, "b/part.clip", "x");
    // The list shows a name without its folder and extension, so /a/part.clip and /b/part.clip
    // both read "#part".
    dialogAnswer = dir + "/b/part.clip";
    paint::RestoreToolData(tool);
    EXPECT_TRUE(lastDialog.open);
    EXPECT_TRUE(lastDialog.fileMustExist);
    ASSERT_EQ(tool->loaded.size(), 1u);
    EXPECT_EQ(tool->loaded[0], comms::cIO::FullPath((dir + "/b/part.clip").c_str()).text);
    EXPECT_EQ(list->GetCount(), 2);

    // A file that is not there is not opened.
    dialogAnswer = dir + "/b/gone.clip";
    paint::RestoreToolData(tool);
    EXPECT_EQ(tool->loaded.size(), 1u);

    // A refused load adds nothing.
    tool->loadAnswer = false;
    testing_support::PutFile(dir, "c/other.clip", "x");
    dialogAnswer = dir + "/c/other.clip";
    paint::RestoreToolData(tool);
    // The tool was asked, hence the second path, but its false answer kept the file out of the
    // list.
    EXPECT_EQ(tool->loaded.size(), 2u);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(paint::RecentStoreFileCount(), 1);
}

TEST_F(PresetsTest, RecentPickLoadsIntoTheCurrentTool) {
    auto* tool = new PresetTool();
    owned.push_back(tool);
    paint::RegisterTool(tool, "Clipper");
    tool->active = true;
    paint::AddRecentStoreFile("Clip", "/x/one.clip");
    paint::AddRecentStoreFile("Clip", "/x/two.clip");

    // The pick uses the values of the list, where 0 is the heading, so 2 means the second file
    // added.
    paint::RecentStoreFilePick() = 2;
    tool->withKind = false;  // ignored while the tool has no kind
    // Without a kind the call returns with the pick still at 2. The next call relies on that,
    // since the pick is not set again.
    paint::LoadPickedStoreFile();
    EXPECT_TRUE(tool->loaded.empty());

    tool->withKind = true;
    paint::LoadPickedStoreFile();
    ASSERT_EQ(tool->loaded.size(), 1u);
    EXPECT_EQ(tool->loaded[0], "/x/two.clip");
    // A load puts the pick back to the heading, so one pick loads its file once.
    EXPECT_EQ(paint::RecentStoreFilePick(), 0);

    paint::RecentStoreFilePick() = 9;  // outside the list: nothing loaded
    paint::LoadPickedStoreFile();
    EXPECT_EQ(tool->loaded.size(), 1u);
}

}  // namespace

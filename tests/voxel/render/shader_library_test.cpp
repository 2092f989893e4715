/*
 * Checks how custom shaders are found, previewed, duplicated, edited and deleted, and when a
 * change of the surface flags compiles them again. The fixture points the program folder at a
 * temporary tree, where the tests lay out shader folders with chosen file times. The library
 * commands then run on the shared ShaderList and CurrentVolume, while a recording renderer notes
 * the shaders asked for and scripted answers press the dialog buttons. Results are read from the
 * list, the files on disk, the recorded requests and the shader name of the volume. Since list,
 * panel and flags are global, they are put back after each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/voxel/voxel_fixture.h"
#include "ui/kit/widget_tree.h"
#include "voxel/render/shader_library.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

using testing_support::PathExists;
using testing_support::PutFile;

class ShaderLibrary : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        root = testing_support::MakeTempDir("quil_shader_library_");
        // The folder texts are copied into strings before the next lines replace the settings they
        // come from.
        savedFolder = comms::cIO::GetProgramFolder().text;
        savedWrite = comms::cIO::GetWriteFolder().text;
        comms::cIO::DefaultSource()->SetFolder(root.c_str());
        comms::cIO::SetWriteFolder("");
        ShaderList.ResetMembers(&ShaderList);
    }
    void TearDown() override {
        ShaderList.ResetMembers(&ShaderList);
        // A test may have pointed this at a panel on its own stack, which is gone by now.
        ShaderPanel = nullptr;
        SurfaceShaderFlags = 7;
        comms::cIO::DefaultSource()->SetFolder(savedFolder.c_str());
        comms::cIO::SetWriteFolder(savedWrite.c_str());
        testing_support::RemoveTree(root);
        VoxelScene::TearDown();
    }
    // A custom shader folder with its sources and thumbnails, the thumbnails
    // written `age` seconds after the sources (negative: before).
    void Shader(const std::string& folder, int age) {
        // Fixed times instead of the clock make the order of the files exact: with age 10 the
        // thumbnails are stamped 1000010 against 1000000 for the sources.
        const std::string d = "Shaders/Custom/" + folder + "/";
        for (const char* f : {"mcubes.glsl", "mcubes.hlsl"}) Stamp(d + f, 1000000);
        for (const char* f : {"mcubes_64.tga", "mcubes_256.tga"}) Stamp(d + f, 1000000 + age);
    }
    void Stamp(const std::string& relative, long when) {
        // The file has to be written first, because writing sets its time to now and would undo
        // the stamp.
        PutFile(root, relative, "x");
        const utimbuf t{when, when};
        utime((root + "/" + relative).c_str(), &t);
    }
    // Requests read "name|defines". Matching the name with its bar at position 0 keeps "mcubes"
    // from also matching "mcubes_rt".
    static bool Asked(const render_testing::RecordingRenderer& r, const std::string& name) {
        for (const std::string& q : r.requests)
            if (q.rfind(name + "|", 0) == 0) return true;
        return false;
    }
    std::string root, savedFolder, savedWrite;
};

TEST_F(ShaderLibrary, AThumbnailNoOlderThanItsSourceIsReusedAnOlderOneIsNot) {
    render_testing::RecordingRenderer renderer;
    Shader("Rock", 10);
    Shader("Skin", -10);
    ScanCustomShaders();
    // Rock's thumbnails are taken as they are; Skin's would have to be
    // rendered, which needs the preview model this folder lacks.
    ASSERT_EQ(ShaderList.Count(), 1);
    EXPECT_STREQ(ShaderList[0]->name.text, "Custom/Rock/mcubes");
    EXPECT_STREQ(ShaderList[0]->path64.text, "Shaders/Custom/Rock/mcubes_64.tga");
    EXPECT_STREQ(ShaderList[0]->path256.text, "Shaders/Custom/Rock/mcubes_256.tga");
    // Reusing the thumbnails must not even ask the renderer for the shader.
    EXPECT_FALSE(Asked(renderer, "Custom/Rock/mcubes"));
    // Found again by name in any letter case, unchanged.
    EXPECT_EQ(MakeShaderPreview("custom/rock/MCUBES", false), ShaderList[0]);
    // Touching the source makes the next scan render it (and fail here).
    Stamp("Shaders/Custom/Rock/mcubes.hlsl", 2000000);
    Stamp("Shaders/Custom/Rock/mcubes.glsl", 2000000);
    // The sources now date from 2000000 and the thumbnails from 1000010, so Rock is stale, its
    // preview can't be rendered here, and it drops out of the list.
    RebuildShaderList();
    EXPECT_EQ(ShaderList.Count(), 0);
}

TEST_F(ShaderLibrary, DeletingTheLastButOneShaderAppliesTheOneLeft) {
    render_testing::RecordingRenderer renderer;
    Shader("Rock", 10);
    Shader("Skin", 10);
    ScanCustomShaders();
    ASSERT_EQ(ShaderList.Count(), 2);
    VolumeObject* v = NewVolume();
    AddBranch(&VoxLayerTree, v);
    CurrentVolume = v;
    ui::BaseWidget panel;
    ShaderPanel = &panel;
    // The order in which the scan lists the folders isn't assumed; the index of Rock is looked up.
    const int deleted = std::string(ShaderList[0]->name.text) == "Custom/Rock/mcubes" ? 0 : 1;
    {
        // Button 2 declines the question, and both shaders must survive. The block ends the
        // scripted answers before the next set is installed.
        testing_support::ModalAnswers no({2});
        DeleteShaderCommand(deleted);
        EXPECT_EQ(ShaderList.Count(), 2);
    }
    testing_support::ModalAnswers yes({1});
    DeleteShaderCommand(deleted);
    ASSERT_EQ(yes.asked.size(), 1u);
    // The recorded question starts with its message id, up to the first bar.
    EXPECT_EQ(yes.asked[0].substr(0, yes.asked[0].find('|')), "SURE_DEL_SHADER");
    EXPECT_FALSE(PathExists(root + "/Shaders/Custom/Rock"));
    ASSERT_EQ(ShaderList.Count(), 1);
    EXPECT_STREQ(ShaderList[0]->name.text, "Custom/Skin/mcubes");
    // The volume had not been given a shader by this test; it takes the one that remains in the
    // list.
    EXPECT_STREQ(v->shaderParams.ShaderName.c_str(), "Custom/Skin/mcubes");
    DeleteShaderCommand(5);  // outside the list: nothing
    EXPECT_EQ(ShaderList.Count(), 1);
}

TEST_F(ShaderLibrary, ANewShaderNeedsOnePlainFolderName) {
    // Each refused name is empty, refers to a folder itself or its parent, or holds a separator or
    // drive colon that would lead out of the custom shader folder.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "c:d"}) EXPECT_FALSE(IsPlainFolderName(bad)) << bad;
    for (const char* good : {"Stone", "my shader", ".hidden"}) EXPECT_TRUE(IsPlainFolderName(good)) << good;

    render_testing::RecordingRenderer renderer;
    Shader("Rock", 10);
    // An extra texture beside the sources shows that the copy takes more than the two shader
    // files.
    PutFile(root, "Shaders/Custom/Rock/CustomSampler2.dds", "t");
    {
        testing_support::ModalAnswers cancel({2});
        DuplicateShader("Rock");
        // Cancel ends the command at the first dialog; it isn't treated as a bad name that is
        // asked for again.
        EXPECT_EQ(cancel.asked.size(), 1u);
    }
    // Every bad name is asked for again; the good one gets the copy.
    std::vector<std::string> names = {"", "..", "a/b", "Stone"};
    size_t next = 0;
    testing_support::ModalAnswers ok({1});
    // Runs at each dialog and types the next name. The fifth dialog finds next at 4, which is
    // limited to the last index 3, so "Stone" stays in place.
    ok.onAsk = [&](const std::string&) { NewShaderSettings().NewShaderName.Set(names[std::min(next++, names.size() - 1)].c_str()); };
    const int changes = ShaderListChanges;
    DuplicateShader("Rock");
    // Four name dialogs, then the new shader's variables dialog.
    EXPECT_EQ(ok.asked.size(), 5u);
    for (const char* f : {"mcubes.glsl", "mcubes.hlsl", "CustomSampler2.dds", "Variables.xml"})
        EXPECT_TRUE(PathExists(root + "/Shaders/Custom/Stone/" + f)) << f;
    // "a/b" was refused before anything was created, so not even its first part exists.
    EXPECT_FALSE(PathExists(root + "/Shaders/Custom/a"));
    // The list counts as changed once for the whole command, however many names were tried.
    EXPECT_EQ(ShaderListChanges, changes + 1);
}

TEST_F(ShaderLibrary, PermanentSettingsAreWrittenToTheShadersVariablesFileOnOk) {
    render_testing::RecordingRenderer renderer;
    Shader("Rock", 10);
    ScanCustomShaders();
    ASSERT_EQ(ShaderList.Count(), 1);
    VolumeObject* v = NewVolume();
    AddBranch(&VoxLayerTree, v);
    CurrentVolume = v;
    const std::string file = root + "/Shaders/Custom/Rock/Variables.xml";
    struct Case {
        int button;
        bool written;
    } cases[] = {{2, false}, {1, true}};  // "Cancel", "Ok"
    for (const Case& c : cases) {
        // The file is removed before each case, so that its presence afterwards tells only of this
        // button.
        testing_support::RemoveTree(file);
        testing_support::ModalAnswers answers({c.button});
        EditPermanentShaderSettingsCommand(0);
        ASSERT_EQ(answers.asked.size(), 1u) << c.button;
        // The volume is switched to the shader being edited even when the dialog is cancelled;
        // only the file depends on the button.
        EXPECT_STREQ(v->shaderParams.ShaderName.c_str(), "Custom/Rock/mcubes");
        EXPECT_EQ(PathExists(file), c.written) << c.button;
    }
}

TEST_F(ShaderLibrary, TheFirstSwitchRebuildsTheSameSwitchAgainDoesNot) {
    render_testing::RecordingRenderer renderer;
    VolumeObject* v = NewVolume();
    AddBranch(&VoxLayerTree, v);
    v->shaderParams.ShaderName.Set("mcubes");
    SurfaceShaderFlags = 7;
    // One call and its outcome; each step starts from the flags the step before it left. A null
    // request means that no compile is expected. Occlusion without shadows adds no define, yet
    // going from 3 to 2 still rebuilds.
    struct Step {
        bool shadows, occlusion;
        bool rebuilds;
        const char* request;
    } steps[] = {
        {false, false, true, "mcubes|"},
        {false, false, false, nullptr},
        {true, true, true, "mcubes|#define SHADOWS\n#define AOPASS\n"},
        {false, true, true, "mcubes|"},
        {false, true, false, nullptr},
    };
    for (const Step& s : steps) {
        // Clearing here makes the requests below belong to this step alone.
        renderer.Clear();
        SetSurfaceShaderFlags(s.shadows, s.occlusion);
        // Shadows are bit 1 and occlusion bit 2, so the starting value 7 differs from whatever the
        // first step sets.
        EXPECT_EQ(SurfaceShaderFlags, (s.shadows ? 1 : 0) + (s.occlusion ? 2 : 0));
        ASSERT_EQ(!renderer.requests.empty(), s.rebuilds) << s.shadows << s.occlusion;
        if (s.request) EXPECT_EQ(renderer.requests[0], s.request);
    }
}

}  // namespace
}  // namespace voxel

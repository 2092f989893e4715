// The voxel tool's small commands: the texture chooser of a custom shader,
// clearing the cache folder, the outline-points dialog and the sketch help.

#include <gtest/gtest.h>

#include "paint/strokes/stroke_state.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/io/image_codecs.h"
#include "comms/widgets/widget.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "voxel/settings/outline.h"
#include "voxel/settings/param_records.h"
#include "voxel/settings/pick_params.h"
#include "voxel/tool/pick_surface.h"
#include "voxel/render/shader_library.h"
#include "voxel/render/shader_params.h"
#include "voxel/tool/small_commands.h"
#include "voxel/tool/tool_services.h"
#include "tests/voxel/voxel_fixture.h"

namespace voxel::testing {
namespace {

namespace fs = std::filesystem;

// Each test runs with a new temporary folder as the current directory, so relative names such as
// "Shaders/Custom/Mine" resolve inside it.
class SmallCommands : public VoxelScene {
protected:
    std::string folder;
    fs::path saved;
    void SetUp() override {
        VoxelScene::SetUp();
        folder = testing_support::MakeTempDir("quil_small_");
        saved = fs::current_path();
        fs::current_path(folder);
    }
    // The current directory is moved back before the folder is deleted, because some systems
    // refuse to remove a directory that a process is working in. The shader list, the outline and
    // DrawOnPlane are globals and would otherwise carry over into the next test.
    void TearDown() override {
        fs::current_path(saved);
        fs::remove_all(folder);
        ShaderList.ResetMembers(&ShaderList);
        Outline.points.Free();
        DrawOnPlane = false;
        VoxelScene::TearDown();
    }
    // Binary mode keeps the bytes exact, which the comparison of copied files relies on. A file
    // that cannot be opened gives an empty string.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void ListShader(const char* name) {
        auto* e = new ShaderPreviewStrct();
        e->name.Set(name);
        ShaderList.Add(e);
    }
};

// What the program writes under a relative name ("Cache/...", "Shaders/...")
// lands in the write folder.
class CacheFolder : public SmallCommands {
protected:
    std::string savedWrite;
    // The base set-up has to run first, since it makes the folder that becomes the write folder.
    // The old folder's text may be null and is then kept as an empty string.
    void SetUp() override {
        SmallCommands::SetUp();
        savedWrite = comms::cIO::GetWriteFolder().text ? comms::cIO::GetWriteFolder().text : "";
        comms::cIO::SetWriteFolder(folder.c_str());
    }
    // The write folder is put back before the base class deletes the directory it points to.
    void TearDown() override {
        comms::cIO::SetWriteFolder(savedWrite.c_str());
        SmallCommands::TearDown();
    }
};

// A name yields its middle part only if it has the plain form Custom/folder/mcubes and is in the
// shader list. "Custom/Other/mcubes" has the form but is not listed; the later cases fail through
// parent steps, a leading path, backslashes or a missing folder part.
TEST_F(SmallCommands, ShaderFolderMustBeAListedCustomShader) {
    ListShader("Custom/Mine/mcubes");
    struct Case {
        const char* name;
        const char* folder;
    } cases[] = {{"Custom/Mine/mcubes", "Mine"},
                 {"Custom/Other/mcubes", ""},
                 {"Custom/../Mine/mcubes", ""},
                 {"Custom/Mine/../../x", ""},
                 {"/etc/Custom/Mine/mcubes", ""},
                 {"Custom/Mine\\..\\x/mcubes", ""},
                 {"mcubes", ""}};
    for (const Case& c : cases) EXPECT_EQ(CustomShaderFolderOf(c.name), c.folder) << c.name;
}

// The program installs the DDS codec of the media library at start-up.
void EnsureDdsCodec() {
    // The codec list is shared by the whole process, so it is searched first and repeated calls
    // add the codec only once.
    for (const auto& e : comms::cIO::GetImageCodecs())
        if (e.key == comms::cStr("dds")) return;
    comms::cIO::AddImageCodec("dds", new comms::cCodecDds);
}

// A picked DDS file must arrive byte for byte, while a PNG must be converted into a DDS file under
// the same target name. The target folder comes from the current volume's shader name, which is
// why the volume and the listed shader are set up first.
TEST_F(CacheFolder, ChooseTextureCopiesDdsAndConvertsOtherPictures) {
    EnsureDdsCodec();
    ListShader("Custom/Mine/mcubes");
    VolumeObject* v = NewVolume();
    CurrentVolume = v;
    v->shaderParams.ShaderName.Set("Custom/Mine/mcubes");
    fs::create_directories("Shaders/Custom/Mine");
    comms::cImage image;
    image.Create(comms::cImage::Rgba8, 4, 4, 1, 1);
    ASSERT_TRUE(comms::cIO::SaveImage((folder + "/x.png").c_str(), image));
    ASSERT_TRUE(comms::cIO::SaveImage((folder + "/x.dds").c_str(), image));
    const std::string ddsBytes = Read(folder + "/x.dds");

    ExShaderParam param;
    // The sampler number counts from zero but the file name from one: 1 here leads to
    // CustomSampler2.dds.
    param.SamplerNumber = 1;
    testing_support::ScriptedDialogs boxes;
    std::string picked;
    // The lambda holds picked by reference, so assigning picked before a call decides which file
    // the next dialog returns.
    boxes.file = [&](const win32::FileDialogRequest&) { return win32::FileDialogAnswer{true, picked, 1}; };
    const std::string target = "Shaders/Custom/Mine/CustomSampler2.dds";

    testing_support::ModalAnswers answers({1});
    picked = folder + "/x.dds";
    param.ChooseTexture();
    EXPECT_EQ(Read(target), ddsBytes);
    // Without this the copy from the first call would still be there, and the second could pass
    // without writing anything.
    fs::remove(target);
    picked = folder + "/x.png";
    param.ChooseTexture();
    const std::string converted = Read(target);
    ASSERT_GE(converted.size(), 4u);
    // A DDS file begins with the four characters "DDS ", the space included, so this tells a real
    // conversion from a renamed PNG.
    EXPECT_EQ(converted.substr(0, 4), "DDS ");
    EXPECT_EQ(answers.asked.front(), " |AskDuplicateShader");

    // A shader name from a hostile scene file writes nothing anywhere.
    fs::remove(target);
    v->shaderParams.ShaderName.Set("Custom/../../Mine/mcubes");
    param.ChooseTexture();
    EXPECT_FALSE(fs::exists(target));
    // Taken literally, Shaders/Custom/../../Mine climbs out of Shaders and ends at Mine in the
    // temporary folder, so that place is checked as well.
    EXPECT_FALSE(fs::exists("Mine"));
}

// The question about duplicating the shader comes before the file dialog. Answer 2 is the refusal,
// and the counter shows that no file was then asked for.
TEST_F(SmallCommands, ChooseTextureAnsweredNoChangesNothing) {
    ListShader("Custom/Mine/mcubes");
    CurrentVolume = NewVolume();
    CurrentVolume->shaderParams.ShaderName.Set("Custom/Mine/mcubes");
    testing_support::ScriptedDialogs boxes;
    int fileDialogs = 0;
    boxes.file = [&](const win32::FileDialogRequest&) {
        ++fileDialogs;
        return win32::FileDialogAnswer{};
    };
    testing_support::ModalAnswers answers({2});
    ExShaderParam param;
    param.ChooseTexture();
    EXPECT_EQ(fileDialogs, 0);
}

// A new object does not duplicate and has mask 2; setting the flag switches to mask 1. The masks
// share no bit, so the two states show different members.
TEST(NewShaderParams, NameExistsOnlyWhenDuplicating) {
    NewShaderParams p;
    EXPECT_EQ(p.GetMemberMask(), 2);
    p.DuplicateShader = true;
    EXPECT_EQ(p.GetMemberMask(), 1);
}

// A file survives if a volume that is in the cache names it in cachePath. The rest goes, including
// files in subfolders, after one question to the user.
TEST_F(CacheFolder, ClearAllCacheKeepsTheFilesOfCachedVolumes) {
    fs::create_directories("Cache/sub");
    std::ofstream("Cache/a.volume") << "a";
    std::ofstream("Cache/sub/b.volume") << "b";
    std::ofstream("Cache/kept.volume") << "k";
    VolumeObject* v = NewVolume();
    v->inCache = 1;
    v->cachePath.Set("Cache/kept.volume");
    testing_support::ModalAnswers answers({1});
    ClearAllCache();
    EXPECT_EQ(answers.asked.at(0), " |SURE_CLEAR_CACHE");
    EXPECT_TRUE(fs::exists("Cache/kept.volume"));
    EXPECT_FALSE(fs::exists("Cache/a.volume"));
    EXPECT_FALSE(fs::exists("Cache/sub/b.volume"));
    // With nothing cached the whole folder goes.
    v->inCache = 0;
    // The volume still names Cache/kept.volume, but with inCache at 0 that path no longer protects
    // the file.
    ClearAllCache();
    EXPECT_FALSE(fs::exists("Cache"));
}

TEST_F(CacheFolder, ClearAllCacheNeverFollowsALink) {
    fs::create_directories("Outside");
    std::ofstream("Outside/precious.txt") << "p";
    fs::create_directories("Cache");
    // The link target has to be absolute: a relative "Outside" would be looked up from the link's
    // own folder, as Cache/Outside. Clearing may drop the link but must leave what it leads to.
    fs::create_directory_symlink(fs::absolute("Outside"), "Cache/link");
    testing_support::ModalAnswers answers({1});
    ClearAllCache();
    EXPECT_TRUE(fs::exists("Outside/precious.txt"));
}

// The dialog opens with one point and must leave three, with the existing point still first. The
// hook on the modal question is what lets the test look at the state while the dialog is open.
TEST_F(SmallCommands, OutlineDialogKeepsThreePointsAtLeast) {
    Outline.points.Add(comms::cVec3(1, 2, 3));
    const int savedKind = PickPlaneKind;
    PickPlaneKind = 0;
    testing_support::ModalAnswers answers({1});
    // The click capture sits on layer 4 while the dialog is open, and only then.
    auto captures = [] {
        // A widget id has the layer in its high 16 bits and an index below, so this tries the
        // first 1024 indices of the capture's layer. The cast gives null for a missing widget or
        // one of another type, and neither is counted.
        int n = 0;
        for (int i = 0; i < 1024; ++i)
            n += dynamic_cast<PickCapture*>(comms::GetWidgetById(PickCapture::kLayer << 16 | i)) != nullptr;
        return n;
    };
    // Both start at -1, a value neither check accepts, so the test fails if the dialog never asks.
    int open = -1, shapeWhileOpen = -1;
    const int savedShape = paint::ShapeMode;
    paint::ShapeMode = 2;  // an outline area stroke chosen on the pen panel
    answers.onAsk = [&](const std::string&) {
        open = captures();
        shapeWhileOpen = paint::ShapeMode;
    };
    EditOutlinePoints();
    EXPECT_EQ(open, 1);
    EXPECT_EQ(captures(), 0);
    // The area shape is off while the dialog picks points, and back after.
    EXPECT_EQ(shapeWhileOpen, 0);
    EXPECT_EQ(paint::ShapeMode, 2);
    // The globals are put back before the ASSERT below, which would leave the test at once on
    // failure.
    paint::ShapeMode = savedShape;
    PickPlaneKind = savedKind;
    ASSERT_EQ(Outline.points.Count(), 3);
    EXPECT_EQ(Outline.points[0].z, 3);
    EXPECT_TRUE(DrawOnPlane);
    EXPECT_EQ(Outline.capture, 0);
    EXPECT_EQ(answers.asked.at(0), " |RectDrawParams_HINT");
}

// The recorded text has nothing before the bar, unlike the " |" of the other questions here. The
// key is matched letter for letter, odd capitals included.
TEST_F(SmallCommands, SketchHelpIsOneMessage) {
    testing_support::ModalAnswers answers({1});
    GetVoxelTool().HowToUseSketch();
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], "|SKETCH_TOOl_HELP");
}

}  // namespace
}  // namespace voxel::testing

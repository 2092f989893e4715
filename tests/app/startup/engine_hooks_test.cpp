// The program's filling of the engine's hook tables, seen through what the
// engine then does: the boxes it shows, the key filters it admits, the
// viewport, folders and files it uses, the textures and buffers it asks the
// renderer for.
#include "app/startup/engine_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>

#include <string>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/members.h"
#include "ClassEngine/xmlnode.h"
#include "io/foreign/collada_mesh_codec.h"
#include "io/foreign/fbx_mesh_codec.h"
#include "app/startup/app_main.h"
#include "app/input/key_table.h"
#include "comms/core/cio.h"
#include "comms/io/io_hooks.h"
#include "comms/io/meshio.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget_hooks.h"
#include "tests/comms/core/window_fixture.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/support/dialogs.h"
#include "tests/support/temp_files.h"
#include "io/exchange/export_state.h"
#include "ui/options/app_options.h"
#include "ui/kit/input_routing.h"
#include "ui/file_commands/command_files.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/options/option_values.h"
#include "tests/support/modal_answers.h"
#include "comms/render/render.h"
#include "comms/core/geometry.h"
#include "comms/core/image.h"

namespace {

// A renderer that hands out buffer handles and counts them.
struct BufferRenderer : render_testing::RecordingRenderer {
    int vertexBuffers = 0, indexBuffers = 0, deleted = 0;
    int CreateVertexBuffer(const void*, int) override { return 100 + vertexBuffers++; }
    int CreateIndexBuffer(const void*, int, int) override { return 200 + indexBuffers++; }
    void DeleteVertexBuffer(int) override { ++deleted; }
    void DeleteIndexBuffer(int) override { ++deleted; }
};

int g_creations = 0;
bool CreateNothing(int) {
    ++g_creations;
    return false;
}

class EngineHooks : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        dir = testing_support::MakeTempDir("quil_engine_hooks_");
        app::SetUserDataFolderForTesting(dir.c_str());
        app::BuildKeyTable();
        app::FillEngineHooks(CreateNothing);
    }
    void TearDown() override {
        ui::Input().CurrentKey = 0;
        ui::SetOptionsLoadedForTesting(false);
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(dir);
        WindowFixture::TearDown();  // puts the hook table back
    }
    std::string dir;
};

TEST_F(EngineHooks, AFailedOptionsWriteShowsTheFileWriteBox) {
    testing_support::ScriptedDialogs dialogs;
    std::vector<win32::MessageBoxRequest> boxes;
    dialogs.message = [&](const win32::MessageBoxRequest& r) {
        boxes.push_back(r);
        return 1;
    };
    ui::Options().InitOptions();
    FileWriteError().Take(nullptr);
    std::remove((dir + "/Options.xml").c_str());  // written by the first start's theme reset
    ASSERT_EQ(mkdir((dir + "/Options.xml").c_str(), 0777), 0);  // a folder in the way
    EXPECT_FALSE(ui::Options().SaveAllOptions(false, true, true));
    const std::string text = PresentFileWriteError();  // the frame step's presentation
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "File write error!");
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_NE(text.find("Options.xml"), std::string::npos) << text;
    EXPECT_EQ(boxes[0].kind, 2);
}

// The engine's buffered writers finish through the program's move, and the
// text ids stay as they are.
TEST_F(EngineHooks, FinishedFilesMoveThroughTheProgramsMoveAndTextIdsStay) {
    ASSERT_EQ(hooks::Get().moveFileOnto, &ui::MoveFileReplacing);
    const std::string source = dir + "/scene.qx.tmp", target = dir + "/scene.qx";
    auto write = [](const std::string& path, const char* text) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    };
    write(target, "old");
    write(source, "new");
    FileWriteError().Take(nullptr);
    EXPECT_TRUE(MoveFileOntoTarget(source.c_str(), target.c_str()));
    EXPECT_EQ(testing_support::ReadFile(target), "new");
    struct stat st;
    EXPECT_NE(stat(source.c_str(), &st), 0);
    // Nothing to move: the target stays and the failure names it.
    EXPECT_FALSE(MoveFileOntoTarget(source.c_str(), target.c_str()));
    EXPECT_EQ(testing_support::ReadFile(target), "new");
    std::string name;
    EXPECT_EQ(FileWriteError().Take(&name), 2);
    EXPECT_EQ(name, target);

    EXPECT_STREQ(hooks::TranslateTextId("@ID::Pen::Radius"), "@ID::Pen::Radius");
    EXPECT_FALSE(hooks::ReportMissingTextIds());
}

bool g_called = false;
bool Mark() { return g_called = true; }
struct Gate {};

TEST_F(EngineHooks, ACtrlKeyFilterMatchesOnlyWithCtrlHeld) {
    Gate gate;
    ui::wpcallback<Gate> save(&gate, &Mark);
    save.KeyFilter = 0x100 | 'S';
    ui::Input().CurrentKey = 'S';
    g_called = false;
    save.Invoke();
    EXPECT_FALSE(g_called);  // Ctrl is up
    devices.Press(win32::VK_CONTROL, true);
    Frame(0.01);
    save.Invoke();
    EXPECT_TRUE(g_called);
    g_called = false;
    ui::Input().CurrentKey = 'T';  // another key
    save.Invoke();
    EXPECT_FALSE(g_called);
    ui::Input().CurrentKey = 'S';
    devices.Press(win32::VK_SHIFT, true);  // a modifier the filter does not ask for
    Frame(0.01);
    save.Invoke();
    EXPECT_FALSE(g_called);
}

TEST_F(EngineHooks, ViewportFoldersAndTheUserData) {
    int viewport[4] = {0, 0, 0, 0};
    EXPECT_FALSE(hooks::CurrentViewport(viewport));  // no camera yet
    comms::cViewer camera;
    camera.params.viewport[0] = 0, camera.params.viewport[1] = 30;
    camera.params.viewport[2] = 640, camera.params.viewport[3] = 480;
    comms::cRender::SetCurrentCamera(&camera);
    ASSERT_TRUE(hooks::CurrentViewport(viewport));
    EXPECT_EQ(viewport[1], 30);
    EXPECT_EQ(viewport[3], 480);
    // Engine forms live in the same rectangle, and follow it when the window is resized.
    comms::cBounds2 forms = comms::widget_hooks::GetViewportRect();
    EXPECT_EQ(forms.x1, 640);
    EXPECT_EQ(forms.y1, 480);
    camera.params.viewport[2] = 1000, camera.params.viewport[3] = 700;
    forms = comms::widget_hooks::GetViewportRect();
    EXPECT_EQ(forms.x1, 1000);
    EXPECT_EQ(forms.y1, 700);
    comms::cRender::SetCurrentCamera(nullptr);

    // A user data path has its folders made.
    const char* path = hooks::GetUserDataPath("Presets/Tools/pen.xml");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), dir + "/Presets/Tools/pen.xml");
    EXPECT_TRUE(testing_support::PathExists(dir + "/Presets/Tools"));
    // The byte streams' temporary files and the program's own names lie there too.
    // The name is built once a process: where an earlier test of this run
    // fixed it, it keeps its own folder and only its file name is checked.
    const std::string temp = GetTempFilePath();
    if (temp.rfind(dir + "/", 0) == 0)
        EXPECT_EQ(temp, dir + "/tempfile.temp");
    else
        EXPECT_EQ(temp.substr(temp.rfind('/') + 1), "tempfile.temp") << temp;
    EXPECT_EQ(app::UserDataFile("Options.xml"), dir + "/Options.xml");

    // A file of the program folder maps into the write folder.
    const comms::cStr program = comms::cIO::GetProgramFolder();
    const comms::cStr write = comms::cIO::GetWriteFolder();
    comms::cIO::SetWriteFolder(dir.c_str());
    char out[4096];
    const std::string inProgram = std::string(program.text ? program.text : "") + "/Xmls/Settings.xml";
    ASSERT_TRUE(hooks::MapToWriteFolder(inProgram.c_str(), out, sizeof out));
    std::string mapped = out;
    for (char& c : mapped)
        if (c == '\\') c = '/';
    EXPECT_EQ(mapped.rfind(dir, 0), 0u) << mapped;
    EXPECT_NE(mapped.find("Xmls/Settings.xml"), std::string::npos) << mapped;
    EXPECT_FALSE(hooks::MapToWriteFolder("/elsewhere/file.txt", out, sizeof out));
    comms::cIO::SetWriteFolder(write.text ? write.text : "");
}

TEST_F(EngineHooks, TexturesBuffersAndTheRendererOfTheProgram) {
    EXPECT_EQ(hooks::LoadTextureFile("Textures\\sky.dds", 0, 0), -1);  // no renderer yet
    EXPECT_EQ(hooks::CreateVertexBuffer("abcd", 4), -1);
    g_creations = 0;
    EXPECT_FALSE(hooks::CreateRenderer(0));  // the back end's creation runs
    EXPECT_EQ(g_creations, 1);
    BufferRenderer renderer;
    const int sky = hooks::LoadTextureFile("Textures\\sky.dds", 0, 0);
    EXPECT_GE(sky, 0);
    ASSERT_EQ(renderer.textureLoads.size(), 1u);
    EXPECT_EQ(renderer.textureLoads[0], "Textures\\sky.dds");
    EXPECT_EQ(hooks::CreateVertexBuffer("abcd", 4), 100);
    const uint16_t indices[3] = {0, 1, 2};
    EXPECT_EQ(hooks::CreateIndexBuffer(indices, 3, 2), 200);
    hooks::DeleteVertexBuffer(100);
    hooks::DeleteIndexBuffer(200);
    EXPECT_EQ(renderer.deleted, 2);
    EXPECT_TRUE(hooks::UseMulticoreForSaving());
}

TEST_F(EngineHooks, MeshCodecsReadTheExportSwitches) {
    const comms::io_hooks::Table saved = comms::io_hooks::Get();
    app::FillEngineHooks(CreateNothing);
    comms::PolyMesh mesh;
    for (const comms::cVec3& p : {comms::cVec3(0, 0, 0), comms::cVec3(1, 0, 0), comms::cVec3(0, 1, 0)})
        mesh.positions.Add(p);
    mesh.objects.Add(comms::MeshObjectInfo());
    comms::cMeshMaterial material;
    material.TextureSlots[0].Path.Set("C:\\maps\\wood.png");
    mesh.materials.Add(material);
    mesh.AddHeader(3, 0, 0);
    for (int k = 0; k < 3; ++k) mesh.AddCorner(k);
    io::UseLwoSubpatch = true;
    io::NeedFullTexturePath = true;
    const std::string path = dir + "/patch.lwo";
    const bool written = comms::cMeshIO::SaveMesh(&mesh, path.c_str());
    io::UseLwoSubpatch = false;
    io::NeedFullTexturePath = false;
    comms::io_hooks::Get() = saved;
    ASSERT_TRUE(written);
    const std::string file = testing_support::ReadFile(path);
    EXPECT_NE(file.find("POLS"), std::string::npos);
    EXPECT_EQ(file.find("FACE"), std::string::npos);
    EXPECT_NE(file.find("PTCH"), std::string::npos);
    EXPECT_NE(file.find("C:/maps/wood.png"), std::string::npos);  // with the system's separator
    // The codec registry lists what the program provides, the foreign scene
    // codecs among the built-in ones, picked by extension in any case.
    const char* names[] = {"Obj", "Lwo", "Fbx", "Stl", "Ply", "dae"};
    ASSERT_EQ(comms::cMeshIO::GetNumCodecs(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(comms::cMeshIO::GetCodecName(i), names[i]);
    EXPECT_NE(dynamic_cast<comms::cMeshFbx*>(comms::cMeshIO::FindCodec("x.FBX")), nullptr);
    EXPECT_NE(dynamic_cast<comms::FCMeshCodec*>(comms::cMeshIO::FindCodec("x.Dae")), nullptr);
}

// A renderer on which the shader "broken" does not compile and whose
// textures are 64 x 32.
struct ShaderRenderer : render_testing::RecordingRenderer {
    std::vector<std::string> reloaded;
    int GetShader(const char* name, int format, const char* defines) override {
        if (name && std::string(name) == "broken") {
            requests.push_back("broken|");
            return -1;
        }
        return RecordingRenderer::GetShader(name, format, defines);
    }
    int GetTexture(const char* fileName) override {
        textureLoads.push_back(fileName ? fileName : "");
        return AddTexture(64, 32);
    }
    void ReloadTexturesByName(const char* fileName) override { reloaded.push_back(fileName ? fileName : ""); }
};

TEST_F(EngineHooks, ShadersAndTexturesOfTheEngineReachTheProgram) {
    ShaderRenderer renderer;
    const bool low = ui::opt::LowShadersQuality, debug = ui::opt::DebugShadersMode;
    // The low-quality option reaches every shader load.
    ui::opt::LowShadersQuality = true;
    comms::RenderSystem::LoadShader("plain", 0, nullptr);
    ASSERT_FALSE(renderer.requests.empty());
    EXPECT_EQ(renderer.requests[0], "Low/plain|");
    renderer.Clear();
    ui::opt::LowShadersQuality = false;
    comms::RenderSystem::LoadShader("plain", 0, nullptr);
    EXPECT_EQ(renderer.requests, (std::vector<std::string>{"plain|"}));

    // In the shader debug mode a failed compile asks Retry or Skip in the
    // program's dialog, showing the shader's name; Skip goes on to the
    // variants.
    ui::opt::DebugShadersMode = true;
    {
        testing_support::ModalAnswers answers({1, 2});
        renderer.Clear();
        comms::RenderSystem::LoadShader("broken", 0, nullptr);
        ASSERT_EQ(answers.asked.size(), 2u);
        EXPECT_NE(answers.asked[0].find("shader: broken"), std::string::npos) << answers.asked[0];
        EXPECT_NE(answers.asked[0].find("Unable to compile shader"), std::string::npos) << answers.asked[0];
        ASSERT_EQ(answers.buttons[0].size(), 2u);
        EXPECT_EQ(std::count(renderer.requests.begin(), renderer.requests.end(), "broken|"), 3);
    }
    ui::opt::DebugShadersMode = debug;
    ui::opt::LowShadersQuality = low;

    // Texture sizes, loads with a sampler and reloads by name.
    const int t = hooks::LoadTextureWithSampler("Textures\\sky.dds", -1);
    ASSERT_GE(t, 0);
    int w = 0, h = 0, d = 0;
    ASSERT_TRUE(hooks::TextureSize(t, &w, &h, &d));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    EXPECT_FALSE(hooks::TextureSize(9999, &w, &h, &d));
    EXPECT_EQ(comms::GetTextureKind(t), comms::cImage::GetKind(32, 1));
    hooks::ReloadTexturesNamed("Textures\\sky.dds");
    EXPECT_EQ(renderer.reloaded, (std::vector<std::string>{"Textures\\sky.dds"}));
}

// A record whose flag is registered with the int handler (a mistake the
// registration reports), and one with an int member to load.
class MistypedRecord : public BaseClass {
    QUIL_REFLECTED(MistypedRecord)
    bool flag = false;
};
QUIL_MEMBERS(MistypedRecord)
QUIL_MEMBER(_int, flag);
QUIL_MEMBERS_END

class LoadedRecord : public BaseClass {
    QUIL_REFLECTED(LoadedRecord)
    int value = 0;
};
QUIL_MEMBERS(LoadedRecord)
QUIL_MEMBER(_int, value);
QUIL_MEMBERS_END

// The id of the button with the text, as a person pressing it; -1 when the
// box has no such button.
int Press(const win32::MessageBoxRequest& r, const std::string& text) {
    for (const auto& b : r.buttons)
        if (b.text == text) return b.id;
    return -1;
}

std::vector<std::string> ButtonTexts(const win32::MessageBoxRequest& r) {
    std::vector<std::string> texts;
    for (const auto& b : r.buttons) texts.push_back(b.text);
    return texts;
}

// The class engine's boxes offer OK and Cancel: a registration mistake
// reports and goes on, a load problem goes on after OK.
TEST_F(EngineHooks, ClassEngineBoxesOfferOkAndCancel) {
    testing_support::ScriptedDialogs dialogs;
    std::vector<win32::MessageBoxRequest> boxes;
    dialogs.message = [&](const win32::MessageBoxRequest& r) {
        boxes.push_back(r);
        return Press(r, "OK");
    };
    MistypedRecord mistyped;
    EXPECT_EQ(mistyped.GetMemberCount(), 1);  // registered all the same
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Class engine error");
    EXPECT_NE(boxes[0].text.find("Incompartible type used for bool MistypedRecord::flag : _int"), std::string::npos)
        << boxes[0].text;
    EXPECT_EQ(boxes[0].kind, 2);
    EXPECT_EQ(ButtonTexts(boxes[0]), (std::vector<std::string>{"OK", "Cancel"}));

    XmlNode tree;
    ASSERT_GT(tree.Parse("<LoadedRecord>\n <Missing>1</Missing>\n <value>7</value>\n</LoadedRecord>\n"), 0);
    LoadedRecord record;
    ErrorCollector errors;
    errors.show = 1;
    EXPECT_TRUE(record.LoadFromXml(&tree, &record, &errors, nullptr));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].caption, "Class engine error");
    EXPECT_NE(boxes[1].text.find("Unknown identifier Missing of class LoadedRecord."), std::string::npos);
    EXPECT_EQ(ButtonTexts(boxes[1]), (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_EQ(record.value, 7);  // the rest of the record loaded after OK
}

// Cancel in the box of a load problem ends the program with exit code 1.
TEST_F(EngineHooks, CancelInALoadProblemBoxEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            testing_support::ScriptedDialogs dialogs;
            dialogs.message = [](const win32::MessageBoxRequest& r) { return Press(r, "Cancel"); };
            XmlNode tree;
            tree.Parse("<LoadedRecord><Missing>1</Missing></LoadedRecord>");
            LoadedRecord record;
            ErrorCollector errors;
            errors.show = 1;
            record.LoadFromXml(&tree, &record, &errors, nullptr);
            std::_Exit(7);  // not reached when Cancel ends the program
        },
        testing::ExitedWithCode(1), "");
}

}  // namespace

#include "scene/file/scene_files.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/startup/app_main.h"
#include "comms/core/mainloop.h"
#include "scene/draw/exit_confirm.h"
#include "scene/model/paint_scene.h"
#include "paint/layers/layers.h"
#include "paint/tools/render_tool.h"
#include "paint/tools/std_pen_tool.h"
#include "paint/tools/tool_registry.h"
#include "paint/transform/still_image.h"
#include "ClassEngine/xmlnode.h"
#include "scene/model/elements.h"
#include "scene/model/layer_info.h"
#include "voxel/settings/render_params.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/file/scene_chunks.h"
#include "tests/scene/quad_grid_fixture.h"
#include "ui/commands/commands.h"
#include "ui/commands/layer_commands.h"
#include "comms/core/log.h"
#include "ui/options/app_options.h"
#include "ui/options/option_values.h"
#include "scene/file/undo_store.h"
#include "tests/support/modal_answers.h"
#include "tests/support/recording_hooks.h"
#include "tests/support/temp_files.h"

namespace scene {
namespace {

// The scene reader logs the file it opens and the mesh reader the model it
// could not open; the import that asked for it is told by the entry it put
// at the top of the recent-files list ("(dp)" per pixel, "(ref)" reference,
// no prefix micro-vertices). The fixture collects those lines with the
// dialogs asked. The recent-files list is the options' own.
struct Opened {
    static inline std::vector<std::string> calls;
    static void Listen(const char* entry) {
        std::string line = entry;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        const std::string load = "Loading file: ", import = "cMeshIO::LoadMesh(): Can't open file \"";
        if (line.rfind(load, 0) == 0) calls.push_back("load " + line.substr(load.size()));
        if (line.rfind(import, 0) == 0) {
            std::string path = line.substr(import.size());
            path = path.substr(0, path.rfind('"'));
            for (char& c : path) c = c == '\\' ? '/' : c;
            std::string newest;
            ui::NewestRecentFile(&newest);
            const std::string name = newest.rfind("(dp)", 0) == 0 ? "pixel " : newest.rfind("(ref)", 0) == 0 ? "ref " : "mv ";
            calls.push_back(name + path);
        }
    }
};

class SceneFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        answers.onAsk = [](const std::string& line) { Opened::calls.push_back("dialog " + line); };
        folder = testing_support::MakeTempDir("quil_scene_files_");
        app::SetUserDataFolderForTesting(folder.c_str());
        Opened::calls.clear();
        SetRecent("");
        CurrentSceneName.Set("");
        ResetCrashBackupCheckForTesting();
        comms::SetLogListener(Opened::Listen);
    }
    void TearDown() override {
        comms::SetLogListener(nullptr);
        FreeUndoMakers();  // those the first frame registered
        SetRecent("");
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
    }
    // The newest recent file; empty: no entries.
    static void SetRecent(const std::string& newest) {
        ClassArray<_str>& recent = ui::opt::RecentFiles();
        recent.ResetMembers(&recent);
        if (newest.empty()) return;
        for (const std::string& path : {std::string("/older.qx"), newest}) {
            auto* entry = new _str;
            entry->Set(path.c_str());
            recent.Add(entry);
        }
    }
    void PutBackup() { testing_support::PutFile(folder, "AutoBackupOnCrash.qx", "MESH"); }
    bool BackupExists() const { return testing_support::PathExists(folder + "/AutoBackupOnCrash.qx"); }

    testing_support::ModalAnswers answers{{1}};
    std::string folder;
};

TEST_F(SceneFilesTest, CommandLinesOpenWhatTheyName) {
    struct Case {
        const char* line;
        const char* recent;
        std::vector<std::string> calls;
    };
    // None of the files exists: each open ends with the box that says so.
    const std::string kBox = "dialog CMDLINE_OPEN_FAILED|CMDLINE_OPEN_FAILED_HDR Ok";
    const std::vector<Case> cases = {
        {"-ref /m/head.obj", "", {"ref /m/head.obj", kBox}},
        {"-mv /m/head.obj", "", {"mv /m/head.obj", kBox}},
        {"  /m/head.obj ", "", {"pixel /m/head.obj", kBox}},
        {"\"/my scenes/b.QX\"", "", {"load /my scenes/b.QX", kBox}},
        {"-ref /s/a.qx", "", {"load /s/a.qx", kBox}},
        // Switch words are compared exactly; unknown ones are dropped.
        {"-Ref -x /m/head.obj", "", {"pixel /m/head.obj", kBox}},
        {"-ref", "", {}},
        {"", "", {}},
        // "-recent" takes the newest entry and ignores the path.
        {"-recent anything", "(dp)/m/head.obj", {"pixel /m/head.obj", kBox}},
        {"-recent anything", "/m/(ref)head.obj", {"ref /m/head.obj", kBox}},
        {"-recent anything", "/m/head.obj", {"mv /m/head.obj", kBox}},
        {"-recent anything", "/s/last.Qx", {"load /s/last.Qx", kBox}},
        {"-recent anything", "", {}},
        {"-recent", "(dp)/m/head.obj", {}},
    };
    for (const Case& c : cases) {
        Opened::calls.clear();
        SetRecent(c.recent);
        OpenFromCommandLine(c.line);
        EXPECT_EQ(Opened::calls, c.calls) << c.line << " / " << c.recent;
    }
}

TEST_F(SceneFilesTest, AnOpenedSceneBecomesTheCurrentScene) {
    const std::string b = folder + "/my scenes/b.QX", last = folder + "/last.qx";
    std::filesystem::create_directories(folder + "/my scenes");
    ASSERT_TRUE(SaveSceneFile(AppScene, b.c_str()));
    ASSERT_TRUE(SaveSceneFile(AppScene, last.c_str()));
    OpenFromCommandLine(("\"" + b + "\"").c_str());
    EXPECT_EQ(CurrentSceneName.text, b);
    SetRecent(last);
    OpenFromCommandLine("-recent x");
    EXPECT_EQ(CurrentSceneName.text, last);
    // A scene that does not open keeps no name: a save cannot write over
    // the file the user named.
    OpenFromCommandLine("/s/missing.qx");
    EXPECT_STREQ(CurrentSceneName.text, "");
    OpenFromCommandLine(("\"" + b + "\"").c_str());
    // A model import empties the scene: the scene's name goes with it.
    OpenFromCommandLine("/m/head.obj");
    EXPECT_STREQ(CurrentSceneName.text, "");
}

TEST_F(SceneFilesTest, TheCommandLineIsHandledOnceOnTheFourthFrame) {
    comms::SetCommandLineText("-ref /m/head.obj");
    CommandLineCountdown() = 4;
    for (int frame = 1; frame <= 3; ++frame) {
        ProcessCommandLine();
        EXPECT_TRUE(Opened::calls.empty()) << frame;
    }
    ProcessCommandLine();
    EXPECT_EQ(Opened::calls, (std::vector<std::string>{"ref /m/head.obj",
                                                       "dialog CMDLINE_OPEN_FAILED|CMDLINE_OPEN_FAILED_HDR Ok"}));
    ProcessCommandLine();
    ProcessCommandLine();
    EXPECT_EQ(Opened::calls.size(), 2u);
    EXPECT_EQ(CommandLineCountdown(), 0);
    comms::SetCommandLineText("");
}

TEST_F(SceneFilesTest, CrashBackupAnswers) {
    const std::string path = CrashBackupPath().text;
    // The log names it as the system writes it.
    std::string shown = path;
    for (char& c : shown) c = c == '\\' ? '/' : c;
    const std::string dialog = "dialog AutoBackup|PrevBackupFound Load Delete Skip";

    // No backup: nothing is asked.
    CheckCrashBackup();
    EXPECT_TRUE(Opened::calls.empty());

    // Skip keeps the file, and the question comes again at the next start.
    PutBackup();
    ResetCrashBackupCheckForTesting();
    answers.answers = {3};
    CheckCrashBackup();
    CheckCrashBackup();  // once per run
    EXPECT_EQ(Opened::calls, (std::vector<std::string>{dialog}));
    EXPECT_TRUE(BackupExists());

    // Delete removes it without loading.
    Opened::calls.clear();
    ResetCrashBackupCheckForTesting();
    answers.answers = {2};
    CheckCrashBackup();
    EXPECT_EQ(Opened::calls, (std::vector<std::string>{dialog}));
    EXPECT_FALSE(BackupExists());

    // Load reads it into the application's scene and removes it only once
    // the scene is back: a load that fails keeps the backup for the next
    // start (while no scene reader is built every load fails).
    PutBackup();
    Opened::calls.clear();
    ResetCrashBackupCheckForTesting();
    answers.answers = {1};
    AppScene.Faces.Add(FacePatch());
    CheckCrashBackup();
    EXPECT_EQ(Opened::calls, (std::vector<std::string>{dialog, "load " + shown}));
    EXPECT_TRUE(BackupExists());
    EXPECT_EQ(AppScene.Faces.Count(), 0);  // emptied, as for an unreadable file
    ResetCrashBackupCheckForTesting();
    Opened::calls.clear();
    CheckCrashBackup();
    EXPECT_EQ(Opened::calls, (std::vector<std::string>{dialog, "load " + shown}));
    EXPECT_TRUE(BackupExists());
}

// The scene scale of the "MSSK" chunk of a scene file, read from its bytes;
// NaN when the file has none.
float SceneScaleOf(const std::string& file) {
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t tag, size;
        std::memcpy(&tag, file.data() + at, 4);
        std::memcpy(&size, file.data() + at + 4, 4);
        if (tag == MakeFourCC("MSSK") && size >= 4 && at + 12 <= file.size()) {
            float v;
            std::memcpy(&v, file.data() + at + 8, 4);
            return v;
        }
        at += 8 + size;
    }
    return std::nanf("");
}

// The file without its last chunk (the crash backup's name of the scene it
// was kept from).
std::string WithoutLastChunk(const std::string& file) {
    size_t at = 8, last = 8;
    while (at + 8 <= file.size()) {
        uint32_t size;
        std::memcpy(&size, file.data() + at + 4, 4);
        last = at;
        at += 8 + size;
    }
    return file.substr(0, last);
}

// The backup naming another file as the one it was kept from.
std::string NamingOtherFile(const std::string& backup, const std::string& name) {
    std::string out = WithoutLastChunk(backup);
    const uint32_t tag = MakeFourCC("ORGN"), n = uint32_t(name.size() + 1), size = n + 4;
    out.append(reinterpret_cast<const char*>(&tag), 4);
    out.append(reinterpret_cast<const char*>(&size), 4);
    out.append(reinterpret_cast<const char*>(&n), 4);
    out += name + '\0';
    return out;
}

// The work kept when a session ended comes back as the work of the scene it
// was made from: a save writes that scene's file (never the backup) and the
// backup goes, so the next start offers nothing. A backup that names no
// scene file keeps no name, so that a save asks for one.
TEST_F(SceneFilesTest, ALoadedCrashBackupSavesWhereItsWorkCameFrom) {
    const std::string scene = folder + "/work/s.qx", backup = folder + "/AutoBackupOnCrash.qx";
    std::filesystem::create_directories(folder + "/work");
    AppScene.Clear(false);
    AppScene.DisplayScale = 3.5f;
    ASSERT_TRUE(SaveSceneFile(AppScene, scene.c_str()));
    CurrentSceneName.Set(scene.c_str());
    // Painted on, then the session ends.
    AppScene.DisplayScale = 7.25f;
    MarkSceneModified();
    ASSERT_TRUE(KeepSceneForNextStart());
    const std::string kept = testing_support::ReadFile(backup);
    ASSERT_EQ(SceneScaleOf(kept), 7.25f);

    // The next start: "Load".
    AppScene.Clear(false);
    SetRecent("");
    ResetCrashBackupCheckForTesting();
    answers.answers = {1};
    CheckCrashBackup();
    EXPECT_STREQ(CurrentSceneName.c_str(), scene.c_str());
    EXPECT_TRUE(IsSceneModified());
    EXPECT_EQ(AppScene.DisplayScale, 7.25f);
    std::string newest;
    EXPECT_FALSE(ui::NewestRecentFile(&newest) && newest.find("AutoBackupOnCrash") != std::string::npos) << newest;
    // Until the work is saved, the backup is its only copy on the disk.
    EXPECT_TRUE(BackupExists());
    EXPECT_EQ(SceneScaleOf(testing_support::ReadFile(scene)), 3.5f);

    // Ctrl+S writes the scene's own file; the backup goes.
    ASSERT_TRUE(ui::SaveSceneCommand());
    EXPECT_EQ(SceneScaleOf(testing_support::ReadFile(scene)), 7.25f);
    EXPECT_FALSE(BackupExists());
    EXPECT_FALSE(IsSceneModified());
    Opened::calls.clear();
    ResetCrashBackupCheckForTesting();
    CheckCrashBackup();
    EXPECT_TRUE(Opened::calls.empty());

    // Backups naming no scene file of the person's: no name, a save asks.
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"no name", WithoutLastChunk(kept)},
        {"a file that is no scene", NamingOtherFile(kept, folder + "/work/notes.txt")},
        {"the backup itself", NamingOtherFile(kept, backup)},
    };
    for (const auto& c : cases) {
        testing_support::PutFile(folder, "AutoBackupOnCrash.qx", c.file);
        AppScene.Clear(false);
        CurrentSceneName.Set(scene.c_str());
        ResetCrashBackupCheckForTesting();
        answers.answers = {1};
        CheckCrashBackup();
        EXPECT_STREQ(CurrentSceneName.c_str(), "") << c.what;
        EXPECT_TRUE(IsSceneModified()) << c.what;
        EXPECT_EQ(AppScene.DisplayScale, 7.25f) << c.what;
        EXPECT_TRUE(BackupExists()) << c.what;
    }
    AppScene.Clear(false);
}

// A tool's chunk whose XML text does not parse (one bit of it flipped) is
// damage to that chunk like any other: the opened scene lists it in the
// "FileIsBroken" box and keeps no name, so that Ctrl+S cannot write the part
// over the file; the XML editor's box about a corrupted file stays shut.
TEST_F(SceneFilesTest, AToolChunkWhoseXmlDoesNotParseIsInTheLossList) {
    RegisterPaintSceneClasses();
    paint::ResetToolRegistryForTests();
    paint::RegisterTool(&paint::GetStdPenTool(), "StdPenTool");
    paint::RegisterTool(&paint::GetStillImageTool(), "StillImageTool");
    paint::RegisterTool(&paint::GetRenderTool(), "RenderTool");
    const std::string path = folder + "/tools.qx", broken = folder + "/broken.qx";
    AppScene.Clear(false);
    ASSERT_TRUE(SaveSceneFile(AppScene, path.c_str()));
    const std::string good = testing_support::ReadFile(path);
    // One bit flipped: the last '>' of the chunk's text becomes '?', or the
    // second letter of its first end tag changes (a text the XML reader
    // would otherwise show in its own box).
    for (const char* tag : {"CMSC", "STIL", "REND"})
        for (const bool inTag : {false, true}) {
            std::string bad = good;
            size_t flip = std::string::npos;
            for (size_t at = 8; at + 8 <= good.size();) {
                uint32_t t, size;
                std::memcpy(&t, good.data() + at, 4);
                std::memcpy(&size, good.data() + at + 4, 4);
                if (t == MakeFourCC(tag))
                    flip = inTag ? good.find("</", at + 8) + 3 : good.substr(0, at + 8 + size).rfind('>');
                at += 8 + size;
            }
            ASSERT_NE(flip, std::string::npos) << tag;
            bad[flip] = char(bad[flip] ^ 1);
            testing_support::PutFile(folder, "broken.qx", bad);
            CorruptedBoxArmed = 1;
            testing_support::RecordingHooks hooks;
            answers.asked.clear();
            answers.answers = {1};
            OpenFromCommandLine(("\"" + broken + "\"").c_str());
            EXPECT_STREQ(CurrentSceneName.c_str(), "") << tag;
            const std::vector<std::string>& lost = LastSceneLoad().lost;
            ASSERT_EQ(lost.size(), 1u) << tag;
            EXPECT_NE(lost[0].find(std::string("[") + tag + "] (its text is damaged"), std::string::npos) << lost[0];
            ASSERT_EQ(answers.asked.size(), 1u) << tag;
            EXPECT_EQ(answers.asked[0].rfind("#" + broken + "\n", 0), 0u) << answers.asked[0];
            EXPECT_NE(answers.asked[0].find("|FileIsBroken"), std::string::npos) << answers.asked[0];
            for (const testing_support::MessageBoxCall& box : hooks.boxes)
                ADD_FAILURE() << tag << (inTag ? " (end tag)" : "") << ": " << box.caption << ": " << box.text;
            // The whole file opens whole.
            OpenFromCommandLine(("\"" + path + "\"").c_str());
            EXPECT_STREQ(CurrentSceneName.c_str(), path.c_str()) << tag;
        }
    paint::ResetToolRegistryForTests();
    AppScene.Clear(false);
}

// Every name a scene file's chunks bring, given as a name leading out to a
// picture of the person's: the names the program writes to (the render's
// frame folder and still) keep only their last part inside RenderedImages;
// the names that are only shown, carried into the next save or read as a
// picture stay as the file gave them; and opening the scene writes nothing
// at any of them. (The volume chunks' shader and cache names have tables of
// their own beside the volume records.)
TEST_F(SceneFilesTest, NameFieldsOfTheSceneChunks) {
    RegisterPaintSceneClasses();
    paint::ResetToolRegistryForTests();
    paint::RegisterTool(&paint::GetRenderTool(), "RenderTool");
    const std::string outside = folder + "/outside";
    std::filesystem::create_directories(outside);
    const std::string evil = "../../../../../../../../../.." + outside + "/victim.png";
    PaintScene saved;
    saved.ExchangeReturnPath.Set(evil.c_str());
    auto* layer = new OneLayerInfo();
    layer->Name.Set(evil.c_str());
    saved.Layers.Add(layer);
    auto* material = new OneMaterial();
    material->Name.Set("Skin");
    material->TexName.Set(evil.c_str());
    saved.Materials.Add(material);
    auto* part = new OneSubObject();
    part->Name.Set(evil.c_str());
    saved.SubObjects.Add(part);
    auto* target = new MRenderTarget();
    target->Name.Set("Target");
    target->ExtTextureName.Set(evil.c_str());
    saved.RenderTargets.Add(target);
    auto* set = new RTUVSet();
    set->Name.Set(evil.c_str());
    saved.UVSets.Add(set);
    auto* map = new VMapType();
    map->Name.Set(evil.c_str());
    saved.VMapTypes.Add(map);
    voxel::RenderParams& r = voxel::RenderParamsInstance();
    const std::string path = folder + "/names.qx";
    // The still's file is stored for a single picture, the frames' folder
    // for a sequence: one scene of each.
    for (int sequence = 0; sequence < 2; ++sequence) {
        r.ResetMembers(&r);
        r.RenderFramesSeq = uint8_t(sequence);
        r.RenderResult.Set(evil.c_str());
        r.SequenceName.Set((evil + "/frames").c_str());
        ASSERT_TRUE(SaveSceneFile(saved, path.c_str()));
        r.ResetMembers(&r);
        PaintScene loaded;
        LoadSceneFile(loaded, path.c_str());
        const auto first = [](auto& list) { return list.Count() > 0 && list[0] ? list[0]->Name.c_str() : "(none)"; };
        const auto layerNamed = [&](PaintScene& s) {
            for (int i = 0; i < s.Layers.Count(); ++i)
                if (s.Layers[i] && s.Layers[i]->Name.c_str() == evil) return evil;
            return std::string("(none)");
        };
        const struct {
            const char* field;
            std::string got, want;
        } cases[] = {
            {"REND RenderResult", r.RenderResult.c_str(), sequence ? "" : "victim.png"},
            {"REND SequenceName", r.SequenceName.c_str(), "frames"},
            {"EPTH", loaded.ExchangeReturnPath.c_str(), evil},
            {"LR01 layer Name", layerNamed(loaded), evil},
            {"MTLS TexName", loaded.Materials.Count() ? loaded.Materials[0]->TexName.c_str() : "", evil},
            {"OBJS Name", first(loaded.SubObjects), evil},
            {"RNTS ExtTextureName", loaded.RenderTargets.Count() ? loaded.RenderTargets[0]->ExtTextureName.c_str() : "",
             evil},
            {"UVST Name", first(loaded.UVSets), evil},
            {"VMTP Name", first(loaded.VMapTypes), evil},
        };
        for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.field << (sequence ? " (sequence)" : " (still)");
        EXPECT_TRUE(std::filesystem::is_empty(outside)) << "the load wrote outside";
    }
    r.ResetMembers(&r);
    paint::ResetToolRegistryForTests();
}

TEST_F(SceneFilesTest, TheLoaderReportsItsResult) {
    EXPECT_FALSE(LoadSceneFile(AppScene, "/s/a.qx"));
}

TEST_F(SceneFilesTest, TheFirstFrameRegistersTheMakersAndOffersTheBackup) {
    PutBackup();
    testing_support::PutFile(folder, "Undo/00000000.dat", "stale");
    answers.answers = {3};
    RegisterUndoMakers();
    EXPECT_FALSE(testing_support::PathExists(folder + "/Undo/00000000.dat"));  // the folder was emptied
    CheckCrashBackup();
    EXPECT_EQ(Opened::calls, (std::vector<std::string>{"dialog AutoBackup|PrevBackupFound Load Delete Skip"}));
}

TEST_F(SceneFilesTest, ClearingTheApplicationSceneForgetsItsFileNames) {
    CurrentSceneName.Set("/s/a.qx");
    LastSceneFilePath.Set("/s/a.qx");
    {
        PaintScene temporary;
        temporary.Clear(false);
    }
    EXPECT_STREQ(CurrentSceneName.text, "/s/a.qx");
    EXPECT_STREQ(LastSceneFilePath.text, "/s/a.qx");
    AppScene.Clear(false);
    EXPECT_TRUE(CurrentSceneName.IsEmpty());
    EXPECT_TRUE(LastSceneFilePath.IsEmpty());
}

// A load empties the scene once with the tools reset, before the chunks are
// read: the application scene's reset is not done a second time when the
// file turns out to be a scene; another scene keeps the tools until a scene
// file is found.
TEST_F(SceneFilesTest, LoadingResetsTheToolsOnce) {
    struct CountingTool : paint::BasicTool {
        int resets = 0;
        void ResetState() override { ++resets; }
    };
    static CountingTool tool;
    paint::ResetToolRegistryForTests();
    paint::RegisterTool(&tool, "CountingTool");
    // The tag and version word, then one chunk of an unread kind.
    testing_support::PutFile(folder, "scene.qx", std::string("HSEM\1\0\0\0ZZZZ\0\0\0\0", 16));
    testing_support::PutFile(folder, "other.qx", "not a scene file at all");
    PaintScene other;
    const struct {
        PaintScene* scene;
        const char* file;
        int resets;
    } cases[] = {{&AppScene, "scene.qx", 1}, {&AppScene, "other.qx", 1}, {&other, "scene.qx", 1}, {&other, "other.qx", 0}};
    for (const auto& c : cases) {
        tool.resets = 0;
        LoadSceneFile(*c.scene, (folder + "/" + c.file).c_str());
        EXPECT_EQ(tool.resets, c.resets) << (c.scene == &AppScene ? "the application scene, " : "another scene, ")
                                         << c.file;
    }
    paint::ResetToolRegistryForTests();
}

TEST_F(SceneFilesTest, EachEndOfStepCountsTheCommandLineDown) {
    CommandLineCountdown() = 2;
    ProcessCommandLine();
    EXPECT_EQ(CommandLineCountdown(), 1);
    CommandLineCountdown() = 0;
}

}  // namespace

// The layers as a scene file holds them come back sound: a negative id takes
// the next free id, the first layer of a repeated id goes, and the layer
// saved as current is the current one with its values in the layer panel.
TEST_F(SceneFilesTest, ReadLayersGetSoundIdsAndTheSavedLayerIsCurrent) {
    RegisterPaintSceneClasses();
    PaintScene& s = AppScene;
    const std::string path = folder + "/layers.qx";
    // Two faces of 2 x 2 micro-vertices, layers of ids 1, 2 and 3 with paint
    // of its own on face 0, then the ids renamed.
    auto build = [&](const std::vector<int>& ids, int current) {
        s.Clear(false);
        scene_testing::BuildQuadGrid(s, 2);
        for (int f = 0; f < 2; ++f) {
            FacePatch& p = s.Faces[f];
            p.Width = p.Height = 2;
            p.MicroVertices = static_cast<PatchMicroVertex*>(::operator new(4 * sizeof(PatchMicroVertex)));
            std::memset(static_cast<void*>(p.MicroVertices), 0, 4 * sizeof(PatchMicroVertex));
        }
        for (size_t i = 0; i < ids.size(); ++i) {
            const int id = paint::AddLayer(s, false, -1, int(i) + 1);
            FaceLayerBlock* b = paint::GetFaceLayerData(s, 0, id, true);
            ASSERT_NE(b, nullptr);
            for (int k = 0; k < 4; ++k) b->Data[k].Color = 0xFF000000u | uint32_t(10 * (i + 1) + k);
            s.GetLayerById(id)->Brightness = 0.1f * float(i + 1);
        }
        for (size_t i = 0; i < ids.size(); ++i) {
            const int from = int(i) + 1;
            for (FaceLayerBlock& b : s.Faces[0].LayerBlocks)
                if (b.LayerID == from) b.LayerID = 100 + ids[i];
        }
        for (int i = 0; i < s.Layers.NValues; ++i)
            if (s.Layers[i]->LayerID >= 1) s.Layers[i]->LayerID = 100 + ids[size_t(s.Layers[i]->LayerID - 1)];
        for (FaceLayerBlock& b : s.Faces[0].LayerBlocks) b.LayerID -= b.LayerID >= 50 ? 100 : 0;
        for (int i = 0; i < s.Layers.NValues; ++i) s.Layers[i]->LayerID -= s.Layers[i]->LayerID >= 50 ? 100 : 0;
        s.CurrentLayerId = current;
        ASSERT_TRUE(SaveSceneFile(s, path.c_str()));
        s.Clear(false);
        ASSERT_TRUE(LoadSceneFile(s, path.c_str()));
    };
    auto ids = [&] {
        std::vector<int> out;
        for (int i = 0; i < s.Layers.NValues; ++i)
            if (s.Layers[i]->LayerID != 0) out.push_back(s.Layers[i]->LayerID);
        return out;
    };
    build({1, -1, 1}, 1);
    EXPECT_EQ(ids(), (std::vector<int>{2, 1}));

    build({1, 2, 3}, 2);
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(s.CurrentLayerId, 2);
    EXPECT_FLOAT_EQ(ui::CurrentLayerEdits().Brightness.edited, 0.2f);
    EXPECT_FLOAT_EQ(ui::CurrentLayerEdits().Brightness.applied, 0.2f);
    s.Clear(false);
}

}  // namespace scene

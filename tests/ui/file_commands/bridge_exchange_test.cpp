// The bridge's exchange folders: the applications registered there, the
// answer files of an export, the watcher of "import.txt" and the option
// texts of the import file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scene/file/scene_files.h"
#include "tests/support/temp_files.h"
#include "ui/file_commands/bridge_exchange.h"
#include "ui/menus/bridge_import.h"
#include "ui/options/user_folders.h"

namespace {

using testing_support::PathExists;
using testing_support::PutFile;
using testing_support::ReadFile;

// The documents folder (and with it both exchange folders) in a home of the
// test's own.
class ExchangeFolders : public ::testing::Test {
protected:
    // The environment is redirected first and the remembered user data root dropped after it, so
    // that both exchange paths are worked out again below the temporary home. The paths must end
    // in a separator, as the tests append names to them directly.
    void SetUp() override {
        home_ = testing_support::MakeTempDir("quil_exchange_");
        Keep("HOME", home_);
        Keep("XDG_CONFIG_HOME", home_ + "/config");
        ui::ForgetUserDataRoot();
        current_ = *ui::GetExchangePath("", 0);
        previous_ = *ui::GetExchangePath("", 1);
        // Position 0 means the path begins with the home. The check is fatal because Put cuts that
        // prefix off by its length.
        ASSERT_EQ(current_.rfind(home_, 0), 0u) << current_;
        savedLast_ = scene::LastSceneFilePath.text ? scene::LastSceneFilePath.text : "";
        scene::LastSceneFilePath.Set("");
        ui::BridgeExportedTextures().clear();
    }
    // The environment goes back before the root is forgotten, so the next lookup resolves in the
    // real home. The two lists and the last scene path are shared by the whole process and would
    // otherwise reach the next test.
    void TearDown() override {
        for (auto& [name, value] : saved_) {
            // The flag tells a variable that was unset from one that was empty.
            if (value.second)
                ::setenv(name.c_str(), value.first.c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        ui::ForgetUserDataRoot();
        ui::BridgeApplications().clear();
        ui::BridgeExportedTextures().clear();
        scene::LastSceneFilePath.Set(savedLast_.c_str());
        testing_support::RemoveTree(home_);
    }
    void Keep(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        // The old value is copied before setenv runs, since that call may invalidate the pointer
        // getenv returned.
        saved_.push_back({name, {old ? old : "", old != nullptr}});
        ::setenv(name, value.c_str(), 1);
    }

    // A file in a folder below the home.
    void Put(const std::string& folder, const char* name, const std::string& text) const {
        // PutFile wants a path relative to the home: with the home "/tmp/h", the folder
        // "/tmp/h/x/Painter" becomes "x/Painter".
        PutFile(home_, folder.substr(home_.size() + 1) + "/" + name, text);
    }

    std::string home_, current_, previous_, savedLast_;
    std::vector<std::pair<std::string, std::pair<std::string, bool>>> saved_;
};

// The pointer leads into the shared list and holds only until that list is rebuilt or cleared; an
// unregistered name gives nullptr.
const ui::BridgeApplication* Find(const std::string& name) {
    for (const ui::BridgeApplication& a : ui::BridgeApplications())
        if (a.Name == name) return &a;
    return nullptr;
}

TEST_F(ExchangeFolders, ApplicationsAreReadFromTheirFolders) {
    struct File {
        const char* name;
        // A std::string can hold a zero byte: "Zeroed" passes all 7 bytes, and the command read
        // back still stops at "go".
        std::string text;
    };
    struct Case {
        const char* folder;
        std::vector<File> files;
        bool registered;
        std::string run, params, process, extension;
        bool fullPaths;
    };
    // The presence of run.txt decides the registration, even when it is empty. The command is its
    // first line with trailing blanks kept, while the parameters keep their inner line break and
    // lose the blanks at the end. Without a usable process.txt the process is the command's file
    // name less its extension, "/opt/painter/app.exe" giving "app". The extension falls back to
    // "obj" when its file is missing or empty, but not when it holds blanks.
    const std::vector<Case> cases = {
        {"Painter", {{"run.txt", "/opt/painter/app.exe\r\n"}}, true, "/opt/painter/app.exe", "", "app", "obj", false},
        {"Empty", {{"run.txt", ""}}, true, "", "", "", "obj", false},
        {"NoRun", {{"params.txt", "-x"}, {"extension.txt", "fbx"}}, false, "", "", "", "", false},
        {"Full",
         {{"run.txt", "C:\\Tools\\Mod.eler.exe \t\r\n\r\n"},
          {"params.txt", "-open\r\nsecond line \r\n"},
          {"process.txt", "modeler\n"},
          {"extension.txt", "fbx\r\n"},
          {"need_full_tex_path.txt", ""}},
         true, "C:\\Tools\\Mod.eler.exe \t", "-open\r\nsecond line", "modeler", "fbx", true},
        // Blanks only: an empty extension, and the process from the command.
        {"Blank", {{"run.txt", "tool"}, {"extension.txt", " \r\n"}, {"process.txt", "\r\n"}}, true, "tool", "",
         "tool", "", false},
        {"Zeroed", {{"run.txt", std::string("go\0tail", 7)}, {"extension.txt", ""}}, true, "go", "", "go", "obj",
         false},
    };
    for (const Case& c : cases)
        for (const File& f : c.files) Put(current_ + c.folder, f.name, f.text);
    ui::RegisterBridgeApplications();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const ui::BridgeApplication* a = Find(c.folder);
        ASSERT_EQ(a != nullptr, c.registered);
        if (!a) continue;
        EXPECT_EQ(a->RunCommand, c.run);
        EXPECT_EQ(a->RunParameters, c.params);
        EXPECT_EQ(a->ProcessName, c.process);
        EXPECT_EQ(a->Extension, c.extension);
        EXPECT_EQ(a->NeedFullTexturePath, c.fullPaths);
        EXPECT_EQ(a->FolderPath, current_ + c.folder + "\\");
        EXPECT_EQ(a->ExportFilePath, current_ + c.folder + "\\export.txt");
    }
    // Six folders less "NoRun".
    EXPECT_EQ(ui::BridgeApplications().size(), 5u);
}

TEST_F(ExchangeFolders, TheCurrentVersionWinsAndARebuildDoesNotDouble) {
    Put(previous_ + "Painter", "run.txt", "/old/painter");
    Put(previous_ + "Sculptor", "run.txt", "/old/sculptor");
    Put(current_ + "Painter", "run.txt", "/new/painter");
    // The second round starts with a filled list: the size stays 2 only if a registration replaces
    // the list instead of appending to it.
    for (int round = 0; round < 2; ++round) {
        ui::RegisterBridgeApplications();
        ASSERT_EQ(ui::BridgeApplications().size(), 2u);
        EXPECT_EQ(ui::BridgeApplications()[0].Name, "Painter");
        EXPECT_EQ(ui::BridgeApplications()[0].RunCommand, "/new/painter");
        EXPECT_EQ(ui::BridgeApplications()[1].RunCommand, "/old/sculptor");
    }
    // An application removed while the program runs is gone at the next build.
    testing_support::RemoveTree(previous_ + "Sculptor");
    ui::RegisterBridgeApplications();
    EXPECT_EQ(ui::BridgeApplications().size(), 1u);
}

TEST_F(ExchangeFolders, AnswerFilesAreWrittenByteForByte) {
    ui::AddBridgeExportedTexture("Body", "UV0", "color", "/out/body_color.png");
    ui::AddBridgeExportedTexture("Body", "UV0", "nmap", "/out/body_nmap.png");
    scene::LastSceneFilePath.Set("/scenes/boat.qx");
    // Nothing creates this folder beforehand, so the write has to make the missing parents.
    const std::string target = home_ + "/apps/Painter/export.txt";
    ui::WriteBridgeExportFilesTo("/out/model.obj", target);
    const std::string textures =
        "Body\r\nUV0\r\ncolor\r\n/out/body_color.png\r\nBody\r\nUV0\r\nnmap\r\n/out/body_nmap.png\r\n";
    // The texture list and the scene answer go to both exchange folders, while the explicit target
    // takes the place of the "export.txt" there.
    for (const std::string& folder : {current_, previous_}) {
        EXPECT_EQ(ReadFile(folder + "textures.txt"), textures);
        EXPECT_EQ(ReadFile(folder + "last_saved_qx_file.txt"), "/scenes/boat.qx");
        EXPECT_FALSE(PathExists(folder + "export.txt"));
    }
    EXPECT_EQ(ReadFile(target), "/out/model.obj");
    // Writing empties the list, so the next export does not repeat these textures.
    EXPECT_TRUE(ui::BridgeExportedTextures().empty());

    // The next export without maps and without a saved scene: an empty list,
    // the old scene answer kept, "export.txt" in every folder.
    scene::LastSceneFilePath.Set("");
    ui::WriteBridgeExportFiles("/out/back.obj");
    for (const std::string& folder : {current_, previous_}) {
        EXPECT_TRUE(PathExists(folder + "textures.txt"));
        EXPECT_EQ(ReadFile(folder + "textures.txt"), "");
        EXPECT_EQ(ReadFile(folder + "last_saved_qx_file.txt"), "/scenes/boat.qx");
        EXPECT_EQ(ReadFile(folder + "export.txt"), "/out/back.obj");
        // No temporary file stays behind.
        int entries = 0;
        for (auto& e : std::filesystem::directory_iterator(folder)) entries += e.is_regular_file();
        EXPECT_EQ(entries, 3);
    }
}

// ---- the watcher

std::mutex probeLock;
// The watcher's thread appends here, so access goes through probeLock; the test leaves the lock
// out only while no watcher runs.
std::vector<std::string> probed;
std::string present;

bool CountingProbe(const char* path) {
    std::lock_guard<std::mutex> hold(probeLock);
    probed.push_back(path);
    return path == present;
}

TEST(BridgeWatcher, RaisesTheFlagFromTheSecondFolderAndOpensNothingWhileRaised) {
    ui::BridgeImportPending.store(false);
    probed.clear();
    present = "/second/import.txt";
    const std::vector<std::string> paths = {"/first/import.txt", "/second/import.txt"};
    std::atomic<bool> stop{false};
    const auto start = std::chrono::steady_clock::now();
    std::thread watcher(ui::BridgeWatchLoop, paths, &CountingProbe, &stop);
    // The limit of 3 seconds makes a watcher that never raises the flag fail the test instead of
    // hanging it.
    while (!ui::BridgeImportPending.load() && std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(ui::BridgeImportPending.load());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
    // Up to the join the checks are EXPECT ones: a fatal return with the thread still joinable
    // would end the whole process. The loop runs until this flag is set, so it has to come before
    // the join.
    stop.store(true);
    watcher.join();
    {
        std::lock_guard<std::mutex> hold(probeLock);
        // Further passes may have run before the stop was seen, but with the flag raised they add
        // nothing.
        EXPECT_EQ(probed, paths);  // one pass, every path in order
    }
    // While the flag is raised a pass opens nothing; once cleared it looks again.
    probed.clear();
    ui::BridgeWatchPass(paths, &CountingProbe);
    EXPECT_TRUE(probed.empty());
    ui::BridgeImportPending.store(false);
    // An empty text matches neither path, so both are tried and the flag stays down.
    present.clear();
    ui::BridgeWatchPass(paths, &CountingProbe);
    EXPECT_EQ(probed.size(), 2u);
    EXPECT_FALSE(ui::BridgeImportPending.load());
}

// ---- option texts

TEST(BridgeOptionTexts, BracketValuesAndNames) {
    struct Case {
        std::string text;
        const char* key;
        std::string value;
        int number;
    };
    // Longer than a value may be: of the 70 characters 63 are kept.
    const std::string longValue(70, 'x');
    // The first occurrence of the key counts, and its value must be closed by "]". As a number, a
    // missing key gives -1, an empty, unclosed or non-numeric value gives 0, and one that is too
    // large stops at 2147483647.
    const std::vector<Case> cases = {
        {"a [SwapYZ=1] b", "[SwapYZ=", "1", 1},
        {"no key here", "[SwapYZ=", "", -1},
        {"[SwapYZ=]", "[SwapYZ=", "", 0},
        {"[DisplExt=tif]", "[DisplExt=", "tif", 0},
        {"[DisplExt=tif", "[DisplExt=", "", 0},
        {"[DisplExt=" + longValue + "]", "[DisplExt=", std::string(63, 'x'), 0},
        {"[ExportColor=-7][ExportColor=3]", "[ExportColor=", "-7", -7},
        {"[ExportColor=99999999999]", "[ExportColor=", "99999999999", 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ui::GetBracketText(c.text, c.key), c.value);
        EXPECT_EQ(ui::GetBracketInt(c.text, c.key), c.number);
    }
    // The empty string ends the list just as a null pointer does.
    const char* const list[] = {"TGA", "PNG", "", "EXR"};
    EXPECT_TRUE(ui::IsNameInList("PNG", list));
    EXPECT_FALSE(ui::IsNameInList("png", list));
    EXPECT_FALSE(ui::IsNameInList("EXR", list));  // after the end of the list
    const char* const nullEnded[] = {"A", nullptr};
    EXPECT_TRUE(ui::IsNameInList("A", nullEnded));
}

}  // namespace

#include "scene/draw/exit_confirm.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "app/startup/app_flags.h"
#include "app/startup/app_main.h"
#include "scene/model/app_frame.h"
#include "ui/options/app_options.h"
#include "comms/core/automation.h"
#include "comms/core/log.h"
#include "scene/picks/cursor_pick.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "scene/file/undo_store.h"
#include "tests/support/temp_files.h"
#include "ui/options/app_options.h"
#include "paint/tools/tool_registry.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"

namespace scene {
namespace {

constexpr uint32_t kStepTag = MakeFourCC("EXIT");

// Counts the steps undone.
class CountingUndo : public BasicUndoMaker {
public:
    static inline int applied = 0;
    uint32_t GetTag() override { return kStepTag; }
    void Apply(BinStream&) override { ++applied; }
};

// The exit runs against the real undo store, option files and modal dialog:
// a user data folder of its own, the options marked as read (so that they
// are written), and the dialog answered in place of a person. The save
// command and the tools' and pens' exit steps are the program's own.
struct ExitFixture : ::testing::Test {
    static inline std::vector<std::string> log;

    std::string folder;
    app::AppFlags savedFlags;
    comms::AutomationState savedAutomation;

    static void Listen(const char* entry) {
        if (std::string(entry).find("Attempt to exit") != std::string::npos) log.push_back("log");
    }

    void SetUp() override {
        folder = testing_support::MakeTempDir("quil_exit_");
        app::SetUserDataFolderForTesting(folder.c_str());
        savedFlags = app::Flags();
        savedAutomation = comms::Automation();
        app::Flags() = app::AppFlags{};
        comms::Automation().mode = 0;
        comms::Automation().runRequested = 0;
        ui::SetOptionsLoadedForTesting(true);
        FreeUndoMakers();
        UndoStore() = UndoStoreState{};
        ClearUndoStore();
        AddUndoMaker(new CountingUndo);
        CountingUndo::applied = 0;
        log.clear();
        comms::SetLogListener(Listen);
    }
    void TearDown() override {
        comms::SetLogListener(nullptr);
        ui::SetOptionsLoadedForTesting(false);
        ui::Dialog() = ui::DialogState{};
        app::Flags() = savedFlags;
        comms::Automation() = savedAutomation;
        FreeUndoMakers();
        UndoStore() = UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
    }
    // An edit that can be undone: the scene is modified from then on.
    static void Edit() {
        MemoryBinStream record;
        record.WriteDWORD(int(kStepTag));
        record.WriteDWORD(0);
        PushUndoChunk(record);
    }
    bool OptionsWritten() const {
        return std::filesystem::exists(app::UserDataFile("Options.xml")) &&
               std::filesystem::exists(app::UserDataFile("Options_Hotkeys.xml"));
    }
    void ForgetOptions() const {
        std::filesystem::remove(app::UserDataFile("Options.xml"));
        std::filesystem::remove(app::UserDataFile("Options_Hotkeys.xml"));
    }
};

TEST_F(ExitFixture, RenderInProgressRefusesWithoutAsking) {
    app::Flags().renderingInProgress = true;
    app::Flags().exitPromptActive = true;
    Edit();
    testing_support::ModalAnswers answers({2});
    EXPECT_TRUE(ConfirmExit());
    EXPECT_TRUE(OptionsWritten());
    EXPECT_EQ(log, std::vector<std::string>{"log"});
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_FALSE(app::Flags().exitPromptActive);
    EXPECT_FALSE(app::Flags().exitConfirmed);
    EXPECT_TRUE(IsSceneModified());
}

TEST_F(ExitFixture, AutomationRunHandsControlBack) {
    comms::Automation().runRequested = 1;
    Edit();
    testing_support::ModalAnswers answers({2});
    EXPECT_TRUE(ConfirmExit());
    EXPECT_EQ(comms::Automation().mode, 1);
    EXPECT_EQ(comms::Automation().runRequested, 0);
    EXPECT_TRUE(OptionsWritten());
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_FALSE(app::Flags().exitPromptActive);
    EXPECT_FALSE(app::Flags().quitRequest);
}

TEST_F(ExitFixture, UnmodifiedSceneExitsWithoutDialog) {
    testing_support::ModalAnswers answers({3});
    EXPECT_FALSE(ConfirmExit());
    EXPECT_TRUE(OptionsWritten());
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_TRUE(app::Flags().exitConfirmed);
    EXPECT_TRUE(app::Flags().quitRequest);
    EXPECT_TRUE(app::Flags().exitPromptActive);
}

// A tool that counts its exit preparations.
class ExitTool : public paint::BasicTool {
public:
    int exits = 0;
    void OnExit() override { ++exits; }
};

TEST_F(ExitFixture, EveryToolPreparesForTheExitOncePastTheRefusals) {
    static ExitTool first, second;  // the registry keeps them for the run
    paint::RegisterTool(&first, "ExitToolA");
    paint::RegisterTool(&second, "ExitToolB");
    const int a = first.exits, b = second.exits;
    app::Flags().renderingInProgress = true;
    EXPECT_TRUE(ConfirmExit());
    EXPECT_EQ(first.exits, a) << "a refused exit asks no tool";
    app::Flags().renderingInProgress = false;
    testing_support::ModalAnswers answers({3});
    EXPECT_FALSE(ConfirmExit());
    EXPECT_EQ(first.exits, a + 1);
    EXPECT_EQ(second.exits, b + 1);
}

// The answers of the save question on a modified scene. The scene has no
// name and no file name is chosen for it, so the save command answers false:
// "Save" refuses the exit and keeps the history.
TEST_F(ExitFixture, Answers) {
    struct Case {
        int press;
        bool refused;
        bool confirmed;
        bool quit;
        bool historyKept;
    } cases[] = {
        {2, false, true, true, false},  // Exit: the history goes
        {1, true, false, false, true},  // Save, whose file dialog is cancelled
        {3, true, false, false, true},  // Cancel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.press);
        app::Flags() = app::AppFlags{};
        ClearUndoStore();
        Edit();
        ForgetOptions();
        testing_support::ModalAnswers answers({c.press});
        testing_support::ScriptedDialogs dialogs;
        CurrentSceneName.Set("");  // Save then asks for a name
        int fileDialogs = 0;
        dialogs.file = [&](const win32::FileDialogRequest&) {
            ++fileDialogs;
            return win32::FileDialogAnswer{};
        };
        EXPECT_EQ(ConfirmExit(), c.refused);
        EXPECT_EQ(fileDialogs, c.press == 1 ? 1 : 0);
        EXPECT_TRUE(OptionsWritten());
        EXPECT_EQ(answers.asked, std::vector<std::string>{"WANT_TO_SAVE|EXIT_PROGRAM"});
        EXPECT_EQ(app::Flags().exitConfirmed, c.confirmed);
        EXPECT_EQ(app::Flags().quitRequest, c.quit);
        EXPECT_EQ(app::Flags().exitPromptActive, !c.refused);
        EXPECT_EQ(IsSceneModified(), c.historyKept);
        EXPECT_EQ(UndoStore().cursor, c.historyKept ? 1 : 0);
    }
}

TEST_F(ExitFixture, UndoCommandUndoesOneStep) {
    Edit();
    Edit();
    UndoCommand();
    EXPECT_EQ(CountingUndo::applied, 1);
    EXPECT_EQ(UndoStore().cursor, 1);
}

TEST_F(ExitFixture, OptionsSaveAndTheFrameReads) {
    SaveOptionsOnExit();
    EXPECT_TRUE(OptionsWritten());

    // The rebuild's save and the close request's exit query.
    ForgetOptions();
    ui::Options().SaveAllOptions(false, true, true);
    EXPECT_TRUE(OptionsWritten());
    EXPECT_FALSE(ConfirmExit());  // unmodified scene
    // The application's scene's textures; an external picture's are not its own.
    auto* rt = new MRenderTarget;
    rt->Textures[0] = 4, rt->Textures[1] = 5, rt->Textures[2] = 6;
    auto* ext = new MRenderTarget;
    ext->UseExternalTexture = true;
    ext->Textures[0] = 9;
    AppScene.RenderTargets.Add(rt);
    AppScene.RenderTargets.Add(ext);
    EXPECT_EQ(AppScene.RenderTargets.NValues, 2);
    int out[3];
    RenderTargetTextures(0, out);
    EXPECT_EQ((std::vector<int>{out[0], out[1], out[2]}), (std::vector<int>{4, 5, 6}));
    RenderTargetTextures(1, out);
    EXPECT_EQ(out[0], -1);
    RenderTargetTextures(2, out);
    EXPECT_EQ(out[2], -1);
    rt->Textures[0] = rt->Textures[1] = rt->Textures[2] = -1;
    ext->Textures[0] = -1;
    AppScene.Clear(true);
}

}  // namespace
}  // namespace scene

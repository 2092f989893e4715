/*
 * Checks the exit decision: ConfirmExit returns true to refuse the exit and false to let it go
 * ahead. The fixture replaces the scene hooks with recorders that append to one shared list, so a
 * test can compare the exact order of side effects as well as the application flags left behind.
 * The last tests cover the undo command and the hook slots that the installers fill, calling some
 * of them through the tables.
 */
#include "scene/exit_confirm.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_flags.h"
#include "app/frame_hooks.h"
#include "app/paintroom_hooks.h"
#include "comms/core/automation.h"
#include "comms/core/log.h"
#include "scene/cursor_pick.h"
#include "scene/paint_scene.h"
#include "scene/scene_hooks.h"

namespace scene {
namespace {

// Records every call the exit code makes outside the scene, in order.
struct ExitFixture : ::testing::Test {
    // Static because the hook lambdas capture nothing and Log is a plain function; SetUp resets
    // these values, as they outlive a single test.
    static inline std::vector<std::string> calls;
    static inline bool modified = false;
    // What the faked dialog returns: 1 saves first, 2 exits without saving, and the other values
    // tested (0, 3, -1) cancel.
    static inline int answer = 0;
    static inline bool saveWorks = true;

    scene_hooks::Table savedHooks;
    app::AppFlags savedFlags;
    comms::AutomationState savedAutomation;

    static void Log(const char* entry) {
        // Other log messages are ignored, so unrelated logging cannot disturb the compared
        // sequences.
        if (std::string(entry).find("Attempt to exit") != std::string::npos) calls.push_back("log");
    }

    void SetUp() override {
        // The copies are taken before anything is changed; TearDown writes them back whole.
        savedHooks = scene_hooks::Get();
        savedFlags = app::Flags();
        savedAutomation = comms::Automation();
        app::Flags() = app::AppFlags{};
        comms::Automation().mode = 0;
        comms::Automation().runRequested = 0;
        calls.clear();
        modified = false, answer = 0, saveWorks = true;
        scene_hooks::Table& t = scene_hooks::Get();
        // The three arguments become digits in order: (false, true, true) is recorded as "options
        // 011".
        t.saveAllOptions = [](bool a, bool b, bool c) {
            calls.push_back(std::string("options ") + (a ? "1" : "0") + (b ? "1" : "0") + (c ? "1" : "0"));
        };
        t.toolsOnAppExit = [] { calls.push_back("tools"); };
        t.savePenSettings = [] { calls.push_back("pens"); };
        t.isSceneModified = [] { return modified; };
        t.showModalDialog = [](const char* text, const char* caption) {
            calls.push_back(std::string("ask ") + text + " " + caption);
            return answer;
        };
        t.clearUndoStore = [] { calls.push_back("clear undo"); };
        t.saveSceneCommand = [] {
            calls.push_back("save");
            return saveWorks;
        };
        t.freeFaceBufferCache = [] { calls.push_back("free cache"); };
        t.undoStep = [] { calls.push_back("undo"); };
        comms::SetLogListener(Log);
    }
    void TearDown() override {
        comms::SetLogListener(nullptr);
        scene_hooks::Get() = savedHooks;
        app::Flags() = savedFlags;
        comms::Automation() = savedAutomation;
    }
};

TEST_F(ExitFixture, RenderInProgressRefusesWithoutAsking) {
    app::Flags().renderingInProgress = true;
    // Set beforehand to show that a refusal clears it. The scene is modified too, so the missing
    // "ask" entry proves that the render check comes before the question.
    app::Flags().exitPromptActive = true;
    modified = true;
    EXPECT_TRUE(ConfirmExit());
    EXPECT_EQ(calls, (std::vector<std::string>{"options 111", "log"}));
    EXPECT_FALSE(app::Flags().exitPromptActive);
    EXPECT_FALSE(app::Flags().exitConfirmed);
}

TEST_F(ExitFixture, AutomationRunHandsControlBack) {
    comms::Automation().runRequested = 1;
    modified = true;
    EXPECT_TRUE(ConfirmExit());
    // The request is consumed: runRequested goes from 1 to 0 while mode goes from 0 to 1, and no
    // quit is requested.
    EXPECT_EQ(comms::Automation().mode, 1);
    EXPECT_EQ(comms::Automation().runRequested, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"options 111", "log"}));
    EXPECT_FALSE(app::Flags().exitPromptActive);
    EXPECT_FALSE(app::Flags().quitRequest);
}

TEST_F(ExitFixture, UnmodifiedSceneExitsWithoutDialog) {
    EXPECT_FALSE(ConfirmExit());
    EXPECT_EQ(calls, (std::vector<std::string>{"options 111", "log", "tools", "pens"}));
    EXPECT_TRUE(app::Flags().exitConfirmed);
    EXPECT_TRUE(app::Flags().quitRequest);
    // Stays set after an accepted exit, whereas a refusal leaves it false.
    EXPECT_TRUE(app::Flags().exitPromptActive);
}

// The answers of the save question on a modified scene.
TEST_F(ExitFixture, Answers) {
    struct Case {
        int answer;
        bool saveWorks;
        bool refused;
        bool confirmed;
        // Answers 1 and 2 both confirm the exit, but only 2 also raises the quit request.
        bool quit;
        // The undo store is cleared only once the exit is certain: a failed save ends after "save"
        // and keeps it.
        std::vector<std::string> tail;  // calls after the question
    } cases[] = {
        {2, true, false, true, true, {"clear undo"}},
        {1, true, false, true, false, {"save", "clear undo"}},
        {1, false, true, false, false, {"save"}},
        {0, true, true, false, false, {}},
        {3, true, true, false, false, {}},
        {-1, true, true, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << c.answer << " save " << c.saveWorks);
        // SetUp runs once for the whole table, so each case has to clear the flags and calls of
        // the previous one.
        app::Flags() = app::AppFlags{};
        calls.clear();
        modified = true, answer = c.answer, saveWorks = c.saveWorks;
        EXPECT_EQ(ConfirmExit(), c.refused);
        std::vector<std::string> expected{"options 111", "log", "tools", "pens", "ask WANT_TO_SAVE EXIT_PROGRAM"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(app::Flags().exitConfirmed, c.confirmed);
        EXPECT_EQ(app::Flags().quitRequest, c.quit);
        EXPECT_EQ(app::Flags().exitPromptActive, !c.refused);
    }
}

TEST_F(ExitFixture, WithoutServicesAModifiedSceneIsNotLost) {
    // With the recorders gone, the modified flag set next has no hook to report it.
    scene_hooks::Get() = scene_hooks::Table{};
    modified = true;
    // No undo store: nothing reports changes, the exit goes ahead.
    EXPECT_FALSE(ConfirmExit());
    // An undo store without a dialog: the question counts as cancelled.
    scene_hooks::Get().isSceneModified = [] { return true; };
    // The accepted exit above left its flags set; without this reset the final exitConfirmed check
    // would see the old value.
    app::Flags() = app::AppFlags{};
    EXPECT_TRUE(ConfirmExit());
    EXPECT_FALSE(app::Flags().exitConfirmed);
}

TEST_F(ExitFixture, UndoCommandFreesTheCacheFirst) {
    UndoCommand();
    EXPECT_EQ(calls, (std::vector<std::string>{"free cache", "undo"}));
}

TEST_F(ExitFixture, OptionsSaveAndFrameSlots) {
    SaveOptionsOnExit();
    EXPECT_EQ(calls, (std::vector<std::string>{"options 111"}));

    app::frame_hooks::Table saved = app::frame_hooks::Get();
    // Starting from an empty table proves that the slots checked below were filled by the
    // installer. The fixture does not save this table, so the test restores it itself.
    app::frame_hooks::Get() = app::frame_hooks::Table{};
    InstallSceneAppHooks();
    app::frame_hooks::Table& frame = app::frame_hooks::Get();
    ASSERT_TRUE(frame.queryExit && frame.saveAllOptions);
    calls.clear();
    frame.saveAllOptions(false, true, true);
    frame.saveAllOptions(true, true, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"options 011", "options 111"}));
    EXPECT_FALSE(frame.queryExit());  // unmodified scene
    // The programs' scene installer includes these slots.
    app::frame_hooks::Get() = app::frame_hooks::Table{};
    InstallSceneFrameHooks();
    EXPECT_EQ(app::frame_hooks::Get().queryExit, &ConfirmExit);
    app::frame_hooks::Get() = saved;
    app::paintroom_hooks::Table savedRoom = app::paintroom_hooks::Get();
    app::paintroom_hooks::Get() = app::paintroom_hooks::Table{};
    // The same installer also fills the paint room table, which is emptied first for the same
    // reason.
    InstallSceneAppHooks();
    app::paintroom_hooks::Table& room = app::paintroom_hooks::Get();
    EXPECT_TRUE(room.refreshPaintModel);
    ASSERT_TRUE(room.renderTargetCount && room.renderTargetTextures);
    // The application's scene's textures; an external picture's are not its own.
    auto* rt = new MRenderTarget;
    rt->Textures[0] = 4, rt->Textures[1] = 5, rt->Textures[2] = 6;
    auto* ext = new MRenderTarget;
    ext->UseExternalTexture = true;
    ext->Textures[0] = 9;
    // The count of 2 below relies on AppScene holding no render targets before these are added.
    AppScene.RenderTargets.Add(rt);
    AppScene.RenderTargets.Add(ext);
    EXPECT_EQ(room.renderTargetCount(), 2);
    int out[3];
    room.renderTargetTextures(0, out);
    EXPECT_EQ((std::vector<int>{out[0], out[1], out[2]}), (std::vector<int>{4, 5, 6}));
    // The external target does hold id 9, but the hook answers -1 for it.
    room.renderTargetTextures(1, out);
    EXPECT_EQ(out[0], -1);
    // Index 2 is one past the last target; the hook answers -1 here as well.
    room.renderTargetTextures(2, out);
    EXPECT_EQ(out[2], -1);
    // The invented ids are withdrawn before Clear, so that it does not meet numbers with no real
    // texture behind them.
    rt->Textures[0] = rt->Textures[1] = rt->Textures[2] = -1;
    ext->Textures[0] = -1;
    AppScene.Clear(true);
    app::paintroom_hooks::Get() = savedRoom;
}

}  // namespace
}  // namespace scene

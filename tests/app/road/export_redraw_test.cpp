// An export asked for through its menu item in the real program: its file
// dialog and its message boxes are windows of another program over the
// program's, and the program's window is drawn again as soon as each closes,
// before the export goes on. Without that the next box stands over the
// picture of the closed window until the export is over.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "scene/model/paint_scene.h"
#include "script/commands.h"
#include "tests/app/road/road_driver.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"

namespace {

using road::Script;

constexpr const char* kModel =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n";

// Counts the frames the program draws (layer 4 is drawn in every frame).
struct FrameCounter : comms::cWidget {
    int frames = 0;
    void OnRender() override { ++frames; }
};

class ExportRedraw : public road::ProgramRun {};

TEST_F(ExportRedraw, TheWindowIsDrawnBetweenTheFileDialogAndTheExportsBoxes) {
    if (user.empty()) return;  // skipped
    testing_support::PutFile(user, "text.xml",
                             testing_support::ReadFile(std::string(QUIL_APP_DIR) + "/Languages/English.xml"));
    const std::string obj = user + "/quad.obj";
    std::ofstream(obj) << kModel;
    testing_support::ModalAnswers answers({1});  // the import question, the map's options: Ok

    auto* counter = new FrameCounter;
    comms::AddWidget(counter, 4);
    int atDialog = -1;
    std::vector<int> atBoxes;
    std::string exported, captions;
    testing_support::ScriptedDialogs dialogs;
    dialogs.file = [&](const win32::FileDialogRequest& r) {
        atDialog = counter->frames;
        win32::FileDialogAnswer a;
        a.ok = !r.filters.empty() && !r.filters[0].patterns.empty();
        if (a.ok) exported = a.path = user + "/disp" + r.filters[0].patterns[0].substr(1);
        return a;
    };
    dialogs.message = [&](const win32::MessageBoxRequest& r) {
        atBoxes.push_back(counter->frames);
        captions += r.caption + "\n";
        return 1;
    };

    auto* script = new Script;
    script->Until([] { return scene::AppScene.Faces.Count() > 0; });
    script->Wait(3);
    // Textures > Export > Displacement of all layers. The frame the dialog
    // draws runs this widget too: the step runs once.
    auto started = std::make_shared<bool>(false);
    script->Until([started] {
        if (*started) return false;
        *started = true;
        ui::BaseWidget* item = script::FindWidgetByName("$SAVE_LAYERS_DISP");
        if (item) script::ClickWidget(item);
        return true;
    });
    script->Wait(3);
    const int code = Run(obj, script);
    comms::RemoveWidget(counter, true);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(Script::stoppedAt, Script::stepCount);
    ASSERT_GE(atDialog, 0) << "the export asked for no file";
    EXPECT_TRUE(testing_support::PathExists(exported)) << exported;
    // The question of the islands' gutters, then the map's coefficient, each
    // over the window drawn after the window before it closed.
    EXPECT_EQ(captions, "Saving the texture\nSaving the displacement map\n");
    ASSERT_EQ(atBoxes.size(), 2u);
    EXPECT_GT(atBoxes[0], atDialog) << "the first box came up over the window as the file dialog had left it";
    EXPECT_GT(atBoxes[1], atBoxes[0]) << "the second box came up over the window as the first box had left it";
}

}  // namespace

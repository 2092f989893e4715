// The bridge's import file: its lines, its options and one pass over the
// exchange folders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ClassEngine/hooks.h"
#include "io/exchange/export_options.h"
#include "scene/model/paint_scene.h"
#include "scene/file/undo_store.h"
#include "tests/support/dialogs.h"
#include "tests/support/export_options_copy.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/support/user_data_folder.h"
#include "ui/menus/bridge_import.h"

namespace {

using ui::BridgeAction;
using ui::BridgeCommand;

// Used for texts that must be accepted. A refused text is reported together with its content, and
// the command is still returned so that the caller's own expectations run too.
BridgeCommand Parse(const std::string& text) {
    BridgeCommand c;
    EXPECT_TRUE(ui::ParseBridgeText(text, &c)) << text;
    return c;
}

TEST(BridgeImport, LinesAreCountedWithoutTheEmptyOnes) {
    BridgeCommand empty;
    EXPECT_FALSE(ui::ParseBridgeText("", &empty));
    // A line made only of blanks counts as empty, so this text has no model path and is refused
    // like the empty one.
    EXPECT_FALSE(ui::ParseBridgeText("\r\n  \n", &empty));
    // The result path is the fifth line of this text but the second one with content, so it still
    // fills the second place. The blanks and the tab behind it are cut off.
    BridgeCommand c = Parse("/m/model.obj\r\n\r\n\n\r\n/m/result.obj  \t\r\n[vox]\n");
    EXPECT_EQ(c.modelPath, "/m/model.obj");
    EXPECT_EQ(c.resultPath, "/m/result.obj");
    EXPECT_EQ(c.mode, "[vox]");
    EXPECT_TRUE(c.optionLines.empty());
    // One line is enough for a command: backslashes in the path become slashes, the result path
    // stays empty and the mode falls back to [ppp].
    c = Parse("C:\\models\\a.obj");
    EXPECT_EQ(c.modelPath, "C:/models/a.obj");
    EXPECT_EQ(c.resultPath, "");
    EXPECT_EQ(c.mode, "[ppp]");
    // Leading blanks stay; the keyword is compared as the whole line.
    c = Parse("a\nb\n [vox]\n[SkipImport]\n  [SkipExport]");
    EXPECT_EQ(c.mode, " [vox]");
    EXPECT_EQ(ui::BridgeModeAction(c.mode), BridgeAction::kNone);
    // What follows the third counted line is kept as an option line in the order of the text, with
    // its leading blanks.
    EXPECT_EQ(c.optionLines, (std::vector<std::string>{"[SkipImport]", "  [SkipExport]"}));
}

TEST(BridgeImport, OptionsAreReadFromTheirLines) {
    // Options on lines 1-3 are not read.
    BridgeCommand c = Parse("m [ExportColor=1]\nr [SkipImport]\n[ppp]\n[ExportColor=0][ExportSpecular=1]");
    ui::BridgeOptions o = ui::ReadBridgeOptions(c.optionLines);
    EXPECT_FALSE(o.skipImport);
    using Ints = std::vector<std::pair<std::string, int>>;
    using Names = std::vector<std::pair<std::string, std::string>>;
    // Two brackets on one line give two entries in their written order. ExportColor is 0 from the
    // fourth line, not 1 from the model line.
    EXPECT_EQ(o.integers, (Ints{{"ExportColor", 0}, {"ExportSpecular", 1}}));

    // One option line is read alone. When both lists are expected empty, the option must leave no
    // entry rather than a default one.
    struct Case {
        std::string line;
        Ints integers;
        Names names;
    };
    // A name of 64 characters gives no entry at all, not even a shortened one.
    const std::string longName(64, 'A');
    // An integer that is no number reads as 0, a negative one is dropped, and a missing closing
    // bracket does not matter for SwapYZ. Names are compared with their case, so PNG is taken and
    // png is not.
    for (const Case& k : std::vector<Case>{
             {"[ExportColor=yes]", {{"ExportColor", 0}}, {}},
             {"[ExportColor=-1]", {}, {}},
             {"[SwapYZ=7", {{"SwapYZ", 7}}, {}},
             {"[ColorFileExtension=png]", {}, {}},
             {"[ColorFileExtension=PNG]", {}, {{"ColorFileExtension", "PNG"}}},
             {"[ExportResolution=MID-POLY", {}, {}},
             {"[DisplDepth=16 bits][DisplExt=TIF]", {}, {{"DisplDepth", "16 bits"}, {"DisplExt", "TIF"}}},
             {"[DisplNorm=" + longName + "]", {}, {}},
             {"[UnknownKey=1]", {}, {}},
         }) {
        SCOPED_TRACE(k.line);
        o = ui::ReadBridgeOptions({k.line});
        EXPECT_EQ(o.integers, k.integers);
        EXPECT_EQ(o.names, k.names);
    }
    // This option has a colon instead of an equals sign. Its folder keeps the backslashes, unlike
    // the model path, and blanks after the bracket do no harm.
    o = ui::ReadBridgeOptions({"[TexOutput:D:\\tex\\]  ", "[SkipExport]"});
    EXPECT_TRUE(o.hasTexOutput);
    EXPECT_EQ(o.texOutput, "D:\\tex\\");
    EXPECT_TRUE(o.skipExport);
}

TEST(BridgeImport, ModesChooseTheActionTheQuestionAndTheResultPath) {
    // The two flags are independent: asks is for the question whether to merge or start anew,
    // keeps is for holding on to the command's result path.
    struct Row {
        const char* mode;
        BridgeAction action;
        bool asks, keeps;
    };
    // [ref] asks but keeps no path, while [retopo] keeps one without asking. [prim] and
    // [rtpattern] lead to the same action, and the last row shows that the keyword's case counts.
    for (const Row& r : {Row{"[ppp]", BridgeAction::kPerPixel, true, true},
                         Row{"[mv]", BridgeAction::kMicroVertex, true, true},
                         Row{"[ptex]", BridgeAction::kPtex, true, true}, Row{"[uv]", BridgeAction::kUV, true, true},
                         Row{"[ref]", BridgeAction::kReference, true, false},
                         Row{"[QX]", BridgeAction::kOpenScene, true, false},
                         Row{"[SaveQX]", BridgeAction::kSaveScene, false, false},
                         Row{"[SaveCurQX]", BridgeAction::kSaveLayerScene, false, false},
                         Row{"[MergeQX]", BridgeAction::kMergeLayerScene, false, false},
                         Row{"[retopo]", BridgeAction::kRetopo, false, true},
                         Row{"[vox]", BridgeAction::kVoxels, false, true}, Row{"[alpha]", BridgeAction::kPen, false, false},
                         Row{"[prim]", BridgeAction::kStamp, false, false},
                         Row{"[rtpattern]", BridgeAction::kStamp, false, false},
                         Row{"[curv]", BridgeAction::kSplineProfile, false, false},
                         Row{"[autopo]", BridgeAction::kAutoRetopo, false, true},
                         Row{"[PPP]", BridgeAction::kNone, false, false}}) {
        SCOPED_TRACE(r.mode);
        EXPECT_EQ(ui::BridgeModeAction(r.mode), r.action);
        EXPECT_EQ(ui::BridgeModeAsksMerge(r.mode), r.asks);
        EXPECT_EQ(ui::BridgeModeKeepsResultPath(r.mode), r.keeps);
    }
}

// Points the pass at two import files in a temporary folder. The paths, the result path, the scene
// and the hooks are shared by the whole program, so they are put back after each test.
class BridgePass : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir("quil_bridge_");
        // A pass that imports keeps the export options: the user's copy of
        // "Export.xml" is the test folder's, through the write-folder mapping.
        savedHooks = hooks::Get();
        testing_support::MapExportOptionsTo(dir);
        // The order matters to the tests: the command in "a" is handled before the one in "b".
        ui::BridgeImportPaths = {dir + "/a/import.txt", dir + "/b/import.txt"};
        ui::BridgeResultPath.clear();
        scene::ClearUndoStore();
    }
    void TearDown() override {
        ui::BridgeImportPaths.clear();
        ui::BridgeResultPath.clear();
        scene::AppScene.Faces.Free();
        scene::ClearUndoStore();
        // The saved table is put back before the folder goes, so no mapping is left that points
        // into a removed folder.
        hooks::Get() = savedHooks;
        testing_support::RemoveTree(dir);
    }
    void Put(const char* sub, const std::string& text) { testing_support::PutFile(dir, std::string(sub) + "/import.txt", text); }
    // A pass removes the file it takes, so a file that is still there was not taken.
    bool Waiting(const char* sub) const { return testing_support::PathExists(dir + "/" + sub + "/import.txt"); }
    testing_support::TempUserDataFolder folder;
    hooks::Table savedHooks;
    std::string dir;
};

TEST_F(BridgePass, FilesAreReadOnceAndResultPathsKeptByMode) {
    Put("a", "/m/model.obj\n/m/result.obj\n[autopo]\n");
    Put("b", "/m/brush.png\n/m/other.obj\n[alpha]\n");
    ui::RunBridgeImportPass();
    EXPECT_FALSE(Waiting("a"));
    EXPECT_FALSE(Waiting("b"));
    // The second command's mode keeps no result path: the first one's stays.
    EXPECT_EQ(ui::BridgeResultPath, "/m/result.obj");
    EXPECT_FALSE(ui::BridgeImportRunning);
    EXPECT_FALSE(ui::BridgeSkipImport);

    // Empty files and files of 8192 bytes or more stay where they are.
    Put("a", "");
    // The text after the x's is 13 characters long, so the file is one byte longer than the limit.
    Put("b", std::string(ui::kBridgeFileLimit - 12, 'x') + "\n[autopo]\n[x]");
    ui::RunBridgeImportPass();
    EXPECT_TRUE(Waiting("a"));
    EXPECT_TRUE(Waiting("b"));
    // Neither file was taken, so the path kept by the first pass is still there.
    EXPECT_EQ(ui::BridgeResultPath, "/m/result.obj");
}

TEST_F(BridgePass, CancelStopsThePassAndLeavesTheScene) {
    testing_support::ScriptedDialogs dialogs;
    // An answer left at its defaults stands for a cancelled file dialog.
    dialogs.file = [](const win32::FileDialogRequest&) { return win32::FileDialogAnswer{}; };
    scene::AppScene.Faces.Add(scene::FacePatch{});
    // The answers are used in the order of the questions. With {2, 3}, 2 picks a new scene and 3
    // cancels the save question that follows, which makes two questions.
    struct Case {
        std::vector<int> answers;
        size_t asked;
    };
    // Cancel; a new scene whose save question is cancelled; a new scene whose
    // save found no file name.
    for (const Case& c : {Case{{3}, 1}, Case{{2, 3}, 2}, Case{{2, 1}, 2}}) {
        SCOPED_TRACE(c.answers.size());
        // Both files are written anew for each case, because the pass before has removed the first
        // one.
        Put("a", "/m/missing.obj\n/m/result.obj\n[ppp]\n[SkipImport]");
        Put("b", "/m/model.obj\n/m/result2.obj\n[autopo]");
        testing_support::ModalAnswers answers(c.answers);
        ui::RunBridgeImportPass();
        EXPECT_EQ(answers.asked.size(), c.asked);
        EXPECT_EQ(answers.asked[0], "MERGE_OR_NEW| ");
        // The cancelled command is used up and will not come back with the next pass. The second
        // file waits, because the cancel ends the whole pass.
        EXPECT_FALSE(Waiting("a"));
        EXPECT_TRUE(Waiting("b"));
        EXPECT_EQ(scene::AppScene.Faces.Count(), 1);
        // [ppp] is a mode that keeps its result path, but a cancelled command must not leave one
        // behind. The same holds for its [SkipImport] option.
        EXPECT_EQ(ui::BridgeResultPath, "");
        EXPECT_FALSE(ui::BridgeSkipImport);
    }
}

}  // namespace

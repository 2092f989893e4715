/*
 * Covers how script text is hashed, built into modules and run, and what a run leaves behind when
 * it ends normally, fails to build or throws. Most tests let the script print and then search the
 * script log, because a script's main returns nothing to C++. Dialogs are answered by
 * ModalAnswers, which takes the presses in advance and keeps the questions asked, so a test can
 * count them. Modules are kept by the engine and found again by their text, so module counts are
 * compared with one taken at the start of the test. The last test holds the registered functions
 * against a written list.
 */
#include "script/script_host.h"

#include <angelscript.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "script/script_engine.h"
#include "tests/script/script_fixture.h"
#include "tests/support/modal_answers.h"
#include "ui/options/file_dialogs.h"
#include "ui/kit/modal_dialog.h"

namespace {

using script_testing::ScriptTest;

TEST(ScriptTextHash, FourWrappingSumsOverSignedBytes) {
    EXPECT_EQ(script::ScriptTextHash(""), (script::ScriptHash{0, 0, 0, 0}));
    const script::ScriptHash ab = script::ScriptTextHash("ab"), ba = script::ScriptTextHash("ba");
    // The first sum adds the plain byte values, 97 + 98 = 195, so it cannot tell "ab" from "ba".
    EXPECT_EQ(ab[0], 195);
    EXPECT_EQ(ab[0], ba[0]);
    // The second sum weighs a byte by its position and does tell them apart: 25419 for "ab"
    // against 25671 for "ba".
    EXPECT_EQ(ab[1], 98 * 5 + 97 * 257);
    EXPECT_EQ(ba[1], 97 * 5 + 98 * 257);
    // Bytes above 127 count as negative values.
    EXPECT_EQ(script::ScriptTextHash("\xff")[0], -1);
    // A long text wraps instead of overflowing.
    const std::string big(100000, '\x7f');
    // The first sum comes to 12,700,000, which fits in 32 bits, so its exact value is expected.
    EXPECT_EQ(script::ScriptTextHash(big.c_str())[0], 127 * 100000);
}

TEST_F(ScriptTest, ATextIsBuiltOnceAndItsMainRuns) {
    const char* text = "void main(){ print(\"ran\"); }";
    AngelScript::asIScriptEngine* engine = script::EnsureScriptEngine();
    // Earlier tests may already have built modules in this engine, so the new one is counted from
    // here.
    const AngelScript::asUINT before = engine->GetModuleCount();
    EXPECT_TRUE(script::RunScriptText(text, "main"));
    EXPECT_TRUE(script::RunScriptText(text, "main"));
    // Two runs of the same text add one module; the second run finds the first one's.
    EXPECT_EQ(engine->GetModuleCount(), before + 1);
    // With 3 modules present before, the new one is called "module4".
    const std::string name = "module" + std::to_string(before + 1);  // numbered from 1
    EXPECT_NE(engine->GetModule(name.c_str()), nullptr);
    const std::string log = ScriptLog();
    EXPECT_NE(log.find("ran\n"), std::string::npos);
    // Starts one character past the first match, so the same line is not found twice.
    EXPECT_NE(log.find("ran\n", log.find("ran\n") + 1), std::string::npos);  // twice
    EXPECT_FALSE(script::IsScriptRunning());
    EXPECT_TRUE(script::ActiveScriptRuns().empty());
}

TEST_F(ScriptTest, AFailedBuildShowsItsMessagesOnceThenReportsTheMissingMain) {
    // Two presses are on hand although one dialog is expected; the size of asked is what shows
    // that a second never came up.
    testing_support::ModalAnswers answers({1, 1});
    const char* broken = "void main(){ undefined_call(; }";
    EXPECT_TRUE(script::RunScriptText(broken, "main"));  // nothing ran, the text was handled
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_NE(answers.asked[0].find("ERR "), std::string::npos);
    AngelScript::asIScriptEngine* engine = script::EnsureScriptEngine();
    // New modules go to the end of the engine's list, so the last index is the one just built.
    const std::string newest = engine->GetModuleByIndex(engine->GetModuleCount() - 1)->GetName();
    // A build message in the log begins with the name of the module it belongs to, followed by a
    // bracket.
    EXPECT_NE(ScriptLog().find(newest + " ("), std::string::npos);
    // Unchanged, it finds its empty module: no dialog, no main.
    EXPECT_FALSE(script::RunScriptText(broken, "main"));
    EXPECT_EQ(answers.asked.size(), 1u);
    EXPECT_NE(ScriptLog().find("The script must have the function 'void main()'"), std::string::npos);
    // The empty text builds an empty module, which has no main either.
    EXPECT_FALSE(script::RunScriptText("", "main"));
}

TEST_F(ScriptTest, TheRunStateIsResetWhateverWayAScriptEnds) {
    testing_support::ModalAnswers answers({});
    // A name left over from before the run has to go as well, not just the one the script sets.
    ui::PendingDialogFileName().Set("left.obj");
    // The array is empty, so a[3] throws after the script has set a button and a file name that
    // nothing used up. The result is still true: main was found and started, and the exception
    // goes to the log.
    EXPECT_TRUE(script::RunScriptText(
        "void main(){ PressInNextModalDialogs(2); SetFileForFileDialogs(\"x.obj\"); array<int> a; a[3] = 1; }",
        "main"));
    // -1 means that no press is pending. Were the 2 kept, the next dialog of the program would be
    // answered by a script that has ended.
    EXPECT_EQ(ui::Dialog().ForcedDialogResult, -1);
    // A null text and an empty one both count as cleared; EXPECT_STREQ alone would treat null as
    // different from "".
    EXPECT_STREQ(ui::PendingDialogFileName().text ? ui::PendingDialogFileName().text : "", "");
    EXPECT_NE(ScriptLog().find("An exception 'Index out of bounds' occurred."), std::string::npos);
    EXPECT_FALSE(script::IsScriptRunning());
    EXPECT_TRUE(script::ActiveScriptRuns().empty());
}

TEST_F(ScriptTest, APendingButtonReplacesThePressThatClosesTheDialog) {
    // Closes the dialog once with button 1 and once with 2. Both must come out as 2, so the
    // pending button decides the result and not the one pressed.
    for (int press : {1, 2}) {
        // Made anew in each pass, so asked starts empty and a size of 1 refers to this run alone.
        testing_support::ModalAnswers answers({press});
        script::RunScriptText(
            "void main(){ PressInNextModalDialogs(2);\n"
            " if (ModalDialogOkCancel(\"Q\", \"C\")) print(\"ok\"); else print(\"not ok\");\n"
            " print(\"last \" + GetLastButtonIndex()); }",
            "main");
        EXPECT_EQ(answers.asked.size(), 1u);  // the dialog still waited for a press
    }
    const std::string log = ScriptLog();
    const size_t first = log.find("not ok\n");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("not ok\n", first + 1), std::string::npos);  // whichever button closed it
    // The newline in front is needed because "not ok" also ends in "ok".
    EXPECT_EQ(log.find("\nok\n"), std::string::npos);
    EXPECT_NE(log.find("last 2"), std::string::npos);
    // 0 and buttons beyond any set are refused.
    script::RunScriptText("void main(){ PressInNextModalDialogs(0); PressInNextModalDialogs(99); }", "main");
    EXPECT_NE(ScriptLog().find("PressInNextModalDialogs: no button 99"), std::string::npos);
}

// The callback runs in the dialog's loop; once its script has ended, a
// further pass of the callbacks runs it no more.
TEST_F(ScriptTest, ModalDialogCallbacksRunInTheDialogLoopAndEndWithTheirScript) {
    testing_support::ModalAnswers answers({1});
    // A module's global variables keep their values between calls, and the same text finds the
    // same module. That lets report, started as a second run, print the count that main's dialog
    // left in passes.
    const char* text =
        "int passes = 0;\n"
        "void tick(){ ++passes; }\n"
        "void main(){ SetModalDialogCallback(\"tick\"); SetModalDialogCallback(\"missing\");\n"
        " ModalDialog(\"Q\", \"C\"); print(\"passes \" + (passes > 0 ? \"some\" : \"none\")); }\n"
        "void report(){ print(\"after \" + passes); }";
    EXPECT_TRUE(script::RunScriptText(text, "main"));
    // The number of loop passes is not fixed here, so the script prints "some" instead of a
    // figure. Getting this far also shows that naming the unknown function "missing" did not stop
    // main.
    EXPECT_NE(ScriptLog().find("passes some"), std::string::npos);
    EXPECT_TRUE(script::RunScriptText(text, "report"));
    const size_t first = ScriptLog().find("after ");
    ASSERT_NE(first, std::string::npos);
    // Cuts out the text up to the line end, for example "after 3", to compare with the later
    // report.
    const std::string counted = ScriptLog().substr(first, ScriptLog().find('\n', first) - first);
    script::RunModalDialogCallbacks();  // nothing left to run
    EXPECT_TRUE(script::RunScriptText(text, "report"));
    const size_t second = ScriptLog().find("after ", first + 1);
    ASSERT_NE(second, std::string::npos);
    // Had the callback outlived its script, the pass above would have raised the count and the two
    // texts would differ.
    EXPECT_EQ(ScriptLog().substr(second, ScriptLog().find('\n', second) - second), counted);
}

TEST_F(ScriptTest, StepRunsExactlyTheAskedPasses) {
    static int passes;
    // A static is initialised once per process, so a repeated test needs this reset.
    passes = 0;
    // Stands in for the message loop: it calls the check until that returns true and counts the
    // calls that returned false. Step(3) must therefore say false three times before it ends the
    // loop. The fixture puts the saved platform back.
    ui::GetDialogPlatform().runModalLoop = [](bool (*check)()) {
        while (!check()) ++passes;
    };
    script::RunScriptText("void main(){ Step(0); Step(-4); }", "main");
    // Zero and negative counts end without a single pass.
    EXPECT_EQ(passes, 0);
    script::RunScriptText("void main(){ Step(3); }", "main");
    EXPECT_EQ(passes, 3);
}

TEST_F(ScriptTest, FolderCallbacksGetEveryFileOfEachMaskInTurn) {
    testing_support::PutFile(root, "f/a.obj", "");
    testing_support::PutFile(root, "f/b.obj", "");
    testing_support::PutFile(root, "f/c.png", "");
    // The one press is for the error dialog about the callback that does not exist.
    testing_support::ModalAnswers answers({1});
    const std::string text = "void seen(string &in f){ print(\"file \" + RemoveFilePath(f)); }\n"
                             "void main(){ ForEachFileInFolder(\"" + root + "/f/\", \"*.png;*.obj\", \"seen\");\n"
                             " ForEachFileInFolder(\"" + root + "/f/\", \"*.obj\", \"nothere\"); }";
    script::RunScriptText(text.c_str(), "main");
    const std::string log = ScriptLog();
    const size_t png = log.find("file c.png"), a = log.find("file a.obj"), b = log.find("file b.obj");
    ASSERT_NE(png, std::string::npos);
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    // By name c.png would come last. It comes first because "*.png" stands first in the mask list;
    // within "*.obj" the files follow by name.
    EXPECT_LT(png, a);
    EXPECT_LT(a, b);
    EXPECT_NE(log.find("Critical error: callback void nothere(string &in) not found."), std::string::npos);
    // Two files match "*.obj", yet the missing callback is reported in a single dialog and not
    // once per file.
    EXPECT_EQ(answers.asked.size(), 1u);
}

TEST_F(ScriptTest, PathFunctions) {
    script::RunScriptText(
        "void main(){\n"
        " print(\"1:\" + GetFileName(\"C:/a/b/\") + \"|\" + RemoveFilePath(\"C:/a/b/\"));\n"
        " print(\"2:\" + GetFileName(\"a\\\\b.obj\") + \"|\" + GetFilePath(\"a\\\\b.obj\") + \"|\" + GetFilePath(\"b\"));\n"
        " print(\"3:\" + GetFileExtension(\"x/y.tar.gz\") + \"|\" + RemoveExtension(\"x/y.tar.gz\"));\n"
        " SetFileForFileDialogs(\"given.obj\"); string p; bool ok = OpenDialog(\"*.obj *.fbx\", p);\n"
        " print(\"4:\" + (ok ? \"yes\" : \"no\") + \"|\" + p); }",
        "main");
    const std::string log = ScriptLog();
    // For a path ending in a slash the two functions differ: GetFileName still gives the last
    // folder, "b/", while RemoveFilePath leaves nothing.
    EXPECT_NE(log.find("1:b/|\n"), std::string::npos);
    // The script sees a single backslash, as both C++ and the script language halve them.
    // GetFilePath keeps the separator at the end and gives an empty text when there is no folder.
    EXPECT_NE(log.find("2:b.obj|a\\|\n"), std::string::npos);
    // Just the last extension counts: "gz" is split off and ".tar" stays in the name.
    EXPECT_NE(log.find("3:gz|x/y.tar\n"), std::string::npos);
    // The name set beforehand is taken as the user's choice, so OpenDialog reports success with
    // it.
    EXPECT_NE(log.find("4:yes|given.obj\n"), std::string::npos);
}

// The declarations, in the order the engine must list them.
const char* const kDeclarations = R"(void ModalDialog(const string &in,const string &in)
bool ModalDialogOkCancel(const string &in,const string &in)
bool ModalDialogYesNo(const string &in,const string &in)
void cmd(const string &in)
void PressInNextModalDialogs(int ButtonIndex)
void SetModalDialogCallback(string &in)
void RemoveModalDialogCallbacks()
bool GetCurrentDialog(string &out,string &out)
void ShowFloatingMessage(string &in,float)
bool OpenDialog(string &in,string &out)
bool SaveDialog(string &in,string &out)
void SetFileForFileDialogs(string &in)
string RemoveFilePath(string &in)
string RemoveExtension(string &in)
string EnsureAbsolutePth(string &in)
string GetFilePath(string &in)
string GetFileExtension(string &in)
string GetFileName(string &in)
bool CheckIfExists(string &in)
void CreatePath(string &in)
void ForEachFileInFolder(string &in,string &in,string &in)
bool GetBoolField(const string &in)
bool SetBoolField(const string &in,bool val)
float GetSliderValue(const string &in)
bool SetSliderValue(const string &in,float val)
float GetEditBoxValue(const string &in)
bool GetEditBoxValue(const string &in,string &out)
bool SetEditBoxValue(const string &in,float)
bool SetEditBoxValue(const string &in,const string &in)
void ToRoom(string &in)
bool IsInRoom(string &in)
void AddNewVolume(string &in)
void Step(int steps)
void back(int steps)
void back()
void open(const string &in)
void ppp(const string &in)
void ppp()
void mv(const string &in)
void mv()
void ptex(const string &in)
void ptex()
void imagemesh()
void refmesh(const string &in)
void refmesh()
void vertexpaint(const string &in)
void vertexpaint()
void autopo(const string &in)
void autopo()
void repair(const string &in)
void repair()
void bass()
void undercut()
void activate(const string &in)
void retopo()
void retopopen()
void mergeopt(const string &in)
void mergeopt()
void merge(const string &in)
void merge()
void prim(const string &in)
void sphere(float,float,float,float,int)
void cube(float,float,float,float,float,float,int)
void sphere(float)
void uv()
void vox()
void surf()
void cursurf()
void voxelize()
void apply()
void mapply()
int GetLastButtonIndex()
bool FileDialogCancelPressed()
void recentqx()
bool WasRecentlyPressed(string &in,float)
bool WasRecentlyRMBPressed(string &in,float)
bool IsInTool(string &in)
string GetCurrentToolID()
float GetTimeSinceStart()
int GetScreenWidth()
int GetScreenHeight()
int GetWorkAreaTop()
int GetWorkAreaLeft()
int GetWorkAreaWidth()
int GetWorkAreaHeight()
void DrawScreenLine(float,float,float,float,int,int)
void DrawScreenFrame(float,float,float,float,int)
void DrawScreenRect(float,float,float,float,int)
void DrawScreenCircle(float,float,float)
void DrawTextOnScreen(float,float,int,int,string &in)
void HighlightUIElement(string &in,float)
bool IsSurface()
string GetCurVolume()
bool SetCurVolume(string &in)
void SelectFirstVolume(bool)
bool SelectNextVolume(bool)
bool IsInCache()
void ToCache()
void FromCache()
void RenameCurVolume(string &in)
void SetCurVolumeMode(bool Surf,bool Silent)
void ApplyAndKeepScale()
bool CurVolumeIsEmpty()
int GetCurVolumePolycount()
)";

TEST(ScriptRegistration, EveryApplicationFunctionRegistersInItsOrder) {
    std::vector<std::string> expected;
    // Cuts the list at its newlines. The last declaration needs one too, since the loop steps past
    // it to reach the terminating zero.
    for (const char* p = kDeclarations; *p;) {
        const char* e = std::strchr(p, '\n');
        expected.emplace_back(p, size_t(e - p));
        p = e + 1;
    }
    // A function added to or removed from the list changes this number and the one compared with
    // the engine's list below.
    ASSERT_EQ(expected.size(), 104u);

    // The engine knows each declaration as written.
    AngelScript::asIScriptEngine* engine = script::EnsureScriptEngine();
    ASSERT_NE(engine, nullptr);
    // Looking up the full declaration also tells overloads apart and catches a changed parameter
    // or return type, which the comparison by name further down cannot.
    for (const std::string& d : expected) EXPECT_NE(engine->GetGlobalFunctionByDecl(d.c_str()), nullptr) << d;
    // The engine lists them in the same order, after the add-ons and print.
    std::vector<std::string> names;
    for (AngelScript::asUINT i = 0; i < engine->GetGlobalFunctionCount(); ++i)
        names.push_back(engine->GetGlobalFunctionByIndex(i)->GetName());
    const auto first = std::find(names.begin(), names.end(), "ModalDialog");
    ASSERT_NE(first, names.end());
    // Besides the count, this requires that nothing is registered after the last declaration. It
    // must hold before the loop, which steps on from first without checking for the end.
    ASSERT_EQ(names.end() - first, 104);
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string& d = expected[i];
        // The name lies between the bracket and the last space before it. In "bool
        // GetCurrentDialog(string &out,string &out)" these are at 21 and 4, giving 16 characters
        // from 5 on. Searching backwards from the bracket keeps the spaces among the parameters
        // out of it.
        const size_t open = d.find('('), space = d.rfind(' ', open);
        EXPECT_EQ(first[long(i)], d.substr(space + 1, open - space - 1));
    }
}

}  // namespace

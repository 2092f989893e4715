#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "comms/core/winmain.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ClassEngine/hooks.h"
#include "comms/core/cio.h"
#include "comms/core/dialogs.h"
#include "comms/core/log.h"
#include "comms/core/services.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/diskfile.h"
#include "temp_tree.h"
#include "tests/support/dialogs.h"

namespace {

using comms::cList;
using comms::cStr;

cList<cStr> List(std::initializer_list<const char*> items) {
    cList<cStr> l;
    for (const char* i : items) l.Add(cStr(i));
    return l;
}

std::string FilterBytes(const comms::FileDialogRequest& r) { return std::string(r.filter.text, r.filter.length); }

TEST(FileDialogFilter, ExactBytes) {
    comms::FileDialogRequest open;
    open.isOpen = true;
    open.extensions = List({"obj", "lwo", "stl"});
    comms::PrepareFileDialog(open);
    EXPECT_EQ(FilterBytes(open), std::string("obj lwo stl\0*.obj;*.lwo;*.stl;\0\0", 32));

    comms::FileDialogRequest save;
    save.extensions = List({"obj", "lwo", "stl"});
    comms::PrepareFileDialog(save);
    EXPECT_EQ(FilterBytes(save), std::string("obj\0*.obj\0lwo\0*.lwo\0stl\0*.stl\0\0", 31));
}

TEST(FileDialogFilter, ExtensionsAreCleanedAndTheDefaultComesFirst) {
    comms::FileDialogRequest save;
    save.extensions = List({".OBJ", "", "lwo"});
    save.defaultExtension.Set("LWO");
    comms::PrepareFileDialog(save);
    ASSERT_EQ(save.extensions.count, 2);
    EXPECT_STREQ(save.extensions[0].text, "lwo");
    EXPECT_STREQ(save.extensions[1].text, "obj");
    EXPECT_STREQ(save.defaultExtension.text, "lwo");
    EXPECT_EQ(FilterBytes(save), std::string("lwo\0*.lwo\0obj\0*.obj\0\0", 21));
}

// The scripted user: answers with a path and a filter, records the request.
struct Script {
    std::string path;
    int filterIndex = 1;
    bool ok = true;
    win32::FileDialogRequest seen;
    bool changeFolder = false;
    bool shown = true;  // false: as where no dialog program exists
};
Script* script = nullptr;
win32::FileDialogAnswer Answer(const win32::FileDialogRequest& r) {
    script->seen = r;
    if (script->changeFolder) win32::SetCurrentFolder("/");
    win32::FileDialogAnswer a;
    a.shown = script->shown;
    a.ok = script->ok && script->shown;
    a.path = script->path;
    a.filterIndex = script->filterIndex;
    return a;
}

class FileDialog : public testing_support::TempTree {
protected:
    void SetUp() override {
        TempTree::SetUp();
        script = &s;
        dialogs.file = Answer;
    }
    void TearDown() override {
        script = nullptr;
        TempTree::TearDown();
    }
    Script s;
    testing_support::ScriptedDialogs dialogs;
};

TEST_F(FileDialog, SaveAppendsTheSelectedFiltersExtension) {
    s.path = root + "/work/model";
    s.filterIndex = 2;
    cStr out("unchanged");
    ASSERT_TRUE(comms::ShowSaveFileDialog("Save", List({"obj", "lwo"}), out, "SaveFiles", nullptr, "model"));
    EXPECT_STREQ(out.text, E("work/model.lwo").c_str());
    EXPECT_EQ(s.seen.fileName, "model");
    EXPECT_FALSE(s.seen.open);
    ASSERT_EQ(s.seen.filters.size(), 2u);
    EXPECT_EQ(s.seen.filters[1].patterns, std::vector<std::string>{"*.lwo"});

    // A matching extension in another letter case is kept as it is.
    s.path = root + "/work/Head.LWO";
    ASSERT_TRUE(comms::ShowSaveFileDialog("Save", List({"obj", "lwo"}), out, "SaveFiles", "obj", ""));
    EXPECT_STREQ(out.text, E("work/Head.LWO").c_str());

    // Out-of-range filter: the default extension.
    s.path = root + "/work/x";
    s.filterIndex = 9;
    ASSERT_TRUE(comms::ShowSaveFileDialog("Save", List({"obj", "lwo"}), out, "SaveFiles", "lwo", ""));
    EXPECT_STREQ(out.text, E("work/x.lwo").c_str());
}

TEST_F(FileDialog, OpenRefusesWrongExtensionsFoldersAndMissingFiles) {
    Put("work/pic.png", "p");
    Put("work/head.obj", "o");
    cStr out("unchanged");
    s.path = root + "/work/pic.png";
    EXPECT_FALSE(comms::ShowOpenFileDialog("Open", List({"obj"}), out, "Models", ""));
    s.path = root + "/work";
    EXPECT_FALSE(comms::ShowOpenFileDialog("Open", List({"obj"}), out, "Models", ""));
    s.path = root + "/work/missing.obj";
    EXPECT_FALSE(comms::ShowOpenFileDialog("Open", List({"obj"}), out, "Models", ""));
    s.ok = false;
    s.path = root + "/work/head.obj";
    EXPECT_FALSE(comms::ShowOpenFileDialog("Open", List({"obj"}), out, "Models", ""));
    EXPECT_FALSE(comms::ShowOpenFileDialog("Open", List({}), out, "Models", ""));
    EXPECT_STREQ(out.text, "unchanged");
    // A dialog that never took the focus leaves the program drawing.
    comms::cWinMain_SetInactive(false);
    EXPECT_FALSE(comms::ShowOpenFileDialog("Open", List({"obj"}), out, "Models", ""));
    EXPECT_FALSE(comms::cWinMain_IsInactive());
}

TEST_F(FileDialog, FolderIsRememberedPerPlaceAndCurrentFolderRestored) {
    Put("work/head.obj", "o");
    std::string cwd = win32::CurrentFolder();
    s.path = root + "/work/head.obj";
    s.changeFolder = true;
    cStr out;
    ASSERT_TRUE(comms::ShowOpenFileDialog("Open", List({"obj"}), out, "ModelsPlace", ""));
    EXPECT_STREQ(out.text, E("work/head.obj").c_str());
    EXPECT_EQ(win32::CurrentFolder(), cwd);
    ASSERT_TRUE(comms::ShowOpenFileDialog("Open", List({"obj"}), out, "ModelsPlace", ""));
    EXPECT_EQ(s.seen.initialFolder, root + "/work/");
    // Another place, never used, starts in the user's write folder.
    ASSERT_TRUE(comms::ShowOpenFileDialog("Open", List({"obj"}), out, "Other", ""));
    EXPECT_EQ(s.seen.initialFolder, user + "/");
}

// A dialog starts in a folder of the user's: never in the program's own
// folder (what it ships, in a build the build itself), never in a folder
// that is not there, never where the program was started from.
TEST_F(FileDialog, TheStartFolderIsOneOfTheUsers) {
    Put("prog/Samples/head.obj", "o");
    Put("user/Samples/mine.obj", "o");
    Put("user/UserData/notes.txt", "t");
    Put("user/Layouts/page.OnePageLayout", "l");
    Put("work/head.obj", "o");
    struct Case {
        std::string named, starts;
    } cases[] = {
        {prog + "/Samples/", user + "/Samples/"},    // shipped, and the user has one of that name
        {prog + "/ObjPens/", user + "/UserData/"},   // a folder of the program's that was never made
        {prog, user + "/UserData/"},                 // the program's folder itself
        {"", user + "/UserData/"},                   // none named (a place never used)
        {user + "/Layouts/Palette/", user + "/Layouts/"},  // not made yet: its nearest parent
        {root + "/work/", root + "/work/"},          // a folder of the user's stays
    };
    for (const Case& c : cases) {
        cStr out;
        s.path = root + "/work/head.obj";
        ASSERT_TRUE(comms::ShowOpenFileDialog("Open", List({"obj"}), out, "StartPlace", c.named.c_str()));
        EXPECT_EQ(s.seen.initialFolder, c.starts) << "named " << c.named;
        comms::cIO::SetPlace("StartPlace", "");
    }
}

// A proposed name with a folder (a command's folder buffer, a full path)
// starts the dialog in that folder, never in the folder joined with itself.
TEST_F(FileDialog, AProposedPathStartsInItsOwnFolder) {
    Put("UserData/notes.txt", "t");
    Put("a/notes.txt", "t");
    s.path = root + "/work/x.obj";
    cStr out;
    const std::string userData = root + "/UserData/";
    ASSERT_TRUE(comms::ShowSaveFileDialog("", List({"obj"}), out, "ProposedPlace", "obj", userData.c_str()));
    EXPECT_EQ(s.seen.initialFolder, root + "/UserData/");
    EXPECT_EQ(s.seen.fileName, "");
    ASSERT_TRUE(comms::ShowSaveFileDialog("", List({"obj"}), out, "ProposedPlace", "obj",
                                          (root + "/a/head.obj").c_str()));
    EXPECT_EQ(s.seen.initialFolder, root + "/a/");
    EXPECT_EQ(s.seen.fileName, "head.obj");
    EXPECT_EQ(s.seen.title, "");  // the dialogs give it the standard title
    // A proposed folder without its closing separator (a remembered folder
    // such as "Samples") is where the dialog starts, not a name beside it.
    Put("a/Samples/x.obj", "o");
    s.path = root + "/a/Samples/x.obj";
    ASSERT_TRUE(comms::ShowOpenFileDialog("", List({"obj"}), out, "ProposedPlace", (root + "/a/Samples").c_str()));
    EXPECT_EQ(s.seen.initialFolder, root + "/a/Samples/");
    EXPECT_EQ(s.seen.fileName, "");
}

// The engine's own file dialog as the hook table offers it, scripted.
struct Chooser {
    int result = 1;
    std::string path;
    bool open = false;
    std::string title, extensions, folder, name;
};
Chooser* chooser = nullptr;
int Choose(bool open, const char* title, const char* extensions, const char* folder, const char* name, int* index,
           char* out, int outSize) {
    chooser->open = open;
    chooser->title = title;
    chooser->extensions = extensions;
    chooser->folder = folder;
    chooser->name = name;
    if (chooser->result == 1) {
        std::snprintf(out, size_t(outSize), "%s", chooser->path.c_str());
        *index = 2;
    }
    return chooser->result;
}

TEST_F(FileDialog, WithoutADialogProgramTheProgramsOwnDialogOpensAndNeverCancelsSilently) {
    const hooks::Table savedHooks = hooks::Get();
    Chooser c;
    chooser = &c;
    hooks::Get().fileChooser = Choose;
    s.shown = false;
    Put("work/notes.txt", "t");
    c.path = root + "/work/exported";
    cStr out;
    ASSERT_TRUE(comms::ShowSaveFileDialog("", List({"obj", "lwo"}), out, "OwnPlace", "obj",
                                          (root + "/work/").c_str()));
    EXPECT_STREQ(out.text, E("work/exported.lwo").c_str());  // the typed name and the chosen filter
    EXPECT_FALSE(c.open);
    EXPECT_EQ(c.extensions, "obj lwo");
    EXPECT_EQ(c.folder, root + "/work/");
    EXPECT_EQ(c.name, "");

    // Cancelled there: a cancel.
    c.result = 0;
    EXPECT_FALSE(comms::ShowSaveFileDialog("", List({"obj"}), out, "OwnPlace", "obj", ""));

    // Shown to nobody: logged and told.
    c.result = -1;
    std::vector<std::string> lines;
    static std::vector<std::string>* sink;
    sink = &lines;
    comms::SetLogListener([](const char* entry) { sink->push_back(entry); });
    std::vector<win32::MessageBoxRequest> told;
    static std::vector<win32::MessageBoxRequest>* boxes;
    boxes = &told;
    dialogs.message = [](const win32::MessageBoxRequest& r) {
        boxes->push_back(r);
        return 1;
    };
    EXPECT_FALSE(comms::ShowOpenFileDialog("", List({"obj"}), out, "OwnPlace", ""));
    comms::SetLogListener(nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].text.find("No file dialog could be shown"), std::string::npos) << told[0].text;
    bool logged = false;
    for (const std::string& l : lines) logged = logged || l.find("No file dialog could be shown") != std::string::npos;
    EXPECT_TRUE(logged);
    hooks::Get() = savedHooks;
    chooser = nullptr;
}

// Scripted message boxes: a queue of answers.
std::vector<int> answers;
std::vector<win32::MessageBoxRequest> shown;
int Press(const win32::MessageBoxRequest& r) {
    shown.push_back(r);
    if (answers.empty()) return -1;
    int a = answers.front();
    answers.erase(answers.begin());
    return a;
}

class MessageDialog : public ::testing::Test {
protected:
    void SetUp() override {
        answers.clear();
        shown.clear();
        dialogs.message = Press;
    }
    void TearDown() override { comms::GetMessageText().Set(""); }
    testing_support::ScriptedDialogs dialogs;
    static std::vector<int> Ids(const win32::MessageBoxRequest& r) {
        std::vector<int> ids;
        for (const auto& b : r.buttons) ids.push_back(b.id);
        return ids;
    }
};

TEST_F(MessageDialog, ButtonsAndCaptionByKind) {
    struct Case {
        int kind;
        const char* caption;
        std::vector<int> buttons;
    } cases[] = {
        {comms::kMessageLog, "Quillom Log", {104}},
        {comms::kMessageWarning, "Quillom Warning", {102, 104, 105}},
        {comms::kMessageError, "Quillom Error", {104, 105}},
        {comms::kMessageAssert, "Quillom Assert", {101, 102, 103, 104, 105}},
    };
    for (const auto& c : cases) {
        shown.clear();
        bool log = c.kind == comms::kMessageLog;
        int press = c.buttons.front() == 104 ? c.buttons.back() : c.buttons.front();  // never Exit of a Warning
        answers = {log ? win32::kMessageBoxClosed : press};
        int r = comms::ShowMessageDialog(c.kind);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0].caption, c.caption);
        EXPECT_EQ(Ids(shown[0]), c.buttons);
        EXPECT_EQ(r, log ? 0 : press);
        EXPECT_FALSE(comms::IsMessageDialogOpen());
    }
}

TEST_F(MessageDialog, ShowsTheLastCharactersAndCopyKeepsItOpen) {
    std::string text(25000, 'a');
    text.replace(5000, 1, "B");  // the first character shown
    comms::GetMessageText().Set(text.c_str());
    answers = {104, 102};
    EXPECT_EQ(comms::ShowMessageDialog(comms::kMessageWarning), 102);
    ASSERT_EQ(shown.size(), 2u);  // Copy showed it again
    EXPECT_EQ(shown[0].text.size(), 20000u);
    EXPECT_EQ(shown[0].text[0], 'B');
}

TEST_F(MessageDialog, CopyPutsTheWholeTextOnTheClipboard) {
    // SDL's dummy video driver keeps the clipboard inside the process.
    const char* saved = std::getenv("SDL_VIDEODRIVER");
    std::string savedDriver = saved ? saved : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::string text(25000, 'x');
    text[0] = 'F';
    comms::GetMessageText().Set(text.c_str());
    answers = {104, 105};
    EXPECT_EQ(comms::ShowMessageDialog(comms::kMessageError), 105);
    std::string copied;
    EXPECT_TRUE(win32::GetClipboardText(&copied));
    EXPECT_EQ(copied, text);  // all of it, not the shown tail
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (saved)
        setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

TEST_F(MessageDialog, OnlyTheLogDialogCanBeClosedWithoutAButton) {
    answers = {win32::kMessageBoxClosed, 102};
    EXPECT_EQ(comms::ShowMessageDialog(comms::kMessageWarning), 102);
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(MessageDialog, ExitEndsTheProcessOnlyForWarningAndAssert) {
    answers = {105};
    EXPECT_EQ(comms::ShowMessageDialog(comms::kMessageError), 105);
    EXPECT_EXIT(
        {
            answers = {105};
            comms::ShowMessageDialog(comms::kMessageWarning);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            answers = {105};
            comms::ShowMessageDialog(comms::kMessageAssert);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(MessageDialog, WithoutAnyBoxTheFailureValueComesBack) {
    answers = {};
    EXPECT_EQ(comms::ShowMessageDialog(comms::kMessageError), -1);
    answers = {6};
    EXPECT_TRUE(comms::AskYesNo("c", "t"));
    answers = {7};
    EXPECT_FALSE(comms::AskYesNo("c", "t"));
    answers = {-1};
    EXPECT_FALSE(comms::AskYesNo("c", "t"));
}

bool TypeValue(const win32::InputBoxRequest& r, std::string* out) {
    *out = r.text + "5";
    return true;
}
bool Cancel(const win32::InputBoxRequest&, std::string*) { return false; }

TEST(InputBox, AcceptReplacesTheTextCancelKeepsIt) {
    cStr t("1");
    testing_support::ScriptedDialogs dialogs;
    dialogs.input = TypeValue;
    EXPECT_TRUE(comms::InputBox(10, 10, t, 1));
    EXPECT_STREQ(t.text, "15");
    dialogs.input = Cancel;
    EXPECT_FALSE(comms::InputBox(10, 10, t, 1));
    EXPECT_STREQ(t.text, "15");
}

// Every test executable starts with dialogs that nobody answers: each request
// fails the test at once with what it would show, and answers as if no box
// could be shown, so that even a box that cannot be closed without a button
// comes back.
TEST(UnansweredDialogs, FailTheTestWithWhatTheyWouldShowAndComeBackAtOnce) {
    EXPECT_NONFATAL_FAILURE(comms::ShowMessage("Save failed", "The disk is full."),
                            "caption: \"Save failed\"\n  text: \"The disk is full.\"");
    bool yes = true;
    EXPECT_NONFATAL_FAILURE(yes = comms::AskYesNo("Quit?", "The scene has unsaved changes."), "unsaved changes");
    EXPECT_FALSE(yes);
    comms::GetMessageText().Set("OpenGL: no context could be made.");
    int pressed = 0;
    EXPECT_NONFATAL_FAILURE(pressed = comms::ShowMessageDialog(comms::kMessageError), "Quillom Error");
    EXPECT_EQ(pressed, -1);
    comms::GetMessageText().Set("");
    cStr t("12");
    bool ok = true;
    EXPECT_NONFATAL_FAILURE(ok = comms::InputBox(10, 10, t, 1), "Unanswered input box");
    EXPECT_FALSE(ok);
    EXPECT_STREQ(t.text, "12");
    cStr path("unchanged");
    EXPECT_NONFATAL_FAILURE(ok = comms::ShowOpenFileDialog("Open model", List({"obj"}), path, "Models", ""),
                            "caption: \"Open model\"");
    EXPECT_FALSE(ok);
    EXPECT_STREQ(path.text, "unchanged");
    EXPECT_NONFATAL_FAILURE(ok = comms::ChooseTextFont(), "Unanswered font chooser");
    EXPECT_FALSE(ok);
}

// A scripted set answers only its own kinds and gives the previous set back.
TEST(UnansweredDialogs, ScriptedDialogsAnswerTheirKindsAndRestoreTheDefault) {
    {
        testing_support::ScriptedDialogs dialogs;
        dialogs.message = [](const win32::MessageBoxRequest& r) { return r.buttons.front().id; };
        EXPECT_TRUE(comms::AskYesNo("Quit?", "Sure?"));
        cStr t("1");
        EXPECT_NONFATAL_FAILURE(comms::InputBox(10, 10, t, 1), "Unanswered input box");
        {
            testing_support::ScriptedDialogs inner;
            inner.message = [](const win32::MessageBoxRequest&) { return 7; };
            EXPECT_FALSE(comms::AskYesNo("Quit?", "Sure?"));
        }
        EXPECT_TRUE(comms::AskYesNo("Quit?", "Sure?"));
    }
    EXPECT_NONFATAL_FAILURE(comms::AskYesNo("Quit?", "Sure?"), "Unanswered message box");
}

}  // namespace

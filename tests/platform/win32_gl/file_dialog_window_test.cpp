// The common file dialog's own window under a display server: keys and
// clicks become the dialog's actions.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/comdlg.h"
#include "platform/win32/dialogs.h"
#include "tests/support/dialogs.h"
#include "tests/support/temp_files.h"

namespace {

using namespace win32;

class FileDialogWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        dir = testing_support::MakeTempDir("dlgwin");
        testing_support::PutFile(dir, "a.obj", "x");
        testing_support::PutFile(dir, "sub/b.obj", "x");
        std::memset(file, 0, sizeof file);
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = "obj\0*.obj;\0\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrInitialDir = dir.c_str();
        ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST;
    }
    void TearDown() override {
        // SDL stays up: quitting it unloads the X libraries it opened, whose
        // caches the leak checker could then no longer name.
        if (!dir.empty()) testing_support::RemoveTree(dir);
    }
    static void Push(const SDL_Event& e) {
        SDL_Event copy = e;
        SDL_PushEvent(&copy);
    }
    static void Type(const char* text) {
        // One event holds at most 31 bytes: a longer text (a path in a long
        // temporary folder) comes in several, as typing sends it.
        const std::string all = text;
        SDL_Event e{};
        const size_t most = sizeof e.text.text - 1;
        for (size_t at = 0; at < all.size(); at += most) {
            e = SDL_Event{};
            e.type = SDL_TEXTINPUT;
            std::strncpy(e.text.text, all.substr(at, most).c_str(), most);
            Push(e);
        }
    }
    static void Press(SDL_Keycode key, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        Push(e);
    }
    std::string dir;
    char file[260];
    OPENFILENAMEA ofn;
    testing_support::UseRealDialogs real;
};

TEST_F(FileDialogWindow, TypingANameAndEnterChoosesTheFile) {
    Type("sub/b");
    Type(".obj");
    Press(SDLK_RETURN);
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(std::string(file), dir + "/sub/b.obj");
}

TEST_F(FileDialogWindow, EscapeCancels) {
    Type("a.obj");
    Press(SDLK_ESCAPE);
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

// Save As proposes the scene's name selected: a typed name, or a whole path,
// replaces it; Ctrl+A selects what was typed so far.
TEST_F(FileDialogWindow, TheProposedNameIsReplacedByWhatIsTyped) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> type;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a name", [](const std::string&) { Type("saved.qx"); }, "/saved.qx"},
        {"a full path", [](const std::string& d) { Type((d + "/sub/saved.qx").c_str()); }, "/sub/saved.qx"},
        {"Backspace clears it", [](const std::string&) { Press(SDLK_BACKSPACE), Type("b.qx"); }, "/b.qx"},
        {"Ctrl+A",
         [](const std::string&) {
             Type("xy");
             Press(SDLK_a, KMOD_LCTRL);
             Type("c.qx");
         },
         "/c.qx"},
        {"End keeps the name and types on", [](const std::string&) {
             Press(SDLK_END);
             Type("x");
         }, "/sphere.qxx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::strcpy(file, "sphere.qx");
        ofn.Flags = OFN_EXPLORER;
        c.type(dir);
        Press(SDLK_RETURN);
        ASSERT_TRUE(GetSaveFileNameA(&ofn));
        EXPECT_EQ(std::string(file), dir + c.expected);
    }
}

// The program's own input box edits its line the same way: the proposed
// text stands selected, Ctrl+A selects what was typed.
TEST_F(FileDialogWindow, TheInputBoxSelectsAllWithCtrlA) {
    InputBoxRequest request;
    request.text = "64";
    request.x = 200, request.y = 200;
    request.width = 120;
    Type("1");
    Type("28");
    Press(SDLK_a, KMOD_RCTRL);
    Type("512");
    Press(SDLK_RETURN);
    std::string out;
    ASSERT_TRUE(ShowInputBox(request, &out));
    EXPECT_EQ(out, "512");
}

}  // namespace

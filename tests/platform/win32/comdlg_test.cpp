#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/comdlg.h"
#include "platform/win32/diskfile.h"
#include "tests/support/dialogs.h"
#include "tests/support/temp_files.h"

namespace {

using namespace win32;

// A small template in the standard layout: a header with a font and two
// items, one the placeholder of the standard controls.
std::vector<uint8_t> Template() {
    std::vector<uint8_t> b;
    auto u16 = [&](uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(uint16_t(v)), u16(uint16_t(v >> 16)); };
    auto wide = [&](const char* s) {
        while (*s) u16(uint16_t(*s++));
        u16(0);
    };
    u32(WS_CHILD | WS_VISIBLE | DS_SETFONT);
    u32(0);
    u16(2);
    u16(0), u16(0), u16(200), u16(100);
    u16(0), u16(0);
    wide("");
    u16(8);
    wide("MS Shell Dlg");
    auto item = [&](uint32_t style, int x, int y, int cx, int cy, int id, const char* cls, const char* text) {
        while (b.size() % 4) b.push_back(0);
        u32(WS_CHILD | WS_VISIBLE | style);
        u32(0);
        u16(uint16_t(x)), u16(uint16_t(y)), u16(uint16_t(cx)), u16(uint16_t(cy)), u16(uint16_t(id));
        wide(cls);
        wide(text);
        u16(0);
    };
    item(SS_OWNERDRAW, 4, 4, 90, 80, 1010, "Static", "");
    item(0, 100, 0, 100, 100, kStc32Placeholder, "Static", "");
    return b;
}

struct Seen {
    std::vector<std::string> events;
    HWND child = nullptr;
    intptr_t vetoFileOk = 0;
    std::string spec, path, folder;
    int timers = 0;
};
Seen* seen = nullptr;

uintptr_t Hook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!seen) return 0;
    switch (message) {
    case WM_INITDIALOG:
        seen->child = dialog;
        seen->events.push_back(reinterpret_cast<OPENFILENAMEA*>(lParam)->lpstrTitle);
        SetTimer(dialog, 1, 10, nullptr);
        return 1;
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const OFNOTIFYA*>(lParam);
        HWND frame = GetParent(dialog);
        char buffer[260];
        const char* names[] = {"", "init", "sel", "folder", "", "", "fileok", "type"};
        const int code = -int(n->hdr.code) - 600;
        seen->events.push_back(code >= 1 && code <= 7 ? names[code] : "?");
        if (SendMessage(frame, CDM_GETSPEC, sizeof buffer, LPARAM(buffer)) > 0) seen->spec = buffer;
        if (SendMessage(frame, CDM_GETFILEPATH, sizeof buffer, LPARAM(buffer)) > 0) seen->path = buffer;
        if (SendMessage(frame, CDM_GETFOLDERPATH, sizeof buffer, LPARAM(buffer)) > 0) seen->folder = buffer;
        if (n->hdr.code == CDN_FILEOK) SetWindowLongPtr(dialog, DWLP_MSGRESULT, seen->vetoFileOk);
        return 1;
    }
    case WM_TIMER:
        ++seen->timers;
        return 1;
    default:
        return 0;
    }
    (void)wParam;
}

class CommonDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir("comdlg");
        testing_support::PutFile(dir, "a.obj", "x");
        testing_support::PutFile(dir, "B.OBJ", "x");
        testing_support::PutFile(dir, "c.txt", "x");
        testing_support::PutFile(dir, "sub/d.obj", "x");
        bytes = Template();
        seen = &state;
        std::memset(file, 0, sizeof file);
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = "Models\0*.obj;\0Text\0*.txt\0\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrInitialDir = dir.c_str();
        ofn.lpstrTitle = "Pick";
        ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
        ofn.lpfnHook = Hook;
        ofn.hInstance = bytes.data();
    }
    void TearDown() override {
        seen = nullptr;
        testing_support::RemoveTree(dir);
    }
    std::string dir;
    std::vector<uint8_t> bytes;
    Seen state;
    char file[260];
    OPENFILENAMEA ofn;
    testing_support::ScriptedDialogs dialogs;
};

TEST_F(CommonDialogs, TheHookSeesTheDialogStartAndAnswersComeFromTheFrame) {
    std::vector<std::string> items;
    dialogs.fileSession = [&](FileDialogSession& s) {
        EXPECT_EQ(s.Title(), "Pick");
        for (const auto& i : s.Items()) items.push_back(i.name + (i.folder ? "/" : ""));
        // The template's items live in the child dialog, the standard
        // controls in the frame, right of the placeholder.
        HWND picture = s.Control(1010);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(GetParent(picture), state.child);
        Rect pr, nr;
        GetWindowRect(picture, &pr);
        GetWindowRect(s.Control(kCmb13NameBox), &nr);
        EXPECT_EQ(pr.right - pr.left, DialogUnitsToPixelsX(90));
        EXPECT_GE(nr.left, pr.left + DialogUnitsToPixelsX(100));
        EXPECT_TRUE(s.SelectItem("B.OBJ"));
        EXPECT_FALSE(s.SelectItem("c.txt"));  // not listed under this filter
        EXPECT_EQ(state.spec, "B.OBJ");
        EXPECT_EQ(state.path, dir + "/B.OBJ");
        EXPECT_EQ(state.folder, dir);
        s.Tick();
        s.Tick();
        EXPECT_EQ(state.timers, 2);
        EXPECT_NE(s.Paint(1010), nullptr);
        EXPECT_EQ(s.Paint(kCmb13NameBox), nullptr);  // not owner-drawn
        s.SelectFilter(2);
        s.TypeName("c.txt");
        s.PressOk();
    };
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(items, (std::vector<std::string>{"sub/", "a.obj", "B.OBJ"}));
    EXPECT_EQ(state.events, (std::vector<std::string>{"Pick", "init", "folder", "sel", "type", "fileok"}));
    EXPECT_EQ(std::string(file), dir + "/c.txt");
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    EXPECT_EQ(std::string(file + ofn.nFileOffset), "c.txt");
    EXPECT_EQ(std::string(file + ofn.nFileExtension), "txt");
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(CommonDialogs, TheHookCanKeepTheDialogOpenAndMissingFilesAreRefused) {
    std::vector<std::string> told;
    dialogs.message = [&](const MessageBoxRequest& r) {
        told.push_back(r.text);
        return IDOK;
    };
    dialogs.fileSession = [&](FileDialogSession& s) {
        s.TypeName("nothing.obj");
        s.PressOk();  // no such file
        EXPECT_FALSE(s.Ended());
        state.vetoFileOk = 1;
        s.TypeName("a.obj");
        s.PressOk();
        EXPECT_FALSE(s.Ended());
        s.TypeName("sub");
        s.PressOk();  // a folder: opened
        EXPECT_EQ(s.Folder(), dir + "/sub");
        EXPECT_FALSE(s.Ended());
        state.vetoFileOk = 0;
        s.TypeName("d.obj");
        s.PressOk();
        EXPECT_TRUE(s.Ended());
    };
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("File not found"), std::string::npos);
    EXPECT_EQ(std::string(file), dir + "/sub/d.obj");
}

TEST_F(CommonDialogs, ASavedPathLongerThanTheBufferIsNotWritten) {
    ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT;
    char small[16];
    std::memset(small, 'z', sizeof small);
    small[0] = 0;
    ofn.lpstrFile = small;
    ofn.nMaxFile = 8;
    dialogs.fileSession = [&](FileDialogSession& s) {
        s.TypeName("a-rather-long-name.obj");
        s.PressOk();
    };
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    for (int i = 8; i < 16; ++i) EXPECT_EQ(small[i], 'z');
    // Replacing a file asks first; No keeps the dialog open.
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    int asked = 0;
    dialogs.message = [&](const MessageBoxRequest& r) {
        ++asked;
        EXPECT_NE(r.text.find("already exists"), std::string::npos);
        return asked == 1 ? 7 : 6;
    };
    dialogs.fileSession = [&](FileDialogSession& s) {
        s.TypeName("a.obj");
        s.PressOk();
        EXPECT_FALSE(s.Ended());
        s.PressOk();
    };
    EXPECT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(asked, 2);
}

TEST_F(CommonDialogs, APlainAnswerIsActedOut) {
    std::string described;
    dialogs.file = [&](const FileDialogRequest& r) {
        described = r.title + "|" + r.initialFolder + "|" + r.filters[0].description;
        FileDialogAnswer a;
        a.ok = true;
        a.path = dir + "/sub/d.obj";
        a.filterIndex = 1;
        return a;
    };
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(described, "Pick|" + dir + "|Models");
    EXPECT_EQ(std::string(file), dir + "/sub/d.obj");
    // A folder in the file buffer is where the dialog starts, with no name.
    std::string name = "-";
    dialogs.file = [&](const FileDialogRequest& r) {
        described = r.title + "|" + r.initialFolder + "|" + r.filters[0].description;
        name = r.fileName;
        return FileDialogAnswer{};
    };
    std::snprintf(file, sizeof file, "%s/sub", dir.c_str());
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(described, "Pick|" + dir + "/sub|Models");
    EXPECT_EQ(name, "");
    std::snprintf(file, sizeof file, "%s/a.obj", dir.c_str());
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(described, "Pick|" + dir + "|Models");
    EXPECT_EQ(name, "a.obj");
    dialogs.file = [](const FileDialogRequest&) { return FileDialogAnswer{}; };
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    ofn.lStructSize = 88;
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST_F(CommonDialogs, TheFontDialogTakesItsChoiceFromTheSeam) {
    static int started = 0;
    started = 0;
    LOGFONTA lf;
    std::strcpy(lf.lfFaceName, "Tahoma");
    lf.lfHeight = -11;
    CHOOSEFONTA cf;
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_ENABLEHOOK | CF_INITTOLOGFONTSTRUCT;
    cf.lpfnHook = [](HWND, UINT m, WPARAM, LPARAM) -> uintptr_t {
        started += m == WM_INITDIALOG;
        return 0;
    };
    std::string asked;
    dialogs.font = [&](const FontDialogRequest& r, FontDialogRequest* out) {
        asked = r.face + " " + std::to_string(r.size);
        out->face = "Comic Sans MS Bold Italic";
        out->size = 24;
        return true;
    };
    ASSERT_TRUE(ChooseFontA(&cf));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(asked, "Tahoma 8");
    EXPECT_STREQ(lf.lfFaceName, "Comic Sans MS");
    EXPECT_EQ(lf.lfHeight, -32);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(cf.iPointSize, 240);
    dialogs.font = [](const FontDialogRequest&, FontDialogRequest*) { return false; };
    EXPECT_FALSE(ChooseFontA(&cf));
    EXPECT_EQ(MulDiv(8, 96, 72), 11);
    EXPECT_EQ(MulDiv(-7, 3, 2), -11);
}

TEST(ChildWindows, ControlsFollowTheirParentAndDieWithIt) {
    HWND frame = CreateOwnedWindow("#32770", "f", WS_VISIBLE, 100, 50, 300, 200, nullptr, nullptr);
    HWND panel = CreateChildWindow("#32770", "", WS_VISIBLE, 10, 10, 200, 150, frame, 7, nullptr);
    HWND label = CreateChildWindow("Static", "hi", WS_VISIBLE, 5, 6, 50, 20, panel, 1011, nullptr);
    EXPECT_EQ(GetDlgItem(panel, 1011), label);
    EXPECT_EQ(GetDlgItem(frame, 1011), nullptr);  // direct children only
    EXPECT_EQ(GetDlgCtrlID(label), 1011);
    Rect r;
    GetWindowRect(label, &r);
    EXPECT_EQ(r.left, 115);
    EXPECT_EQ(r.top, 66);
    SetWindowPos(frame, nullptr, 0, 0, 0, 0, SWP_NOSIZE);
    GetWindowRect(label, &r);
    EXPECT_EQ(r.left, 15);
    int found = 0;
    EnumChildWindows(
        frame, [](HWND, LPARAM l) { return ++*reinterpret_cast<int*>(l) > 0; }, reinterpret_cast<LPARAM>(&found));
    EXPECT_EQ(found, 2);
    char text[8];
    EXPECT_EQ(SendMessage(label, WM_GETTEXT, sizeof text, LPARAM(text)), 2);
    SendMessage(label, WM_SETTEXT, 0, LPARAM("changed"));
    EXPECT_EQ(GetWindowTextA(label, text, 4), 3);
    EXPECT_STREQ(text, "cha");
    EXPECT_FALSE(EnableWindow(label, false));
    EXPECT_FALSE(IsWindowEnabled(label));
    EXPECT_TRUE(EnableWindow(label, true));
    // Subclassing and timers.
    static int calls = 0;
    calls = 0;
    const auto sub = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_TIMER) ++calls;
        return DefWindowProc(w, m, wp, lp);
    };
    const intptr_t old = SetWindowLongPtr(panel, GWLP_WNDPROC, reinterpret_cast<intptr_t>(+sub));
    EXPECT_EQ(old, reinterpret_cast<intptr_t>(&DefWindowProc));
    SetTimer(panel, 3, 10, nullptr);
    EXPECT_EQ(DeliverTimers(frame, false), 0);  // not due yet
    EXPECT_EQ(DeliverTimers(frame, true), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(DestroyWindow(frame));
    EXPECT_FALSE(IsWindow(panel));
    EXPECT_FALSE(IsWindow(label));
    EXPECT_FALSE(KillTimer(panel, 3));  // gone with its window
}

}  // namespace

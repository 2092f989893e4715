/*
 * Runs FileDialog through scripted sessions: a test stores a lambda in user and calls Show, and
 * the lambda plays the person at the dialog by selecting, typing, ticking and pressing buttons.
 * TestDialog is the file kind under test; it counts its loads and records the drag it was drawn
 * with, so a test can see what the dialog asked of it. Results are gathered in captured locals and
 * mostly compared once Show has returned. The fixture makes a temporary folder for each test and
 * removes it afterwards.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <functional>
#include <string>

#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/winmain.h"
#include "comms/theme/file_dialog.h"
#include "platform/win32/comdlg.h"
#include "tests/support/dialogs.h"
#include "tests/support/recording_hooks.h"
#include "tests/support/temp_files.h"

namespace comms::cWin32 {
namespace {

using testing_support::PutFile;

// A file kind whose files load when they hold "ok".
class TestDialog : public FileDialog {
public:
    TestDialog(bool open, const char* folder, const char* extensions) : FileDialog(nullptr, folder, open) {
        SetTitle("Test");
        SetExtensions(extensions);
    }
    // Called from the most derived class because a virtual call made in the base destructor would
    // no longer reach this override.
    ~TestDialog() override { FreePreview(); }
    bool LoadPreview(const char* path, cStr& info) override {
        // Counted before the file is read, so a refused file adds to loads as well. The size test
        // below must come before memcmp, or a file shorter than two bytes would be read past its
        // end.
        ++loads;
        lastLoaded = path;
        NamedBuffer b;
        if (!cIO::ReadDiskFile(path, b) || b.Size() < 2 || std::memcmp(b.Data(), "ok", 2) != 0) return false;
        info.Append("Size: 2");
        return true;
    }
    void FreePreview() override {}
    void DrawPreview(PreviewBitmap& bitmap, int dragX, int dragY) override {
        bitmap.Fill({255, 0, 0});
        drawnX = dragX, drawnY = dragY;
    }
    int loads = 0;
    int drawnX = 0, drawnY = 0;  // the drag offsets of the last drawing
    std::string lastLoaded;
};

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir("filedlg");
    }
    void TearDown() override {
        // The inactive state is not held in the fixture, so it is reset here to keep one test from
        // handing it to the next.
        cWinMain_SetInactive(false);
        testing_support::RemoveTree(dir);
    }
    std::string dir;
    testing_support::RecordingHooks recorder;
    // Must stay declared before user, which binds to its fileSession member.
    testing_support::ScriptedDialogs dialogs;
    // The user of the next dialog.
    std::function<void(win32::FileDialogSession&)>& user = dialogs.fileSession;
};

// Copies the whole filter with its inner NULs by walking to the first two NULs in a row. n stops
// on the first of them, so n + 2 keeps both. A filter without a closing double NUL would send the
// walk past its end.
std::string FilterBytes(const FileDialog& d) {
    const char* f = d.GetRecord().lpstrFilter;
    size_t n = 0;
    while (f[n] || f[n + 1]) ++n;
    return std::string(f, n + 2);
}

TEST_F(FileDialogs, FiltersAndTheDialogRecord) {
    TestDialog open(true, dir.c_str(), "obj lwo");
    // An open dialog joins all its extensions in one pair, while a save dialog gives each its own.
    // The lengths are spelled out because a bare literal would end at its first NUL: 7 + 1 + 12 +
    // 2 = 22.
    EXPECT_EQ(FilterBytes(open), std::string("obj lwo\0*.obj;*.lwo;\0\0", 22));
    TestDialog save(false, dir.c_str(), "obj, lwo;");
    EXPECT_EQ(FilterBytes(save), std::string("obj\0*.obj\0lwo\0*.lwo\0\0", 21));
    const win32::OPENFILENAMEA& r = open.GetRecord();
    EXPECT_EQ(r.lStructSize, sizeof(win32::OPENFILENAMEA));
    EXPECT_EQ(r.nMaxFile, 260u);
    // Filter indexes count from 1, so this is the first pair.
    EXPECT_EQ(r.nFilterIndex, 1u);
    EXPECT_EQ(r.FlagsEx, win32::OFN_EX_NOPLACESBAR);
    EXPECT_TRUE(r.Flags & win32::OFN_FILEMUSTEXIST);
    EXPECT_FALSE(r.Flags & win32::OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(save.GetRecord().Flags & win32::OFN_OVERWRITEPROMPT);
    // With this flag hInstance is no module but a block of memory holding a dialog template, which
    // is why its bytes can be read below.
    EXPECT_TRUE(r.Flags & win32::OFN_ENABLETEMPLATEHANDLE);
    // The child template in memory: its item count at byte 8.
    const auto* bytes = static_cast<const uint8_t*>(r.hInstance);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[8] | bytes[9] << 8, 4);
}

TEST_F(FileDialogs, SaveForcesTheExtensionOfTheChosenFilter) {
    // With filter 2, "scene.txt" has its extension replaced and "scene" gains one, but "scene.OBJ"
    // stays as typed: its extension is in the dialog's list, only in other case.
    struct Case {
        const char* typed;
        int filter;
        const char* ends;
    } cases[] = {{"scene.txt", 2, "scene.lwo"}, {"scene", 2, "scene.lwo"}, {"scene.OBJ", 2, "scene.OBJ"},
                 {"scene", 1, "scene.obj"}};
    for (const Case& c : cases) {
        TestDialog d(false, dir.c_str(), "obj lwo");
        user = [&](win32::FileDialogSession& s) {
            // Chosen before the name is typed, because a change of filter rewrites the name box.
            // The extension must therefore be settled after typing.
            s.SelectFilter(c.filter);
            s.TypeName(c.typed);
            s.Tick();
            s.PressOk();
        };
        ASSERT_TRUE(d.Show(nullptr)) << c.typed;
        EXPECT_TRUE(d.GetFilePath().EndsWith(c.ends)) << c.typed << " gave " << d.GetFilePath().text;
        EXPECT_TRUE(d.GetFilePath().StartsWith(cStr(dir.c_str()).text) ||
                    std::string(d.GetFilePath().text).find(dir.substr(1)) != std::string::npos);
    }
}

TEST_F(FileDialogs, TypeChangeRewritesTheNameInLowerCase) {
    TestDialog d(false, dir.c_str(), "OBJ LWO");
    std::string after;
    user = [&](win32::FileDialogSession& s) {
        // Filter 2 turns "scene.OBJ" into "scene.lwo"; an emptied box followed by filter 1 holds
        // just ".obj". Both come out in lower case although the list was given in capitals.
        s.TypeName("scene.OBJ");
        s.SelectFilter(2);
        after = s.Text(win32::kCmb13NameBox);
        s.TypeName("");
        s.SelectFilter(1);
        after += "|" + s.Text(win32::kCmb13NameBox);
        s.Cancel();
    };
    EXPECT_FALSE(d.Show(nullptr));
    EXPECT_EQ(after, "scene.lwo|.obj");
    EXPECT_EQ(d.GetFilePath().length, 0);
}

TEST_F(FileDialogs, OpenPreviewsTitlesAndEnablesLoad) {
    // The files cover a name with two dots, a stem of 31 characters, content that does not load,
    // and an extension outside the filter, which must not be listed.
    PutFile(dir, "my.model.obj", "ok");
    PutFile(dir, "abcdefghijklmnopqrstuvwxyz01234.obj", "ok");
    PutFile(dir, "broken.obj", "no");
    PutFile(dir, "other.txt", "ok");
    TestDialog d(true, dir.c_str(), "obj lwo");
    std::vector<std::string> titles;
    std::vector<bool> enabled;
    std::vector<std::string> listed;
    user = [&](win32::FileDialogSession& s) {
        for (const auto& item : s.Items()) listed.push_back(item.name);
        EXPECT_EQ(s.Text(win32::IDOK), "Load");
        // The broken file goes first, so the two after it must also switch the button back on.
        for (const char* name : {"broken.obj", "abcdefghijklmnopqrstuvwxyz01234.obj", "my.model.obj"}) {
            EXPECT_TRUE(s.SelectItem(name));
            s.Tick();
            titles.push_back(s.Text(kPreviewTitle));
            enabled.push_back(s.Enabled(win32::IDOK));
        }
        EXPECT_EQ(s.Text(kPreviewInfo), "Size: 2");
        // The pane paints the subclass's picture; a file that cannot be
        // previewed shows the cross on the face colour.
        SDL_Surface* pane = s.Paint(kPreviewPicture);
        ASSERT_NE(pane, nullptr);
        uint8_t r, g, b;
        // Reads the top left pixel as a 32-bit value, so the pane's surface must have four bytes
        // to a pixel.
        SDL_GetRGB(static_cast<uint32_t*>(pane->pixels)[0], pane->format, &r, &g, &b);
        EXPECT_EQ(r, 255);
        EXPECT_EQ(g, 0);
        s.TypeName("broken.obj");
        s.Tick();
        EXPECT_FALSE(s.Enabled(win32::IDOK));
        pane = s.Paint(kPreviewPicture);
        SDL_GetRGB(static_cast<uint32_t*>(pane->pixels)[0], pane->format, &r, &g, &b);
        EXPECT_EQ(r, 240);
        s.PressOk();  // disabled: nothing happens
        EXPECT_FALSE(s.Ended());
        s.TypeName("my.model.obj");
        s.Tick();
        s.PressOk();
    };
    ASSERT_TRUE(d.Show(nullptr));
    EXPECT_EQ(listed, (std::vector<std::string>{"abcdefghijklmnopqrstuvwxyz01234.obj", "broken.obj", "my.model.obj"}));
    // A title ends at the first dot of the name, so "my.model.obj" gives "my". The stem of 31
    // characters is cut to 30 and followed by three dots.
    EXPECT_EQ(titles, (std::vector<std::string>{"No Preview", "abcdefghijklmnopqrstuvwxyz0123...", "my"}));
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, true}));
    EXPECT_TRUE(d.GetFilePath().EndsWith("my.model.obj"));
    // The next Show starts in the chosen file's folder; a cancel empties the result.
    std::string folder;
    user = [&](win32::FileDialogSession& s) {
        folder = s.Folder();
        s.Cancel();
    };
    EXPECT_FALSE(d.Show(nullptr));
    EXPECT_EQ(folder, dir);
    EXPECT_EQ(d.GetFilePath().length, 0);
}

TEST_F(FileDialogs, TheSameFileIsNotReloadedAndKeepsTheDrag) {
    PutFile(dir, "a.obj", "ok");
    TestDialog d(true, dir.c_str(), "obj");
    user = [&](win32::FileDialogSession& s) {
        s.SelectItem("a.obj");
        s.Tick();
        EXPECT_EQ(d.loads, 1);
        win32::Rect r;
        win32::GetWindowRect(s.Control(kPreviewPicture), &r);
        // The drag starts at the middle of the picture. Moving by (30, -5) must reach DrawPreview
        // as exactly those offsets, without scaling.
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        s.MouseDown(x, y);
        s.MouseMove(x + 30, y - 5);
        s.MouseUp(x + 30, y - 5);
        s.Tick();
        EXPECT_EQ(d.drawnX, 30);
        EXPECT_EQ(d.drawnY, -5);
        s.SelectItem("a.obj");
        s.Tick();
        EXPECT_EQ(d.loads, 1);
        EXPECT_EQ(d.drawnX, 30);
        // Outside the picture no drag starts.
        s.MouseDown(r.right + 5, y);
        s.MouseMove(r.right + 50, y);
        s.MouseUp(r.right + 50, y);
        s.Tick();
        // A drag begun outside would have moved the offset by 45, so an unchanged 30 shows that
        // the press was ignored.
        EXPECT_EQ(d.drawnX, 30);
        s.Cancel();
    };
    d.Show(nullptr);
}

TEST_F(FileDialogs, ShortcutsPreviewTheirTarget) {
    PutFile(dir, "target.obj", "ok");
    // A shell link whose relative path names the target beside it.
    std::string link(76, '\0');
    // These 20 bytes open the 76-byte header, whose first field holds its own size (0x4C). The
    // flags therefore begin at offset 20.
    const uint8_t header[] = {0x4C, 0, 0, 0, 0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    std::memcpy(link.data(), header, sizeof header);
    link[20] = 0x08;  // a relative path follows
    const std::string rel = ".\\target.obj";
    // The path is stored as a two-byte length, low byte first, then its characters without a
    // terminator. Here the length is 12, so the high byte is zero; a path over 255 characters
    // would need it.
    link += char(rel.size());
    link += '\0';
    link += rel;
    PutFile(dir, "short.obj.lnk", link);
    PutFile(dir, "bad.lnk", "L\0\0\0garbage");
    TestDialog d(true, dir.c_str(), "obj lnk");
    std::string title;
    user = [&](win32::FileDialogSession& s) {
        s.TypeName("bad.lnk");
        s.Tick();
        EXPECT_EQ(s.Text(kPreviewTitle), "No Preview");
        s.TypeName("short.obj.lnk");
        s.Tick();
        title = s.Text(kPreviewTitle);
        s.PressOk();
    };
    ASSERT_TRUE(d.Show(nullptr));
    // Title and returned path both belong to the target, not to the link that was typed.
    EXPECT_EQ(title, "target");
    EXPECT_TRUE(d.GetFilePath().EndsWith("target.obj")) << d.GetFilePath().text;
    EXPECT_EQ(testing_support::ReadFile(dir + "/short.obj.lnk"), link);  // the link is untouched
}

TEST_F(FileDialogs, AnInitialNameLongerThanTheBufferIsRefused) {
    TestDialog d(true, dir.c_str(), "obj");
    std::string shown = "unset";
    user = [&](win32::FileDialogSession& s) {
        shown = s.Text(win32::kCmb13NameBox);
        s.Cancel();
    };
    // The listener captures nothing, so the string it writes to needs static storage. Clearing it
    // drops what an earlier run in this process left.
    static std::string logged;
    logged.clear();
    SetLogListener([](const char* entry) { logged += entry; });
    // 300 characters do not fit the 260-byte name buffer. The dialog still opens, with an empty
    // box: shown would stay "unset" if the session had not run. The second Show proves the same
    // dialog remains usable.
    d.Show(std::string(300, 'a').c_str());
    SetLogListener(nullptr);
    EXPECT_EQ(shown, "");
    EXPECT_NE(logged.find("too long"), std::string::npos);
    d.Show("fits.obj");
    EXPECT_EQ(shown, "fits.obj");
}

}  // namespace
}  // namespace comms::cWin32

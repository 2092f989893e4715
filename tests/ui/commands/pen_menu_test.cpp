// The pen context menu and the pen picture's exchange with PSD and TIFF files
// and the outside editor.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/startup/app_main.h"
#include "io/exchange/external_editor.h"
#include "paint/libraries/item_folders.h"
#include "paint/pens/pattern_pens.h"
#include "paint/libraries/pen_library.h"
#include "tests/support/temp_files.h"
#include "tests/ui/kit_fixture.h"
#include "ui/commands/pen_menu.h"
#include "ui/kit/menus.h"
#include "ui/kit/widget_tree.h"
#include "ui/options/option_values.h"
#include "ui/options/user_folders.h"

namespace {

namespace fs = std::filesystem;

// Returns exactly n characters: the string is filled with zeros first, so a short or missing file
// gives zeros at the end and compares unequal to a signature instead of failing.
std::string Head(const std::string& path, size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string s(n, '\0');
    in.read(s.data(), std::streamsize(n));
    return s;
}

class PenMenu : public kit_testing::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        const float rect[4] = {0, 0, 1000, 800};
        ui::CreateWidgetRoots(rect);
        dir = testing_support::MakeTempDir("quil_pen_menu");
        app::SetUserDataFolderForTesting(dir.c_str());
        // The user data root has to be forgotten after the folder changes, here and in TearDown,
        // so that paths are not built from the earlier one.
        ui::ForgetUserDataRoot();
        savedEditor = ui::opt::EditorPath().c_str();
        ui::opt::EditorPath().Set("/bin/true");  // starts and leaves the file alone
        for (paint::PatternPen* pen : {&first, &second}) {
            ASSERT_TRUE(pen->Clip.CreateFull(4, 4));
            for (int i = 0; i < 16; ++i) pen->Clip.Texels[i] = {0xFF20A040u, 0.25f, 0.5f, 0.0f};
            pen->Clip.FileName.Set((dir + (pen == &first ? "/first.mclp" : "/second.mclp")).c_str());
            // The clips are saved as files because a connection knows its pen by the clip's file
            // name and writes to that file.
            ASSERT_TRUE(pen->Clip.Save(pen->Clip.FileName.c_str()));
        }
    }
    void TearDown() override {
        // The connections are ended while their folder still exists; the tree is removed further
        // down.
        io::OpenConnectors().ResetMembers(&io::OpenConnectors());
        ui::opt::EditorPath().Set(savedEditor.c_str());
        app::SetUserDataFolderForTesting("");
        ui::ForgetUserDataRoot();
        testing_support::RemoveTree(dir);
        KitFixture::TearDown();
        // The roots are global pointers, cleared so that the next test does not start with those
        // of this one.
        ui::InterfaceRoot() = nullptr;
        ui::HintRoot() = nullptr;
    }
    std::string dir, savedEditor;
    paint::PatternPen first, second;
};

TEST_F(PenMenu, ANameWithTifIsWrittenAndReadAsTiffEveryOtherAsPsd) {
    ASSERT_TRUE(ui::WritePenPicture(first, (dir + "/pen.tif").c_str()));
    ASSERT_TRUE(ui::WritePenPicture(first, (dir + "/pen.psd").c_str()));
    ASSERT_TRUE(ui::WritePenPicture(first, (dir + "/pen.tiff.psd").c_str()));  // ".tif" inside: TIFF
    const std::string tiff = Head(dir + "/pen.tif", 4);
    // TIFF files begin with II or MM, depending on their byte order, and both are accepted. The
    // length 4 is given because the signature holds a zero byte that would otherwise end the text.
    EXPECT_TRUE(tiff == std::string("II*\0", 4) || tiff == std::string("MM\0*", 4));
    EXPECT_EQ(Head(dir + "/pen.psd", 4), "8BPS");
    EXPECT_EQ(Head(dir + "/pen.tiff.psd", 4), tiff);

    // Read back into the other pen: its picture and file change, its
    // previews are made again.
    for (const char* name : {"/pen.tif", "/pen.psd"}) {
        second.ColorPreviewTexture = second.DepthPreviewTexture = 12345;
        // Both pens start with the same picture, so a texel is spoiled first; otherwise a read
        // that did nothing would pass the colour check below.
        second.Clip.Texels[0].Color = 0;
        ASSERT_TRUE(ui::ReadPenPicture(second, (dir + name).c_str())) << name;
        // The marker 12345 has to be gone: -1 means that no preview texture is held for the old
        // picture.
        EXPECT_EQ(second.ColorPreviewTexture, -1);
        EXPECT_EQ(second.DepthPreviewTexture, -1);
        ASSERT_TRUE(second.Clip.HasTexels());
        // The mask leaves out the top byte, so the colour is compared without its alpha.
        EXPECT_EQ(second.Clip.Texels[0].Color & 0xFFFFFFu, 0x20A040u) << name;
    }
    // A file that holds no picture leaves the pen as it was.
    std::ofstream(dir + "/junk.psd") << "no picture";
    EXPECT_FALSE(ui::ReadPenPicture(second, (dir + "/junk.psd").c_str()));
    EXPECT_EQ(second.Clip.SizeX, 4);
}

TEST_F(PenMenu, OnePsdAndOneTiffConnectionStayOpen) {
    ASSERT_TRUE(ui::ConnectPenToEditor(first, false));
    ASSERT_TRUE(ui::ConnectPenToEditor(second, false));  // ends the first pen's PSD connection
    ASSERT_TRUE(ui::ConnectPenToEditor(first, true));
    auto& open = io::OpenConnectors();
    // Three connections were made but two are open: a new one replaces the earlier one of the same
    // kind and leaves the other kind alone.
    ASSERT_EQ(open.Count(), 2);
    auto* psd = dynamic_cast<ui::PenConnector*>(open[0]);
    auto* tif = dynamic_cast<ui::PenConnector*>(open[1]);
    ASSERT_TRUE(psd && tif);
    EXPECT_EQ(psd->id, ui::kPenPsdExchangeId);
    EXPECT_STREQ(psd->clipFile.c_str(), second.Clip.FileName.c_str());
    EXPECT_EQ(tif->id, ui::kPenTifExchangeId);
    EXPECT_TRUE(fs::exists(dir + "/Temp/pen.psd"));
    EXPECT_TRUE(fs::exists(dir + "/Temp/pen.tif"));

    // A save in the editor goes back into the pen's file.
    paint::PatternPen edited;
    // 8 x 8 against the pen's 4 x 4, so the size tells whether the edited picture arrived.
    ASSERT_TRUE(edited.Clip.CreateFull(8, 8));
    for (int i = 0; i < 64; ++i) edited.Clip.Texels[i] = {0xFF0000FFu, 0.0f, 0.0f, 0.0f};
    ASSERT_TRUE(edited.Clip.ExportTiff(tif->fileName.c_str()));
    // Called directly, so the test need not wait for the file change to be noticed.
    tif->OnFileChanged();
    paint::MaterialClip back;
    // Loaded from disk into a fresh clip, since the connection changes the clip file and not
    // necessarily the object named first.
    back.Load(first.Clip.FileName.c_str());
    EXPECT_EQ(back.SizeX, 8);
}

TEST_F(PenMenu, AnEditorSaveRefreshesOnlyTheLoadedPensOfThatClip) {
    // Loaded: a copy of the first pen and the second pen, from the same folder.
    paint::PatternPen copy;
    // A separate pen that shares just the file name with the first, which shows that loaded pens
    // are found by name and not by object.
    copy.Clip.FileName.Set(first.Clip.FileName);
    // The counts are kept because the lists are global and get pointers to pens that this test
    // owns.
    const int pens = paint::PenList.Count(), strips = paint::StripList.Count();
    paint::PenList.Add(&copy);
    paint::StripList.Add(&second);
    auto previews = [](paint::PatternPen& p) { return std::pair{p.ColorPreviewTexture, p.DepthPreviewTexture}; };
    auto reset = [&] {
        for (paint::PatternPen* p : {&copy, &second}) p->ColorPreviewTexture = p->DepthPreviewTexture = 12345;
    };

    ui::PenConnector connector;
    connector.clipFile.Set(first.Clip.FileName);
    connector.fileName.Set((dir + "/edit.tif").c_str());
    paint::PatternPen edited;
    ASSERT_TRUE(edited.Clip.CreateFull(8, 8));
    for (int i = 0; i < 64; ++i) edited.Clip.Texels[i] = {0xFF0000FFu, 0.0f, 0.0f, 0.0f};
    ASSERT_TRUE(edited.Clip.ExportTiff(connector.fileName.c_str()));
    reset();
    connector.OnFileChanged();
    EXPECT_EQ(previews(copy), std::pair(-1, -1));
    // The second pen is loaded too but has another clip file, so its marker stays.
    EXPECT_EQ(previews(second), std::pair(12345, 12345));
    paint::MaterialClip back;
    back.Load(first.Clip.FileName.c_str());
    EXPECT_EQ(back.SizeX, 8);

    // An exchange file that is no PSD, or a connector without one of its
    // names, leaves the clip file and the pens alone.
    std::ofstream(dir + "/junk.psd") << "no picture";
    // The save above left an 8 x 8 picture in the file. Going back to 4 x 4 makes an unwanted
    // write in the cases below visible.
    ASSERT_TRUE(first.Clip.Save(first.Clip.FileName.c_str()));  // the 4 x 4 picture again
    // Each case has one thing wrong. The empty clip name, for example, comes with a good 8 x 8
    // TIFF, so nothing but the missing name can stop the write.
    for (auto [clip, exchange] : {std::pair{first.Clip.FileName.c_str(), (dir + "/junk.psd")},
                                  std::pair{"", (dir + "/edit.tif")},
                                  std::pair{first.Clip.FileName.c_str(), std::string()}}) {
        connector.clipFile.Set(clip);
        connector.fileName.Set(exchange.c_str());
        reset();
        connector.OnFileChanged();
        EXPECT_EQ(previews(copy), std::pair(12345, 12345)) << clip << " " << exchange;
        back.Load(first.Clip.FileName.c_str());
        EXPECT_EQ(back.SizeX, 4) << clip << " " << exchange;
    }
    // The case with the empty clip name must not leave a file whose name is just the extension.
    EXPECT_FALSE(std::filesystem::exists(dir + "/.mclp"));
    // Cuts both lists back to their old length before copy goes out of scope; otherwise they would
    // keep pointers to pens that no longer exist.
    paint::PenList.NValues = pens;
    paint::StripList.NValues = strips;
    // The marker is no texture of these pens, so it is taken out before they are destroyed.
    for (paint::PatternPen* p : {&copy, &second}) p->ColorPreviewTexture = p->DepthPreviewTexture = -1;
}

}  // namespace

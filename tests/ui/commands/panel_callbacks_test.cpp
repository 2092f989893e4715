// The panel callbacks: the drawing-mode icon table, the preview recolouring,
// the transform probe test and the paint channels row.
#include "ui/commands/panel_callbacks.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "paint/libraries/pen_libraries.h"
#include "paint/pens/pen_shape.h"
#include "paint/tools/tool_registry.h"
#include "paint/pens/pen_styles.h"
#include "paint/fill/fill_preview.h"
#include "tests/paint/program_folder.h"
#include "tests/support/dialogs.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"
#include "ui/commands/widget_state.h"

namespace {

using namespace ui;

TEST(PanelCallbacks, DrawingModeIcons) {
    const struct {
        int mode, sub, cell;
    } cases[] = {{0, 0, 14}, {0, 11, 49}, {20, 0, 4}, {9, 0, 37}, {0, 5, 39}, {11, 0, 60}, {3, 3, -1}, {12, 0, -1}};
    for (const auto& c : cases) EXPECT_EQ(DrawModeIconCell(c.mode, c.sub), c.cell) << c.mode << "," << c.sub;
}

TEST(PanelCallbacks, ProbesSeeAnyChangeOfTheTransform) {
    comms::cMat4 a, b;
    a.SetIdentity();
    b.SetIdentity();
    EXPECT_TRUE(paint::SameTransformOnProbes(a, b));
    b[12] = 0.001f;  // a small shift
    EXPECT_FALSE(paint::SameTransformOnProbes(a, b));
    b.SetIdentity();
    b[0] = 1.0001f;  // a small scale shows at the probes 50 out
    EXPECT_FALSE(paint::SameTransformOnProbes(a, b));
}

TEST(PanelCallbacks, SamplesWithoutTexelDataKeepTheirColour) {
    paint::FillPreviewGrid grid;
    paint::FillPreviewSample sample{};
    sample.face = 7;  // beyond the (empty) model
    sample.baseColour = sample.outputColour = 0xFF102030u;
    grid.samples.Add(sample);
    sample.face = -1;
    grid.samples.Add(sample);
    RecolourPreviewSamples(grid, false);
    RecolourPreviewSamples(grid, true);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(grid.samples[i].outputColour, 0xFF102030u);
}

TEST(PanelCallbacks, MaterialZeroIsNeverDeleted) {
    EXPECT_FALSE(DeleteMaterialCommand(0));
    EXPECT_FALSE(DeleteMaterialCommand(-1));
}

TEST(PanelCallbacks, MaskDeletesStayWithinTheMaskList) {
    // Entry 0 is "none"; two masks whose files are not there.
    DynArray<paint::MaskItem*> saved = std::move(paint::MaskList);
    const int savedIndex = paint::CurrentMaskIndex;
    paint::MaskItem* savedCurrent = paint::CurrentMask;
    paint::MaskList.Add(nullptr);
    for (const char* f : {"no_such_mask_a.png", "no_such_mask_b.png"}) {
        auto* m = new paint::MaskItem;
        m->FileName.Set(f);
        paint::MaskList.Add(m);
    }
    paint::MaskItem* first = paint::MaskList[1];
    paint::CurrentMaskIndex = 2;
    paint::CurrentMask = paint::MaskList[2];
    for (int index : {0, 3, -3, 99, -99, -2147483647 - 1}) {
        EXPECT_FALSE(DeleteMaskCommand(index)) << index;
        EXPECT_EQ(paint::MaskCount(), 3) << index;
    }
    // A negative index deletes without asking; the current index clamps to
    // the last mask.
    EXPECT_TRUE(DeleteMaskCommand(-2));
    ASSERT_EQ(paint::MaskCount(), 2);
    EXPECT_EQ(paint::MaskList[1], first);
    EXPECT_EQ(paint::CurrentMaskIndex, 1);
    EXPECT_EQ(paint::CurrentMask, first);

    paint::CurrentMask = nullptr;
    delete first;
    paint::MaskList = std::move(saved);
    paint::CurrentMaskIndex = savedIndex;
    paint::CurrentMask = savedCurrent;
}

// The channels row over a material library with one material (colour
// picture only) made current.
class ChannelCommands : public paint_testing::ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        std::filesystem::create_directories(std::filesystem::path(dir) / "patterns" / "Rocks");
        for (int i = 0; i < 4; ++i) savedChannels[i] = opt::EnableChannels[i];
        const bool startup[4] = {true, true, false, false};
        paint::SetPenChannels(startup);
        paint::MaterialsLibrary().ScanFolders();
        paint::MaterialsLibrary().Load(0);
        auto* style = new paint::OnePenStyle;
        style->ChannelFiles[1].Set("no_such_rock.png");
        paint::MaterialList.Add(style);
        paint::SetCurrentMaterial(paint::MaterialList.Count() - 1);
        ASSERT_EQ(paint::CurrentPenStyle, style);
        style->PictureInUse[0] = style->PictureInUse[3] = 0;
        ASSERT_TRUE(paint::CurrentMaterialFolder() && *paint::CurrentMaterialFolder());
        libraryFile = std::string(paint::CurrentMaterialFolder()) + "0001.xml";
        std::replace(libraryFile.begin(), libraryFile.end(), '\\', '/');
    }
    void TearDown() override {
        paint::SetCurrentMaterial(0);
        paint::MaterialsLibrary().ClearItems();
        paint::MaterialsLibrary().ScanFolders();
        paint::MaterialsLibrary().CurrentFolder = 0;
        paint::SetPenChannels(savedChannels);
        ProgramFolderTest::TearDown();
    }
    static bool On(int channel) {
        bool c[4];
        EXPECT_TRUE(paint::GetPenChannels(c));
        return c[channel];
    }
    // The library file is written again (it is removed first).
    template <class F>
    bool Saves(F&& command) {
        std::filesystem::remove(libraryFile);
        command();
        return std::filesystem::exists(libraryFile);
    }
    std::string ReadLibraryFile() {
        std::ifstream in(libraryFile);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool savedChannels[4] = {};
    std::string libraryFile;
};

TEST_F(ChannelCommands, SwitchesFlipAndTheLibraryIsSavedEachTime) {
    EXPECT_TRUE(On(0));
    EXPECT_FALSE(On(2));
    // Toggling the opacity channel twice: handled, saved twice, off again.
    for (bool expected : {true, false}) {
        bool handled = false;
        EXPECT_TRUE(Saves([&] { handled = ToggleChannel(2); }));
        EXPECT_TRUE(handled);
        EXPECT_EQ(On(2), expected);
    }
    // The live switches are what the paint operations read.
    EXPECT_TRUE(Saves([] { EXPECT_FALSE(DisableChannel(1)); }));
    EXPECT_FALSE(On(1));
    EXPECT_FALSE(opt::EnableChannels[1]);
    // No channel outside 0..3 is touched, and nothing is saved for it.
    for (int bad : {-1, 4}) {
        EXPECT_FALSE(Saves([&] { ToggleChannel(bad); DisableChannel(bad); SetChannelBlank(bad, true); })) << bad;
        EXPECT_FALSE(SelectChannelTexture(bad));
    }
    EXPECT_TRUE(On(0));
    EXPECT_FALSE(On(1));
    EXPECT_FALSE(On(2));
    EXPECT_FALSE(On(3));
}

TEST_F(ChannelCommands, BlankFlagsAreTheMaterialsAndSwitchTheChannelOn) {
    BaseWidget disabled, blank, notBlank;
    auto shown = [&](int channel) {
        for (BaseWidget* w : {&disabled, &blank, &notBlank}) w->State = kStateVisible;
        ShowIfChannelDisabled(channel, &disabled);
        ShowIfChannelBlank(channel, &blank);
        ShowIfChannelNotBlank(channel, &notBlank);
        return std::string(disabled.IsVisible() ? "D" : "-") + (blank.IsVisible() ? "B" : "-") +
               (notBlank.IsVisible() ? "N" : "-");
    };
    // depth on and blank, colour on with its picture, specular off and blank.
    EXPECT_EQ(shown(0), "-B-");
    EXPECT_EQ(shown(1), "--N");
    EXPECT_EQ(shown(3), "DB-");

    // The specular channel takes the material's picture: switched on, the
    // material saved with the picture in use.
    EXPECT_TRUE(Saves([] { EXPECT_FALSE(SetChannelBlank(3, false)); }));
    EXPECT_EQ(shown(3), "--N");
    EXPECT_EQ(paint::CurrentPenStyle->PictureInUse[3], 1);
    // The colour channel made blank, after it was switched off.
    DisableChannel(1);
    EXPECT_EQ(shown(1), "D-N");
    EXPECT_TRUE(Saves([] { SetChannelBlank(1, true); }));
    EXPECT_EQ(shown(1), "-B-");
    EXPECT_EQ(paint::CurrentPenStyle->PictureInUse[1], 0);
    const std::string saved = ReadLibraryFile();
    EXPECT_NE(saved.find("no_such_rock.png"), std::string::npos) << saved;

    // Without a material every channel is blank.
    paint::SetCurrentMaterial(0);
    EXPECT_EQ(shown(1), "-B-");
    EXPECT_FALSE(ShowIfChannelBlank(1, nullptr));
}

TEST_F(ChannelCommands, ChoosingAPictureSwitchesADisabledChannelOnEvenWhenCancelled) {
    testing_support::ScriptedDialogs dialogs;
    int asked = 0;
    dialogs.file = [&](const win32::FileDialogRequest&) {
        ++asked;
        return win32::FileDialogAnswer{};
    };
    DisableChannel(0);
    SelectChannelTexture(0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(On(0));
    EXPECT_STREQ(paint::CurrentPenStyle->ChannelFiles[0].c_str(), "");
}

TEST_F(ChannelCommands, PicturesShowTheChannelsFileOrThePlaceholderIcon) {
    // No file for depth: the icon cell of the sheet's 4 x 16 grid; the other
    // texture slots are not the picture's.
    DrawTexRect picture, cell;
    picture.Textures[1] = cell.Textures[1] = 77;
    GetChannelPicture(0, &picture);
    cell.SetIcon(paint::GetIconSheetTexture(), 47, 4, 16);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(picture.Uv[k], cell.Uv[k]) << k;
    EXPECT_EQ(picture.Textures[0], cell.Textures[0]);
    EXPECT_EQ(picture.Textures[1], 77);
    // The colour file: the whole texture rectangle, the (missing) file's
    // texture falling back to the shared one in every slot.
    DrawTexRect colour;
    colour.Uv[0] = colour.Uv[1] = 0.5f;
    colour.Uv[2] = colour.Uv[3] = 0.25f;
    colour.Textures[1] = 77;
    GetChannelPicture(1, &colour);
    EXPECT_EQ(colour.Uv[0], 0.0f);
    EXPECT_EQ(colour.Uv[1], 0.0f);
    EXPECT_EQ(colour.Uv[2], 1.0f);
    EXPECT_EQ(colour.Uv[3], 1.0f);
    EXPECT_EQ(colour.Textures[0], colour.Textures[1]);
    EXPECT_EQ(colour.Textures[1], colour.Textures[2]);
    EXPECT_NE(colour.Textures[1], 77);
    EXPECT_EQ(colour.Shader, picture.Shader);
    EXPECT_FALSE(GetChannelPicture(1, nullptr));
}

TEST(PanelCallbacks, OrthographicSwitchAndClickAreHandled) {
    const bool saved = OrthographicView;
    OrthographicView = false;
    EXPECT_TRUE(ToggleOrthoView());
    EXPECT_TRUE(OrthographicView);
    EXPECT_TRUE(ToggleOrthoView());
    EXPECT_FALSE(OrthographicView);
    EXPECT_TRUE(ConsumeClick());
    OrthographicView = saved;
}

}  // namespace

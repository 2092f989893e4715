// The swatch palette's commands, the 64-colour table and the round colour
// menu's slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "comms/widgets/widget_hooks.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/slider.h"
#include "paint/libraries/swatches.h"
#include "tests/support/temp_files.h"
#include "tests/ui/kit_fixture.h"
#include "ui/commands/palette_commands.h"
#include "ui/commands/round_menu.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/folders.h"
#include "ui/kit/input_routing.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"

namespace {

using kit_testing::KitFixture;

// Copies the global palette into a vector, which gtest can compare and print whole.
std::vector<uint32_t> Palette() { return {paint::SwatchPalette.begin(), paint::SwatchPalette.end()}; }

// Gives each test an empty palette, a forgotten 64-colour table and a temporary folder that serves
// as write folder, program folder and working directory. These are process-wide settings, so the
// old values are kept in the fields and put back in TearDown.
class PaletteCommands : public KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        dir = testing_support::MakeTempDir("palette");
        // The folder's text may be null, and building a std::string from a null pointer is
        // undefined, so null is kept as an empty string.
        savedWrite = comms::cIO::GetWriteFolder().text ? comms::cIO::GetWriteFolder().text : "";
        comms::cIO::SetWriteFolder(dir.c_str());
        // "default.aco" is a name relative to the program's folder.
        savedCwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        savedProgram = comms::cIO::GetProgramFolder().text;
        comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(dir.c_str()).text);
        std::copy(ui::opt::GeneralPen.Color, ui::opt::GeneralPen.Color + 4, savedPen);
        paint::SwatchPalette.NValues = 0;
        // The table is loaded once a run; without this a test would see the colours left by the
        // one before it.
        ui::ForgetPaletteTable64();
    }
    void TearDown() override {
        // Tests that make no panel leave the pointer null, and deleting null does nothing.
        delete panel;
        paint::SwatchPalette.NValues = 0;
        ui::ForgetPaletteTable64();
        std::copy(savedPen, savedPen + 4, ui::opt::GeneralPen.Color);
        comms::cIO::SetWriteFolder(savedWrite.c_str());
        comms::cIO::DefaultSource()->SetFolder(savedProgram.c_str());
        // The working directory has to leave the temporary folder before RemoveTree, because
        // Windows refuses to delete a directory that is some process's current one.
        std::filesystem::current_path(savedCwd);
        testing_support::RemoveTree(dir);
        KitFixture::TearDown();
    }
    // A panel with a header and one 10-pixel cell per swatch in a row.
    void MakePanel(int cells) {
        // The header is child 0, so swatch i is child i + 1. Cell i spans x from 10 * i to 10 * i
        // + 10 and y from 20 to 30: the point (15, 25) lies on swatch 1. Position and screen
        // position are both set by hand.
        panel = new ui::BaseWidget;
        auto* header = new ui::BaseWidget;
        header->Width = 100, header->Height = 10;
        panel->AddChild(header);
        for (int i = 0; i < cells; ++i) {
            auto* cell = new ui::PanelWidget;
            panel->AddChild(cell);
            cell->X = cell->ScreenX = float(10 * i);
            cell->Y = cell->ScreenY = 20;
            cell->Width = cell->Height = 10;
        }
    }
    static void PointAt(int x, int y) {
        ui::Input().MouseX = x;
        ui::Input().MouseY = y;
    }
    // A missing file gives an empty vector, which is how the tests check that a command wrote
    // nothing.
    std::vector<uint8_t> Bytes(const char* name) const {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string dir, savedWrite;
    std::filesystem::path savedCwd;
    std::string savedProgram;
    float savedPen[4];
    // Owned by the fixture: MakePanel creates it and TearDown deletes it, so a test should call
    // MakePanel once at most.
    ui::BaseWidget* panel = nullptr;
};

TEST_F(PaletteCommands, InsertAndDeleteActOnTheSwatchUnderThePointer) {
    paint::SwatchPalette.Add(0xFF000001u);
    paint::SwatchPalette.Add(0xFF000002u);
    paint::SwatchPalette.Add(0xFF000003u);
    MakePanel(3);
    PointAt(5, 5);  // over the header
    EXPECT_EQ(ui::SwatchIndexUnderCursor(panel), -1);
    ui::DeletePaletteColor(panel, false);
    EXPECT_EQ(Palette().size(), 3u);
    EXPECT_TRUE(Bytes("default.aco").empty()) << "nothing under the pointer writes nothing";

    const float red[4] = {0, 0, 1, 1};  // blue, green, red, alpha
    std::copy(red, red + 4, ui::opt::GeneralPen.Color);
    // x = 20 is the right edge of cell 1 and the left edge of cell 2. The expected index 1 shows
    // that edges count as inside and that the earlier cell wins.
    PointAt(20, 20);  // the second cell's corner
    EXPECT_EQ(ui::SwatchIndexUnderCursor(panel), 1);
    // The pen colour goes in front of the swatch under the pointer, so red takes index 1 and the
    // old second swatch moves to index 2.
    ui::InsertPaletteColor(panel);
    EXPECT_EQ(Palette(), (std::vector<uint32_t>{0xFF000001u, 0xFFFF0000u, 0xFF000002u, 0xFF000003u}));
    // An .aco file is made of big-endian 16-bit words: version 1, then the count, here 4. Each
    // colour takes 10 bytes, a colour space and four components, so the swatch at index 1 fills
    // bytes 14 to 23.
    const std::vector<uint8_t> file = Bytes("default.aco");
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 4), (std::vector<uint8_t>{0, 1, 0, 4}));
    // The red swatch as the file keeps it: red 65535, green and blue 0.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 14, file.begin() + 24),
              (std::vector<uint8_t>{0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));

    // The pointer has not moved, so this removes the red swatch just inserted at index 1.
    ui::DeletePaletteColor(panel, false);
    EXPECT_EQ(Palette(), (std::vector<uint32_t>{0xFF000001u, 0xFF000002u, 0xFF000003u}));
    const std::vector<uint8_t> kept = Bytes("default.aco");
    ui::DeletePaletteColor(panel, true);
    EXPECT_TRUE(Palette().empty());
    EXPECT_EQ(Bytes("default.aco"), kept) << "emptying the palette leaves the file";
    // The panel still has its three cells, so the pointer is over a cell that has no swatch behind
    // it. The insert must go by the palette's size as well as by the cells.
    ui::InsertPaletteColor(panel);
    EXPECT_TRUE(Palette().empty()) << "no swatch can be under the pointer";
}

// "CHANGE_PELM" edits the swatch under the right press that opened the menu,
// wherever the pointer went since, in the picker's Ok; without a swatch there
// no picker opens.
TEST_F(PaletteCommands, ChangeEditsTheSwatchUnderTheMenusRightPress) {
    paint::SwatchPalette.Add(0xFF000001u);
    paint::SwatchPalette.Add(0xFF000002u);
    paint::SwatchPalette.Add(0xFF000003u);
    MakePanel(3);
    // The hook table is global. A copy is kept here and put back at the end, since the viewport
    // hook below is replaced for this test.
    const comms::widget_hooks::Table savedHooks = comms::widget_hooks::Get();
    comms::widget_hooks::Get().getViewportRect = [](comms::cBounds2& r) { r = comms::cBounds2(0, 0, 900, 500); };
    {
        testing_support::ModalAnswers answers({1});
        // Runs while the picker is open and plays the user: it moves the red slider to full, then
        // the scripted answer 1 confirms the dialog.
        answers.onAsk = [](const std::string&) {
            auto* red = dynamic_cast<ui::SimpleSlider*>(
                ui::Dialog().CurrentDialogFrame->FindChild("ColorPickerRed", true));
            // ASSERT_TRUE returns from the lambda alone, not from the test. The slider must not be
            // touched if it wasn't found or has no target.
            ASSERT_TRUE(red && red->FloatTarget);
            *red->FloatTarget = 1;
            // Writing the target value does not notify anyone by itself; the event is what reports
            // the change to the picker.
            red->SendEvent(ui::kEventValueChanged);
        };
        // Press and pointer disagree on purpose. The press is on the header while the pointer is
        // over swatch 1, so using the pointer by mistake would give 1 and open a picker.
        ui::Input().RightPressX = 5, ui::Input().RightPressY = 5;  // the header
        PointAt(15, 25);
        EXPECT_EQ(ui::PaletteEntryAtMenuPoint(panel), -1);
        ui::EditPaletteEntry(panel);
        EXPECT_TRUE(answers.asked.empty());

        // Now the other way round: the press is on swatch 1 and the pointer is far from the panel.
        ui::Input().RightPressX = 15, ui::Input().RightPressY = 25;  // the second swatch
        PointAt(300, 300);
        EXPECT_EQ(ui::PaletteEntryAtMenuPoint(panel), 1);
        ui::EditPaletteEntry(panel);
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0], "|COLOR_PICKER");
        EXPECT_EQ(ui::Input().MouseX, 300) << "the pointer is left where it is";
    }
    const std::vector<uint32_t> p = Palette();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0], 0xFF000001u);
    EXPECT_EQ(p[1] & 0x00FF0000u, 0x00FF0000u) << std::hex << p[1];
    EXPECT_EQ(p[2], 0xFF000003u);
    EXPECT_TRUE(Bytes("default.aco").empty()) << "a changed swatch is not written";
    comms::widget_hooks::Get() = savedHooks;
    // The dialog state is global too, so it is reset for the tests that follow.
    ui::Dialog() = ui::DialogState{};
}

TEST_F(PaletteCommands, StashAndUnstashGiveThePaletteBack) {
    paint::SwatchPalette.Add(0xFF112233u);
    paint::SwatchPalette.Add(0xFF445566u);
    ui::StashPalette();
    EXPECT_TRUE(Palette().empty());
    // A colour added while the palette is stashed must be gone afterwards: putting back replaces
    // the contents and does not append to them.
    paint::SwatchPalette.Add(0xFF000000u);
    ui::UnstashPalette();
    EXPECT_EQ(Palette(), (std::vector<uint32_t>{0xFF112233u, 0xFF445566u}));
    ui::StashPalette();
    ui::UnstashPalette();
    EXPECT_EQ(Palette().size(), 2u) << "the stash was emptied by the first put-back";
}

// The file is 66 words of 4 bytes, 264 in all: word 0 is white, word 1 black, and words 2 to 65
// are the 64 ring colours. Ten swatches fill words 2 to 11 and the other 54 are opaque black.
TEST_F(PaletteCommands, TheTableIsBuiltFromThePaletteWhenNoFileHoldsIt) {
    // The shift binds tighter than the bitwise or, so i = 0 gives 0xFF010000. Each swatch gets its
    // own red value, which makes a shifted or reordered table visible.
    for (uint32_t i = 0; i < 10; ++i) paint::SwatchPalette.Add(0xFF000000u | (i + 1) << 16);
    ui::LoadPaletteTable64();
    const std::vector<uint8_t> file = Bytes("ToolsPresets/palette64.dat");
    ASSERT_EQ(file.size(), 264u);
    // Puts a word together from its bytes, lowest first, so the check states the file's byte order
    // and does not depend on the machine's.
    auto word = [&](int i) {
        return uint32_t(file[4 * i]) | uint32_t(file[4 * i + 1]) << 8 | uint32_t(file[4 * i + 2]) << 16 |
               uint32_t(file[4 * i + 3]) << 24;
    };
    EXPECT_EQ(word(0), 0xFFFFFFFFu);
    EXPECT_EQ(word(1), 0xFF000000u);
    // The table keeps the swatches' words as they are.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(word(2 + i), 0xFF000000u | uint32_t(i + 1) << 16) << i;
    for (int i = 12; i < 66; ++i) EXPECT_EQ(word(i), 0xFF000000u) << i;
    // Read once a run: a changed file is not read again.
    std::ofstream(dir + "/ToolsPresets/palette64.dat", std::ios::binary | std::ios::trunc)
        .write(std::string(264, '\x7F').data(), 264);
    // The file now holds 0x7F bytes, but the table in memory is kept until it is forgotten. Only
    // then does the next load give 0x7F7F7F7F.
    ui::LoadPaletteTable64();
    EXPECT_EQ(ui::PaletteTable64[2], 0xFF010000u);
    ui::ForgetPaletteTable64();
    ui::LoadPaletteTable64();
    EXPECT_EQ(ui::PaletteTable64[2], 0x7F7F7F7Fu);
    // A cut file counts as missing: the table is built again.
    std::ofstream(dir + "/ToolsPresets/palette64.dat", std::ios::binary | std::ios::trunc).write("abc", 3);
    ui::ForgetPaletteTable64();
    ui::LoadPaletteTable64();
    EXPECT_EQ(ui::PaletteTable64[2], 0xFF010000u);
    EXPECT_EQ(Bytes("ToolsPresets/palette64.dat").size(), 264u);
}

// Swatches and table words are 0xAARRGGBB, while the pen has blue first. Red and blue are the pair
// that a wrong conversion would swap, and green alone would hide it.
TEST_F(PaletteCommands, RedAndBlueSurviveSwatchTableAndPenColour) {
    paint::SwatchPalette.Add(0xFFFF0000u);  // red
    paint::SwatchPalette.Add(0xFF0000FFu);  // blue
    ui::LoadPaletteTable64();
    // The pen colour holds blue, green, red, alpha.
    ASSERT_TRUE(ui::RoundMenuPick(2));
    EXPECT_EQ(std::vector<float>(ui::opt::GeneralPen.Color, ui::opt::GeneralPen.Color + 4),
              (std::vector<float>{0, 0, 1, 1}));
    ui::RoundMenuPick(3);
    EXPECT_EQ(std::vector<float>(ui::opt::GeneralPen.Color, ui::opt::GeneralPen.Color + 3),
              (std::vector<float>{1, 0, 0}));
    // A pen colour stored in a ring slot comes back as it was; the centre
    // halves and -1 take nothing.
    const float green[4] = {0, 1, 0, 1};
    std::copy(green, green + 4, ui::opt::GeneralPen.Color);
    // Index 40 is a ring slot and takes the pen colour. Index 1 is a centre half, so the store is
    // refused and its black stays.
    EXPECT_TRUE(ui::RoundMenuStore(40));
    EXPECT_FALSE(ui::RoundMenuStore(1));
    EXPECT_EQ(ui::PaletteTable64[1], 0xFF000000u);
    // Red is picked in between so that the pen no longer holds green; the following pick has to
    // bring it back from slot 40.
    ui::RoundMenuPick(2);
    ui::RoundMenuPick(40);
    EXPECT_EQ(std::vector<float>(ui::opt::GeneralPen.Color, ui::opt::GeneralPen.Color + 3),
              (std::vector<float>{0, 1, 0}));
    EXPECT_FALSE(ui::RoundMenuPick(-1));
}

// A click on a swatch takes its colour for the pen, and the press was the
// swatch's: the view is left without a held button, so no stroke follows it.
TEST_F(PaletteCommands, ASwatchClickTakesItsColourAndLeavesTheViewUnpressed) {
    paint::SwatchPalette.Add(0xFF336699u);
    // Stands for the left press that a click on the swatch leaves behind; the pick has to clear it
    // for LeftHeldInView to be false.
    ui::Input().ViewPress = true;
    EXPECT_TRUE(ui::PickPaletteColor(0));
    EXPECT_FALSE(ui::LeftHeldInView());
    // The pen colour holds blue, green, red, alpha.
    const float want[4] = {0x99 / 255.0f, 0x66 / 255.0f, 0x33 / 255.0f, 1.0f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(ui::opt::GeneralPen.Color[i], want[i], 1e-6f) << i;
    ui::Input().ViewPress = false;
}

TEST_F(PaletteCommands, RestoredQuickColoursFillTheRingsInOrderAndTheRestIsBlack) {
    // A swatch file of 20 colours, kept while the palette is something else.
    for (uint32_t i = 0; i < 20; ++i) paint::SwatchPalette.Add(0xFF000000u | (i + 1));
    const std::string file = dir + "/twenty.aco";
    paint::SaveSwatchFile(file.c_str());
    paint::SwatchPalette.NValues = 0;
    // One unrelated colour replaces the twenty saved ones, so the last palette check can tell
    // whether the restore put the palette back.
    paint::SwatchPalette.Add(0xFF123456u);
    ui::LoadPaletteTable64();
    // A marker past the twenty colours. They fill words 2 to 21, so the restore has to overwrite
    // word 40 with black and not leave the old value.
    ui::PaletteTable64[40] = 0xFF00FF00u;
    testing_support::ScriptedDialogs dialogs;
    dialogs.file = [&](const win32::FileDialogRequest&) { return win32::FileDialogAnswer{true, file, 1}; };
    ui::RestoreQuickColors();
    EXPECT_EQ(ui::PaletteTable64[0], 0xFFFFFFFFu);
    EXPECT_EQ(ui::PaletteTable64[1], 0xFF000000u);
    // Swatch blue i + 1 is table word i + 1.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(ui::PaletteTable64[2 + i], 0xFF000000u | uint32_t(i + 1)) << i;
    for (int i = 22; i < 66; ++i) EXPECT_EQ(ui::PaletteTable64[i], 0xFF000000u) << i;
    EXPECT_EQ(Palette(), std::vector<uint32_t>{0xFF123456u}) << "the palette is as it was";
    EXPECT_EQ(Bytes("ToolsPresets/palette64.dat").size(), 264u);
}

// Indices 0 and 1 are the centre halves; a ring slot is 2 + 4 * segment + ring, with ring 0
// innermost. Sixteen segments start below the centre and run through left, above and right. Left
// is segment 4, so its inner slot is 2 + 16 = 18 and its outer one 21.
TEST(RoundMenu, TheIndexUnderThePointer) {
    struct Case {
        const char* what;
        float x, y;
        int index;
    };
    // Centre (0, 0), half width 1000; y grows downwards.
    const Case cases[] = {
        {"centre, left half", -50, 0, 0},
        {"centre, right half", 50, 0, 1},
        {"centre's edge, left", -127.9f, 0, 0},
        {"inner ring past the centre, left (segment 4)", -128.1f, 0, 18},
        {"inner ring, right (segment 12)", 200, 0, 50},
        {"inner ring, above (segment 8)", 0, -200, 34},
        {"second ring just past 0.25", -250.1f, 0, 19},
        {"third ring just past 0.372", -372.1f, 0, 20},
        {"outer ring just past 0.492", -492.1f, 0, 21},
        {"the disc's edge belongs to the outer ring", -640, 0, 21},
        {"beyond the disc", -640.1f, 0, -1},
    };
    // Distances are taken relative to the half width, so with 1000 the ring borders fall at 128,
    // 250, 372 and 492, and the disc ends at 640.
    for (const Case& c : cases) EXPECT_EQ(ui::RoundMenuIndexAt(0, 0, 1000, c.x, c.y), c.index) << c.what;
}


// The round menu as the quick menu shows it: a 200-pixel disc at (100, 100),
// its centre at (200, 200), one item inside it.
class RoundMenuWidget : public PaletteCommands {
protected:
    // The menu state is opened with the centre of the widget's square and the group letters B and
    // D. The menu is then made the current widget, and the tests that check keys pass that role to
    // the item.
    void SetUp() override {
        PaletteCommands::SetUp();
        menu = new ui::BaseWidget;
        menu->X = menu->ScreenX = 100, menu->Y = menu->ScreenY = 100;
        menu->Width = menu->Height = 200;
        menu->Floating = 1;
        menu->State |= ui::kStateVisible;
        item = new ui::BaseWidget;
        menu->AddChild(item);
        item->State |= ui::kStateVisible;
        ui::OpenRoundMenuState("BD", 200, 200);
        ui::SetCurrentWidget(menu);
    }
    // The current widget is cleared before the menu is deleted, so the global pointer does not
    // refer to freed memory while the base fixture cleans up.
    void TearDown() override {
        ui::SetCurrentWidget(nullptr);
        delete menu;
        PaletteCommands::TearDown();
    }
    // A closed menu is both marked dead and hidden. The tests reopen it by undoing exactly these
    // two things.
    bool Closed() const { return menu->Dead && !menu->IsVisible(); }
    static void Key(int key) { ui::Input().CurrentKey = key; }
    ui::BaseWidget* menu = nullptr;
    ui::BaseWidget* item = nullptr;
};

TEST_F(RoundMenuWidget, PressesTakeOrStoreTheSwatchUnderThePointer) {
    paint::SwatchPalette.Add(0xFFFF0000u);  // red, table slot 2
    ui::LoadPaletteTable64();
    // Slot 2 is segment 0 of the inner ring: just below the centre, a
    // little to its left.
    struct Case {
        const char* what;
        int x, y;
        bool taken;
        float pen[3];  // blue, green, red
    };
    // The half width is 100, so the centre ends at 12.8 and the disc at 64. (196, 218) is 4 left
    // and 18 below the centre, about 18.4 away: inner ring, segment 0, slot 2. (200, 300) is 100
    // away and misses.
    const Case cases[] = {
        {"left centre half: white", 190, 200, true, {1, 1, 1}},
        {"right centre half: black", 210, 200, true, {0, 0, 0}},
        {"ring slot 2: red", 196, 218, true, {0, 0, 1}},
        {"beyond the disc: nothing", 200, 300, false, {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        menu->Dead = 0, menu->State |= ui::kStateVisible;
        // Grey with alpha 0.3 matches none of the swatches. A miss must leave all four values
        // alone, while a pick also sets alpha to 1.
        const float grey[4] = {0.5f, 0.5f, 0.5f, 0.3f};
        std::copy(grey, grey + 4, ui::opt::GeneralPen.Color);
        PointAt(c.x, c.y);
        EXPECT_EQ(ui::RoundMenuPickAtPointer(), c.taken);
        // The menu closes on a press beyond the disc as well, even though no colour is taken.
        EXPECT_TRUE(Closed());
        EXPECT_EQ(std::vector<float>(ui::opt::GeneralPen.Color, ui::opt::GeneralPen.Color + 3),
                  std::vector<float>(c.pen, c.pen + 3));
        EXPECT_FLOAT_EQ(ui::opt::GeneralPen.Color[3], c.taken ? 1.0f : 0.3f);
    }
    ASSERT_EQ(ui::RoundMenuIndexAt(200, 200, 100, 196, 218), 2);

    // A right press stores the pen colour into a ring swatch only.
    const float green[4] = {0, 1, 0, 1};
    std::copy(green, green + 4, ui::opt::GeneralPen.Color);
    PointAt(190, 200);
    EXPECT_FALSE(ui::RoundMenuOverSwatch());
    EXPECT_FALSE(ui::RoundMenuStoreAtPointer());
    EXPECT_EQ(ui::PaletteTable64[0], 0xFFFFFFFFu);
    PointAt(196, 218);
    EXPECT_TRUE(ui::RoundMenuOverSwatch());
    EXPECT_TRUE(ui::RoundMenuStoreAtPointer());
    // Pen green, stored as blue, green, red, alpha, packs to 0xFF00FF00 in the table.
    EXPECT_EQ(ui::PaletteTable64[2], 0xFF00FF00u);
}

TEST_F(RoundMenuWidget, TheMenuLivesWhileThePointerStaysAndTheRoomIsTheSame) {
    PointAt(150, 150);
    ui::RoundMenuKeepAlive();
    EXPECT_FALSE(Closed());
    // The widget spans 100 to 300, so x = 99 is one pixel outside its left edge.
    PointAt(99, 150);
    ui::RoundMenuKeepAlive();
    EXPECT_TRUE(Closed());

    menu->Dead = 0, menu->State |= ui::kStateVisible;
    // The pointer is back inside, so the change of room is the one reason left for the menu to
    // close.
    PointAt(150, 150);
    const int room = ui::CurrentRoom();
    ui::SetCurrentRoomIndex(room + 1);
    ui::RoundMenuKeepAlive();
    EXPECT_TRUE(Closed());
    ui::SetCurrentRoomIndex(room);

    // The draw closes the menu outside the disc (the corner of the square is
    // inside the widget but past half its width).
    menu->Dead = 0, menu->State |= ui::kStateVisible;
    ui::OpenRoundMenuState("", 200, 200);
    // This point is 95 left of and 95 above the centre, about 134 away, while the half width is
    // 100.
    PointAt(105, 105);
    ui::RoundMenuDraw();
    EXPECT_TRUE(Closed());
}

// A pinned quick panel stays open when the pointer leaves it, after a
// command and on Space; a change of room unpins and closes it.
TEST_F(RoundMenuWidget, APinnedMenuStaysUntilTheRoomChanges) {
    struct Case {
        const char* what;
        bool pinned;
        bool stays;
    };
    const Case cases[] = {{"unpinned", false, false}, {"pinned", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each step below may close the menu, so each starts by showing it again, setting or
        // clearing the pin flag and opening the state as SetUp does.
        auto reopen = [&] {
            menu->Dead = 0, menu->State |= ui::kStateVisible;
            menu->Flags = c.pinned ? uint8_t(menu->Flags | ui::kFlagExpanded) : uint8_t(menu->Flags & ~ui::kFlagExpanded);
            ui::OpenRoundMenuState("BD", 200, 200);
            ui::SetCurrentWidget(menu);
        };
        reopen();
        PointAt(99, 150);  // outside
        ui::RoundMenuKeepAlive();
        EXPECT_EQ(!Closed(), c.stays) << "pointer outside";

        reopen();
        PointAt(150, 150);
        // The pointer is inside and the room unchanged, so the request alone decides here.
        ui::RoundMenu().closeRequest = true;  // a command was run
        ui::RoundMenuKeepAlive();
        EXPECT_EQ(!Closed(), c.stays) << "command done";

        reopen();
        ui::SetCurrentWidget(item);
        Key(' ');
        // Space counts as handled in both cases; the pin decides whether the menu closes, not the
        // return value.
        EXPECT_TRUE(ui::RoundMenuSpaceKey());
        EXPECT_EQ(!Closed(), c.stays) << "space";

        reopen();
        const int room = ui::CurrentRoom();
        ui::SetCurrentRoomIndex(room + 1);
        ui::RoundMenuKeepAlive();
        EXPECT_TRUE(Closed()) << "room change";
        // The pin is removed along with the closing.
        EXPECT_FALSE(menu->Flags & ui::kFlagExpanded);
        ui::SetCurrentRoomIndex(room);
    }
    menu->Flags &= uint8_t(~ui::kFlagExpanded);
}

TEST_F(RoundMenuWidget, KeysOpenAGroupAndPickItsItems) {
    // Digits 1 to 9 map to 0 to 8, 0 follows as 9, and letters continue from 10: C is 10 + 2 = 12
    // and Z is 35. Other keys, such as Esc (27) and Space, give -1.
    const struct {
        int key, index;
    } keys[] = {{'1', 0}, {'9', 8}, {'0', 9}, {'A', 10}, {'C', 12}, {'Z', 35}, {27, -1}, {' ', -1}};
    for (const auto& k : keys) EXPECT_EQ(ui::RoundMenuKeyIndex(k.key), k.index) << k.key;

    // No group open: an item's key does nothing, a listed letter opens its
    // group, an unlisted one does not.
    ui::SetCurrentWidget(item);
    Key('3');
    EXPECT_FALSE(ui::RoundMenuItemKey(0, 2, 2));
    Key('X');
    EXPECT_FALSE(ui::RoundMenuKeyGroup());
    EXPECT_EQ(ui::RoundMenu().keyGroup, -1);
    Key('D');
    EXPECT_TRUE(ui::RoundMenuKeyGroup());
    // D is the second letter of "BD" and opens group 2; X is not in the list and left the group at
    // -1.
    EXPECT_EQ(ui::RoundMenu().keyGroup, 2);
    // Another letter leaves the open group; Esc closes it.
    Key('B');
    EXPECT_FALSE(ui::RoundMenuKeyGroup());
    EXPECT_EQ(ui::RoundMenu().keyGroup, 2);
    Key(27);
    EXPECT_TRUE(ui::RoundMenuKeyGroup());
    EXPECT_EQ(ui::RoundMenu().keyGroup, -1);

    Key('D');
    ui::RoundMenuKeyGroup();
    Key('3');
    // Key 3 has index 2 and the open group is 2, so an item answers when its second and third
    // arguments are both 2. These two calls each differ in one of them.
    EXPECT_FALSE(ui::RoundMenuItemKey(0, 1, 2)) << "an item of another group";
    EXPECT_FALSE(ui::RoundMenuItemKey(0, 2, 3)) << "another key of the group";
    EXPECT_FALSE(Closed());
    // A pinned menu stays open.
    menu->Flags |= ui::kFlagExpanded;
    EXPECT_TRUE(ui::RoundMenuItemKey(0, 2, 2));
    EXPECT_FALSE(Closed());
    menu->Flags &= uint8_t(~ui::kFlagExpanded);
    // The same key works a second time, so the pick in the pinned menu left the group open.
    EXPECT_TRUE(ui::RoundMenuItemKey(0, 2, 2));
    EXPECT_TRUE(Closed());
}

TEST_F(RoundMenuWidget, SpaceAndANumberedItemsDigitCloseTheMenu) {
    ui::SetCurrentWidget(item);
    int releases = 0;
    struct Count {
        int* n;
        // The comma expression counts the call and then returns false.
        bool Up() { return ++*n, false; }
    } counter{&releases};
    item->SetCallback(ui::kEventLeftUp, ui::NewCallback(&counter, &Count::Up));
    Key('1');
    // An item numbered 12 answers to its last digit: 1 is refused and 2 accepted.
    EXPECT_FALSE(ui::RoundMenuDigitKey(12));
    EXPECT_FALSE(ui::RoundMenuSpaceKey());
    EXPECT_FALSE(Closed());
    Key('2');
    EXPECT_TRUE(ui::RoundMenuDigitKey(12));
    // The accepted digit sends the item one left release, as a click would; the refused key before
    // it sent none.
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(Closed());

    menu->Dead = 0, menu->State |= ui::kStateVisible;
    Key(' ');
    EXPECT_TRUE(ui::RoundMenuSpaceKey());
    EXPECT_TRUE(Closed());
}

}  // namespace

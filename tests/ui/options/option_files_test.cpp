// Reading, repairing and writing the option files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/members.h"
#include "ClassEngine/xmlnode.h"
#include "app/startup/app_main.h"
#include "app/services/threader.h"
#include "tests/support/recording_hooks.h"
#include "tests/support/temp_files.h"
#include "ui/options/app_options.h"
#include "ui/options/presets.h"
#include "ui/options/folder_states.h"
#include "ui/commands/grid2d.h"
#include "ui/options/hidden_items.h"
#include "ui/menus/interface.h"
#include "ui/options/option_values.h"
#include "paint/pens/pen_edit_state.h"
#include "paint/strokes/modificators.h"
#include "ui/menus/main_interface.h"
#include "comms/core/log.h"
#include "comms/core/mainloop.h"
#include "comms/core/winmain.h"
#include "platform/win32/window.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using testing_support::PathExists;
using testing_support::PutFile;
using testing_support::ReadFile;

// Builds a complete options document around ready-made member elements, each of which brings its
// own newline. An empty body still gives a readable file that sets no member, which the range test
// uses to blank a file.
std::string Wrap(const std::string& body) { return "<AppOptions>\n" + body + "</AppOptions>\n"; }

// Collects the tags of the root's direct children in file order, so tests can check both
// membership and sequence. A file that cannot be loaded gives the same empty list as a root
// without children.
std::vector<std::string> ChildNames(const std::string& path) {
    XmlNode tree;
    std::vector<std::string> names;
    if (!tree.Load(path.c_str())) return names;
    for (int i = 0; i < tree.ChildCount(); ++i) names.push_back(tree.Child(i)->GetTag());
    return names;
}

XmlNode* FindIn(XmlNode& tree, const char* name) { return tree.FindChild(name); }

// Gives each test its own temporary user data folder and a way back to the earlier option values.
// The options are process-wide globals, so SetUp takes them down as XML text and TearDown loads
// that text again; without this, a value set in one test would be the starting value of the next.
class OptionFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir("quil_options_");
        // The folder has to be switched before the calls below, because the priming InitOptions
        // reads option files from wherever the user data folder points.
        app::SetUserDataFolderForTesting(dir.c_str());
        ui::Options().RegisterMembers();
        // No pen state remembered from an earlier test.
        ui::CurPreset().ResetMembers(&ui::CurPreset());
        // The theme reset has been done in this folder unless a test says not.
        PutFile(dir, "Temp/resettheme6.dat", "done");
        // Enumerated members are written by name: fill the enumerators before
        // taking the snapshot that TearDown puts back.
        static bool primed = false;
        // Runs once per process rather than once per test, since the filled enumerators outlive
        // the fixture object. The folder holds only the theme marker at this point, so the priming
        // reads no stored options.
        if (!primed) {
            primed = true;
            ui::Options().InitOptions();
        }
        ui::Options().SaveXmlToString(&saved);
    }
    // Undoes what a test may have left behind. The section mask comes first, so that the snapshot
    // is loaded with all sections enabled. The lists are emptied after the load, because tests add
    // entries to them directly. The user data folder is switched away before the tree is deleted,
    // so the program never points at a removed folder.
    void TearDown() override {
        ui::SetOptionsSectionMask(-1);
        ui::Options().LoadXmlFromString(&saved);
        ui::opt::RecentFiles().ResetMembers(&ui::opt::RecentFiles());
        ui::opt::ImgPath().ResetMembers(&ui::opt::ImgPath());
        ui::HiddenItems().ResetMembers(&ui::HiddenItems());
        ui::FolderStates().ResetMembers(&ui::FolderStates());
        ui::SliderStates().ResetMembers(&ui::SliderStates());
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(dir);
    }
    // Joins a name, which may contain subfolders, to the test folder. The string is returned by
    // value, so a c_str() taken from it directly lasts only until the end of that full expression;
    // the callers therefore use it inside the call itself.
    std::string Path(const char* name) const { return dir + "/" + name; }

    // Held without a trailing slash; Path and the tests that build names by hand add it.
    std::string dir;
    // XML text of the options as SetUp found them, kept until TearDown reads it back.
    _str saved;
};

TEST_F(OptionFiles, SaveBeforeTheFirstInitWritesNothing) {
    // The loaded flag is shared by the whole process and an earlier init leaves it on, so it is
    // cleared here explicitly. With the flag off, a save must not put start-up values over files
    // that have not been read yet.
    ui::SetOptionsLoadedForTesting(false);
    ui::Options().SaveAllOptions(true, true, true);
    EXPECT_FALSE(PathExists(Path("Options.xml")));
    EXPECT_FALSE(PathExists(Path("Options_Aux.xml")));
}

// Pins down how the members are divided among the files and in which order they are written. The
// counts and the first and last names depend on the registered members, so adding, moving or
// removing an option means adjusting them here.
TEST_F(OptionFiles, EachFileHoldsOnlyItsSectionInOrder) {
    ui::Options().InitOptions();
    ui::Options().SaveAllOptions(false, true, true);

    std::vector<std::string> main = ChildNames(Path("Options.xml"));
    ASSERT_EQ(main.size(), 122u);
    EXPECT_EQ(main.front(), "PenInterface::DisplaceObject");
    EXPECT_EQ(main.back(), "RecentFiles");
    // The remembered panel and folder states follow the camera speeds.
    const auto at = std::find(main.begin(), main.end(), "CamRotSpeed");
    // Makes sure that two more elements follow before at[1] and at[2] are read.
    ASSERT_LT(at + 2, main.end());
    EXPECT_EQ(at[1], "SlidersStates");
    EXPECT_EQ(at[2], "FoldersStates");
    std::vector<std::string> theme = ChildNames(Path("Options_Theme.xml"));
    ASSERT_EQ(theme.size(), 46u);
    EXPECT_EQ(theme.front(), "TopBackgroundColor1");
    EXPECT_EQ(theme.back(), "ControlsWithGradient");
    std::vector<std::string> aux = ChildNames(Path("Options_Aux.xml"));
    ASSERT_EQ(aux.size(), 45u);
    // Array members are written as one element per entry with the index in the tag, so the eight
    // points run from "Points[0]" to "Points[7]" and close this file.
    EXPECT_EQ(aux.back(), "Points[7]");
    EXPECT_EQ(ChildNames(Path("Options_Navigation.xml")), (std::vector<std::string>{"Navi"}));
    EXPECT_EQ(ChildNames(Path("Options_Hotkeys.xml")), (std::vector<std::string>{"HotKeys"}));
    EXPECT_EQ(ChildNames(Path("Options_Windows.xml")), (std::vector<std::string>{"WPos"}));
    for (const std::string& n : main) EXPECT_NE(n, "ControlsIn3D");
    // The current-state preset and the switches; the tool presets are never written.
    EXPECT_EQ(ChildNames(Path("Options_Presets.xml")), (std::vector<std::string>{"CurPreset", "PresSets"}));

    XmlNode tree;
    ASSERT_TRUE(tree.Load(Path("Options_Aux.xml").c_str()));
    // Enumerated members are stored under the enumerator's name, not its number. The same holds
    // for WHEEL_ACTION below, while colours are stored as eight hex digits with alpha first.
    EXPECT_STREQ(FindIn(tree, "UseBackgrImage")->GetValue(), "GradientBackground");
    XmlNode* point = FindIn(tree, "Points[0]");
    ASSERT_NE(point, nullptr);
    EXPECT_NE(point->FindChild("x"), nullptr);
    EXPECT_NE(point->FindChild("z"), nullptr);
    XmlNode mainTree;
    ASSERT_TRUE(mainTree.Load(Path("Options.xml").c_str()));
    EXPECT_STREQ(FindIn(mainTree, "MessageAbovePen")->GetValue(), "0");
    EXPECT_STREQ(FindIn(mainTree, "WHEEL_ACTION")->GetValue(), "WHEEL_CHANGE_RADIUS");
    EXPECT_STREQ(FindIn(mainTree, "MainColor")->GetValue(), "FF40CC40");
    // The section mask is global, so a save has to leave it at -1, with all bits set. A mask left
    // narrowed to one section could drop members from the next load or save.
    EXPECT_EQ(ui::OptionsSectionMask(), -1);
}

TEST_F(OptionFiles, AFileThatCannotBeWrittenIsReportedAndTheOthersAreWritten) {
    ui::Options().InitOptions();
    // Discards any write error still on record from earlier work, so that the code taken further
    // down can only come from this save. Null is passed because the file name is not wanted here.
    FileWriteError().Take(nullptr);
    // A folder where "Options_Theme.xml", the first options file, should be.
    ASSERT_EQ(mkdir(Path("Options_Theme.xml").c_str(), 0777), 0);
    // The result is false as soon as one file fails, but the loop over the files goes on: the main
    // and auxiliary files, written after the theme file, must still appear.
    EXPECT_FALSE(ui::Options().SaveAllOptions(false, true, true));
    std::string name;
    EXPECT_EQ(FileWriteError().Take(&name), 2);
    // Looks for the file name as a part of the reported text, because that text may carry the
    // folder as well.
    EXPECT_NE(name.find("Options_Theme.xml"), std::string::npos) << name;
    EXPECT_TRUE(PathExists(Path("Options.xml")));
    EXPECT_TRUE(PathExists(Path("Options_Aux.xml")));
    // Written again without the folder in the way, every file saves.
    rmdir(Path("Options_Theme.xml").c_str());
    EXPECT_TRUE(ui::Options().SaveAllOptions(false, true, true));
    EXPECT_EQ(FileWriteError().Code(), 0);
    EXPECT_TRUE(PathExists(Path("Options_Theme.xml")));
}

TEST_F(OptionFiles, PresetsAndHotKeysFilesOnlyWhenAsked) {
    // Sets the flag directly instead of calling InitOptions, so a save is allowed to write while
    // the placeholder texts below are never read as XML.
    ui::SetOptionsLoadedForTesting(true);
    PutFile(dir, "Options_Presets.xml", "old presets");
    PutFile(dir, "Options_Hotkeys.xml", "old keys");
    ui::Options().SaveAllOptions(false, false, false);
    EXPECT_EQ(ReadFile(Path("Options_Presets.xml")), "old presets");
    EXPECT_EQ(ReadFile(Path("Options_Hotkeys.xml")), "old keys");
    EXPECT_TRUE(PathExists(Path("Options.xml")));
    EXPECT_TRUE(PathExists(Path("Options_Hidden.xml")));
    // The second argument asks for the presets file and the third for the hot keys file. Turning
    // on just one shows that they work independently.
    ui::Options().SaveAllOptions(false, true, false);
    EXPECT_NE(ReadFile(Path("Options_Presets.xml")), "old presets");
    EXPECT_EQ(ReadFile(Path("Options_Hotkeys.xml")), "old keys");
}

TEST_F(OptionFiles, SavedValuesComeBackAtTheNextInit) {
    using namespace ui::opt;
    // The test is a round trip: set values, save, set different values, then init again. The
    // middle change matters, since without it the checks would pass even if nothing were read from
    // the files.
    ui::Options().InitOptions();
    PenSensivity = 1.75f;
    PivotType = 3;
    WHEEL_ACTION = 7;
    AutosaveTime = 4.5f;
    NumAutosaves = 9;
    ShowHints = false;
    InterfaceColor1 = 0xFF112233;
    GeneralPen.Color[0] = 0.8f;  // blue, packed into "MainColor" at the save
    GeneralPen.PenRadius = 42.0f;
    EditorPath().Set("gimp");
    RecentFiles().Add(new _str("a.qx"));
    RecentFiles().Add(new _str("b.qx"));
    ui::Options().points[2].y = 7.0f;
    ui::HideItem("$SAVETEX");
    ui::Options().SaveAllOptions(true, true, true);
    // The save packs the pen's float colour into MainColor. 0.8 * 255 is 204, or CC in hex, and
    // entry 0 is blue, the lowest byte, so the default FF40CC40 turns into FF40CCCC.
    EXPECT_EQ(MainColor, 0xFF40CCCCu);

    PenSensivity = 1.0f;
    PivotType = 0;
    WHEEL_ACTION = 0;
    AutosaveTime = 15.0f;
    NumAutosaves = 3;
    ShowHints = true;
    InterfaceColor1 = 0xFF373737;
    GeneralPen.PenRadius = 5.0f;
    ui::Options().points[2].y = 0.0f;
    ui::HiddenItems().ResetMembers(&ui::HiddenItems());
    ui::Options().InitOptions();

    EXPECT_FLOAT_EQ(PenSensivity, 1.75f);
    EXPECT_EQ(PivotType, 3);
    EXPECT_EQ(WHEEL_ACTION, 7);
    EXPECT_FLOAT_EQ(AutosaveTime, 4.5f);
    EXPECT_EQ(NumAutosaves, 9);
    EXPECT_FALSE(ShowHints);
    EXPECT_EQ(InterfaceColor1, 0xFF112233u);
    EXPECT_FLOAT_EQ(GeneralPen.PenRadius, 42.0f);
    // The pen colours are put back before reading; only the members x, y, z
    // are read over them.
    EXPECT_FLOAT_EQ(GeneralPen.Color[0], 0.8f);
    EXPECT_FLOAT_EQ(GeneralPen.Color[3], 1.0f);
    EXPECT_STREQ(EditorPath().c_str(), "gimp");
    // The list was not emptied before the second init, so it still held both names when the file
    // was read. A count of two, not four, shows that reading replaces the entries instead of
    // appending to them.
    ASSERT_EQ(RecentFiles().Count(), 2);
    EXPECT_STREQ(RecentFiles()[1]->c_str(), "b.qx");
    EXPECT_FLOAT_EQ(ui::Options().points[2].y, 7.0f);
    EXPECT_TRUE(ui::IsItemHidden("$SAVETEX"));
    EXPECT_FALSE(ui::IsItemHidden("$OTHER"));
    EXPECT_EQ(MeshViewQuality, 0);
}

// Loading accepts a member from whichever options file holds it; only saving sorts members by
// section. That is how a value stored in another section's file survives and ends up in its own
// file after one load and save.
TEST_F(OptionFiles, MemberInTheWrongFileIsReadAndMovesAtTheNextSave) {
    ui::SetOptionsLoadedForTesting(true);
    PutFile(dir, "Options.xml", Wrap(" <HintsColor>FF010203</HintsColor>\n <PivotType>4</PivotType>\n"));
    ui::Options().InitOptions();
    EXPECT_EQ(ui::opt::HintsColor, 0xFF010203u);
    EXPECT_EQ(ui::opt::PivotType, 4);
    ui::Options().SaveAllOptions(false, true, true);
    XmlNode theme;
    ASSERT_TRUE(theme.Load(Path("Options_Theme.xml").c_str()));
    EXPECT_STREQ(theme.FindChild("HintsColor")->GetValue(), "FF010203");
    XmlNode main;
    ASSERT_TRUE(main.Load(Path("Options.xml").c_str()));
    // The move has to remove the old element too. If it stayed in the main file, two files would
    // hold a value for the same member.
    EXPECT_EQ(main.FindChild("HintsColor"), nullptr);
}

TEST_F(OptionFiles, TheViewBiasIsNoOptionOfTheFiles) {
    ui::opt::ViewBias = 3.0f;
    PutFile(dir, "Options.xml", Wrap(" <ViewBias>7</ViewBias>\n"));
    ui::Options().InitOptions();
    // The stored 7 is ignored, so the value set before the init stays.
    EXPECT_FLOAT_EQ(ui::opt::ViewBias, 3.0f);
    ui::opt::ViewBias = 5.0f;  // set on the pen panel
    ui::Options().SaveAllOptions(false, true, true);
    XmlNode main;
    ASSERT_TRUE(main.Load(Path("Options.xml").c_str()));
    EXPECT_EQ(main.FindChild("ViewBias"), nullptr);
    // Put back by hand: the option files leave this variable out, so the XML snapshot of the
    // fixture cannot be relied on to restore it.
    ui::opt::ViewBias = 3.0f;
}

TEST_F(OptionFiles, OutOfRangeValuesAreRepaired) {
    using namespace ui::opt;
    // One row is a tag and text to put in the file, the name under which the value is looked up
    // afterwards, and the value expected after the repair.
    struct Case {
        const char* element;
        const char* stored;
        const char* member;
        float expected;
    };
    // An unusable value is replaced by a default; it is not moved to the nearest limit.
    // PenSensivity keeps 100, but 0.005 becomes 1. The "nan" row matters because NaN makes every
    // ordered comparison false, so a check written only as "too small or too large" would let it
    // through.
    const Case cases[] = {
        {"PenSensivity", "-0.25", "PenSensivity", 1.0f},
        {"PenSensivity", "0.005", "PenSensivity", 1.0f},
        {"PenSensivity", "nan", "PenSensivity", 1.0f},
        {"PenSensivity", "100", "PenSensivity", 100.0f},
        {"NearPlane", "5000", "NearPlane", 1.0f},
        {"SymmSnapValue", "-1", "SymmSnapValue", 0.4f},
        {"CamRotSpeed", "101", "CamRotSpeed", 1.0f},
        {"RollModulator", "0", "RollModulator", 1.0f},
        {"GeneralPen::PenRadius", "0", "GeneralPen::PenRadius", 5.0f},  // the start-up pen default
        {"GeneralPen::PenRadius", "500", "GeneralPen::PenRadius", 20.0f},
        {"GeneralPen::PenRotation", "-150", "GeneralPen::PenRotation", 0.0f},
        {"GeneralPen::DeepDegree", "3.5", "GeneralPen::DeepDegree", 0.5f},
        {"GeneralPen::Falloff", "1", "GeneralPen::Falloff", 1.0f},
        {"AutosaveTime", "0", "AutosaveTime", 15.0f},
        {"AutosaveTime", "-3", "AutosaveTime", 15.0f},
        {"AutosaveTime", "inf", "AutosaveTime", 15.0f},
        {"AutosaveTime", "0.5", "AutosaveTime", 0.5f},
    };
    for (const Case& c : cases) {
        PutFile(dir, "Options.xml",
                Wrap(std::string(" <") + c.element + ">" + c.stored + "</" + c.element + ">\n"));
        ui::CurPreset().ResetMembers(&ui::CurPreset());  // no remembered pen state over the file's
        ui::Options().InitOptions();
        float v = -99;
        // Stops the test on an unknown name, since v would then hold no option value worth
        // comparing.
        ASSERT_TRUE(ui::OptionFloatByName(c.member, &v)) << c.member;
        EXPECT_FLOAT_EQ(v, c.expected) << c.element << " = " << c.stored;
    }
    // Like the float table, but with a pointer to the live variable, so the result is read
    // directly and needs no lookup by name.
    struct IntCase {
        const char* element;
        const char* stored;
        int* variable;
        int expected;
    };
    // Replacement by default again: UsingProcessors accepts 1, yet 0 becomes 32. Likewise
    // NumAutosaves keeps 10, while 0 and 2000000000 both become 3. The largest 32-bit int is among
    // the rows because adding to it before the comparison would overflow.
    const IntCase ints[] = {
        {"UsingProcessors", "0", &UsingProcessors, 32},  {"UsingProcessors", "64", &UsingProcessors, 32},
        {"UsingProcessors", "1", &UsingProcessors, 1},   {"PivotType", "101", &PivotType, 0},
        {"PivotType", "-1", &PivotType, 0},              {"ModelsIconSize", "7", &ModelsIconSize, 1},
        {"PenIconSize", "3", &PenIconSize, 3},           {"PickVertMode2", "2", &PickVertMode2, 0},
        {"MeshViewQuality", "1", &MeshViewQuality, 0},
        // Counts that size loops and blocks, whichever file they come from.
        {"NumAutosaves", "2000000000", &NumAutosaves, 3}, {"NumAutosaves", "0", &NumAutosaves, 3},
        {"NumAutosaves", "10", &NumAutosaves, 10},        {"BorderEdgesWidth", "100000", &BorderEdgesWidth, 64},
        {"BorderEdgesWidth", "5", &BorderEdgesWidth, 5},  {"TexSizeX", "30", &TexSizeX, 2},
        {"TexSizeY", "-1", &TexSizeY, 2},                 {"TexSizeY", "4", &TexSizeY, 4},
        {"Grid2DSub", "1000000", &Grid2DSub, 0},          {"GridStepsCount", "2147483647", &GridStepsCount, 10},
        {"GridStepsCount", "0", &GridStepsCount, 10},     {"GridSubSections", "-5", &GridSubSections, 1},
    };
    for (const IntCase& c : ints) {
        // Every row is tried from two files, because members are read from any of them. The repair
        // therefore has to hold for the final value, wherever it was stored.
        for (const char* file : {"Options.xml", "Options_Aux.xml"}) {
            // Both files are blanked first; otherwise the element written in the previous round
            // would still be in the other file and could decide the result.
            PutFile(dir, "Options.xml", Wrap(""));
            PutFile(dir, "Options_Aux.xml", Wrap(""));
            PutFile(dir, file, Wrap(std::string(" <") + c.element + ">" + c.stored + "</" + c.element + ">\n"));
            ui::Options().InitOptions();
            EXPECT_EQ(*c.variable, c.expected) << c.element << " = " << c.stored << " in " << file;
        }
    }
}

TEST_F(OptionFiles, BrokenOrHostileFileIsRefusedWithALogLine) {
    testing_support::RecordingHooks hooks;
    std::string deep;
    // Five thousand levels are opened and none is closed, so the reader has to give up and return
    // instead of following the nesting without limit.
    for (int i = 0; i < 5000; ++i) deep += "<a>";
    // The second entry is built with an explicit length because its eighth byte is zero and a
    // plain C string would end there. Ten escaped bytes and six angle brackets make 16.
    const std::string bad[] = {
        "<AppOptions>\n <PenSensivity>1.5</PenSensivity>\n <NearPlane>2",  // cut off
        std::string("\x7f\x45\x4c\x46\x02\x01\x01\x00\xff\xfe<<<>>>", 16),  // binary
        "<AppOptions>" + deep,                                             // nested too deep
    };
    for (const std::string& text : bad) {
        ui::opt::PenSensivity = 1.0f;
        ui::opt::NearPlane = 1.0f;
        // Cleared in every round, so a message logged for one broken file cannot satisfy the check
        // for the next.
        hooks.logLines.clear();
        PutFile(dir, "Options.xml", text);
        ui::Options().InitOptions();
        EXPECT_TRUE(hooks.Logged("XML Load Error! XML: " + Path("Options.xml")));
        // The cut-off text contains a complete PenSensivity of 1.5 before the break. The value
        // staying at 1 shows that a file is applied only when the whole of it can be parsed.
        EXPECT_FLOAT_EQ(ui::opt::PenSensivity, 1.0f);
        EXPECT_FLOAT_EQ(ui::opt::NearPlane, 1.0f);
    }
    // Unknown elements and unreadable values are skipped; the rest is read.
    PutFile(dir, "Options.xml",
            Wrap(" <NoSuchMember>1</NoSuchMember>\n <WHEEL_ACTION>NOT_A_NAME</WHEEL_ACTION>\n"
                 " <PivotType>x</PivotType>\n <GridStepsCount>12</GridStepsCount>\n"));
    ui::Options().InitOptions();
    // This element stands last in the file, so reading 12 proves that the three unusable elements
    // before it did not stop the load.
    EXPECT_EQ(ui::opt::GridStepsCount, 12);
    EXPECT_EQ(ui::opt::WHEEL_ACTION, 0);
    EXPECT_EQ(ui::opt::PivotType, 0);
}

TEST_F(OptionFiles, StartUpRepairsAndTheOneTimeThemeReset) {
    using namespace ui::opt;
    // The dark theme of this user folder marks each application with its grid
    // colour; the defaults' restore shows in the grid step count.
    PutFile(dir, "OptionsPresets/DefaultDark.Options.xml", Wrap(" <GridColor1>FF123456</GridColor1>\n"));
    // Points at the live light direction, not a copy, so the checks further down see what each
    // init has left there.
    const float* light = voxel::LightDirection;
    // Removes the marker that SetUp wrote. Without it the next init takes the one-time reset path,
    // which restores the defaults, applies the dark theme and writes the marker again.
    testing_support::RemoveTree(dir + "/Temp");
    PutFile(dir, "Options.xml",
            Wrap(" <NearPlane>0</NearPlane>\n <LightDirX>0</LightDirX>\n <LightDirY>0</LightDirY>\n"
                 " <LightDirZ>0</LightDirZ>\n <GridStepsCount>12</GridStepsCount>\n"));
    app::Frame().rebuildRequest = false;
    ui::Options().InitOptions();
    EXPECT_EQ(ReadFile(Path("Temp/resettheme6.dat")), "done");
    EXPECT_EQ(GridColor1, 0xFF123456u);
    // The file asked for 12. Getting 10 shows that the restore runs after the files are read and
    // overrides them.
    EXPECT_EQ(GridStepsCount, 10);  // restored
    EXPECT_TRUE(app::Frame().rebuildRequest);
    EXPECT_FLOAT_EQ(NearPlane, 1.0f);

    // Second start: marker present, no preset; a zero interface colour resets.
    GridColor1 = 0xFF000001;
    PutFile(dir, "Options.xml", Wrap(" <GridStepsCount>12</GridStepsCount>\n"));
    // A zero interface colour counts as a damaged theme and leads to a full restore even though
    // the marker exists, which is why the step count falls back from 12 to 10 as well.
    PutFile(dir, "Options_Theme.xml", Wrap(" <InterfaceColor1>00000000</InterfaceColor1>\n"));
    ui::Options().InitOptions();
    EXPECT_EQ(GridStepsCount, 10);
    EXPECT_EQ(GridColor1, 0xFF123456u);  // the restore ends with the dark theme
    EXPECT_EQ(InterfaceColor1, 0xFF373737u);
    // The light set by the record's construction is used as it is.
    EXPECT_FLOAT_EQ(light[0], -0.450733f);
    // Third start: nothing to reset; a light without direction is repaired.
    GridColor1 = 0xFF000001;
    PutFile(dir, "Options.xml",
            Wrap(" <GridStepsCount>12</GridStepsCount>\n <LightDirX>0</LightDirX>\n <LightDirY>0</LightDirY>\n"
                 " <LightDirZ>0</LightDirZ>\n"));
    // Replaces the theme file with its zero interface colour, which would otherwise cause another
    // restore in this start.
    PutFile(dir, "Options_Theme.xml", Wrap(" <GridColor1>FF000001</GridColor1>\n"));
    app::Frame().rebuildRequest = false;
    ui::Options().InitOptions();
    EXPECT_EQ(GridStepsCount, 12);
    EXPECT_EQ(GridColor1, 0xFF000001u);
    EXPECT_FALSE(app::Frame().rebuildRequest);
    // A zero vector has no direction and cannot be normalised, so a fixed one takes its place. It
    // is stored as given, not scaled to unit length: (-0.866, 0.43, 0.43) is about 1.06 long.
    EXPECT_FLOAT_EQ(light[0], -0.866f);
    EXPECT_FLOAT_EQ(light[1], 0.43f);
    EXPECT_FLOAT_EQ(light[2], 0.43f);
}

TEST_F(OptionFiles, ImagePathsKeepTheFirstTwentyExistingFiles) {
    std::string body = " <ImgPath>\n";
    // A pipe and a folder are no image files (and are not opened).
    const std::string fifo = dir + "/pipe.png";
    // Opening a pipe for reading normally blocks until something opens it for writing, so a check
    // that opened each path would hang here. The file type has to be examined first.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    body += "  <_str>" + fifo + "</_str>\n";
    body += "  <_str>" + dir + "</_str>\n";
    for (int i = 0; i < 27; ++i) {
        std::string file = dir + "/img" + std::to_string(i) + ".png";
        // Leaves out images 1 and 4 but still lists their paths, which makes 25 existing files out
        // of 27 names.
        if (i != 1 && i != 4) PutFile(dir, "img" + std::to_string(i) + ".png", "x");
        body += "  <_str>" + file + "</_str>\n";
    }
    body += " </ImgPath>\n";
    PutFile(dir, "Options.xml", Wrap(body));
    ui::Options().InitOptions();
    ClonesArray<_str>& list = ui::opt::ImgPath();
    // The pipe, the folder and the two missing images take no places in the list. The kept ones
    // are 0, 2, 3, 5, 6 and so on; from position 3 the image number is the position plus 2, so the
    // last place, 19, holds image 21.
    ASSERT_EQ(list.Count(), 20);
    EXPECT_EQ(std::string(list[0]->c_str()), dir + "/img0.png");
    EXPECT_EQ(std::string(list[1]->c_str()), dir + "/img2.png");
    EXPECT_EQ(std::string(list[19]->c_str()), dir + "/img21.png");
}

TEST_F(OptionFiles, WindowFileAndWorkerCountAfterTheSave) {
    ui::SetOptionsLoadedForTesting(true);
    {
        // The main window's placement: a window of the platform layer's own.
        win32::HWND window = win32::CreateHeadlessWindow("Quillom", 10, 20, 800, 600, comms::cWinMain_WndProc);
        ASSERT_EQ(comms::GetMainWindow(), window);
        ui::opt::UseMultiCore = false;
        // Besides the option files, a save writes the main window's placement and brings the
        // worker count in line with the multi-core options.
        ui::Options().SaveAllOptions(false, true, true);
        win32::Rect r{};
        ASSERT_TRUE(win32::GetWindowRect(window, &r));
        // The format is left, top, right, bottom and a maximised flag, parted by spaces. The third
        // and fourth numbers are edges, not sizes: a window 800 wide with its left edge at 10 has
        // its right edge at 810. The expected text uses the rectangle read back from the window,
        // not the numbers asked for.
        EXPECT_EQ(ReadFile(Path("window.txt")), std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                                                    std::to_string(r.right) + " " + std::to_string(r.bottom) +
                                                    " " + (win32::IsZoomed(window) ? "1" : "0"));
        EXPECT_EQ(r.right - r.left, 800);
        EXPECT_EQ(app::WorkerCount, 1);
        // The window has to be gone and the registration reset before the second half, which
        // depends on GetMainWindow returning null.
        win32::DestroyWindow(window);
        comms::cWinMain_Reset();
    }
    ui::opt::UseMultiCore = true;
    ui::opt::UsingProcessors = 1;
    ASSERT_EQ(comms::GetMainWindow(), nullptr);  // no window: the file stays
    PutFile(dir, "window.txt", "keep");
    ui::Options().SaveAllOptions(false, true, true);
    EXPECT_EQ(ReadFile(Path("window.txt")), "keep");
    EXPECT_GE(app::WorkerCount, 1);  // the processor count
}

TEST_F(OptionFiles, TheReadersAnswerFromTheOptionsAndTheFirstFrameLoadsThem) {
    ui::opt::PenSensivity = 0.6f;
    ui::opt::NumAutosaves = 5;
    ui::opt::Autosave = true;
    // The second argument is what the caller gets when the name is unknown or belongs to a member
    // that is not a float. Using -1 keeps that answer apart from the stored 0.6.
    EXPECT_FLOAT_EQ(ui::OptionFloat("PenSensivity", -1.0f), 0.6f);
    EXPECT_FLOAT_EQ(ui::OptionFloat("SHOW_GRID", -1.0f), -1.0f);    // no option of that name
    EXPECT_FLOAT_EQ(ui::OptionFloat("NumAutosaves", -1.0f), -1.0f);  // an int, not a float
    // The first frame reads the option files; from then on saves write.
    ui::SetOptionsLoadedForTesting(false);
    PutFile(dir, "Options_Aux.xml", Wrap(" <NumAutosaves>6</NumAutosaves>\n"));
    // With the loaded flag off, building the interface first reads the option files and then turns
    // the flag on. The 6 from the file replaces the 5 set above.
    ui::BuildInterface();
    EXPECT_TRUE(ui::OptionsLoaded());
    EXPECT_EQ(ui::opt::NumAutosaves, 6);
    EXPECT_TRUE(ui::Options().SaveAllOptions(false, false, false));
    EXPECT_TRUE(PathExists(Path("Options.xml")));
}

TEST_F(OptionFiles, RememberedFoldersAndGroupStatesLiveInTheMainFile) {
    ui::Options().InitOptions();
    char buffer[ui::kFolderBufferSize] = "/art/start/";
    // The buffer is both input and output. For a key not seen before, its text becomes the
    // remembered folder; for a known key, the remembered folder is copied over it.
    ui::GetRememberedFolder("LOADTEX", buffer);  // first use: kept and recorded
    EXPECT_STREQ(buffer, "/art/start/");
    ui::SetRememberedFolder("LOADTEX", "/art/chosen/");
    ui::SetRememberedFolder("loadtex", "/other/");  // another key
    ui::GetRememberedFolder("LOADTEX", buffer);
    EXPECT_STREQ(buffer, "/art/chosen/");
    // Keys are compared with regard to case, so "LOADTEX" and "loadtex" are two entries. Setting
    // the first one again changed it in place and added none.
    ASSERT_EQ(ui::FolderStates().Count(), 2);
    // A folder longer than the buffer is cut to fit.
    ui::SetRememberedFolder("LONG", std::string(700, 'f').c_str());
    ui::GetRememberedFolder("LONG", buffer);
    // One place of the buffer is kept for the terminating zero, so the 700 characters are cut to
    // the buffer size less one.
    EXPECT_EQ(std::string(buffer), std::string(ui::kFolderBufferSize - 1, 'f'));

    // Groups start open; the per-page key ends in the room number.
    ui::SliderState& shared = ui::GetSliderState("*Brush", false);
    EXPECT_TRUE(shared.State);
    shared.State = false;
    EXPECT_FALSE(ui::GetSliderState("*Brush", false).State);
    // The per-page state has its own key, the group's name followed by the room number, here 0. It
    // therefore starts open although the shared "*Brush" group has just been closed.
    ui::SliderState& paged = ui::GetSliderState("*Brush", true);
    EXPECT_STREQ(paged.ID.c_str(), "*Brush0");
    EXPECT_TRUE(paged.State);
    // Asking again for a known key returns the existing entry, so three calls have made two
    // states.
    EXPECT_EQ(ui::SliderStates().Count(), 2);

    ui::Options().SaveAllOptions(true, true, true);
    // Walks the program's own table of option files, so a file added to it is checked too: both
    // lists must appear exactly once in the main file and in no other.
    for (const ui::OptionFile& f : ui::kOptionFiles) {
        const std::vector<std::string> names = ChildNames(Path(f.name));
        const bool main = f.section == ui::kSectionMain;
        for (const char* member : {"SlidersStates", "FoldersStates"})
            EXPECT_EQ(std::count(names.begin(), names.end(), member), main ? 1 : 0) << f.name << " " << member;
    }
    ui::FolderStates().ResetMembers(&ui::FolderStates());
    ui::SliderStates().ResetMembers(&ui::SliderStates());
    ui::Options().InitOptions();
    // "LOADTEX", "loadtex" and "LONG" were saved, and the lists were emptied before this init, so
    // all three come from the file.
    ASSERT_EQ(ui::FolderStates().Count(), 3);
    // Fills the buffer with text that must not survive. If the key were missing after the load,
    // this text would come back instead of the stored folder.
    std::strcpy(buffer, "ignored");
    ui::GetRememberedFolder("loadtex", buffer);
    EXPECT_STREQ(buffer, "/other/");
    EXPECT_FALSE(ui::GetSliderState("*Brush", false).State);
    EXPECT_TRUE(ui::GetSliderState("*Brush", true).State);
    EXPECT_EQ(ui::SliderStates().Count(), 2);
}

TEST_F(OptionFiles, AFileThatWouldNotChangeIsLeftAsItIs) {
    ui::Options().InitOptions();
    ui::Options().SaveAllOptions(true, true, true);
    // Tells a rewritten file from an untouched one by its inode number, which does not depend on
    // the resolution of file times. The structure is zeroed first, so a file that does not exist
    // gives 0.
    auto inode = [this](const char* name) {
        struct stat st {};
        ::stat(Path(name).c_str(), &st);
        return st.st_ino;
    };
    const auto theme = inode("Options_Theme.xml"), main = inode("Options.xml");
    // Changes something that only the main file stores; the theme file's content stays the same
    // and its rewrite should be skipped.
    ui::SetRememberedFolder("LOADTEX", "/art/");
    ui::Options().SaveAllOptions(true, true, true);
    EXPECT_EQ(inode("Options_Theme.xml"), theme);  // a rewrite renames a new file over it
    // The new file exists beside the old one until the rename, so the two cannot share an inode
    // number and a rewrite always shows.
    EXPECT_NE(inode("Options.xml"), main);
    XmlNode tree;
    ASSERT_TRUE(tree.Load(Path("Options.xml").c_str()));
    EXPECT_NE(tree.FindChild("FoldersStates"), nullptr);
}

TEST_F(OptionFiles, AnUnreadableFileIsKeptOnceBeforeItIsWrittenOver) {
    ui::Options().InitOptions();
    const std::string broken = "<AppOptions>\n <PenSensivity>1.5</PenSens";
    PutFile(dir, "Options.xml", broken);
    // A readable neighbour, there to show that only the file that failed to load gets a ".corrupt"
    // copy.
    PutFile(dir, "Options_Theme.xml", Wrap(""));
    ui::Options().InitOptions();
    ui::Options().SaveAllOptions(true, true, true);
    // The copy must match the broken text byte for byte. By now the save has put a valid document
    // in its place, so the copy is all that is left of the user's file.
    EXPECT_EQ(ReadFile(Path("Options.xml.corrupt")), broken);
    EXPECT_FALSE(PathExists(Path("Options_Theme.xml.corrupt")));
    XmlNode rewritten;
    EXPECT_TRUE(rewritten.Load(Path("Options.xml").c_str()));
    // Kept once: the next saves leave the copy alone.
    PutFile(dir, "Options.xml.corrupt", "kept");
    // No load has failed since the last save, so there is nothing new to keep. The marker text
    // would reveal a copy made a second time.
    ui::Options().SaveAllOptions(true, true, true);
    EXPECT_EQ(ReadFile(Path("Options.xml.corrupt")), "kept");
    // A file broken again replaces the old copy.
    PutFile(dir, "Options.xml", "<<<");
    // This init meets the broken text, which makes the file count as unreadable again, and so the
    // save that follows may replace the earlier copy.
    ui::Options().InitOptions();
    ui::Options().SaveAllOptions(false, true, true);
    EXPECT_EQ(ReadFile(Path("Options.xml.corrupt")), "<<<");
}

TEST_F(OptionFiles, AHugeListOfRememberedStatesIsCut) {
    std::string body = " <FoldersStates>\n";
    for (int i = 0; i < 5000; ++i)
        body += "  <FolderState>\n   <ID>k" + std::to_string(i) + "</ID>\n   <Folder>/f/</Folder>\n  </FolderState>\n";
    body += " </FoldersStates>\n";
    PutFile(dir, "Options.xml", Wrap(body));
    ui::Options().InitOptions();
    ASSERT_GT(ui::FolderStates().Count(), 0);
    // The file lists 5000 entries with distinct keys, and at most 4096 may remain. The check gives
    // an upper limit only, while the next one settles which end of the list is cut.
    EXPECT_LE(ui::FolderStates().Count(), 4096);
    EXPECT_STREQ(ui::FolderStates()[0]->ID.c_str(), "k0");  // the first ones win and stay
}

TEST_F(OptionFiles, APresetKeepsTheEditorAndFillsTheTwoFallbackColours) {
    using namespace ui::opt;
    ui::Options().InitOptions();
    EditorPath().Set("gimp");
    FontColor1 = 0xFF111111;
    // This preset has a different root tag from the one Wrap writes, and both kinds must load. It
    // also names an editor, which a preset is not allowed to change.
    PutFile(dir, "OptionsPresets/Mine.Options.xml",
            "<OptForm>\n <FontColor1>FF445566</FontColor1>\n <EditorPath>evil.exe</EditorPath>\n</OptForm>\n");
    PutFile(dir, "OptionsPresets/Headers.Options.xml",
            Wrap(" <HeadersFontColor1>FF0000AA</HeadersFontColor1>\n <ActiveTabFontColor1>FF00AA00</ActiveTabFontColor1>\n"));
    PutFile(dir, "OptionsPresets/Broken.Options.xml", "<OptForm><FontColor1>FF99");
    // One row gives the preset file, whether loading it should succeed, and the three font colours
    // expected afterwards.
    struct Case {
        const char* file;
        bool read;
        uint32_t font, headers, activeTabFont;
    } cases[] = {
        {"OptionsPresets/Mine.Options.xml", true, 0xFF445566, 0xFF445566, 0xFF000000},
        {"OptionsPresets/Headers.Options.xml", true, 0xFF445566, 0xFF0000AA, 0xFF00AA00},
        {"OptionsPresets/Missing.Options.xml", false, 0xFF445566, 0xFF445566, 0xFF000000},
        {"OptionsPresets/Broken.Options.xml", false, 0xFF445566, 0xFF445566, 0xFF000000},
    };
    for (const Case& c : cases) {
        // White is expected in no row, so a fallback that was not filled in would show at once.
        HeadersFontColor1 = 0xFFFFFFFF;
        ActiveTabFontColor1 = 0xFFFFFFFF;
        app::Frame().rebuildRequest = false;
        // Removed in each round, so that finding the file afterwards proves this very call saved
        // the options.
        std::remove(Path("Options_Theme.xml").c_str());
        EXPECT_EQ(ui::LoadOptionsPreset(c.file), c.read) << c.file;
        EXPECT_EQ(FontColor1, c.font) << c.file;
        EXPECT_EQ(HeadersFontColor1, c.headers) << c.file;
        EXPECT_EQ(ActiveTabFontColor1, c.activeTabFont) << c.file;
        EXPECT_STREQ(EditorPath().c_str(), "gimp") << c.file;
        EXPECT_TRUE(app::Frame().rebuildRequest) << c.file;
        EXPECT_TRUE(PathExists(Path("Options_Theme.xml"))) << c.file;  // saved all the same
    }
}

TEST_F(OptionFiles, DefaultOptionsWithoutTheDarkTheme) {
    using namespace ui::opt;
    ui::Options().InitOptions();
    // Moves the settings away from their defaults first, so that each check below can pass only if
    // the restore really writes the value. The folder holds no dark theme here, so the colours are
    // the built-in ones.
    ShowHints = false;
    NarrowLeftPanel = true;
    GridStepsCount = 3;
    Autosave = true;
    AutosaveTime = 40.0f;
    WHEEL_ACTION = 5;
    SHIFT_WHEEL_ACTION = 0;
    BorderEdgesWidth = 9;
    FontColor1 = 0xFF010101;
    InterfaceColor1 = 0;
    UsingProcessors = 2;
    EnableChannels[2] = true;
    GeneralPen.PenRadius = 80.0f;
    ZoomModulator = 3.0f;
    paint::SmoothDegree = 0.3f;
    paint::SpecularOpacity = 0.2f;
    ui::CompactLayout = true;
    IconicUI = 0;
    ui::Grid2D().snap = false;
    ui::SetRememberedFolder("LOADTEX", "/art/");
    ui::GetSliderState("*Brush", false);
    ui::RestoreDefaultOptions();
    EXPECT_TRUE(ShowHints);
    EXPECT_FALSE(NarrowLeftPanel);
    // Several of these defaults also serve as replacements for out-of-range values, such as 10
    // grid steps, 15 for AutosaveTime and 32 processors. A changed default may need a new
    // expectation in the range test too.
    EXPECT_EQ(GridStepsCount, 10);
    EXPECT_FALSE(Autosave);
    EXPECT_FLOAT_EQ(AutosaveTime, 15.0f);
    EXPECT_EQ(WHEEL_ACTION, 0);
    EXPECT_EQ(SHIFT_WHEEL_ACTION, 3);
    EXPECT_EQ(BorderEdgesWidth, 64);
    EXPECT_EQ(FontColor1, 0xFFADADADu);
    // Equal to FontColor1 by the same fallback that fills the header colour after a preset.
    EXPECT_EQ(HeadersFontColor1, 0xFFADADADu);
    EXPECT_EQ(InterfaceColor1, 0xFF373737u);
    EXPECT_EQ(UsingProcessors, 32);
    EXPECT_FALSE(EnableChannels[2]);
    EXPECT_TRUE(EnableChannels[3]);
    EXPECT_FLOAT_EQ(GeneralPen.PenRadius, 5.0f);
    EXPECT_FLOAT_EQ(ZoomModulator, 1.0f);
    EXPECT_FLOAT_EQ(paint::SmoothDegree, 1.0f);
    EXPECT_FLOAT_EQ(paint::SpecularOpacity, 1.0f);
    EXPECT_FALSE(ui::CompactLayout);
    EXPECT_EQ(IconicUI, 1);
    EXPECT_TRUE(ui::Grid2D().snap);
    // The restore also forgets remembered folders and group states; the two calls before it made
    // sure each list had an entry to lose.
    EXPECT_EQ(ui::FolderStates().Count(), 0);
    EXPECT_EQ(ui::SliderStates().Count(), 0);
    EXPECT_EQ(app::Frame().pressure, 650);
    EXPECT_TRUE(app::Frame().rebuildRequest);
}

}  // namespace

namespace {

// Both limits, 0.001 and 1000, belong to the accepted range. Despite the name, nothing is moved to
// a limit: 0.0005 becomes the fallback 2, not 0.001, and so do NaN and infinity.
TEST(ClampOrReset, OutsideTheWideRangeOrNotANumberTakesTheFallback) {
    struct Case {
        float value, expected;
    };
    for (const Case& c : {Case{0.0f, 2.0f}, Case{0.0005f, 2.0f}, Case{1001.0f, 2.0f}, Case{-1.0f, 2.0f},
                          Case{0.001f, 0.001f}, Case{1000.0f, 1000.0f}, Case{5.0f, 5.0f},
                          Case{std::nanf(""), 2.0f}, Case{INFINITY, 2.0f}}) {
        // The function changes its argument in place, so it works on a copy and the row's own
        // value stays available for the failure message.
        float v = c.value;
        ui::ClampOrReset(v, 2.0f);
        EXPECT_FLOAT_EQ(v, c.expected) << c.value;
    }
}

// An older presets file that holds the tool presets: each becomes its own
// file and the old file goes; the next save writes it without them.
TEST_F(OptionFiles, OldToolPresetsBecomeFiles) {
    auto* old = new ui::OneToolPreset();
    old->Name.Set("VOXTOOL_#12");
    old->Radius = 21.0f;
    ui::ToolPresets().Add(old);
    // With every section enabled, writing the record directly puts the tool presets into the file,
    // as an older file would have them. SaveAllOptions leaves them out and could not produce such
    // a file.
    ui::SetOptionsSectionMask(-1);
    ASSERT_TRUE(ui::Options().SaveXmlFile(Path("Options_Presets.xml").c_str()));
    // Empties the list in memory, so the converted preset can only come from the file.
    ui::ToolPresets().ResetMembers(&ui::ToolPresets());

    ui::Options().InitOptions();
    ui::OneToolPreset back;
    // The file name is made from the preset's name with "#" replaced by an underscore:
    // "VOXTOOL_#12" becomes "VOXTOOL__12".
    ASSERT_TRUE(back.LoadXmlFile(Path("ToolsPresets/Tools/VOXTOOL__12.xml").c_str()));
    EXPECT_FLOAT_EQ(back.Radius, 21.0f);
    // The old file is removed once its presets have been moved out, so the next start does not
    // convert them again.
    EXPECT_FALSE(PathExists(Path("Options_Presets.xml")));
    ui::Options().SaveAllOptions(false, true, true);
    EXPECT_EQ(ReadFile(Path("Options_Presets.xml")).find("ToolPresets"), std::string::npos);
    // TearDown does not empty this list, so the test does it to keep its preset out of later ones.
    ui::ToolPresets().ResetMembers(&ui::ToolPresets());
}

}  // namespace

// The item libraries over temporary program and write folders: the folder
// list and its operations, the extension order of a folder load, moving an
// item with its sibling files, the pens and strips libraries with their
// settings files, and the curve pen.
#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/curvy_shape.h"
#include "paint/libraries/item_folders.h"
#include "paint/libraries/model_stamps.h"
#include "paint/pens/pen_styles.h"
#include "paint/pens/pattern_pens.h"
#include "paint/libraries/pen_library.h"
#include "tests/paint/program_folder.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "ui/options/option_values.h"

namespace {

namespace fs = std::filesystem;
using namespace paint;

// Makes the parent folders too, so a test can create a library folder just by putting a file in
// it. The default content is no real picture, which is enough where names alone matter.
void Put(const fs::path& p, const std::string& text = "x") {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A missing file reads as an empty string, so tests that compare two files also check that the
// text is not empty.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The libraries build paths with backslashes. Turning them into forward slashes lets the expected
// values be written one way.
std::string Slashed(std::string s) {
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// A library of test items: every file is an item, "xml" files travel with it.
class TestFolder : public ItemsFolder {
public:
    std::vector<std::string> items;
    // Counts the calls of DeleteItem, which shows whether a move really took the item out of the
    // list.
    int deleted = 0;
    const char* GetBasePath() override { return "lib\\"; }
    // The index order is the load order, tga before png, and null marks the end of the list.
    const char* GetExtension(int i) override {
        static const char* const e[] = {"tga", "png"};
        return i >= 0 && i < 2 ? e[i] : nullptr;
    }
    const char* GetSidecarExtension(int i) override { return i == 0 ? "xml" : nullptr; }
    void ClearItems() override { items.clear(); }
    void AddItem(const char* f) override { items.push_back(Slashed(f)); }
    // The pointer goes into the stored string, so it is good only until the list changes, for
    // example through DeleteItem or ClearItems.
    const char* GetItemFile(int i) override { return i >= 0 && i < int(items.size()) ? items[size_t(i)].c_str() : nullptr; }
    // Unlike GetItemFile this does not check the index, so callers must pass one that is in the
    // list.
    void DeleteItem(int i) override {
        ++deleted;
        items.erase(items.begin() + i);
    }
    int ItemCount() override { return int(items.size()); }
};

class Libraries : public paint_testing::ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        user = testing_support::MakeTempDir("paint_user");
        // A write folder apart from the program folder lets the tests tell which copy an operation
        // touched.
        comms::cIO::SetWriteFolder(user.c_str());
        ui::opt::GeneralPen.FocalShift = 0;
    }
    void TearDown() override {
        // The libraries are program-wide: leave them empty for other tests.
        for (BasicPenShape* s : PenList) delete s;
        // The pens were deleted one by one above, as this list holds plain pointers. Freeing it at
        // once keeps later code from meeting the dead ones.
        PenList.Free();
        for (BasicPenShape* s : StripList) delete s;
        StripList.Free();
        MixedPenList.Free();
        // These may point at pens deleted above, so they are cleared together with their indices.
        CurrentPen = CurrentStrip = nullptr;
        CurrentPenIndex = CurrentStripIndex = 0;
        PensLibrary().FolderList.ResetMembers(&PensLibrary().FolderList);
        PensLibrary().CurrentFolder = 0;
        ProgramFolderTest::TearDown();
        testing_support::RemoveTree(user);
    }
    fs::path Program(const std::string& rel) const { return fs::path(dir) / rel; }
    fs::path User(const std::string& rel) const { return fs::path(user) / rel; }
    std::vector<std::string> Folders(ItemsFolder& f) const {
        std::vector<std::string> out;
        for (int i = 0; i < f.FolderList.Count(); ++i) out.push_back(Slashed(f.FolderList[i]->c_str()));
        return out;
    }
    // The file names of the pens after the six built-in ones.
    static std::vector<std::string> PenFiles() {
        std::vector<std::string> out;
        // Indices 0 to 5 are the built-in pens, so pens made from files start at 6.
        for (int i = 6; i < PenList.Count(); ++i) {
            const std::string f = Slashed(PenFileName(i));
            // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name
            // is kept.
            out.push_back(f.substr(f.find_last_of('/') + 1));
        }
        return out;
    }
    void LoadPens(int folder = 0) {
        // The folder number given to Load is an index into the scanned list, so the scan has to
        // come first.
        PensLibrary().ScanFolders();
        PensLibrary().Load(folder);
    }
    std::string user;
};

TEST_F(Libraries, FolderListMergesBothCopiesSortedAfterDefault) {
    fs::create_directories(Program("lib/Rocks"));
    fs::create_directories(Program("lib/bark"));
    fs::create_directories(User("lib/Rocks"));
    fs::create_directories(User("lib/Moss"));  // only in the write folder
    TestFolder f;
    f.ScanFolders();
    // Rocks exists in both folders but is listed once. The order ignores case: by plain character
    // codes "Moss" and "Rocks" would come before "bark".
    EXPECT_EQ(Folders(f), (std::vector<std::string>{"default", "lib/bark", "lib/Moss", "lib/Rocks"}));
    EXPECT_STREQ(f.GetFolderName(0), "default");
    EXPECT_STREQ(f.GetFolderName(2), "Moss");
    EXPECT_EQ(Slashed(f.GetFolderPath(0)), "lib/");
    EXPECT_EQ(Slashed(f.GetFolderPath(3)), "lib/Rocks/");
}

TEST_F(Libraries, MissingBaseFolderListsOnlyDefault) {
    TestFolder f;
    f.ScanFolders();
    EXPECT_EQ(Folders(f), (std::vector<std::string>{"default"}));
    f.Load(0);
    EXPECT_TRUE(f.items.empty());
}

TEST_F(Libraries, LoadGoesExtensionByExtensionEachSorted) {
    // The jpg is here to be left out, since TestFolder names only tga and png.
    for (const char* n : {"b.png", "a.png", "c.tga", "skip.jpg"}) Put(Program(std::string("lib/") + n));
    TestFolder f;
    f.ScanFolders();
    f.Load(0);
    // c.tga comes before a.png because the extension decides first and the name only within one
    // extension.
    EXPECT_EQ(f.items, (std::vector<std::string>{"lib/c.tga", "lib/a.png", "lib/b.png"}));
}

TEST_F(Libraries, SelectFolderByPathLoadsTheMatchOrDefault) {
    fs::create_directories(Program("lib/A"));
    fs::create_directories(Program("lib/B"));
    Put(Program("lib/B/x.tga"));
    TestFolder f;
    f.ScanFolders();
    f.SelectFolderByPath("lib\\B\\");  // a trailing backslash matches too
    // The list is default, lib/A, lib/B, so B has index 2.
    EXPECT_EQ(f.CurrentFolder, 2);
    EXPECT_EQ(f.items, (std::vector<std::string>{"lib/B/x.tga"}));
    f.SelectFolderByPath("lib\\Nothing");
    EXPECT_EQ(f.CurrentFolder, 0);
    // Null is treated like a path that matches nothing and falls back to the default folder.
    f.SelectFolderByPath(nullptr);
    EXPECT_EQ(f.CurrentFolder, 0);
}

TEST_F(Libraries, AddFolderCreatesOnceAndRefusesPathsOutside) {
    TestFolder f;
    f.ScanFolders();
    const int made = f.AddFolder("Stones");
    // Only "default" was listed before, so the new folder takes index 1.
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(fs::is_directory(User("lib/Stones")));
    EXPECT_EQ(f.AddFolder("Stones"), made);  // exists already
    // The message text may be null, hence the guard in the next line. The entry searched for ends
    // with the index the folder got.
    const char* log = comms::GetMessageText().text;
    EXPECT_NE(std::string(log ? log : "").find("ItemsFolder::AddFolder : lib/Stones : 1"), std::string::npos);
    // Separators and parent parts, then the characters other systems reserve
    // and the trailing space or dot that a copy of the library would lose.
    for (const char* bad : {"a/b", "a\\b", "..", "x..y", "", "a:b", "a<b", "a>b", "a|b", "what?", "star*",
                            "say\"hi\"", "tab\tname", "line\nbreak", "trail.", "trail "}) {
        // A refusal returns 0, the index of "default", so success has to be tested as greater than
        // 0.
        EXPECT_EQ(f.AddFolder(bad), 0) << bad;
    }
    // "default" and "Stones": none of the refused names was added to the list.
    EXPECT_EQ(Folders(f).size(), 2u);
    for (const char* good : {"My Pens", "v1.2", "-rough_#3"}) EXPECT_GT(f.AddFolder(good), 0) << good;
    EXPECT_EQ(Folders(f).size(), 5u);
    // Had "a/b" been taken as a path, a parent folder "a" could have been left behind in one of
    // these places.
    EXPECT_FALSE(fs::exists(User("a")));
    EXPECT_FALSE(fs::exists(User("lib/a")));
}

TEST_F(Libraries, RenameKeepsDefaultAndMovesASubFolder) {
    fs::create_directories(Program("lib/Old"));
    TestFolder f;
    f.ScanFolders();
    // A refused rename gives back the index it was called with, here 0 and for "a/b" below 1.
    EXPECT_EQ(f.RenameFolder(0, "New"), 0);
    EXPECT_EQ(Folders(f).size(), 2u);
    EXPECT_EQ(f.RenameFolder(1, "a/b"), 1);
    EXPECT_TRUE(fs::is_directory(Program("lib/Old")));
    // The returned index is used to find the folder again, so the check does not depend on where
    // the new name is sorted.
    const int i = f.RenameFolder(1, "New");
    EXPECT_EQ(Folders(f)[size_t(i)], "lib/New");
    EXPECT_EQ(Folders(f).size(), 2u);
    EXPECT_FALSE(fs::exists(Program("lib/Old")));
}

TEST_F(Libraries, DeletingTheLastLoadedFolderLoadsThePreviousOne) {
    fs::create_directories(Program("lib/A"));
    Put(Program("lib/A/a.tga"));
    Put(Program("lib/B/b.tga"));
    TestFolder f;
    f.ScanFolders();
    // The list is default, lib/A, lib/B, so this loads B, the last one.
    f.Load(2);
    {
        // The queued answer 2 declines the question and 1 below accepts it. The block ends this
        // object before the next set of answers is made.
        testing_support::ModalAnswers no({2});
        f.DeleteFolder(2);
        EXPECT_TRUE(fs::exists(Program("lib/B/b.tga")));
    }
    testing_support::ModalAnswers yes({1});
    f.DeleteFolder(0);  // "default" holds every folder: refused without asking
    EXPECT_TRUE(yes.asked.empty());
    f.DeleteFolder(2);
    ASSERT_EQ(yes.asked.size(), 1u);
    EXPECT_EQ(yes.asked[0], "ARE_YOU_SURE_DELETE_FOLDER|DELETING_FOLDER");
    EXPECT_FALSE(fs::exists(Program("lib/B")));
    // The deleted folder was both loaded and last, so its index 2 no longer exists. The library
    // steps back to 1 and loads the items of A, which the next check sees.
    EXPECT_EQ(f.CurrentFolder, 1);
    EXPECT_EQ(f.items, (std::vector<std::string>{"lib/A/a.tga"}));
}

TEST_F(Libraries, MoveItemTakesTheSidecarOrLeavesEverythingOnFailure) {
    Put(Program("lib/x.tga"), "picture");
    Put(Program("lib/x.xml"), "settings");
    fs::create_directories(Program("lib/Good"));
    fs::create_directories(Program("lib/Bad"));
    TestFolder f;
    f.ScanFolders();
    // A file where the target folder of the write copy should be: no copy
    // can be made there.
    Put(User("lib/Bad"), "in the way");
    f.Load(0);
    // The target cannot be written, so the picture, its xml and the list entry must all stay.
    // Removing a source before its copy exists would lose the item.
    f.MoveItem(0, 1);
    EXPECT_TRUE(fs::exists(Program("lib/x.tga")));
    EXPECT_TRUE(fs::exists(Program("lib/x.xml")));
    EXPECT_EQ(f.deleted, 0);
    f.MoveItem(0, 2);
    // The item came from the program folder but arrives in the write folder, and the originals are
    // gone afterwards.
    EXPECT_EQ(Read(User("lib/Good/x.tga")), "picture");
    EXPECT_EQ(Read(User("lib/Good/x.xml")), "settings");
    EXPECT_FALSE(fs::exists(Program("lib/x.tga")));
    EXPECT_FALSE(fs::exists(Program("lib/x.xml")));
    EXPECT_EQ(f.deleted, 1);
}

TEST_F(Libraries, LibraryKindsAndTheirFolders) {
    EXPECT_STREQ(LibraryOfKind(0).GetBasePath(), "textures\\patterns\\");
    EXPECT_STREQ(LibraryOfKind(1).GetBasePath(), "textures\\strips\\");
    EXPECT_STREQ(LibraryOfKind(2).GetBasePath(), "patterns\\");
    EXPECT_STREQ(LibraryOfKind(3).GetBasePath(), "textures\\masks\\");
    // A kind outside the known ones gives the same library object as kind 3, not a null or a new
    // one.
    EXPECT_EQ(&LibraryOfKind(17), &LibraryOfKind(3));
    EXPECT_STREQ(LibraryOfKind(1).GetExtension(8), "curv");
    // Strips have no sibling file to carry along, while patterns have an xml.
    EXPECT_EQ(LibraryOfKind(1).GetSidecarExtension(0), nullptr);
    EXPECT_STREQ(LibraryOfKind(0).GetSidecarExtension(0), "xml");
}

TEST_F(Libraries, StartUpLoadsEveryLibraryOnce) {
    Put(Program("textures/patterns/a.tga"));
    LoadItemLibraries();
    // Six built-in pens and the one from a.tga.
    EXPECT_EQ(PenList.Count(), 7);
    EXPECT_EQ(StripList.Count(), 1);
    ASSERT_EQ(MaskList.Count(), 1);
    // The mask list begins with an empty entry, so code that walks it must expect a null pointer
    // at index 0.
    EXPECT_EQ(MaskList[0], nullptr);
    EXPECT_EQ(MaterialList.Count(), 1);
    EXPECT_STREQ(ObjectStampLibrary().GetBasePath(), "VoxStamps\\Objects\\");
    EXPECT_STREQ(RetopoStampLibrary().GetBasePath(), "VoxStamps\\RtpModels\\");
    EXPECT_STREQ(LibraryOfKind(5).GetBasePath(), "VoxStamps\\Splines\\");
    Put(Program("textures/patterns/b.tga"));
    LoadItemLibraries();  // pens are listed already: nothing happens
    // Still 7 although b.tga has been added: with pens already in the list the second call returns
    // without scanning again.
    EXPECT_EQ(PenList.Count(), 7);
    // TearDown does not touch the materials and masks, so this test has to empty them itself or
    // later tests would find them filled.
    MaterialsLibrary().ClearItems();
    for (OnePenStyle* st : MaterialList) delete st;
    MaterialList.Free();
    CurrentPenStyle = nullptr;
    MaskList.Free();
}

// --- pens and strips ---

TEST_F(Libraries, EmptyPensFolderGivesTheSixBuiltInPens) {
    LoadPens();
    ASSERT_EQ(PenList.Count(), 6);
    // typeid on a dereferenced pen gives its exact class, so the loop below checks both the kinds
    // and their order.
    const std::type_info* kinds[] = {&typeid(SimplePen),  &typeid(ConePen),    &typeid(SharpPen),
                                     &typeid(SpherePen), &typeid(VolcanoPen), &typeid(PlanePen)};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(typeid(*PenList[i]), *kinds[i]) << i;
    EXPECT_EQ(CurrentPen, PenList[0]);
    EXPECT_EQ(CurrentPenIndex, 0);
}

TEST_F(Libraries, OnePenPerBaseNameTheEarliestExtensionWinning) {
    for (const char* n : {"b.png", "a.png", "c.tga", "x.tga", "x.PNG", "stone.tga", "stone.mclp"})
        Put(Program(std::string("textures/patterns/") + n));
    LoadPens();
    // Seven files give five pens: x.PNG loses to x.tga and stone.mclp to stone.tga, because tga
    // comes earlier. The tga pens are then listed before the png ones.
    EXPECT_EQ(PenFiles(), (std::vector<std::string>{"c.tga", "stone.tga", "x.tga", "a.png", "b.png"}));
    SavePenSettings();
    // The settings file takes the pen's base name with xml, which would clash if two pens shared a
    // base name.
    EXPECT_TRUE(fs::exists(Program("textures/patterns/stone.xml")));
}

TEST_F(Libraries, SettingsAreCorrectedOnLoad) {
    struct Case {
        float depthModulator, jitter, wantDepthModulator, wantJitter;
    };
    // A depth modulator of 0 becomes 1. A jitter of -7 or 5.5 is out of range and becomes 0, not
    // the nearest limit, while -5 and 4.5 are kept.
    const Case cases[] = {{0, -7, 1, 0}, {0.5f, 4.5f, 0.5f, 4.5f}, {1, 5.5f, 1, 0}, {2, -5, 2, -5}};
    Put(Program("textures/patterns/p.tga"));
    for (const Case& c : cases) {
        LoadPens();
        ASSERT_EQ(PenList.Count(), 7);
        PenList[6]->DepthModulator = c.depthModulator;
        PenList[6]->Jitter = c.jitter;
        SavePenSettings();
        // Neither value is an expected result, so a load that changed nothing would fail the
        // checks.
        PenList[6]->DepthModulator = 1.25f;
        PenList[6]->Jitter = 0.25f;
        LoadPenSettings();
        EXPECT_FLOAT_EQ(PenList[6]->DepthModulator, c.wantDepthModulator);
        EXPECT_FLOAT_EQ(PenList[6]->Jitter, c.wantJitter);
    }
}

TEST_F(Libraries, DeletingPensKeepsTheCurrentPenValid) {
    for (const char* n : {"a.tga", "b.tga", "c.tga"}) Put(Program(std::string("textures/patterns/") + n));
    LoadPens();
    // Six built-in pens and three from files. The three deletions below bring this down to 6.
    ASSERT_EQ(PenList.Count(), 9);
    // Deleting the current pen 3 makes the first pen current.
    CurrentPenIndex = 3;
    CurrentPen = PenList[3];
    ErasePenShape(3);
    EXPECT_EQ(CurrentPenIndex, 0);
    EXPECT_EQ(CurrentPen, PenList[0]);
    // Deleting another pen leaves the current index and object as they were.
    BasicPenShape* current = PenList[5];
    CurrentPenIndex = 5;
    CurrentPen = current;
    ErasePenShape(2);
    EXPECT_EQ(CurrentPenIndex, 5);
    EXPECT_EQ(CurrentPen, current);
    // The first entry itself: never left pointing at the deleted pen.
    CurrentPenIndex = 0;
    CurrentPen = PenList[0];
    ErasePenShape(0);
    // The former second pen has moved to index 0, and the current pen must be that one.
    EXPECT_EQ(CurrentPen, PenList[0]);
    EXPECT_EQ(PenList.Count(), 6);
}

TEST_F(Libraries, MixedPensAndTheirIndices) {
    LoadPens();
    // With false the pen replaces the whole selection, with true it joins it, so these two calls
    // leave 2 and 4.
    SelectPenForMix(2, false);
    SelectPenForMix(4, true);
    EXPECT_EQ(RandomPenSet(), (std::vector<int>{2, 4}));
    SelectPenForMix(40, false);  // outside the list: nothing changes
    EXPECT_EQ(MixedPenCount(), 2);
    ErasePenShape(3);
    // The pens behind the deleted one move down, so the selected 4 becomes 3 while 2 stays.
    // Without that shift the mix would name another pen.
    EXPECT_EQ(RandomPenSet(), (std::vector<int>{2, 3}));
    SelectPenForMix(1, false);
    EXPECT_EQ(RandomPenSet(), (std::vector<int>{1}));
}

TEST_F(Libraries, StripsStartWithTheNoStripEntry) {
    Put(Program("textures/strips/band.tga"));
    Put(Program("textures/strips/band.png"));
    // Content that cannot be parsed as a curve, to see that loading goes on.
    Put(Program("textures/strips/wave.curv"), "not xml");
    StripsLibrary().ScanFolders();
    StripsLibrary().Load(0);
    ASSERT_EQ(StripList.Count(), 3);
    // typeid compares the exact class: the entry for no strip is a plain BasicPenShape, not
    // something derived from it.
    EXPECT_EQ(typeid(*StripList[0]), typeid(BasicPenShape));
    EXPECT_EQ(typeid(*StripList[1]), typeid(StripPen));
    // Both remaining entries are exactly StripPen, so the broken wave.curv did not end up in the
    // list as a curve pen.
    EXPECT_EQ(typeid(*StripList[2]), typeid(StripPen));
    EXPECT_EQ(CurrentStrip, StripList[0]);
    CurrentStripIndex = 1;
    CurrentStrip = StripList[1];
    EraseStrip(1);
    // Deleting the strip in use falls back to entry 0, which stands for no strip and is always
    // there to be chosen after a load.
    EXPECT_EQ(CurrentStripIndex, 0);
    EXPECT_EQ(CurrentStrip, StripList[0]);
}

// --- curve pens ---

ui::One2DCurve* Line(float x0, float y0, float x1, float y1) {
    // The curve is allocated here and the callers pass it straight to Shape.Add, keeping no
    // pointer of their own.
    auto* c = new ui::One2DCurve;
    c->AddPoint(x0, y0, 0);
    c->AddPoint(x1, y1, 0);
    return c;
}

TEST_F(Libraries, CurvePenDepthFollowsItsFirstCurveOnly) {
    CurvyShape pen;
    // A pen without curves has depth 0 and does not fail.
    EXPECT_EQ(pen.Depth(0, 0, 0), 0.0f);
    pen.Shape.Add(Line(0, 0, 1, 1));
    pen.Shape.Add(Line(0, 1, 1, 0));  // never evaluated
    // Has to follow the adding of the curves and come before Depth is asked for.
    pen.LoadItemData();
    ui::opt::GeneralPen.FocalShift = 0.8f;  // no effect on curve pens
    // With the rising first line the depth is 1 minus the distance from the centre: (0, -0.3)
    // gives 1 - 0.3 = 0.7. The point (0.9, 0.9) is about 1.27 away, and its depth stays at 0
    // instead of going negative.
    const float cases[][3] = {{0, 0, 1}, {0.5f, 0, 0.5f}, {0, -0.3f, 0.7f}, {1, 0, 0}, {0.9f, 0.9f, 0}};
    for (const auto& c : cases) EXPECT_NEAR(pen.Depth(c[0], c[1], 0), c[2], 0.01f) << c[0] << "," << c[1];
    ui::opt::GeneralPen.FocalShift = 0;
    EXPECT_EQ(pen.GetMemberMask(), 2);
    EXPECT_EQ(pen.Shape[1]->enabled, 0);
}

// A pen read with more than two curves (the member mask only looks at
// exactly two): once in use, its second curve is no longer drawn.
TEST_F(Libraries, CurvePenInUseStopsDrawingItsSecondCurve) {
    CurvyShape pen;
    pen.Shape.Add(Line(0, 0, 1, 1));
    pen.Shape.Add(Line(0, 1, 1, 0));
    pen.Shape.Add(Line(0, 0.5f, 1, 0.5f));
    // Shows that the curve starts out enabled, so the 0 further down is the work of LoadItemData.
    ASSERT_EQ(pen.Shape[1]->enabled, 1);
    pen.LoadItemData();
    EXPECT_EQ(pen.Shape[1]->enabled, 0);
    EXPECT_EQ(pen.Shape[2]->enabled, 1);
    EXPECT_NEAR(pen.Depth(0.5f, 0, 0), 0.5f, 0.01f);
}

TEST_F(Libraries, CurvePenFilesAreTheSameAndStayInTheirFolder) {
    // Made before the pens are loaded, so the scan lists it as folder 1.
    fs::create_directories(Program("textures/patterns/Other"));
    LoadPens();
    auto* pen = new CurvyShape;
    pen->Name.Set("Wave");
    pen->Shape.Add(Line(0, 0, 1, 1));
    // The pen goes into the library's list, which from here on decides how long it lives. The test
    // must not delete it, and after the next Load the pointer may no longer be used.
    AddCurvePen(pen);
    EXPECT_EQ(CurrentPen, pen);
    // Loading another folder saves the pens being dropped into their folder.
    PensLibrary().Load(1);
    const std::string curv = Read(Program("textures/patterns/Wave.curv"));
    EXPECT_FALSE(curv.empty());
    // A curve pen is stored twice with the same text, under curv and under xml.
    EXPECT_EQ(curv, Read(Program("textures/patterns/Wave.xml")));
    EXPECT_EQ(curv.find("CurvyShape") != std::string::npos, true);
    EXPECT_FALSE(fs::exists(Program("textures/patterns/Other/Wave.curv")));

    // Loaded back it keeps its name and curve, and is saved where it came from.
    PensLibrary().Load(0);
    // Six built-in pens and Wave: its two files make one pen, not two.
    ASSERT_EQ(PenList.Count(), 7);
    auto* back = dynamic_cast<CurvyShape*>(PenList[6]);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->Name.c_str(), "Wave");
    EXPECT_EQ(back->Shape.Count(), 1);
    back->LoadItemData();
    EXPECT_NEAR(back->Depth(0.5f, 0, 0), 0.5f, 0.01f);
    // The pen was loaded from folder 0 while the index now says 1. Saving must go by the folder
    // the pen came from, or a second copy would appear in Other.
    PensLibrary().CurrentFolder = 1;  // a folder delete moved the index
    SavePenSettings();
    EXPECT_FALSE(fs::exists(Program("textures/patterns/Other/Wave.curv")));
    // Removes both files, but the pen object stays in the list and is deleted by TearDown.
    back->DeleteItemFiles();
    EXPECT_FALSE(fs::exists(Program("textures/patterns/Wave.curv")));
    EXPECT_FALSE(fs::exists(Program("textures/patterns/Wave.xml")));
}

}  // namespace

// Files made pens, strips and masks of the libraries' current folders:
// pictures copied in, models made stamps through the orientation dialog,
// pictures that do not load refused with nothing appended.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/modal_answers.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/io/image_codecs.h"
#include "comms/io/meshio.h"
#include "comms/io/zip_archive.h"
#include "paint/pens/brush_dabs.h"
#include "paint/libraries/model_stamps.h"
#include "paint/pens/obj2pen.h"
#include "paint/pens/pattern_pens.h"
#include "paint/libraries/pen_library.h"
#include "paint/pens/pen_styles.h"
#include "retopo/mesh/retopo_groups.h"
#include "retopo/tool/retopo_room_tool.h"
#include "tests/paint/program_folder.h"
#include "tests/retopo/mesh_fixture.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/widget_tree.h"
#include "ui/file_commands/file_commands.h"
#include "ui/commands/preset_commands.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/modal_dialog.h"
#include "ui/menus/item_import_dialogs.h"

namespace {

namespace fs = std::filesystem;
using namespace paint;

// Shared ground for the import tests: a program folder on disk, with the pens, strips and masks
// libraries scanned and their folder 0 loaded. The lists and current pointers outlive a single
// test, so whatever SetUp loads or a test appends has to be undone in TearDown. The object stamp
// library is not covered here; tests that use it set it up and clear it themselves.
class ItemImport : public paint_testing::ProgramFolderTest {
protected:
    // Runs once for the whole suite, since codec registration is process-wide. Picture needs the
    // codecs to be in place before it can save anything.
    static void SetUpTestSuite() {
        comms::InstallMediaCodecs();
        auto* tga = new comms::cCodecTga;
        // The registry keeps the codec only when it accepts it. On refusal the object still
        // belongs to this function and is deleted here; deleting an accepted one would leave the
        // registry with a dangling pointer.
        if (!comms::cIO::AddImageCodec("tga", tga)) delete tga;
        comms::cMeshIO::Init();
    }
    // The base class goes first because it prepares the program folder that the scans read. Each
    // library is scanned before Load(0), as the index refers to the folder list that the scan
    // builds. The modal loop is remembered so that a test may put its own in place.
    void SetUp() override {
        ProgramFolderTest::SetUp();
        saved = ui::GetDialogPlatform().runModalLoop;
        PensLibrary().ScanFolders();
        PensLibrary().Load(0);
        StripsLibrary().ScanFolders();
        StripsLibrary().Load(0);
        MasksLibrary().ScanFolders();
        MasksLibrary().Load(0);
    }
    void TearDown() override {
        ui::GetDialogPlatform().runModalLoop = saved;
        // The lists hold plain pointers: the shapes are deleted one by one, and Free then drops
        // only the array.
        for (BasicPenShape* s : PenList) delete s;
        PenList.Free();
        for (BasicPenShape* s : StripList) delete s;
        StripList.Free();
        MasksLibrary().ClearItems();
        MaskList.Free();
        // Both pointers may still refer to shapes deleted just above, so they are reset together
        // with their indices.
        CurrentPen = CurrentStrip = nullptr;
        CurrentPenIndex = CurrentStripIndex = 0;
        ui::Input().DroppedFile.clear();
        ProgramFolderTest::TearDown();
    }
    // Gives a path in a folder beside the library folders, so an import has to copy the file to
    // make it part of a library. It only builds the string; the folder must be created by Picture
    // or by the test.
    std::string Outside(const std::string& name) const { return dir + "/outside/" + name; }
    // Writes an 8 x 8 picture, creating the missing parent folders first. The ASSERT leaves only
    // this helper when saving fails; the calling test carries on with its next line.
    void Picture(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        comms::cImage image;
        image.Create(comms::cImage::Rgba8, 8, 8, 1, 1);
        // Four bytes per pixel, 256 in all, so every channel including alpha becomes 128.
        std::memset(image.data, 0x80, 8 * 8 * 4);
        ASSERT_TRUE(comms::cIO::SaveImage(path.c_str(), image));
    }
    void (*saved)(bool (*)()) = nullptr;
};

TEST_F(ItemImport, APictureBecomesTheCurrentPenOfTheFolder) {
    Picture(Outside("leaf.tga"));
    ASSERT_TRUE(ui::ImportPenFile(Outside("leaf.tga").c_str(), true));
    // The copy is turned into the pen's clip in the folder.
    EXPECT_TRUE(fs::exists(fs::path(dir) / "textures/patterns/leaf.mclp"));
    // Folder 0 supplies six pens, at indices 0 to 5. The import appends the seventh at index 6 and
    // makes it current.
    ASSERT_EQ(PenList.Count(), 7);
    EXPECT_EQ(CurrentPenIndex, 6);
    EXPECT_EQ(CurrentPen, PenList[6]);
    EXPECT_TRUE(dynamic_cast<PatternPen*>(CurrentPen)->Clip.HasTexels());
    EXPECT_EQ(dynamic_cast<PatternPen*>(CurrentPen)->Level, 255);
    EXPECT_EQ(dynamic_cast<PatternPen*>(CurrentPen)->LevelFlag, 0);

    // Not a picture: nothing listed, the current pen stays.
    std::ofstream(Outside("junk.tga")) << "junk";
    EXPECT_FALSE(ui::ImportPenFile(Outside("junk.tga").c_str(), true));
    EXPECT_EQ(PenList.Count(), 7);
    EXPECT_EQ(CurrentPenIndex, 6);

    // The same source file serves again, because the import copies it and leaves the original
    // where it was. The strip list starts with one entry, so the new strip has index 1.
    ASSERT_TRUE(ui::ImportStripFile(Outside("leaf.tga").c_str()));
    ASSERT_EQ(StripList.Count(), 2);
    EXPECT_EQ(CurrentStrip, StripList[1]);
}

TEST_F(ItemImport, ModelsBecomeStampsWhenTheDialogIsAccepted) {
    fs::create_directories(Outside(""));
    // A pyramid with its square base at z = 0 and its tip at z = 1: four triangles and one quad
    // that closes the bottom.
    std::ofstream(Outside("pyramid.obj")) << "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nv 0 0 1\n"
                                             "f 1 2 5\nf 2 3 5\nf 3 4 5\nf 4 1 5\nf 4 3 2 1\n";
    // Replaces the dialog's loop with a call that ends it at once, so the test never waits for
    // input. The loop is a plain function pointer, so the lambda can capture nothing and reaches
    // the open dialog through Current(). Finish(2) turns the dialog down, and the mask list keeps
    // only its initial entry.
    ui::GetDialogPlatform().runModalLoop = [](bool (*)()) { Obj2Pen::Current()->Finish(2); };
    EXPECT_FALSE(ui::ImportMaskFile(Outside("pyramid.obj").c_str()));
    EXPECT_EQ(MaskList.Count(), 1);

    // Finish(1) accepts the dialog, and the same import now yields a mask.
    ui::GetDialogPlatform().runModalLoop = [](bool (*)()) { Obj2Pen::Current()->Finish(1); };
    ASSERT_TRUE(ui::ImportMaskFile(Outside("pyramid.obj").c_str()));
    ASSERT_EQ(MaskList.Count(), 2);
    std::string mask = MaskList[1]->FileName.c_str();
    // Stored names may use backslashes. They are turned into slashes so that the prefix check and
    // the file lookup below work with either form.
    for (char& c : mask)
        if (c == '\\') c = '/';
    // Only the start and the extension of the generated name are checked; what follows the
    // underscore is left open.
    EXPECT_NE(mask.find("pyramid_"), std::string::npos);
    EXPECT_EQ(mask.substr(mask.size() - 4), ".tga");
    // Searching backwards from position 0 can match only at the start, so this tests a prefix: the
    // name is stored relative to the program folder.
    EXPECT_EQ(mask.rfind("textures/masks/", 0), 0u);
    EXPECT_TRUE(fs::exists(fs::path(dir) / mask));

    ASSERT_TRUE(ui::ImportPenFile(Outside("pyramid.obj").c_str(), true));
    const std::string clip = dynamic_cast<PatternPen*>(CurrentPen)->Clip.FileName.c_str();
    EXPECT_EQ(clip.substr(clip.size() - 5), ".mclp");
}

TEST_F(ItemImport, ModelsJoinTheStampFolderUnderAFreeName) {
    // The base path has to be set before ScanFolders, which looks for folders below it.
    ObjectStampLibrary().BasePath.Set("VoxStamps\\Objects\\");
    ObjectStampLibrary().ScanFolders();
    fs::create_directories(Outside(""));
    // The solid holds no triangles and is still taken, so joining the library does not depend on
    // the model having geometry.
    std::ofstream(Outside("rock.stl")) << "solid rock\nendsolid rock\n";
    ASSERT_TRUE(ui::AddModelToStampFolder(Outside("rock.stl").c_str(), 0));
    // The plain name is taken by the first call, so the second copy gets the first number, 000.
    // Both calls add an item, which makes two.
    ASSERT_TRUE(ui::AddModelToStampFolder(Outside("rock.stl").c_str(), 0));
    EXPECT_TRUE(fs::exists(fs::path(dir) / "VoxStamps/Objects/rock.stl"));
    EXPECT_TRUE(fs::exists(fs::path(dir) / "VoxStamps/Objects/rock_000.stl"));
    EXPECT_EQ(ObjectStampLibrary().Items.Count(), 2);
    // TearDown does not touch this library, so its items would otherwise carry over into the next
    // test.
    ObjectStampLibrary().ClearItems();
}

// With the name and all its thousand numbered forms taken, the model is not
// copied and no file of the folder is written over.
TEST_F(ItemImport, AStampNameTakenAThousandTimesOverCopiesNothing) {
    ObjectStampLibrary().BasePath.Set("VoxStamps\\Objects\\");
    ObjectStampLibrary().ScanFolders();
    fs::create_directories(Outside(""));
    std::ofstream(Outside("rock.stl")) << "solid rock\nendsolid rock\n";
    const fs::path folder = fs::path(dir) / "VoxStamps/Objects";
    fs::create_directories(folder);
    // The text differs from the source model's, so a file that was written over would show up when
    // it is read back.
    std::ofstream(folder / "rock.stl") << "kept";
    // Takes rock_000 to rock_999. With rock.stl that makes 1001 occupied names.
    for (int i = 0; i < 1000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "rock_%03d.stl", i);
        std::ofstream(folder / name) << "kept";
    }
    EXPECT_FALSE(ui::AddModelToStampFolder(Outside("rock.stl").c_str(), 0));
    EXPECT_EQ(ObjectStampLibrary().Items.Count(), 0);
    // The plain name and both ends of the numbered range stand for the whole folder.
    for (const char* name : {"rock.stl", "rock_000.stl", "rock_999.stl"}) {
        std::ifstream in(folder / name);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "kept") << name;
    }
    EXPECT_FALSE(fs::exists(folder / "rock_1000.stl"));
    ObjectStampLibrary().ClearItems();
}

// A file dropped on the model stamps panel joins the library as an item; a
// drop that names no file changes nothing and is taken all the same.
TEST_F(ItemImport, AFileDroppedOnTheStampPanelJoinsItsLibrary) {
    ObjectStampLibrary().BasePath.Set("VoxStamps\\Objects\\");
    ObjectStampLibrary().ScanFolders();
    fs::create_directories(Outside(""));
    std::ofstream(Outside("pebble.stl")) << "solid pebble\nendsolid pebble\n";
    ui::Input().DroppedFile.clear();
    EXPECT_TRUE(ui::AddOpenedFileToLibrary(0));
    EXPECT_EQ(ObjectStampLibrary().Items.Count(), 0);
    ui::Input().DroppedFile = Outside("pebble.stl");
    EXPECT_TRUE(ui::AddOpenedFileToLibrary(0));
    EXPECT_TRUE(fs::exists(fs::path(dir) / "VoxStamps/Objects/pebble.stl"));
    EXPECT_EQ(ObjectStampLibrary().Items.Count(), 1);
    ui::Input().DroppedFile.clear();
    ObjectStampLibrary().ClearItems();
}

// A retopology group row dragged onto a model panel is written as a model of
// the panel's library under the group's name, then under the next free one;
// without a drag, or with a group the mesh no longer holds, nothing is made.
TEST_F(ItemImport, ADraggedRetopologyGroupBecomesAModelOfThePanel) {
    ObjectStampLibrary().BasePath.Set("VoxStamps\\Objects\\");
    ObjectStampLibrary().ScanFolders();
    ObjectStampLibrary().Load(0);
    retopo::ClusteredMesh& mesh = retopo::GlobalRetopoTool().Mesh;
    mesh.Clear();
    retopo::fixture::Grid(mesh, 2, 1);
    for (const char* name : {"Head", "Body"}) {
        auto* g = new retopo::RetopoGroup();
        // The groups get indices in this order: Head is 0 and Body is 1.
        g->Name.string.Assign(name);
        g->SetParent(&mesh.Groups);
        mesh.Groups.Add(g);
    }
    // Puts only the second face into Body, so the exported model must hold that quad and not the
    // whole grid.
    mesh.Faces[1].Group = 1;
    ui::BaseWidget rows;
    ui::BuildClassPanel(&rows, 300, mesh.Groups[1]);
    ui::BaseWidget* row = nullptr;
    // Walks the widget tree with an explicit stack. A widget counts only if it also has an
    // attachment, and the last match found is the one kept.
    std::vector<ui::BaseWidget*> todo{&rows};
    while (!todo.empty()) {
        ui::BaseWidget* w = todo.back();
        todo.pop_back();
        if (w->Name == "$RetopoGroup::ActivateGroup" && w->Attachment) row = w;
        todo.insert(todo.end(), w->Children.begin(), w->Children.end());
    }
    ASSERT_TRUE(row);
    EXPECT_FALSE(ui::StoreDraggedItemAsModel(0));  // nothing dragged
    // Setting the reference imitates a drag in progress. The row belongs to the local widget tree,
    // so the pointer must be cleared before the test returns.
    ui::DraggedWidget() = row;
    EXPECT_TRUE(ui::StoreDraggedItemAsModel(0));
    // The second export finds Body.obj taken and becomes Body_01.obj. This numbering has two
    // digits and starts at 01, unlike the 000 of copied files.
    EXPECT_TRUE(ui::StoreDraggedItemAsModel(0));
    EXPECT_FALSE(ui::StoreDraggedItemAsModel(3));
    const fs::path folder = fs::path(dir) / "VoxStamps/Objects";
    for (const char* file : {"Body.obj", "Body_01.obj"}) {
        const std::string path = (folder / file).string();
        comms::PolyMesh* model = comms::cMeshIO::LoadMesh(path.c_str());
        ASSERT_NE(model, nullptr) << path;
        // A single quad gives 5, so this count is not a number of faces.
        EXPECT_EQ(model->polygons.count, 5) << path;  // the group's one quad
        delete model;
    }
    EXPECT_FALSE(fs::exists(folder / "Head.obj"));
    EXPECT_EQ(ObjectStampLibrary().Items.Count(), 2);
    // A group that left the mesh is not written.
    retopo::RetopoGroup* gone = mesh.Groups[1];
    // The qualified call takes the pointer out of the list without destroying the group. The
    // dragged row was built for that group, so it stays alive until the drag is cleared and is
    // then deleted by hand.
    mesh.Groups.DynArray<retopo::RetopoGroup*>::RemoveRange(1, 1);
    EXPECT_FALSE(ui::StoreDraggedItemAsModel(0));
    EXPECT_EQ(ObjectStampLibrary().Items.Count(), 2);
    ui::DraggedWidget() = nullptr;
    delete gone;
    mesh.Clear();
    ObjectStampLibrary().ClearItems();
}

TEST_F(ItemImport, LibraryCopiesTakeTheFirstFreeNumberAndStopWhenAllAreTaken) {
    std::string base = MasksLibrary().GetBasePath();
    for (char& c : base)
        if (c == '\\') c = '/';
    const fs::path folder = fs::path(dir) / base;
    fs::create_directories(folder);
    fs::create_directories(Outside(""));
    std::ofstream(Outside("stone.png")) << "new";
    std::ofstream(folder / "stone.png") << "old";
    // Any kind outside the model and pen libraries is the masks library.
    ASSERT_TRUE(ui::AddModelToStampFolder(Outside("stone.png").c_str(), 3));
    EXPECT_TRUE(fs::exists(folder / "stone_000.png"));
    ASSERT_TRUE(ui::AddModelToStampFolder(Outside("stone.png").c_str(), -1));
    EXPECT_TRUE(fs::exists(folder / "stone_001.png"));
    // Numbers 000 and 001 came from the two copies above; this fills 002 to 999, leaving no free
    // name.
    for (int i = 2; i < 1000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "stone_%03d.png", i);
        std::ofstream(folder / name) << "x";
    }
    // Reads the folder anew on every call, so equal counts before and after mean that no file was
    // added under any name.
    const auto count = [&] { return std::distance(fs::directory_iterator(folder), fs::directory_iterator()); };
    const auto before = count();
    EXPECT_FALSE(ui::AddModelToStampFolder(Outside("stone.png").c_str(), 3));
    EXPECT_EQ(count(), before);
    // The filler is one byte long and the source three, so a size of 1 shows the last numbered
    // file was not replaced.
    EXPECT_EQ(fs::file_size(folder / "stone_999.png"), 1u);
}

TEST_F(ItemImport, TheMasksGridTakesOnlyPictures) {
    Picture(Outside("rock.tga"));
    ui::Input().DroppedFile = Outside("rock.tga");
    EXPECT_TRUE(ui::DropFileOnMasks());
    EXPECT_EQ(MaskList.Count(), 2);
    // The picture rock.tga was accepted a moment ago; this name differs only in its extension, and
    // no such file is created.
    ui::Input().DroppedFile = Outside("rock.obj");
    EXPECT_FALSE(ui::DropFileOnMasks());
}

TEST_F(ItemImport, ADroppedPenPackageUnpacksIntoTheLibraryAsAFolder) {
    Picture(Outside("Rocks/leaf.tga"));
    const std::string pack = Outside("rocks.penpack");
    ASSERT_TRUE(comms::WriteZipArchive(Outside("Rocks").c_str(), pack.c_str(), true, nullptr));
    const int before = PensLibrary().FolderList.Count();
    ui::Input().DroppedFile = pack;
    EXPECT_TRUE(ui::DropFileOnPens(0));
    EXPECT_TRUE(fs::exists(fs::path(dir) / "textures/patterns/Rocks/leaf.tga"));
    ASSERT_EQ(PensLibrary().FolderList.Count(), before + 1);
    bool listed = false;
    // Entry 0 is the folder loaded by SetUp, so the search starts behind it. The comparison is
    // exact: the new folder is called Rocks after the packed folder, not rocks after the package.
    for (int i = 1; i < PensLibrary().FolderList.Count(); ++i)
        listed |= std::string(PensLibrary().GetFolderName(i)) == "Rocks";
    EXPECT_TRUE(listed);
    // A package that cannot be read is refused, and the box says so.
    testing_support::ModalAnswers answers({1});
    EXPECT_FALSE(ui::UnpackPenPackage(Outside("missing.penpack").c_str(), 1));
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_NE(answers.asked[0].find("missing.penpack"), std::string::npos) << answers.asked[0];
}

}  // namespace

namespace {

TEST_F(ItemImport, ASameNameImportKeepsTheOtherFileAndCaseIsIgnored) {
    const fs::path masks = fs::path(dir) / "textures/masks";
    Picture(Outside("one/rock.tga"));
    ASSERT_TRUE(ui::ImportMaskFile(Outside("one/rock.tga").c_str()));
    // The size stands in for the content: the second picture has 16 x 16 pixels against 8 x 8, so
    // replacing the first would change it.
    const auto first = fs::file_size(masks / "rock.tga");
    // Another picture of the same name goes beside it under a free name.
    fs::create_directories(Outside("two"));
    comms::cImage image;
    image.Create(comms::cImage::Rgba8, 16, 16, 1, 1);
    std::memset(image.data, 0x20, 16 * 16 * 4);
    ASSERT_TRUE(comms::cIO::SaveImage(Outside("two/rock.tga").c_str(), image));
    ASSERT_TRUE(ui::ImportMaskFile(Outside("two/rock.tga").c_str()));
    EXPECT_EQ(fs::file_size(masks / "rock.tga"), first);
    EXPECT_TRUE(fs::exists(masks / "rock_000.tga"));
    // The same file again adds no third copy.
    ASSERT_TRUE(ui::ImportMaskFile(Outside("one/rock.tga").c_str()));
    // Both rock.tga and rock_000.tga are taken by now, so a copy chosen by name alone would have
    // landed here. The import has to recognise that rock.tga already holds the same picture.
    EXPECT_FALSE(fs::exists(masks / "rock_001.tga"));
    // ".FBX" is a model for pens only: the masks take it as any file; an
    // upper-case picture extension is a picture.
    std::ofstream(Outside("tree.FBX")) << "not a model";
    EXPECT_TRUE(ui::ImportMaskFile(Outside("tree.FBX").c_str()));
    EXPECT_TRUE(fs::exists(masks / "tree.FBX"));
    Picture(Outside("LEAF.PNG"));
    ui::Input().DroppedFile = Outside("LEAF.PNG");
    EXPECT_TRUE(ui::DropFileOnMasks());
}

TEST_F(ItemImport, AFolderBecomesALibraryFolderOfItsPictures) {
    Picture(Outside("Stones/a.tga"));
    Picture(Outside("Stones/b.png"));
    std::ofstream(Outside("Stones/notes.txt")) << "skip";
    EXPECT_FALSE(ui::ImportFolderIntoLibrary(3, "/a.tga"));  // a file under the root
    // The path is valid, but kind 2 is refused; the same path with kind 3 succeeds on the next
    // line.
    EXPECT_FALSE(ui::ImportFolderIntoLibrary(2, Outside("Stones/a.tga").c_str()));
    // The path names one file, yet its whole parent folder is imported: b.png comes along, the
    // text file stays behind, and the new folder becomes the current one.
    ASSERT_TRUE(ui::ImportFolderIntoLibrary(3, Outside("Stones/a.tga").c_str()));
    EXPECT_STREQ(MasksLibrary().GetFolderName(MasksLibrary().CurrentFolder), "Stones");
    EXPECT_TRUE(fs::exists(fs::path(dir) / "textures/masks/Stones/a.tga"));
    EXPECT_TRUE(fs::exists(fs::path(dir) / "textures/masks/Stones/b.png"));
    EXPECT_FALSE(fs::exists(fs::path(dir) / "textures/masks/Stones/notes.txt"));
    EXPECT_EQ(MaskList.Count(), 3);  // the no-mask entry and the two pictures
}

}  // namespace

// The upload package (picture size, the page's Base64 blocks, the options
// put back) and the game item export (the item tool's command line, the
// names it refuses, the registry stand-in and a whole run without the tools).

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ClassEngine/hooks.h"
#include "comms/core/cio.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "io/exchange/export_options.h"
#include "io/exchange/model_import.h"
#include "scene/model/paint_scene.h"
#include "tests/support/export_options_copy.h"
#include "tests/support/fake_programs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "ui/file_commands/file_commands.h"
#include "ui/file_commands/game_item_export.h"
#include "ui/file_commands/upload_package.h"
#include "ui/menus/menu_commands.h"
#include "ui/options/option_values.h"
#include <memory>
#include "retopo/tool/retopo_room_tool.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "app/services/base64.h"

namespace {

std::string ReadAll(const std::string& path) {
    // Binary mode keeps line ends as written, which the check for '\r' in the batch file relies
    // on. A file that can't be opened gives an empty string.
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A row of unit quads in the application's scene.
void FillAppScene(int quads) {
    scene::PaintScene& s = scene::AppScene;
    s.Clear(true);
    // One column more than quads, because neighbours share an edge. Column i makes vertices 2i (y
    // = 0) and 2i + 1 (y = 1), so one quad has four vertices.
    for (int i = 0; i <= quads; ++i) {
        s.AddVertex(float(i), 0, 0);
        s.AddVertex(float(i), 1, 0);
    }
    s.AddNormal(0, 0, 1);
    for (int i = 0; i < 2 * (quads + 1); ++i) {
        scene::FaceCorner c{};
        c.VertexIndex = uint32_t(i);
        // The integer division i / 2 gives the column and i % 2 the row. U is divided by the
        // number of quads, so `quads` must be at least 1.
        c.U = float(i / 2) / float(quads);
        c.V = float(i % 2);
        s.AddCorner(c);
    }
    // Runs round each quad and back to its first corner: quad 0 is 0, 2, 3, 1, 0,
    // counter-clockwise seen from +z, in keeping with the normal added above.
    for (int q = 0; q < quads; ++q)
        for (int c : {2 * q, 2 * q + 2, 2 * q + 3, 2 * q + 1, 2 * q}) s.AddFaceCorner(q, c);
}

// Points the program's write folder at a temporary one for each test. The old folder and the hook
// table are saved first and put back afterwards, since both are global.
class ModelUpload : public ::testing::Test {
protected:
    std::string dir;
    std::string savedWrite;
    hooks::Table savedHooks;
    void SetUp() override {
        dir = testing_support::MakeTempDir("upload");
        // The folder's text can be null, and a std::string must not be built from null. It is
        // copied here, before the next line replaces it.
        savedWrite = comms::cIO::GetWriteFolder().text ? comms::cIO::GetWriteFolder().text : "";
        comms::cIO::SetWriteFolder(dir.c_str());
        // The user's copy of "Export.xml" is dir's: the program's write
        // folder shadows that name there.
        savedHooks = hooks::Get();
        // Must follow the copy of the hook table, so that TearDown restores the table as it was
        // before the mapping.
        testing_support::MapExportOptionsTo(dir);
    }
    void TearDown() override {
        scene::AppScene.Clear(true);
        ui::SetGameRegistryFile(nullptr);
        comms::cIO::SetWriteFolder(savedWrite.c_str());
        hooks::Get() = savedHooks;
        // The folder is removed last, when the write folder no longer points into it.
        testing_support::RemoveTree(dir);
    }
};

TEST_F(ModelUpload, PictureAndPageBlocks) {
    EXPECT_EQ(ui::UploadPictureHeight(800, 600), 626);
    // A picture without width gives height 0; there is no ratio to scale by.
    EXPECT_EQ(ui::UploadPictureHeight(0, 600), 0);
    // 135 bytes are 45 groups of three, which Base64 turns into 45 * 4 = 180 characters without
    // padding.
    const std::string zip(135, 'z');
    const std::string page = ui::BuildModelUploadPage(app::EncodeBase64(zip.data(), zip.size()), "");
    const size_t at = page.find("name=\"model64\" value=\"\n");
    ASSERT_NE(at, std::string::npos);
    // The first line break after `at` ends the opening text just found, so the data starts behind
    // it. The next break ends the block, and 180 characters between them mean an unbroken line.
    const size_t start = page.find('\n', at) + 1, end = page.find('\n', start);
    EXPECT_EQ(end - start, 180u);
    EXPECT_EQ(page.compare(end, 3, "\n\">"), 0);
    for (const char* field : {"name=\"img_title\"", "name=\"token\"", "value=\"UploadToSketchfab\"", "UploadSubmit()",
                              "id=\"wait_message\"", "name=\"fileExt\" value=\"zip\""})
        EXPECT_NE(page.find(field), std::string::npos) << field;
}

TEST_F(ModelUpload, PackageRestoresTheUsersOptions) {
    testing_support::FakeDesktopOpener opener(dir);
    FillAppScene(1);
    io::ExportOpt& o = io::ExportOptions();
    // Starts from the defaults and then changes three options, so a package that failed to restore
    // them would show.
    o.ResetMembers(&o);
    o.ExportColor = false;
    o.ColorFileExtension = 2;
    o.ExportResolution = 0;
    const int mapType = ui::opt::NMAP_EXPORT_TYPE;
    ui::UploadCountdown = 0;
    ui::UploadModelToSharingSite();
    // The command only sets the countdown to 3. The package is made during the steps, which the
    // loop below calls as the program's frames would.
    EXPECT_EQ(ui::UploadCountdown, 3);
    for (int frame = 0; frame < 3; ++frame) ui::UploadCountdownStep();
    EXPECT_EQ(ui::UploadCountdown, 0);
    // The model was written with the upload's options, then the user's came back.
    const std::string obj = ReadAll(ui::UploadTempPath("Temp/sketchfab/exportquillom.obj"));
    // An OBJ face line starts with "f ", so finding one shows that the model was written with its
    // faces.
    EXPECT_NE(obj.find("f "), std::string::npos);
    // The value in memory is made wrong before loading. Reading false afterwards shows that the
    // stored options hold the user's choice too, and not only the ones in memory.
    o.ExportColor = true;
    io::LoadExportOptions();
    EXPECT_FALSE(o.ExportColor);
    EXPECT_EQ(o.ColorFileExtension, 2);
    EXPECT_EQ(ui::opt::NMAP_EXPORT_TYPE, mapType);
    // One page, opened in the browser.
    comms::cList<comms::cStr> files;
    comms::cIO::ListFiles(ui::UploadTempPath("Temp/").c_str(), files, false);
    int pages = 0;
    // The comparison gives a bool, which adds 0 or 1, so `pages` counts the matching files.
    for (const comms::cStr& f : files) pages += std::string(f.c_str()).find("uploadsketch") != std::string::npos;
    EXPECT_EQ(pages, 1);
    EXPECT_NE(testing_support::WaitForRecord(opener.Record()).find("uploadsketch"), std::string::npos);
}

// In the retopology room the upload takes the whole retopology mesh as it
// lies on the surface: a hidden group and the extrusion of the room's own
// exports make no difference to it.
TEST_F(ModelUpload, TheRetopologyRoomUploadsTheWholeMeshOnTheSurface) {
    testing_support::FakeDesktopOpener opener(dir);
    // The tool registry is shared by the whole program, so the tool is registered only if nobody
    // has done it yet.
    if (!paint::FindToolByName("RetopoTool")) retopo::RegisterRetopoTool();
    // May be null when no tool is active; the last line of the test goes back to it only if there
    // was one.
    paint::BasicTool* before = paint::GetActiveTool();
    paint::ActivateToolByName("RetopoTool");
    ASSERT_NE(paint::GetActiveTool(), nullptr);
    ASSERT_STREQ(paint::GetActiveTool()->GetRoomName(), "Retopo");
    retopo::RetopoTool& tool = retopo::GlobalRetopoTool();
    // The tool is a single global object, so its extrusion is kept here and put back after the
    // loop.
    const float extrusion = tool.RetopoExtrusion;
    struct Case {
        bool shown;
        float extrusion;
    } const cases[] = {{false, 0}, {true, 5}};
    // The first case hides the only face, the second shows it but sets an extrusion of 5. Both
    // must give the same four points at z = 0.
    for (const Case& c : cases) {
        tool.Mesh.Clear();
        int ring[4];
        const float corners[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
        for (int k = 0; k < 4; ++k)
            ring[k] = tool.Mesh.AddVertex(comms::cVec3(corners[k][0], corners[k][1], 0), comms::cVec3(0, 0, 1));
        const int face = tool.Mesh.AddFace(0, 0, 0);
        tool.Mesh.SetFaceVerts(face, ring, 4);
        // The connectivity is built from the face's vertices, so it follows SetFaceVerts.
        tool.Mesh.RebuildConnectivity();
        tool.Mesh.Faces[face].Shown = c.shown;
        tool.RetopoExtrusion = c.extrusion;
        // Called directly, so no countdown is involved.
        ui::RunUploadPackage();
        std::unique_ptr<comms::PolyMesh> mesh(
            comms::cMeshIO::LoadMesh(ui::UploadTempPath("Temp/sketchfab/exportquillom.obj").c_str()));
        ASSERT_TRUE(mesh) << c.shown;
        EXPECT_EQ(mesh->polygons.count, 5) << c.shown;  // one quad: its header and four corners
        ASSERT_EQ(mesh->positions.count, 4) << c.shown;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(mesh->positions[i].z, 0.0f, 1e-4f) << c.shown << i;
    }
    tool.RetopoExtrusion = extrusion;
    tool.Mesh.Clear();
    if (before) paint::ActivateToolByName(before->name.c_str());
}

TEST_F(ModelUpload, ItemToolCommandLine) {
    const std::vector<ui::ItemMaterial> three = {
        {"A", "a.tga", "a_n.tga"}, {"B", "b.tga", "b_n.tga"}, {"C", "c.tga", "c_n.tga"}};
    // An empty game leaves out "-game", and no materials leave out the "-mat" parts. Of three
    // materials only the first two are used, A as primary and B as secondary; C doesn't appear.
    struct Case {
        size_t materials;
        const char* game;
        const char* expected;
    } cases[] = {
        {0, "", "-view -batch -name \"hat\" -class spy -lod \"m.obj\" -lod \"l.obj\""},
        {1, "G\\tf",
         "-game \"G\\tf\" -view -batch -name \"hat\" -class spy -lod \"m.obj\" -lod \"l.obj\" -mat \"A\" -mt primary "
         "-tex \"a.tga\" -textype common -alphatype paintable -tex \"a_n.tga\" -textype normal -alphatype spec"},
        {3, "",
         "-view -batch -name \"hat\" -class spy -lod \"m.obj\" -lod \"l.obj\" -mat \"A\" -mt primary -tex \"a.tga\" "
         "-textype common -alphatype paintable -tex \"a_n.tga\" -textype normal -alphatype spec\" -mat \"B\" -mt "
         "secondary -tex \"b.tga\" -textype common -alphatype paintable -tex \"b_n.tga\" -textype normal -alphatype "
         "spec"},
    };
    for (const Case& c : cases) {
        // Takes the first `materials` entries; the count must not exceed the three defined above.
        const std::vector<ui::ItemMaterial> m(three.begin(), three.begin() + long(c.materials));
        EXPECT_EQ(ui::BuildItemToolOptions(c.game, "hat", "spy", "m.obj", "l.obj", m), c.expected);
    }
    // Without the pause the batch text ends right after the options; with it, a line break and a
    // PAUSE line follow.
    EXPECT_EQ(ui::BuildItemToolBatch("C:\\SDK", "C:\\SDK\\t.com", "-x", false), "SET SOURCESDK=C:\\SDK\n\"C:\\SDK\\t.com\" -x");
    EXPECT_EQ(ui::BuildItemToolBatch("S", "T", "-x", true), "SET SOURCESDK=S\n\"T\" -x\nPAUSE\n");

    // The name is put between quotes in a batch line, where characters such as a quote, & or %
    // have a meaning of their own. An empty name, a line break and a slash are refused as well.
    for (const char* good : {"test", "Hat 2_b-c.d"}) EXPECT_TRUE(ui::IsSafeItemName(good)) << good;
    for (const char* bad : {"", "a\"b", "a&b", "a|b", "a%b", "a<b", "a>b", "a^b", "a\nb", "a/b"})
        EXPECT_FALSE(ui::IsSafeItemName(bad)) << bad;
    // A path needs the colon, backslash, space and parentheses that Windows folders use, so these
    // pass while & does not.
    EXPECT_TRUE(ui::IsSafeBatchText("C:\\Program Files (x86)\\Steam\\tf"));
    EXPECT_FALSE(ui::IsSafeBatchText("C:\\a&b"));
}

TEST_F(ModelUpload, GameItemRunWithoutTheTools) {
    const std::string registry = dir + "/registry.txt";
    std::ofstream(registry) << "HKCU\\Environment\\sourcesdk=" << dir << "/sdk" << std::string(300, 'x') << "\n"
                            << "HKCU\\Environment\\other=1\n";
    ui::SetGameRegistryFile(registry.c_str());
    std::string value;
    ASSERT_TRUE(ui::QueryRegistryValue("HKCU", "Environment", "sourcesdk", &value));
    // The stored value is longer than 300 characters and comes back cut to 255.
    EXPECT_EQ(value.size(), 255u);
    // Opening the stream again empties the file, so the runs below see one ordinary value and no
    // second key.
    std::ofstream(registry) << "HKCU\\Environment\\sourcesdk=" << dir << "/sdk\n";

    // Too few triangles: refused after the export.
    FillAppScene(1);
    {
        // One quad is only two triangles. The refusal comes as the last message, after the
        // settings dialog and at least one more.
        testing_support::ModalAnswers answers({1});
        ui::ExportGameItem();
        ASSERT_GE(answers.asked.size(), 3u);
        EXPECT_EQ(answers.asked[0], "TF2_model_params| ");
        EXPECT_NE(answers.asked.back().find("too lowpoly"), std::string::npos);
    }
    // Enough triangles, no game key: the batch file is written and handed to
    // the desktop's opener by its absolute path, as one argument.
    FillAppScene(4);
    {
        testing_support::FakeDesktopOpener opener(dir);
        testing_support::ModalAnswers answers({1});
        ui::ExportGameItem();
        for (const std::string& a : answers.asked) EXPECT_EQ(a.find("Unable to run itemtest.com"), std::string::npos);
        bool gameMessage = false;
        for (const std::string& a : answers.asked) gameMessage |= a.find("TF2 probably not installed") == 0;
        // The missing game is reported, but the run goes on and still writes the batch file.
        EXPECT_TRUE(gameMessage);
        // The temp path may be relative, while the opener is expected to receive the absolute one.
        const std::string batchPath = std::filesystem::absolute(ui::UploadTempPath("StemExport.bat")).string();
        const std::string record = testing_support::WaitForRecord(opener.Record());
        const std::string wanted = "xdg-open " + batchPath;
        // Guards the subtraction below: with a shorter record the unsigned difference would wrap
        // round and substr would throw.
        ASSERT_GE(record.size(), wanted.size()) << record;
        EXPECT_EQ(record.substr(record.size() - wanted.size()), wanted);
    }
    // With no opener to start, the export says so.
    {
        // Copied into a string because the pointer from getenv may no longer be valid once the
        // variable is changed.
        const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (dir + "/empty-path").c_str(), 1);
        // PATH leads to a folder that doesn't exist for this one export. It is put back before the
        // ASSERT below, which could otherwise leave the test with the wrong PATH.
        testing_support::ModalAnswers answers({1});
        ui::ExportGameItem();
        ::setenv("PATH", savedPath.c_str(), 1);
        ASSERT_FALSE(answers.asked.empty());
        EXPECT_NE(answers.asked.back().find("Unable to run itemtest.com"), std::string::npos);
    }
    // Reads what the last export left behind, the one that found no opener: the files are written
    // before the start is tried.
    const std::string batch = ReadAll(ui::UploadTempPath("StemExport.bat"));
    const std::string params = ReadAll(ui::UploadTempPath("param.txt"));
    // Searching backwards from position 0 can match only at the start, so 0 means that the text
    // begins this way.
    EXPECT_EQ(batch.rfind("SET SOURCESDK=" + dir + "/sdk\n\"" + dir + "/sdk\\bin\\orangebox\\bin\\itemtest.com\" ", 0), 0u);
    EXPECT_EQ(params.rfind("-view -batch -name \"test\" -class demo -lod \"", 0), 0u);
    EXPECT_EQ(batch.find('\r'), std::string::npos);
    std::unique_ptr<comms::PolyMesh> lod(comms::cMeshIO::LoadMesh(ui::UploadTempPath("Temp/forsteam_LOD1.obj").c_str()));
    ASSERT_TRUE(lod);
    // The second level of detail has to be a loadable mesh with polygons, and not just a file of
    // that name.
    EXPECT_GT(lod->polygons.count, 0);

    // A typed name with a command character is refused before anything runs.
    ui::GameItemParams().ItemName.Set("hat & del");
    {
        testing_support::ModalAnswers answers({1});
        ui::ExportGameItem();
        // Just two dialogs, the settings and the refusal; the earlier runs went on to further
        // messages.
        ASSERT_EQ(answers.asked.size(), 2u);
        EXPECT_NE(answers.asked[1].find("item name"), std::string::npos);
    }
    // The parameters are global and outlive the fixture, so the usual name is put back.
    ui::GameItemParams().ItemName.Set("test");
}

}  // namespace

/*
 * Drives the retopology room's tool through its mode, key, save, status and export calls and
 * checks the results it reports or writes. The mode tests send key states through a test window,
 * while the save tests pass one tool's output to a fresh tool and compare the meshes. The export
 * tests read the written OBJ and MTL files back from a temporary folder. They share the global
 * tool, so they clear its mesh before and after use. The palette and the symmetry flags also
 * outlive a single test, so tests count from the starting size or set the flags back to zero.
 */
#include "retopo/tool/retopo_room_tool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <tuple>

#include <dirent.h>

#include <fstream>
#include <sstream>

#include "ClassEngine/binstream.h"
#include "app/input/input_queries.h"
#include "app/input/key_table.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/retopo_groups.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/uv/uv_globals.h"
#include "scene/model/uv_tool_records.h"
#include "tests/comms/core/window_fixture.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/temp_files.h"

namespace retopo {
namespace {

using namespace fixture;

class RetopoModes : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        app::BuildKeyTable();
        app::ResetInputQueryState();
    }
    void TearDown() override {
        // The reset runs on both sides of a test, so a key still held when one test ends does not
        // change the mode answers in the next.
        app::ResetInputQueryState();
        WindowFixture::TearDown();
    }
    // 17 and 16 are the Windows virtual-key codes of Ctrl and Shift. Both states are sent on every
    // call, so Keys(false, false) releases whatever was held, and a frame runs before the caller
    // asks the tool anything.
    void Keys(bool ctrl, bool shift) {
        devices.Press(17, ctrl);
        devices.Press(16, shift);
        Frame(0.01);
    }
    // Everything the pointer handling asks of the mode.
    static auto Answers(RetopoTool& t) {
        // The order matters to the literal tuple compared further down: edges, vertices, faces,
        // ring, loop, kept selection, add points, add caps.
        return std::make_tuple(t.PicksEdges(), t.PicksVertices(), t.PicksFaces(), t.PreviewsEdgeRing(),
                               t.PreviewsEdgeLoop(), t.KeepsSelection(), t.IsAddPointsMode(), t.IsAddCapsMode());
    }
};

TEST_F(RetopoModes, ListIndicesCyclingAndTheModifierModes) {
    RetopoTool tool;
    EXPECT_EQ(tool.UV_WorkMode, 3);
    EXPECT_TRUE(tool.Mesh.RetopoMode);
    Enumerator* list = tool.GetModeList();
    // The list has 20 entries, but SetMode takes only indices 0 to 16: index 17 is within the list
    // and is still refused below.
    ASSERT_EQ(list->GetCount(), 20);
    // Asking again must return the same list without appending the entries a second time.
    EXPECT_EQ(tool.GetModeList(), list);
    EXPECT_EQ(list->GetCount(), 20);
    EXPECT_STREQ(list->GetName(16), "*UV");

    for (int i = 0; i < 17; ++i) {
        tool.SetMode(i);
        EXPECT_EQ(tool.UV_WorkMode, ModeListOrder[i]) << i;
        EXPECT_EQ(tool.GetModeIndex(), i) << i;
    }
    // A refused index leaves the mode as it was; 7 is set first so that any change would show.
    for (int bad : {-1, 17, 40}) {
        tool.UV_WorkMode = 7;
        tool.SetMode(bad);
        EXPECT_EQ(tool.UV_WorkMode, 7) << bad;
    }
    tool.UV_WorkMode = 0;
    EXPECT_EQ(tool.GetModeIndex(), 0);

    // Cycling follows the tool's own order, not the mode numbers: 3 steps forward to 13, and 11
    // goes on to 1. Modes 0, 15, 16 and 17 stay put, yet CycleMode still returns true for them.
    // The last row takes a step of 15 in one call, from 13 to 4.
    const struct {
        int from, step, to;
    } cycles[] = {{2, 1, 3},   {3, -1, 2},  {3, 1, 13},  {11, 1, 1},  {14, -1, 4},
                  {15, 1, 15}, {16, 1, 16}, {17, -1, 17}, {0, 1, 0},  {13, 15, 4}};
    for (const auto& c : cycles) {
        tool.UV_WorkMode = c.from;
        EXPECT_TRUE(tool.CycleMode(c.step));
        EXPECT_EQ(tool.UV_WorkMode, c.to) << c.from << " " << c.step;
    }
    // Up and Down cycle only without the modifiers.
    tool.UV_WorkMode = 3;
    // 0x28 is the Down key and 0x26 the Up key. Down moves like a step of +1, from 3 to 13; with
    // Ctrl held, Up must leave 13 alone.
    EXPECT_TRUE(tool.OnKeyDown(0x28));
    EXPECT_EQ(tool.UV_WorkMode, 13);
    Keys(true, false);
    tool.OnKeyDown(0x26);
    EXPECT_EQ(tool.UV_WorkMode, 13);

    // Stored mode 14 answers as the mode chosen for the held keys.
    const struct {
        bool ctrl, shift;
        int as;
    } held[] = {{true, false, 8}, {false, true, 9}, {true, true, 3}};
    for (const auto& h : held) {
        // The keys are released first because some answers depend on Shift by themselves, as mode
        // 1 shows below. The expected answers thus come from the plain mode, and only the stored
        // 14 is asked with keys held.
        Keys(false, false);
        tool.UV_WorkMode = h.as;
        const auto expected = Answers(tool);
        tool.UV_WorkMode = 14;
        Keys(h.ctrl, h.shift);
        EXPECT_EQ(tool.GetWorkMode(), h.as);
        EXPECT_EQ(Answers(tool), expected) << h.ctrl << h.shift;
    }
    Keys(false, false);
    // With no key held, mode 14 picks vertices and reports itself as the add-points mode; the
    // other six answers are false.
    EXPECT_EQ(Answers(tool), std::make_tuple(false, true, false, false, false, false, true, false));

    // The polygon being placed picks faces from its second point on; edge
    // marking picks loops with Shift.
    tool.UV_WorkMode = 3;
    tool.PendingChain.Add(CutPoint());
    EXPECT_FALSE(tool.PicksFaces());
    tool.PendingChain.Add(CutPoint());
    EXPECT_TRUE(tool.PicksFaces());
    tool.UV_WorkMode = 1;
    EXPECT_FALSE(tool.PreviewsEdgeLoop());
    Keys(false, true);
    EXPECT_TRUE(tool.PreviewsEdgeLoop());
    Keys(false, false);
}

TEST(RetopoTool, ActivationExtendsThePaletteOnlyForAnEmptyMesh) {
    RetopoTool tool;
    // The palette is global and may already hold colours, so the test measures growth from here
    // rather than an absolute size.
    const int before = ChartColors.Count();
    tool.OnActivate();
    EXPECT_EQ(ChartColors.Count(), before + 256);
    // The top byte is alpha, so the added colours must be fully opaque.
    for (int i = before; i < ChartColors.Count(); ++i) EXPECT_EQ(ChartColors[i] >> 24, 0xFFu);
    tool.OnDeactivate();
    Grid(tool.Mesh, 1, 1);
    tool.OnActivate();
    EXPECT_EQ(ChartColors.Count(), before + 256);
    tool.OnDeactivate();
    float box[6];
    tool.GetFocusBounds(box);
    // The box holds three minimums followed by three maximums. It stays at -100 to 100 even though
    // the mesh now has a grid.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(box[k], -100.0f);
        EXPECT_EQ(box[k + 3], 100.0f);
    }
}

TEST(RetopoTool, TheChunkAndTheStoreFileHoldTheSamePayload) {
    RetopoTool tool;
    Grid(tool.Mesh, 2, 1);
    auto* stroke = new scene::OneDrawnStroke();
    stroke->Points.Add(scene::DrawnStrokePoint{comms::cVec3(1, 2, 3), comms::cVec3(0, 0, 1)});
    tool.Strokes.StrokeList.Add(stroke);
    MemoryBinStream chunk;
    tool.WriteSceneChunk(&chunk);
    const std::string path = NewTempFilePath() + ".mesh";
    tool.SaveStoreFile(path.c_str());
    MemoryBinStream file;
    file.Open(path.c_str());
    // Equal size and bytes mean that neither route adds a header of its own, so either reader can
    // be tested against the same content.
    ASSERT_EQ(file.Size(), chunk.Size());
    EXPECT_EQ(std::memcmp(file.Data(), chunk.Data(), size_t(chunk.Size())), 0);

    for (bool fromFile : {false, true}) {
        RetopoTool other;
        if (fromFile) {
            ASSERT_TRUE(other.LoadStoreFile(path.c_str()));
        } else {
            // Writing left the position at the end, so the chunk must be rewound before it is
            // read.
            chunk.SetReadPos(0);
            other.ReadSceneChunk(&chunk);
        }
        // A 2 by 1 grid has 2 faces and 3 * 2 = 6 vertices.
        EXPECT_EQ(other.Mesh.Faces.Count(), 2);
        EXPECT_EQ(other.Mesh.Positions.Count(), 6);
        ASSERT_EQ(other.Strokes.StrokeList.Count(), 1);
        EXPECT_EQ(other.Strokes.StrokeList[0]->Points.Count(), 1);
    }
    std::remove(path.c_str());

    // A chunk cut short: a cleared mesh, without strokes.
    MemoryBinStream cut;
    cut.Write(chunk.Data(), chunk.Size() / 2);
    cut.SetReadPos(0);
    RetopoTool damaged;
    // The tool starts with a face and a stroke so that the zero counts prove the old content is
    // dropped when reading fails, not just that nothing was loaded.
    Grid(damaged.Mesh, 1, 1);
    damaged.Strokes.StrokeList.Add(new scene::OneDrawnStroke());
    EXPECT_FALSE(damaged.ReadToolState(cut));
    EXPECT_EQ(damaged.Mesh.Faces.Count(), 0);
    EXPECT_EQ(damaged.Mesh.Positions.Count(), 0);
    EXPECT_EQ(damaged.Strokes.StrokeList.Count(), 0);
}

class RetopoStatus : public ::testing::Test {
protected:
    // Three quads and a pentagon.
    void SetUp() override {
        // The grid brings 4 * 2 = 8 vertices and the pentagon adds three, which gives the 11
        // expected in the status line. The pentagon reuses grid vertices 4 and 5 and becomes face
        // 3.
        Grid(tool.Mesh, 3, 1);
        const int a = Vert(tool.Mesh, 0, 2), b = Vert(tool.Mesh, 1, 3), c = Vert(tool.Mesh, 0, 3);
        Face(tool.Mesh, {4, 5, b, c, a});
        Finish(tool.Mesh);
        paint::SymmetryFlags = 0;
    }
    std::string Line() {
        // Refresh the counters: the next call is a 16th one.
        std::string line;
        for (int i = 0; i < 16; ++i) {
            // The buffer must start as an empty string on each pass, because GetStatisticsLine
            // appends to the text already there.
            char buffer[512] = "";
            tool.GetStatisticsLine(buffer, sizeof buffer);
            line = buffer;
        }
        return line;
    }
    RetopoTool tool;
};

TEST_F(RetopoStatus, CountsAndTheSelectionLineThatWins) {
    const std::string plain = Line();
    EXPECT_NE(plain.find("Faces: 4 [0 Triangles, 3 Quads, 1 NGons]"), std::string::npos) << plain;
    EXPECT_NE(plain.find("Verts: 11"), std::string::npos) << plain;
    // A polygon of n corners counts as n - 2 triangles: three quads give 6 and the pentagon 3, so
    // 9. The trailing space keeps a longer number such as 90 from matching.
    EXPECT_NE(plain.find("Triangles: 9 "), std::string::npos) << plain;
    EXPECT_EQ(plain.find("{CY}"), std::string::npos);

    // Selections are added without clearing the earlier ones, so the vertex text must appear while
    // an edge is selected, and the face text while both are.
    tool.Mesh.SelEdges.Add(IntPair{0, 1});
    EXPECT_NE(Line().find("{CY}Selected_edges :1{C}"), std::string::npos);
    tool.Mesh.SelVerts.Add(0);
    EXPECT_NE(Line().find("[{CY}Selected: 1{C}]"), std::string::npos);
    tool.Mesh.SelFaces.Add(3);
    const std::string faces = Line();
    // rfind with position 0 matches only at the start of the line, so the face selection has to
    // lead it. Face 3 is the pentagon, hence one NGon and three triangles.
    EXPECT_EQ(faces.rfind("{CY}Faces: 1 [0 Triangles, 0 Quads, 1 NGons]{C}", 0), 0u) << faces;
    EXPECT_NE(faces.find("{CY}Triangles: 3{C}"), std::string::npos) << faces;

    // The symmetry prefix.
    paint::SymmetryFlags = 1;
    tool.Mesh.MirrorVerts.Add(0);
    // Just below 100 percent gives the partial text with the figure; exactly 100 gives the perfect
    // text without one.
    tool.Mesh.SymmetryMatch = 99.5f;
    EXPECT_EQ(Line().rfind("{CR}Partial_symmetry 99.5%{C}; ", 0), 0u);
    tool.Mesh.SymmetryMatch = 100.0f;
    EXPECT_EQ(Line().rfind("{CG}Perfect_symmetry{C}; ", 0), 0u);
    paint::SymmetryFlags = 0;
}

TEST_F(RetopoStatus, TheLineStaysInsideItsBuffer) {
    char buffer[40];
    std::memset(buffer, '#', sizeof buffer);
    std::strcpy(buffer, "Go: ");
    // The size passed is that of the whole buffer, not the space left. Of 24 bytes, 4 hold the old
    // text and 1 the terminator, which leaves 19 for new characters. The '#' bytes from 24 on
    // would show a write past that limit.
    tool.GetStatisticsLine(buffer, 24);
    EXPECT_EQ(std::strlen(buffer), 23u);
    EXPECT_EQ(std::strncmp(buffer, "Go: ", 4), 0);
    for (int i = 24; i < 40; ++i) EXPECT_EQ(buffer[i], '#');
}

TEST(RetopoExports, OneFilePerVisibleGroupWithSafeNames) {
    RetopoTool& tool = GlobalRetopoTool();
    tool.Mesh.Clear();
    Grid(tool.Mesh, 3, 1);
    const char* names[] = {"Head", "Body", "../x:y", "Hidden"};
    for (const char* name : names) {
        auto* g = new RetopoGroup();
        g->Name.string.Assign(name);
        g->SetParent(&tool.Mesh.Groups);
        tool.Mesh.Groups.Add(g);
    }
    tool.Mesh.Groups[3]->Visible = false;
    for (int f = 0; f < 3; ++f) tool.Mesh.Faces[f].Group = f;
    tool.Mesh.Faces[1].Shown = false;  // hidden, yet written with its group
    // A folder of its own: the export writes each OBJ with its MTL.
    const std::string dir = testing_support::MakeTempDir("quil_rtp_groups_");
    const std::string stem = dir + "/model";
    tool.ExportGroupsTo((stem + ".obj").c_str());

    // File names are the stem, an underscore and the cleaned group name. For "../x:y" the two dots
    // become one underscore, and the slash and the colon one each, giving "__x_y" and so
    // "___x_y.obj".
    const struct {
        const char* file;
        const char* object;
    } expected[] = {{"_Head.obj", "Head"}, {"_Body.obj", "Body"}, {"___x_y.obj", nullptr}};
    for (const auto& e : expected) {
        const std::string path = stem + e.file;
        comms::PolyMesh* mesh = comms::cMeshIO::LoadMesh(path.c_str());
        ASSERT_NE(mesh, nullptr) << path;
        // The polygon array is flat, with a corner count followed by the corners, so one quad
        // takes 1 + 4 = 5 entries.
        EXPECT_EQ(mesh->polygons.count, 5) << path;  // one quad
        ASSERT_GE(mesh->objects.count, 1);
        if (e.object) EXPECT_STREQ(mesh->objects[0].Name.c_str(), e.object);
        delete mesh;
    }
    // One OBJ and one MTL per written group, nothing else (no temporaries,
    // nothing for the hidden group).
    std::set<std::string> left;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') left.insert(e->d_name);
        closedir(d);
    }
    EXPECT_EQ(left, (std::set<std::string>{"model_Head.obj", "model_Head.mtl", "model_Body.obj", "model_Body.mtl",
                                           "model___x_y.obj", "model___x_y.mtl"}));
    testing_support::RemoveTree(dir);
    // The export must leave the Shown flags as it found them, including the one switched off on
    // face 1.
    EXPECT_TRUE(tool.Mesh.Faces[0].Shown);
    EXPECT_FALSE(tool.Mesh.Faces[1].Shown);
    EXPECT_TRUE(tool.Mesh.Faces[2].Shown);

    EXPECT_STREQ(SafeFilePart("a\\b/c:d..e").c_str(), "a_b_c_d_e");
    tool.Mesh.Clear();
}

// "Export the mesh..." writes the quads with their UV set's material, and
// the MTL beside them names no map that is not there: the set's name is no
// file (reading the model back would ask for a map "Default").
TEST(RetopoExports, TheMeshExportNamesNoMapThatIsNotThere) {
    RetopoTool& tool = GlobalRetopoTool();
    tool.Mesh.Clear();
    Grid(tool.Mesh, 2, 1);
    const std::string dir = testing_support::MakeTempDir("quil_rtp_export_");
    testing_support::ScriptedDialogs dialogs;
    // ExportRawMesh takes no path and gets it from the file dialog, so this handler answers in the
    // user's place. It accepts only a save request; an open request comes back as cancelled.
    dialogs.file = [&](const win32::FileDialogRequest& r) {
        win32::FileDialogAnswer a;
        a.ok = !r.open;
        a.path = dir + "/quads.obj";
        return a;
    };
    tool.ExportRawMesh();
    std::ifstream in(dir + "/quads.mtl", std::ios::binary);
    ASSERT_TRUE(in) << "no MTL beside the model";
    std::stringstream text;
    text << in.rdbuf();
    int materials = 0;
    std::istringstream lines(text.str());
    for (std::string line; std::getline(lines, line);) {
        // getline keeps the carriage return of a CRLF line, so it is removed before the line is
        // examined.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("newmtl ", 0) == 0) ++materials;
        for (const char* key : {"map_Kd ", "map_Ks ", "bump ", "map_bump ", "disp ", "norm "})
            if (line.rfind(key, 0) == 0) ADD_FAILURE() << "the MTL names a map: " << line;
    }
    // Without this check, an empty MTL would pass because it names no map.
    EXPECT_GE(materials, 1);
    // The quads themselves are all there.
    comms::PolyMesh* mesh = comms::cMeshIO::LoadMesh((dir + "/quads.obj").c_str());
    ASSERT_NE(mesh, nullptr);
    int polygons = 0;
    // Each step skips the count and its corners: two quads start at 0 and 5, and the walk ends at
    // 10.
    for (int h = 0; h < mesh->polygons.count; h += mesh->polygons[h].a + 1) ++polygons;
    EXPECT_EQ(polygons, 2);
    delete mesh;
    testing_support::RemoveTree(dir);
    tool.Mesh.Clear();
}

}  // namespace
}  // namespace retopo

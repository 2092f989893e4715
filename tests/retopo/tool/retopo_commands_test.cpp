// The retopology room's context commands, hide commands, selections and the
// menu, on the global retopology tool with an undo store of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "app/input/key_table.h"
#include "comms/io/polymesh.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/retopo_undo.h"
#include "retopo/mesh/snapping.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/mesh/undo_groups.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/tool/retopo_room_tool.h"
#include "retopo/uv/uv_commands.h"
#include "scene/file/undo_store.h"
#include "tests/comms/core/window_fixture.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/scene/quad_grid_fixture.h"
#include "scene/model/paint_scene.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/retopo/undo_fixture.h"
#include "ui/kit/menus.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

using namespace fixture;

// Each test works on the one global tool, so whatever a test changes in the tool or in the global
// options outlives it. SetUp gives a known start and TearDown puts the saved values back. A global
// that neither of them touches has to be put back by the test itself.
class RetopoCommands : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        app::BuildKeyTable();
        app::ResetInputQueryState();
        // Several tests compare Steps() with fixed numbers, so each test needs a fresh store whose
        // cursor starts at zero.
        folder = fixture::OpenRetopoUndoStore("quil_retopo_cmd_");
        ForgetRememberedUVTool();
        tool.Mesh.Clear();
        tool.ClearStrokes();
        // The hide commands do nothing on an inactive tool, so the flag is needed before a test
        // calls them.
        tool.active = true;
        tool.UV_WorkMode = 3;
        beta = ui::opt::ShowBetaTools;
        viewDir = paint::Stroke.ViewDir;
        viewUp = paint::Stroke.ViewUp;
    }
    void TearDown() override {
        paint::Stroke.ViewDir = viewDir;
        paint::Stroke.ViewUp = viewUp;
        ui::opt::ShowBetaTools = beta;
        // The registry keeps the face list under this name. Left filled, a list built with the
        // beta option on would be handed to the next test.
        EnumeratorRegistry::GetOrCreate("RETOPOCMD_FACE")->Clear();
        // An extrusion ends in a placement: the next test finds none.
        tool.FreeOverlayMesh();
        tool.DropIdleGizmo();
        tool.Mesh.Clear();
        tool.ClearStrokes();
        tool.active = false;
        tool.UV_WorkMode = 3;
        // SetUp does not set the four Tweak flags, so the values left here are the ones the next
        // test starts with.
        tool.TweakAuto = true;
        tool.TweakVerts = tool.TweakFaces = tool.TweakEdges = false;
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        // The folder is removed only after the undo store opened on it has been replaced by an
        // empty state.
        testing_support::RemoveTree(folder);
        app::ResetInputQueryState();
        WindowFixture::TearDown();
    }
    // The tool calls take no modifier argument, so a test can ask for the additive behaviour only
    // through the key state. A frame follows each change so that the next call runs with it.
    void Shift(bool down) {
        devices.Press(16, down);
        Frame(0.01);
    }
    // Sets all four flags so that exactly one selection kind is on. GetCommandList chooses by the
    // mode and these flags together, and a flag left over from earlier could bring up another
    // list.
    void FaceMode() {
        tool.UV_WorkMode = 13;
        tool.TweakFaces = true;
        tool.TweakAuto = tool.TweakVerts = tool.TweakEdges = false;
    }
    // The first name is the heading "*Commands", so a command that RunCommand knows as i stands at
    // i + 1 here. A null enumerator gives an empty list.
    static std::vector<std::string> Entries(Enumerator* e) {
        std::vector<std::string> out;
        for (int i = 0; e && i < e->GetCount(); ++i) out.push_back(e->GetName(i));
        return out;
    }
    // The cursor of the undo store. A command that pushes one step moves it by one, whether or not
    // the command changed the mesh.
    int Steps() const { return scene::UndoStore().cursor; }
    // A deleted face keeps its slot in Faces and only loses its corners, so counting slots would
    // give too many.
    int LiveFaces() const {
        int n = 0;
        for (int f = 0; f < tool.Mesh.Faces.NValues; ++f) n += tool.Mesh.FaceVerts.Count(f) > 0;
        return n;
    }
    // Counts every slot, also those of deleted faces, unlike LiveFaces. Both counts can therefore
    // speak of the same slot after a deletion.
    int Hidden() const {
        int n = 0;
        for (const ClusteredFace& f : tool.Mesh.Faces) n += !f.Shown;
        return n;
    }
    RetopoTool& tool = GlobalRetopoTool();
    std::string folder;
    bool beta = false;
    comms::cVec3 viewDir, viewUp;
};

TEST_F(RetopoCommands, ListsFollowTheStoredModeAndSelectionKind) {
    // The count includes the heading, so 4 means three commands. Mode 13 gives the long list only
    // with edges on, while mode 17 gives a list of that length without any flag.
    struct Case {
        int mode;
        bool edges, faces;
        const char* first;
        int count;
    } cases[] = {
        {12, false, false, "ClearLines", 4},   {13, true, false, "sfTransform", 14}, {17, false, false, "sfTransform", 14},
        {3, false, false, "sfTransform", 9},   {13, false, false, "sfTransform", 9}, {14, false, false, "sfTransform", 9},
    };
    for (const Case& c : cases) {
        tool.UV_WorkMode = c.mode;
        tool.TweakEdges = c.edges;
        tool.TweakFaces = c.faces;
        const std::vector<std::string> e = Entries(tool.GetCommandList());
        ASSERT_EQ(int(e.size()), c.count) << c.mode;
        EXPECT_EQ(e[0], "*Commands");
        EXPECT_EQ(e[1], c.first) << c.mode;
    }
    // The edge list and the general list both start with "sfTransform", so their last entries are
    // compared as well to tell them apart.
    tool.UV_WorkMode = 13;
    tool.TweakEdges = true;
    EXPECT_EQ(Entries(tool.GetCommandList()).back(), "uvClrSeams");
    tool.TweakEdges = false;
    tool.UV_WorkMode = 3;
    EXPECT_EQ(Entries(tool.GetCommandList()).back(), "ApplyTSym");
}

// The face list is built once per run; the entries run by the text shown,
// also after the option changed.
TEST_F(RetopoCommands, FaceListHasBetaEntriesOnlyWithTheOptionAndRunsWhatItShows) {
    FaceMode();
    for (const bool on : {false, true}) {
        // Emptying the kept list makes the next GetCommandList build it again under the option
        // value set below. Otherwise the second pass would see the list of the first.
        EnumeratorRegistry::GetOrCreate("RETOPOCMD_FACE")->Clear();
        ui::opt::ShowBetaTools = on;
        const std::vector<std::string> e = Entries(tool.GetCommandList());
        // One is taken off for the heading. The option adds two entries, and both stand before
        // "sfSubdiv", which moves from place 4 to place 6.
        EXPECT_EQ(int(e.size()) - 1, on ? 9 : 7);
        EXPECT_EQ(e[size_t(on ? 6 : 4)], "sfSubdiv");
    }
    EnumeratorRegistry::GetOrCreate("RETOPOCMD_FACE")->Clear();
    ui::opt::ShowBetaTools = false;
    tool.GetCommandList();
    ui::opt::ShowBetaTools = true;  // changed mid-run: the list stays as shown
    Grid(tool.Mesh, 1, 1);
    tool.Mesh.SelFaces.Add(0);
    // Place 4 of the names less the heading gives 3. Had the list followed the changed option,
    // "sfSubdiv" would be number 5 and this call would run something else. The one quad becomes
    // four faces.
    tool.RunCommand(3);  // "sfSubdiv" as the seven-entry list shows it
    EXPECT_EQ(LiveFaces(), 4);
    EXPECT_EQ(Steps(), 1);
}

TEST_F(RetopoCommands, CommandsOnEmptySelectionsPushTheirStepAndChangeNothing) {
    Grid(tool.Mesh, 2, 2);
    FaceMode();
    // These numbers belong to the list without beta entries, where "sfSubdiv" is 3 and "sfHide"
    // follows it.
    for (int index : {1, 4}) {  // "sfDelete", "sfHide"
        const int before = Steps();
        tool.RunCommand(index);
        EXPECT_EQ(Steps(), before + 1) << index;
        EXPECT_EQ(LiveFaces(), 4) << index;
        EXPECT_EQ(Hidden(), 0) << index;
    }
    // An index past the list must not push a step either, so the cursor stays at the two steps of
    // the loop.
    tool.RunCommand(99);  // no entry: nothing at all
    EXPECT_EQ(Steps(), 2);
    // With a face selected the same command does delete: four faces become three, and the
    // selection is emptied so that it does not name a face that is gone.
    tool.Mesh.SelFaces.Add(3);
    tool.RunCommand(1);
    EXPECT_EQ(LiveFaces(), 3);
    EXPECT_EQ(tool.Mesh.SelFaces.NValues, 0);
}

// "DelStroke" removes the picked guide stroke, not the last one drawn, and
// with none picked removes nothing.
TEST_F(RetopoCommands, DeleteStrokeRemovesThePickedStroke) {
    tool.UV_WorkMode = 12;
    scene::OneDrawnStroke* strokes[3];
    for (scene::OneDrawnStroke*& s : strokes) {
        s = new scene::OneDrawnStroke();
        tool.Strokes.StrokeList.Add(s);
    }
    // Picking the first stroke makes the outcomes differ: removing the last drawn one would leave
    // strokes 0 and 1, while the checks below want 1 and 2. The pointer strokes[0] is not used
    // after the command.
    tool.Strokes.PickedStroke = 0;
    ASSERT_TRUE(tool.RunCommandByName("DelStroke"));
    ASSERT_EQ(tool.Strokes.StrokeList.Count(), 2);
    EXPECT_EQ(tool.Strokes.StrokeList[0], strokes[1]);
    EXPECT_EQ(tool.Strokes.StrokeList[1], strokes[2]);
    // The pick has to be reset to -1, meaning none. If it stayed at 0, the next call would remove
    // the stroke that moved into that place.
    EXPECT_EQ(tool.Strokes.PickedStroke, -1);
    tool.RunCommandByName("DelStroke");  // nothing picked
    EXPECT_EQ(tool.Strokes.StrokeList.Count(), 2);
}

TEST_F(RetopoCommands, SeamCommandsMarkAndClearTheSelectedEdges) {
    Grid(tool.Mesh, 2, 1);
    tool.UV_WorkMode = 13;
    tool.TweakEdges = true;
    // In a 2 x 1 grid the lower row holds vertices 0 to 2 and the upper row 3 to 5, so 1-4 is the
    // edge between the two quads.
    tool.Mesh.SelEdges.Add(IntPair{1, 4});
    ASSERT_TRUE(tool.RunCommandByName("uvSeams"));
    EXPECT_EQ(tool.Mesh.SeamEdges.Count(EdgeKey(1, 4)), 1);
    tool.RunCommandByName("uvSeams");  // overwritten, not doubled
    // The key is asked with its ends swapped: EdgeKey gives the same key for both directions, so
    // an edge has a single seam entry.
    EXPECT_EQ(tool.Mesh.SeamEdges.Count(EdgeKey(4, 1)), 1);
    tool.RunCommandByName("uvClrSeams");
    EXPECT_EQ(tool.Mesh.SeamEdges.Count(EdgeKey(1, 4)), 0);
    // Three commands make three steps, including the repeated one that left the seams as they
    // were.
    EXPECT_EQ(Steps(), 3);
}

// A 5 x 1 strip: hiding the middle face and growing twice hides all.
TEST_F(RetopoCommands, HideRingsGrowAndShrinkOneRingPerCallWithoutUndo) {
    Grid(tool.Mesh, 5, 1);
    tool.Mesh.Faces[2].Shown = false;
    tool.OnExpandHide();
    EXPECT_EQ(Hidden(), 3);
    tool.OnExpandHide();
    EXPECT_EQ(Hidden(), 5);
    tool.OnExpandHide();  // nothing shown is left
    EXPECT_EQ(Hidden(), 5);
    // Shrinking the hidden area means showing the hidden neighbours of shown faces, so with
    // nothing shown there is no place to start.
    tool.OnContractHide();  // no shown face to grow from
    EXPECT_EQ(Hidden(), 5);
    for (ClusteredFace& f : tool.Mesh.Faces) f.Shown = true;
    // Faces 0 to 2 are hidden, and only face 2 touches a shown one. Face 1 must stay hidden
    // although face 2 opens in the same call, so the ring has to be found from the state before
    // the call.
    tool.Mesh.Faces[0].Shown = tool.Mesh.Faces[1].Shown = tool.Mesh.Faces[2].Shown = false;
    tool.OnContractHide();
    EXPECT_EQ(Hidden(), 2);
    EXPECT_FALSE(tool.Mesh.Faces[0].Shown);
    EXPECT_TRUE(tool.Mesh.Faces[2].Shown);
    EXPECT_EQ(Steps(), 0);

    // Faces 0 and 1 are hidden at this point, so inverting hides 2, 3 and 4 and the deletion
    // leaves two faces. Unlike the ring commands, each of these three calls pushes a step.
    tool.OnInvertHide();
    EXPECT_EQ(Hidden(), 3);
    tool.OnDeleteHidden();
    EXPECT_EQ(LiveFaces(), 2);
    tool.OnUnhideObject();
    EXPECT_EQ(Hidden(), 0);
    EXPECT_EQ(Steps(), 3);

    tool.active = false;  // another tool's hide commands
    // Face 3 was deleted above, but its slot is still there, so Hidden() counts it while
    // LiveFaces() stays at 2.
    tool.Mesh.Faces[3].Shown = false;
    tool.OnExpandHide();
    tool.OnUnhideObject();
    tool.OnDeleteHidden();
    EXPECT_EQ(Hidden(), 1);
    EXPECT_EQ(LiveFaces(), 2);
    EXPECT_EQ(Steps(), 3);
}

TEST_F(RetopoCommands, FacesByCornerCount) {
    Grid(tool.Mesh, 1, 1);  // face 0: a quad over vertices 0..3
    const int a = Vert(tool.Mesh, 3, 0), b = Vert(tool.Mesh, 4, 0), c = Vert(tool.Mesh, 4, 1), d = Vert(tool.Mesh, 3, 1),
              e = Vert(tool.Mesh, 2.5f, 0.5f), t = Vert(tool.Mesh, 5, 0.5f);
    Face(tool.Mesh, {a, b, c, d, e});  // 1: pentagon
    Face(tool.Mesh, {b, t, c});        // 2: triangle
    Face(tool.Mesh, {0, 1, 2});        // 3: triangle, hidden
    Finish(tool.Mesh);
    // Faces 2 and 3 both have three corners, so only the Shown flag keeps face 3 out of the
    // result.
    tool.Mesh.Faces[3].Shown = false;
    tool.TweakEdges = true;
    // The pentagon is selected beforehand to show that a call without Shift replaces the
    // selection. The call must also switch from edges to faces.
    tool.Mesh.SelFaces.Add(1);
    tool.SelectFacesByCornerCount(3);
    EXPECT_EQ(std::vector<int>(tool.Mesh.SelFaces.begin(), tool.Mesh.SelFaces.end()), std::vector<int>{2});
    EXPECT_EQ(tool.UV_WorkMode, 13);
    EXPECT_TRUE(tool.TweakFaces);
    EXPECT_FALSE(tool.TweakEdges || tool.TweakVerts || tool.TweakAuto);
    // With Shift held the found faces are appended, so face 1 comes after face 2 in the list.
    // Shift is released before the last call, which replaces the list again.
    Shift(true);
    tool.SelectFacesByCornerCount(5);
    tool.SelectFacesByCornerCount(5);  // no duplicates
    Shift(false);
    EXPECT_EQ(std::vector<int>(tool.Mesh.SelFaces.begin(), tool.Mesh.SelFaces.end()), (std::vector<int>{2, 1}));
    tool.SelectFacesByCornerCount(4);
    EXPECT_EQ(std::vector<int>(tool.Mesh.SelFaces.begin(), tool.Mesh.SelFaces.end()), std::vector<int>{0});
}

TEST_F(RetopoCommands, ClearSelectionLeavesAutoAndEmptyLists) {
    Grid(tool.Mesh, 2, 1);
    tool.UV_WorkMode = 13;
    tool.TweakAuto = false;
    tool.TweakEdges = true;
    // All three lists are filled although only edges are the active kind: clearing must empty
    // every list, not just the one in use, and do it in one step.
    tool.Mesh.SelEdges.Add(IntPair{1, 4});
    tool.Mesh.SelFaces.Add(0);
    tool.Mesh.SelVerts.Add(2);
    tool.ClearSelection();
    EXPECT_TRUE(tool.TweakAuto);
    EXPECT_FALSE(tool.TweakEdges || tool.TweakFaces || tool.TweakVerts);
    EXPECT_EQ(tool.Mesh.SelEdges.NValues + tool.Mesh.SelFaces.NValues + tool.Mesh.SelVerts.NValues, 0);
    EXPECT_EQ(Steps(), 1);
}

TEST_F(RetopoCommands, SnapKeepsAutoSnapAndTheMergeOverrideDoesNotNest) {
    Grid(tool.Mesh, 1, 1);
    AutoSnap = false;
    tool.SnapToSurface();  // no sculpture: nothing moves
    EXPECT_FALSE(AutoSnap);
    // The fixture does not save AutoSnap, so the test sets it back by hand. The snap pushed its
    // step although there was no surface to move to.
    AutoSnap = true;
    EXPECT_EQ(Steps(), 1);
    EXPECT_FLOAT_EQ(tool.Mesh.Positions[3].x, 1.0f);
    EXPECT_FLOAT_EQ(tool.Mesh.Positions[3].y, 1.0f);
    EXPECT_FLOAT_EQ(tool.Mesh.Positions[3].z, 0.0f);

    MergeSelectedOnly = false;
    tool.OverrideMergeSelectedOnly(true);
    EXPECT_TRUE(MergeSelectedOnly);
    tool.RestoreMergeSelectedOnly();
    EXPECT_FALSE(MergeSelectedOnly);
    // The first call saves false and sets true. The second saves that true over it and sets false,
    // so the restore yields true and not the value from before both calls. Callers must pair each
    // override with a restore.
    tool.OverrideMergeSelectedOnly(true);
    tool.OverrideMergeSelectedOnly(false);  // one saved value: the first is lost
    tool.RestoreMergeSelectedOnly();
    EXPECT_TRUE(MergeSelectedOnly);
    MergeSelectedOnly = false;
}

TEST_F(RetopoCommands, ExtrudeAlongNormalStopsOnCancellingNormalsAndKeepsAxesOffTheView) {
    Grid(tool.Mesh, 1, 1);
    const int a = Vert(tool.Mesh, 0, 0, 1), b = Vert(tool.Mesh, 0, 1, 1), c = Vert(tool.Mesh, 1, 1, 1),
              d = Vert(tool.Mesh, 1, 0, 1);
    Face(tool.Mesh, {a, b, c, d});  // facing -z
    Finish(tool.Mesh);
    // The two normals, +z and -z, add up to zero, which leaves no direction to extrude along. The
    // command has to give up before it pushes a step or adds faces.
    tool.Mesh.SelFaces.Add(0);
    tool.Mesh.SelFaces.Add(1);
    tool.ExtrudeAlongNormal();
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(LiveFaces(), 2);

    // One face looking along the view: the axes still span a frame.
    tool.Mesh.SelFaces.NValues = 0;
    tool.Mesh.SelFaces.Add(0);
    // The view runs exactly against the normal, so a cross product of the two is zero and cannot
    // supply a side axis. The unit-length check on each row below would catch such an axis.
    paint::Stroke.ViewDir = comms::cVec3(0, 0, -1);
    paint::Stroke.ViewUp = comms::cVec3(0, 1, 0);
    tool.ExtrudeAlongNormal();
    EXPECT_EQ(Steps(), 1);
    const comms::cMat4& m = LastExtrudeAxes;
    for (int r = 0; r < 3; ++r) {
        const comms::cVec3 row(m.At(r, 0), m.At(r, 1), m.At(r, 2));
        EXPECT_NEAR(row.Length(), 1.0f, 1e-5f) << r;
    }
    // The rows of the matrix are the axes, and row 1 is the extrusion direction, so its z
    // component is 1 for a normal of +z.
    EXPECT_NEAR(m.At(1, 2), 1.0f, 1e-5f);  // the normal of face 0 is +z
}

// A flat sculpture at z = 0 under a retopology grid at z = -0.5: every used
// vertex (a corner of a shown face, or a loose point) lands on it, or only
// the selected ones while vertices are selected; a vertex in neither stays.
// Each moves along the normal of its faces (+z), not along a stale stored
// normal, so it lands straight above where it was.
TEST_F(RetopoCommands, SnapMovesTheUsedOrTheSelectedVerticesOntoTheSurface) {
    scene::AppScene.Clear(false);
    scene_testing::BuildQuadGrid(scene::AppScene, 4, 2.0f);
    scene::AppScene.DisplayScale = 1.0f;
    scene::AppScene.PutFacesInCells();
    Grid(tool.Mesh, 2, 2);
    for (comms::cVec3& p : tool.Mesh.Positions) p = comms::cVec3(p.x + 0.5f, p.y + 0.5f, -0.5f);
    // A slanted normal that is wrong on purpose. Going up 0.5 along it would also shift a vertex
    // 0.5 in x, which the x check further down would notice.
    for (comms::cVec3& n : tool.Mesh.Normals) n = comms::cVec3(1, 0, 1).Normalized();
    const int loose = Vert(tool.Mesh, 1.5f, 1.5f, -0.5f);
    tool.Mesh.LoosePoints.Add(loose);
    const int unused = Vert(tool.Mesh, 1.25f, 1.25f, -0.5f);  // no face, not kept
    tool.UV_WorkMode = 13;
    tool.TweakVerts = true;
    // Vertex 4 is the middle of the 3 x 3 vertices. SelWeights gets its entry alongside SelVerts,
    // one weight for one selected vertex.
    tool.Mesh.SelVerts.Add(4);
    tool.Mesh.SelWeights.Add(1.0f);
    tool.SnapToSurface();
    for (int v = 0; v < 9; ++v) EXPECT_NEAR(tool.Mesh.Positions[v].z, v == 4 ? 0.0f : -0.5f, 1e-4f) << v;
    // SelVerts still holds vertex 4, but with vertex selection off the list no longer limits the
    // snap, and all used vertices move.
    tool.TweakVerts = false;
    tool.SnapToSurface();
    for (int v = 0; v < 9; ++v) {
        EXPECT_NEAR(tool.Mesh.Positions[v].z, 0.0f, 1e-4f) << v;
        EXPECT_NEAR(tool.Mesh.Positions[v].x, 0.5f + float(v % 3), 1e-4f) << v;
    }
    EXPECT_NEAR(tool.Mesh.Positions[loose].z, 0.0f, 1e-4f);
    EXPECT_NEAR(tool.Mesh.Positions[loose].x, 1.5f, 1e-4f);
    EXPECT_FLOAT_EQ(tool.Mesh.Positions[unused].z, -0.5f);

    // An explicit list does not ask whether a vertex is used, so the vertex that both snaps above
    // left alone moves now.
    DynArray<int> list;
    list.Add(unused);
    list.Add(1000);  // past the vertex list: skipped
    SnapVertexList(tool.Mesh, list);
    EXPECT_NEAR(tool.Mesh.Positions[unused].z, 0.0f, 1e-4f);
    // The paint scene is global and the fixture's TearDown does not clear it, so the sculpture
    // would otherwise remain for later tests.
    scene::AppScene.Clear(false);
}

TEST_F(RetopoCommands, SharpEdgesByCreaseAngle) {
    Cube(tool.Mesh);
    // Neighbouring faces of a cube meet at 90 degrees: a limit of 100 finds none of its edges, a
    // limit of 60 finds all twelve.
    SelectSharpEdges(tool.Mesh, 100.0f, false, false);
    EXPECT_EQ(tool.Mesh.SelEdges.NValues, 0);
    SelectSharpEdges(tool.Mesh, 60.0f, false, false);
    EXPECT_EQ(tool.Mesh.SelEdges.NValues, 12);
    SelectSharpEdges(tool.Mesh, 60.0f, false, false);  // already listed: not twice
    EXPECT_EQ(tool.Mesh.SelEdges.NValues, 12);
    tool.Mesh.SelEdges.NValues = 0;
    // An edge counts when at least one of its faces is in group 0. Eight edges lie between two
    // such faces and four border face 0, which still makes twelve. Only when all six faces have
    // left the group is nothing found.
    tool.Mesh.Faces[0].Group = 1;
    SelectSharpEdges(tool.Mesh, 60.0f, true, false);  // faces of group 0 only
    EXPECT_EQ(tool.Mesh.SelEdges.NValues, 12);
    for (int f = 1; f < 6; ++f) tool.Mesh.Faces[f].Group = 1;
    tool.Mesh.SelEdges.NValues = 0;
    SelectSharpEdges(tool.Mesh, 60.0f, true, false);
    EXPECT_EQ(tool.Mesh.SelEdges.NValues, 0);
}

TEST_F(RetopoCommands, SharpEdgesBecomeSeamsOnOkOnly) {
    Cube(tool.Mesh);
    {
        // The answer 2 cancels and 1 accepts. The inner block ends the first set of answers before
        // the second one is installed.
        testing_support::ModalAnswers cancel({2});
        tool.MarkSharpEdgesAsSeams();
    }
    EXPECT_EQ(tool.Mesh.SeamEdges.Count(EdgeKey(0, 1)), 0);
    EXPECT_EQ(Steps(), 0);
    testing_support::ModalAnswers ok({1});
    tool.MarkSharpEdgesAsSeams();
    ASSERT_EQ(ok.asked.size(), 1u);
    EXPECT_EQ(ok.asked[0], "SelSharp_HINT|");
    EXPECT_EQ(tool.Mesh.SeamEdges.Count(EdgeKey(0, 1)), 1);
    EXPECT_EQ(tool.Mesh.SeamEdges.Count(EdgeKey(5, 6)), 1);
    // The edges go straight to the seams. The selection stays empty, so the command does not leave
    // its search result behind.
    EXPECT_EQ(tool.Mesh.SelEdges.NValues, 0);
    EXPECT_EQ(Steps(), 1);
}

// The menu's entries in order: never two separators in a row, the Ptex
// entries only without "ToolsPresets/noptex.txt".
// "Close_Holes" of the menu fills the open side of a five-sided box in one
// undo step; the box is then closed.
TEST_F(RetopoCommands, TheMenusCloseHolesFillsTheHoleInOneStep) {
    ClusteredMesh& m = tool.Mesh;
    // Going round b = 0 to 3 gives the corners (0,0), (1,0), (1,1), (0,1), at z = 0 for k below 4
    // and at z = 1 above. For example, k = 6 has b = 2 and lies at (1,1,1).
    for (int k = 0; k < 8; ++k) {
        const int b = k & 3;
        Vert(m, float(b == 1 || b == 2), float(b >= 2), float(k >= 4));
    }
    // The unit cube without its top.
    for (auto q : {std::initializer_list<int>{0, 3, 2, 1}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}})
        Face(m, q);
    Finish(m);
    ui::TextMenu menu(3, 1, "Retopo");
    BuildRetopoMenu(&menu, false);
    ui::BaseWidget* item = nullptr;
    for (ui::BaseWidget* c : menu.DropDown->Children)
        if (!c->Dead && c->Name == "$Close_Holes") item = c;
    ASSERT_NE(item, nullptr);
    const int before = Steps();
    item->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(LiveFaces(), 6);
    // In a closed mesh each edge has two faces. Before the filling, the four top edges had one
    // face each and this count would have been 4. The modulo closes the ring from its last corner
    // back to the first.
    int open = 0;
    DynArray<int> ring;
    for (int f = 0; f < m.Faces.NValues; ++f) {
        const int n = m.GetFaceVertRing(f, ring);
        for (int i = 0; i < n; ++i) open += m.EdgeFaces.Count(EdgeKey(ring[i], ring[(i + 1) % n])) != 2;
    }
    EXPECT_EQ(open, 0);
    menu.Clear();
}

// The mesh items of the menu run the retopology mesh's own bodies, each in
// one undo step: "ClearTopoMesh" empties the mesh, "UseCurrMesh" builds it
// from the paint model.
TEST_F(RetopoCommands, TheMenusMeshItemsRunTheirBodies) {
    scene::AppScene.Clear(false);
    comms::PolyMesh poly;  // two quads side by side
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) poly.positions.Add(comms::cVec3(float(i), float(j), 0));
    poly.normals.Add(comms::cVec3(0, 0, 1));
    for (auto quad : {std::initializer_list<int>{0, 1, 4, 3}, {1, 2, 5, 4}}) {
        poly.AddHeader(4, -1, -1);
        for (int v : quad) poly.AddCorner(v, -1, 0);
    }
    bool missing = false;
    scene::AppScene.BuildFromPolyMesh(poly, "model", missing);
    // Nine faces differ from both results checked below, 0 after clearing and 2 after the rebuild,
    // so a command that did nothing cannot pass.
    Grid(tool.Mesh, 3, 3);
    ui::TextMenu menu(3, 1, "Retopo");
    BuildRetopoMenu(&menu, false);
    // Returns as soon as the event is sent, so the children are not walked any further after the
    // command has run. False means that the menu has no such live entry.
    auto press = [&](const char* key) {
        for (ui::BaseWidget* c : menu.DropDown->Children)
            if (!c->Dead && c->Name == std::string("$") + key) return c->SendEvent(ui::kEventLeftDown), true;
        return false;
    };
    int before = Steps();
    ASSERT_TRUE(press("ClearTopoMesh"));
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(LiveFaces(), 0);
    before = Steps();
    ASSERT_TRUE(press("UseCurrMesh"));
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(LiveFaces(), 2);
    menu.Clear();
    scene::AppScene.Clear(false);
}

TEST_F(RetopoCommands, MenuOrderWithAndWithoutPtex) {
    // Turns the menu into names in their order. A separator is known by its look, a nameless frame
    // widget of height 2, and an entry by its leading "$". Other widgets are left out.
    auto keys = [](ui::TextMenu& menu) {
        std::vector<std::string> out;
        for (ui::BaseWidget* c : menu.DropDown->Children) {
            if (c->Dead) continue;
            if (c->Height == 2 && c->Name.empty() && c->GetWidgetTypeId() == ui::kTypeFrameWidget) out.push_back("-");
            else if (!c->Name.empty() && c->Name[0] == '$') out.push_back(c->Name.substr(1));
        }
        return out;
    };
    std::vector<std::string> lists[2];
    for (int ptex = 0; ptex < 2; ++ptex) {
        ui::TextMenu menu(3, 1, "Retopo");
        BuildRetopoMenu(&menu, ptex == 1);
        lists[ptex] = keys(menu);
        menu.Clear();
    }
    const std::vector<std::string>& k = lists[0];
    ASSERT_GE(k.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(k.begin(), k.begin() + 7),
              (std::vector<std::string>{"ImportRawMesh", "ExportRawMesh", "ExportSelected", "ExportGroups", "ExportDXF",
                                        "UseCurrMesh", "-"}));
    EXPECT_EQ(k.back(), "RESTORE_RETOPO_MESH");
    for (int ptex = 0; ptex < 2; ++ptex)
        for (size_t i = 1; i < lists[ptex].size(); ++i)
            EXPECT_FALSE(lists[ptex][i] == "-" && lists[ptex][i - 1] == "-") << ptex << " " << i;
    auto at = [](const std::vector<std::string>& v, const char* key) {
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] == key) return int(i);
        return -1;
    };
    EXPECT_EQ(at(k, "MergeIntoScenePtex"), -1);
    const std::vector<std::string>& p = lists[1];
    const int first = at(p, "MergeIntoScenePtex");
    ASSERT_GT(first, 0);
    // Two places before the first Ptex entry are checked, so the group has its own separator and
    // follows "Baking_parameters" directly.
    EXPECT_EQ(p[size_t(first) - 1], "-");
    EXPECT_EQ(p[size_t(first) - 2], "Baking_parameters");
    EXPECT_EQ(p.size(), k.size() + 4);  // three entries and their separator
    // Without Ptex a single separator remains between the two entries, hence the distance of 2. If
    // both were absent, the sides would be 1 and -1, so the check cannot pass by accident.
    EXPECT_EQ(at(k, "Baking_parameters") + 2, at(k, "MergeIntoScene"));
}

}  // namespace
}  // namespace retopo

// Outside meshes into the retopology mesh and the placement with the box
// dialog: group names, mirrored transforms, seams from the source's UVs,
// hostile indices, the size question, the selection framed and followed,
// and the keys of the work modes.
#include <gtest/gtest.h>

#include "ui/kit/input_routing.h"

#include <cmath>
#include <fstream>
#include <string>

#include "comms/io/polymesh.h"
#include "retopo/mesh/retopo_undo.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/file/undo_store.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/retopo/uv/pointer_fixture.h"
#include "tests/support/modal_answers.h"
#include "voxel/primitives/geometric_prims.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panels.h"

namespace retopo {
namespace {

using comms::cMat4;
using comms::cVec3;
using namespace fixture;

// Two quads side by side, sharing the edge of vertices 1 and 2; each quad
// its own UVs (the shared edge meets four UV positions), in groups g0, g1.
void TwoQuads(comms::PolyMesh& m, const char* g0, const char* g1) {
    for (cVec3 p : {cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(1, 1, 0), cVec3(0, 1, 0), cVec3(2, 0, 0), cVec3(2, 1, 0)})
        m.positions.Add(p);
    for (int i = 0; i < 8; ++i) m.uvs.Add(comms::cVec2(0.1f * i, 0.05f * i));
    m.materials.Add(comms::cMeshMaterial());
    m.materials.Add(comms::cMeshMaterial());
    m.materials[0].Name = g0;
    m.materials[1].Name = g1;
    m.AddHeader(4, 0, 0);
    const int a[4] = {0, 1, 2, 3};
    for (int c = 0; c < 4; ++c) m.AddCorner(a[c], c);
    m.AddHeader(4, 1, 0);
    const int b[4] = {1, 4, 5, 2};
    for (int c = 0; c < 4; ++c) m.AddCorner(b[c], 4 + c);
}

std::string GroupName(const ClusteredMesh& m, int g) { return m.Groups[g]->Name.string.TextOr(""); }

class Import : public testing::PointerView {
protected:
    void TearDown() override {
        tool.FreeOverlayMesh();
        tool.DropIdleGizmo();
        PlacementGizmo = nullptr;
        PointerView::TearDown();
    }
    // An OBJ strip of n quads (2 n + 2 vertices) in the test's folder.
    std::string Strip(int quads, const char* group = nullptr) {
        const std::string path = folder + "/strip.obj";
        std::ofstream f(path);
        if (group) f << "usemtl " << group << "\n";
        for (int i = 0; i <= quads; ++i) f << "v " << 10 + i << " 0 0\nv " << 10 + i << " 1 0\n";
        for (int i = 0; i < quads; ++i)
            f << "f " << 2 * i + 1 << " " << 2 * i + 3 << " " << 2 * i + 4 << " " << 2 * i + 2 << "\n";
        return path;
    }
};

TEST_F(Import, GroupsGetNamesNoGroupHas) {
    auto* taken = new RetopoGroup();
    taken->Name.string.Assign("N");
    tool.Mesh.Groups.Add(taken);
    comms::PolyMesh m;
    TwoQuads(m, "N", "N");
    ASSERT_TRUE(ImportMeshToRetopo(tool.Mesh, &m, nullptr, false));
    ASSERT_EQ(tool.Mesh.Groups.Count(), 3);
    EXPECT_EQ(GroupName(tool.Mesh, 1), "N1");
    EXPECT_EQ(GroupName(tool.Mesh, 2), "N2");
    EXPECT_EQ(tool.Mesh.CurGroup, 2);
    EXPECT_EQ(tool.Mesh.Faces[0].Group, 1);
    EXPECT_EQ(tool.Mesh.Faces[1].Group, 2);
    // Trailing digits are replaced, not extended.
    comms::PolyMesh again;
    TwoQuads(again, "N7", "N7");
    auto* n7 = new RetopoGroup();
    n7->Name.string.Assign("N7");
    tool.Mesh.Groups.Add(n7);
    ImportMeshToRetopo(tool.Mesh, &again, nullptr, false);
    EXPECT_EQ(GroupName(tool.Mesh, 4), "N3");
    EXPECT_TRUE(ImportMeshToRetopo(tool.Mesh, nullptr, nullptr, false));  // nothing to copy
}

TEST_F(Import, UVsSeamsAndAMirroringTransform) {
    comms::PolyMesh m;
    TwoQuads(m, "a", "b");
    cMat4 mirror = cMat4::Identity;
    mirror.m[0] = -1;
    ImportMeshToRetopo(tool.Mesh, &m, &mirror, false);
    ClusteredMesh& mesh = tool.Mesh;
    EXPECT_FLOAT_EQ(mesh.Positions[1].x, -1);
    // The corner order is reversed: the ring runs 3, 2, 1, 0.
    std::vector<int> ring = Entries(mesh.FaceVerts, 0);
    EXPECT_EQ(ring, (std::vector<int>{3, 2, 1, 0, 3}));
    EXPECT_FLOAT_EQ(mesh.UVVerts[1].TexV, 1 - 0.05f);
    EXPECT_EQ(mesh.UVVerts[5].Vert, 4);
    // The shared edge becomes a seam, the border edges do not.
    EXPECT_EQ(mesh.SeamEdges.Count(EdgeKey(1, 2)), 1);
    EXPECT_EQ(mesh.SeamEdges.Count(EdgeKey(0, 1)), 0);
    EXPECT_EQ(mesh.SeamEdges.Count(EdgeKey(4, 5)), 0);
}

TEST_F(Import, HostileIndicesDropThePolygonOrItsUVs) {
    comms::PolyMesh m;
    TwoQuads(m, "a", "b");
    m.polygons[2].a = 99;        // a corner of the first quad names no vertex
    m.polygons[7].b = 1000000;   // a corner of the second names no UV
    m.polygons[5].b = 0x7000;    // the second polygon's group is unknown
    m.AddHeader(3, 0, 0);        // a header running past the list
    ImportMeshToRetopo(tool.Mesh, &m, nullptr, false);
    int faces = 0;
    for (int f = 0; f < tool.Mesh.Faces.NValues; ++f) faces += tool.Mesh.FaceVerts.Count(f) > 0;
    EXPECT_EQ(faces, 1);
    const int f = tool.Mesh.Faces.NValues - 1;
    EXPECT_EQ(tool.Mesh.FaceUVs.Count(f), 0);
    EXPECT_EQ(tool.Mesh.Faces[f].Group, tool.Mesh.CurGroup);
}

TEST_F(Import, TheSizeQuestionComesAbove20000Vertices) {
    struct Case {
        int quads;
        bool asked;
    } cases[] = {{9999, false}, {10000, true}};  // 20,000 and 20,002 vertices
    for (const Case& c : cases) {
        testing_support::ModalAnswers answers({2});
        const std::string path = Strip(c.quads);
        tool.BeginPlacement(path.c_str(), nullptr);
        EXPECT_EQ(!answers.asked.empty(), c.asked) << c.quads;
        // Cancelled: nothing is placed; unasked: the mesh waits in its box.
        EXPECT_EQ(tool.PendingImportMesh != nullptr, !c.asked) << c.quads;
        EXPECT_EQ(PlacementGizmo != nullptr, !c.asked) << c.quads;
        if (PlacementGizmo) {
            EXPECT_TRUE(PlacementGizmo->TransformOnly);
            EXPECT_TRUE(PlacementGizmo->CP.frozenFrame);
            EXPECT_NEAR(PlacementGizmo->CP.Pos.x, 10 + c.quads / 2.0f, 1e-2);  // the box centre
        }
        tool.FreeOverlayMesh();
        tool.DropIdleGizmo();
    }
}

TEST_F(Import, EnterImportsThePlacedFileAndEscDropsIt) {
    const std::string path = Strip(2, "Mesh_DEFAILT");
    tool.BeginPlacement(path.c_str(), nullptr);
    ASSERT_TRUE(PlacementGizmo);
    PlacementGizmo->CP.placement[3] = cMat4::TranslationXYZ(0, 5, 0);
    {
        testing_support::ModalAnswers answers({2});  // no snapping
        EXPECT_FALSE(tool.OnKeyDown(13));
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_NE(answers.asked[0].find("SVAP_VERTICES_QUESTION"), std::string::npos);
    }
    EXPECT_EQ(tool.PendingImportMesh, nullptr);
    EXPECT_EQ(PlacementGizmo, nullptr);
    ASSERT_EQ(tool.Mesh.Positions.NValues, 6);
    EXPECT_FLOAT_EQ(tool.Mesh.Positions[1].y, 6);
    EXPECT_EQ(GroupName(tool.Mesh, tool.Mesh.CurGroup), "strip");  // the lone default group
    // Esc drops a placement without importing.
    tool.BeginPlacement(path.c_str(), nullptr);
    tool.OnKeyDown(27);
    EXPECT_EQ(tool.PendingImportMesh, nullptr);
    EXPECT_EQ(tool.Mesh.Positions.NValues, 6);
    // So does the box's own "CloseDialog"; the box goes at the next frame.
    tool.BeginPlacement(path.c_str(), nullptr);
    ASSERT_TRUE(PlacementGizmo);
    PlacementGizmo->CloseDialog();
    EXPECT_EQ(tool.PendingImportMesh, nullptr);
    tool.DrawPlacementPreview();
    EXPECT_EQ(PlacementGizmo, nullptr);
    // A file no codec reads starts nothing.
    EXPECT_FALSE(ImportMeshFileToRetopo((folder + "/none.obj").c_str()));
    EXPECT_EQ(PlacementGizmo, nullptr);
}

TEST_F(Import, SelectedEdgesFrameOnlyTheirEndsAndTheSelectionFollowsTheBox) {
    Grid(tool.Mesh, 2, 2);
    ClusteredMesh& mesh = tool.Mesh;
    mesh.SelVerts.Add(8);
    mesh.SelWeights.Add(1);
    mesh.SelEdges.Add(IntPair{0, 1});
    tool.BeginPlacement("", nullptr);
    ASSERT_TRUE(PlacementGizmo);
    EXPECT_TRUE(tool.TransformingSelection);
    const cVec3 mid = (mesh.Positions[0] + mesh.Positions[1]) * 0.5f;
    EXPECT_NEAR((PlacementGizmo->CP.Pos - mid).Length(), 0, 1e-5);
    // Unmoved: nothing applied and no step.
    const cVec3 before = mesh.Positions[0];
    const int steps = Steps();
    tool.FollowPlacementGizmo();
    EXPECT_EQ(mesh.Positions[0], before);
    EXPECT_EQ(Steps(), steps);
    // Moved: the ends of the selected edge move, the other vertices stay.
    PlacementGizmo->CP.placement[3] = cMat4::TranslationXYZ(0, 0, 2);
    tool.FollowPlacementGizmo();
    EXPECT_FLOAT_EQ(mesh.Positions[0].z, before.z + 2);
    EXPECT_FLOAT_EQ(mesh.Positions[8].z, 0);
    tool.FollowPlacementGizmo();  // applied once only
    EXPECT_FLOAT_EQ(mesh.Positions[0].z, before.z + 2);
    // A box scaled to nothing cannot be undone later: nothing becomes NaN.
    PlacementGizmo->CP.placement[3] = cMat4::ScalingXYZ(0, 0, 0);
    tool.FollowPlacementGizmo();
    PlacementGizmo->CP.placement[3] = cMat4::Identity;
    tool.FollowPlacementGizmo();
    for (int v = 0; v < mesh.Positions.NValues; ++v) EXPECT_TRUE(std::isfinite(mesh.Positions[v].x)) << v;
    // The first frame of a drag of a box handle records one "TRUN" step.
    voxel::CubePlacer& box = PlacementGizmo->CP;
    box.PrepareHandles();
    ASSERT_GT(box.handles.Count(), 0);
    const int beforeDrag = Steps();
    box.handles[0]->DragState = 1;
    tool.FollowPlacementGizmo();
    tool.FollowPlacementGizmo();
    EXPECT_EQ(Steps(), beforeDrag + 1);
    box.handles[0]->DragState = 0;
    tool.FollowPlacementGizmo();
    EXPECT_EQ(Steps(), beforeDrag + 1);
    auto panelShown = [] {
        const std::string name = "TOOL_PARAM" + std::to_string(ui::CurrentRoom());
        for (ui::BaseWidget* root : {ui::DockRoot(), ui::MainWindowWidget()})
            if (ui::BaseWidget* w = root ? root->FindChild(name.c_str(), true) : nullptr)
                if (!w->Dead && (w->State & ui::kStateVisible)) return true;
        return false;
    };
    const bool shownWithTheBox = panelShown();
    tool.OnKeyDown(13);
    EXPECT_FALSE(tool.TransformingSelection);
    EXPECT_EQ(PlacementGizmo, nullptr);
    // The box's panel, made for it, goes with it.
    if (shownWithTheBox) EXPECT_FALSE(panelShown());
}

TEST_F(Import, ToLocalSpaceCountsSharedCornersAndFallsBackToTheWorldAxes) {
    voxel::CubPrimClose box;
    box.CP.SetBox(cVec3(0, 0, 0), cVec3(0, 1, 0), cVec3(-1, 0, 0), cVec3(0, 0, 1), 5, 5, 5);
    AlignBoxWithSelection(box);  // nothing qualifies
    EXPECT_EQ(box.CP.AxisX, cVec3(1, 0, 0));
    EXPECT_EQ(box.CP.AxisZ, cVec3(0, 0, 1));
    // A strip along x: the largest spread is axis A.
    Grid(tool.Mesh, 4, 1);
    for (int f = 0; f < 4; ++f) tool.Mesh.SelFaces.Add(f);
    AlignBoxWithSelection(box);
    EXPECT_NEAR(std::fabs(box.CP.AxisX.x), 1, 1e-4);
    EXPECT_NEAR(std::fabs(box.CP.AxisZ.z), 1, 1e-4);
}

TEST_F(Import, KeysByWorkMode) {
    struct Case {
        const char* what;
        int mode, key;
        bool ctrl, consumed;
        int steps;
    } cases[] = {
        {"Esc in the polygon mode", 3, 27, false, true, 0},
        {"Backspace in the quads mode", 4, 8, false, true, 0},
        {"Ctrl+D clears the selection", 5, 'D', true, true, 1},
        {"Esc in the select mode clears the selection", 13, 27, false, true, 1},
        {"Delete in the select mode", 13, 46, false, true, 0},
        {"Insert in the delete-faces mode", 5, 45, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Grid(tool.Mesh, 1, 1);
        tool.UV_WorkMode = c.mode;
        Modifiers(false, c.ctrl);
        const int before = Steps();
        EXPECT_EQ(tool.OnKeyDown(c.key), c.consumed);
        EXPECT_EQ(Steps() - before, c.steps);
        Modifiers(false, false);
        if (c.key == 'D') EXPECT_TRUE(tool.TweakAuto);
    }
    // Up and Down in the UV room: the UV tool has no order of modes.
    UV_map_Tool& uv = GlobalUVMapTool();
    ASSERT_FALSE(uv.Mesh.RetopoMode);
    EXPECT_FALSE(uv.OnKeyDown(38));
    EXPECT_FALSE(uv.OnKeyDown(40));
}

TEST_F(Import, EnterOnAPathMarksItsSeamsAndLoopsGrowTheEdges) {
    Grid(tool.Mesh, 3, 1);  // vertices 0 1 2 3 along the bottom
    ClusteredMesh& mesh = tool.Mesh;
    tool.UV_WorkMode = 16;
    for (int v : {0, 3}) mesh.PathPoints.Add(v);
    for (int v : {0, 1, 2, 3}) mesh.PathVerts.Add(v);
    const int before = Steps();
    tool.OnKeyDown(13);
    EXPECT_EQ(Steps(), before + 1);
    for (int a : {0, 1, 2}) EXPECT_EQ(mesh.SeamEdges.Count(EdgeKey(a, a + 1)), 1) << a;
    ASSERT_EQ(mesh.PathPoints.NValues, 1);
    EXPECT_EQ(mesh.PathPoints[0], 3);
    EXPECT_EQ(mesh.PathVerts.NValues, 0);
    // With Ctrl the same edges lose their mark.
    for (int v : {0, 1, 2, 3}) mesh.PathVerts.Add(v);
    Modifiers(false, true);
    tool.OnKeyDown(13);
    Modifiers(false, false);
    EXPECT_EQ(mesh.SeamEdges.Count(EdgeKey(1, 2)), 0);

    // 'L' in the path selection mode runs the loop through the edge.
    Reset();
    Grid(mesh, 4, 4);
    tool.UV_WorkMode = 17;
    mesh.SelEdges.Add(IntPair{5, 6});
    EXPECT_TRUE(tool.OnKeyDown('L'));
    EXPECT_GT(mesh.SelEdges.NValues, 1);
    const int loop = mesh.SelEdges.NValues;
    mesh.SelEdges.NValues = 0;
    mesh.SelEdges.Add(IntPair{5, 6});
    EXPECT_TRUE(tool.OnKeyDown('R'));
    EXPECT_GT(mesh.SelEdges.NValues, 1);
    EXPECT_LE(loop, 4);
}

TEST_F(Import, DeleteParksALonePointAndTheDoubleClickGrowsToThePiece) {
    Grid(tool.Mesh, 3, 1);
    ClusteredMesh& mesh = tool.Mesh;
    const int lone = mesh.AddVertex(cVec3(9, 9, 0), cVec3(0, 0, 1));
    mesh.LoosePoints.Add(lone);
    mesh.Hover.Vertex = lone;
    tool.UV_WorkMode = 14;
    EXPECT_FALSE(tool.OnKeyDown(46));
    EXPECT_EQ(mesh.Positions[lone].x, ClusteredMesh::kParkX);
    EXPECT_EQ(mesh.LoosePoints.NValues, 0);
    EXPECT_EQ(mesh.FreeVerts.IndexOf(lone) >= 0, true);

    // The double click grows the selection only with the pointer in the 3D
    // view (400 x 200 pixels here): over a panel beside it nothing changes.
    tool.UV_WorkMode = 13;
    mesh.SelFaces.Add(0);
    ui::Input().MouseX = 450, ui::Input().MouseY = 100;
    const int steps = Steps();
    tool.OnLeftDoubleClick();
    EXPECT_EQ(mesh.SelVerts.NValues, 0);
    EXPECT_EQ(Steps(), steps);
    ui::Input().MouseX = 200;
    tool.OnLeftDoubleClick();
    EXPECT_EQ(mesh.SelVerts.NValues, 8);  // every vertex of the strip

    // A strip longer than 1000 rounds of growth stops after 1000.
    Reset();
    Grid(mesh, 1005, 1);
    tool.UV_WorkMode = 13;
    mesh.SelFaces.Add(0);
    tool.OnLeftDoubleClick();
    EXPECT_GT(mesh.SelVerts.NValues, 1000);
    EXPECT_LT(mesh.SelVerts.NValues, 2 * 1006);
}

}  // namespace
}  // namespace retopo

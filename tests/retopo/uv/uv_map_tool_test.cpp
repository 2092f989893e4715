#include "retopo/uv/uv_map_tool.h"

#include <gtest/gtest.h>

#include "ClassEngine/binstream.h"
#include "app/input/input_queries.h"
#include "app/input/key_table.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/store_files.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/uv/uv_globals.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "tests/comms/core/window_fixture.h"
#include "tests/retopo/mesh_fixture.h"

namespace retopo {
namespace {

using namespace fixture;

TEST(UVMapTool, AFreshToolHasItsDefaults) {
    UV_map_Tool tool;
    EXPECT_EQ(tool.UV_WorkMode, 1);
    EXPECT_EQ(tool.NumCylinderSegments, 12);
    EXPECT_EQ(tool.RetopoExtrusion, 0.0f);
    EXPECT_EQ(tool.EdgeExtrudeMethod, 3);
    EXPECT_EQ(tool.SnapForce, 45.0f);
    EXPECT_EQ(tool.AutoSplineDencity, 1.0f);
    EXPECT_TRUE(tool.uvBody && tool.uvSelect && tool.uvManipulate);
    EXPECT_FALSE(tool.uvVerts || tool.uvEdges || tool.uvFaces || tool.uvBrush || tool.uvTweak);
    EXPECT_TRUE(tool.PreviewJob.Keep);
    EXPECT_EQ(tool.PreviewJob.thread, -1);
    EXPECT_TRUE(tool.Mesh.DrawWires);
    EXPECT_FALSE(tool.Mesh.RetopoMode);
    EXPECT_EQ(tool.Mesh.Faces.Count(), 0);
    EXPECT_GE(ChartColors.Count(), 256);
    EXPECT_STREQ(tool.GetRoomName(), "UV");
    EXPECT_STREQ(tool.GetHintKey(), "UVMAP_TOOL_HINT");
    EXPECT_EQ(tool.GetSceneChunkTag(), 0x55564D31u);
    EXPECT_TRUE(tool.AllowsAreaStrokes());
    EXPECT_FALSE(tool.AllowsLineStrokes() || tool.AllowsPreviewStrokes() || tool.AllowsSourcePolyStroke());
    _str kind, extension;
    tool.GetStoreKind(&kind, &extension);
    EXPECT_STREQ(kind.string.TextOr(""), "UV");
    EXPECT_STREQ(extension.string.TextOr(""), "uv");
}

TEST(UVMapTool, ThePanelsStoreListIsTheOneAllToolsPickFrom) {
    UV_map_Tool tool;
    // The nameless list member is bound to the shared pick, so choosing a
    // recent "UV" file in the panel reaches the loader of picked files.
    BaseClass* handler = nullptr;
    void* address = nullptr;
    void* extra = nullptr;
    ASSERT_TRUE(tool.FindMemberByName("", handler, address, extra, &tool));
    EXPECT_EQ(address, static_cast<void*>(&paint::RecentStoreFilePick()));
    EXPECT_EQ(extra, static_cast<void*>(EnumeratorRegistry::GetOrCreate("UV")));
    EXPECT_EQ(tool.GetModeTypeCount(), 8);
}

TEST(UVMapTool, TheTextureAspectFollowsTheCurrentSet) {
    UV_map_Tool tool;
    scene::PaintScene& s = scene::AppScene;
    auto* set = new scene::RTUVSet();
    set->TexSizeX = 2048, set->TexSizeY = 1024;
    s.UVSets.Add(set);
    tool.Mesh.CurUVSet = s.UVSets.Count() - 1;
    EXPECT_EQ(tool.TextureAspect(), 0.5f);
    tool.IgnoreAspect = true;
    EXPECT_EQ(tool.TextureAspect(), 1.0f);
    tool.IgnoreAspect = false;
    tool.Mesh.CurUVSet = s.UVSets.Count();
    EXPECT_EQ(tool.TextureAspect(), 1.0f);
    s.UVSets.RemoveMember(s.UVSets.Count() - 1);
}

TEST(UVMapTool, TheToolInUseIsTheActiveOneThenTheLastOneElseTheRetopologyTool) {
    paint::ResetToolRegistryForTests();
    ForgetRememberedUVTool();
    EXPECT_EQ(GetUVMapTool(), GetRetopoTool());
    UV_map_Tool uv;
    paint::BasicTool pen;
    struct Pen : paint::BasicTool {
        bool on = false;
        bool IsActive() override { return on; }
    } paintTool;
    paint::RegisterTool(&uv, "uv_mapper_tool");
    paint::RegisterTool(&paintTool, "StdPen");
    uv.active = true;
    EXPECT_EQ(GetUVMapTool(), &uv);
    uv.active = false;
    paintTool.on = true;
    EXPECT_EQ(GetUVMapTool(), &uv);  // remembered
    EXPECT_EQ(UvToolMode(), 1);
    paint::ResetToolRegistryForTests();
    ForgetRememberedUVTool();
}

TEST(UVMapTool, TheSceneChunkAndTheStoreFileHoldTheMesh) {
    UV_map_Tool tool, other;
    Grid(tool.Mesh, 2, 2, true);
    MemoryBinStream chunk;
    tool.WriteSceneChunk(&chunk);
    chunk.SetReadPos(0);
    other.ReadSceneChunk(&chunk);
    EXPECT_EQ(other.Mesh.Faces.Count(), 4);

    tool.Strokes.StrokeList.Add(new scene::OneDrawnStroke());
    const std::string path = NewTempFilePath() + ".uv";
    tool.SaveStoreFile(path.c_str());
    UV_map_Tool loaded;
    ASSERT_TRUE(loaded.LoadStoreFile(path.c_str()));
    EXPECT_EQ(loaded.Mesh.Faces.Count(), 4);
    EXPECT_EQ(loaded.Strokes.StrokeList.Count(), 1);
    std::remove(path.c_str());
    EXPECT_FALSE(loaded.LoadStoreFile((path + ".missing").c_str()));
    EXPECT_EQ(loaded.Mesh.Faces.Count(), 4);
}

TEST(UVMapTool, StrokesAreDroppedAndCleared) {
    UV_map_Tool tool;
    for (int i = 0; i < 3; ++i) tool.Strokes.StrokeList.Add(new scene::OneDrawnStroke());
    tool.Strokes.PickedStroke = 1;
    tool.DropPickedStroke();
    EXPECT_EQ(tool.Strokes.StrokeList.Count(), 2);
    EXPECT_EQ(tool.Strokes.PickedStroke, -1);
    tool.DropPickedStroke();
    EXPECT_EQ(tool.Strokes.StrokeList.Count(), 2);
    tool.ClearStrokes();
    EXPECT_EQ(tool.Strokes.StrokeList.Count(), 0);
}

TEST(UVMapTool, GroupsTieTheListToTheToolsMesh) {
    UV_map_Tool& tool = *GetUVMapTool();
    for (int i = 0; i < 2; ++i) {
        auto* g = new RetopoGroup();
        g->SetParent(&tool.Mesh.Groups);
        tool.Mesh.Groups.Add(g);
    }
    tool.Mesh.Changed = false;
    tool.Mesh.Groups[1]->ActivateGroup();
    EXPECT_EQ(tool.Mesh.CurGroup, 1);
    EXPECT_TRUE(tool.Mesh.Changed);
    EXPECT_TRUE(tool.Mesh.Groups[1]->IsCurrent());
    EXPECT_FALSE(tool.Mesh.Groups[0]->IsCurrent());
    int dx = 0, dy = 0;
    EXPECT_TRUE(tool.Mesh.Groups[0]->IsMemberAction("ActivateGroup", &dx, &dy));
    EXPECT_EQ(dx, -2);
    EXPECT_EQ(dy, 1);
    EXPECT_FALSE(tool.Mesh.Groups[0]->IsMemberAction("Visible", &dx, &dy));
    EXPECT_TRUE(tool.Mesh.Groups[0]->IsMemberSpecial("ActivateGroup"));
    // After a visibility edit the faces follow their groups.
    Grid(tool.Mesh, 2, 1);
    tool.Mesh.Faces[1].Group = 1;
    tool.Mesh.Groups[1]->Visible = false;
    tool.Mesh.Groups[1]->VisibilityEdited(false);
    EXPECT_TRUE(tool.Mesh.Faces[0].Shown);
    EXPECT_FALSE(tool.Mesh.Faces[1].Shown);
    tool.Mesh.Clear();
}

TEST(UVMappingGlobals, PackerOrientationsAreTheFlipsAndTurnsOfTheGrid) {
    // Row-major 2x2 matrices: x flipped, axes swapped, both flipped and
    // swapped, y flipped; and the plain identity when turning is not allowed.
    const int four[4][4] = {{1, 0, 0, -1}, {0, 1, 1, 0}, {0, -1, -1, 0}, {-1, 0, 0, 1}};
    for (int k = 0; k < 4; ++k)
        for (int e = 0; e < 4; ++e) EXPECT_EQ(kFourOrientations[k][e], four[k][e]) << k << " " << e;
    // The cell (3, 1) lands on four different cells, all 3 and 1 in size.
    const int moved[4][2] = {{3, -1}, {1, 3}, {-1, -3}, {-3, 1}};
    for (int k = 0; k < 4; ++k) {
        const int* m = kFourOrientations[k];
        EXPECT_EQ(m[0] * 3 + m[1] * 1, moved[k][0]) << k;
        EXPECT_EQ(m[2] * 3 + m[3] * 1, moved[k][1]) << k;
    }
    const int one[4] = {1, 0, 0, 1};
    for (int e = 0; e < 4; ++e) EXPECT_EQ(kOneOrientation[0][e], one[e]);
    EXPECT_EQ(MirrorEdgeTaskLock.load(), 0);
    EXPECT_EQ(MirrorEdgeCacheLock.load(), 0);
}

TEST(DistanceRings, ComputedOnceAndTrustedFromASoundFileOnly) {
    comms::cList<comms::cList<RingCell>> rings, again;
    const std::string path = NewTempFilePath();
    EXPECT_FALSE(LoadOrBuildDistanceRings(path.c_str(), rings));  // no file: computed and written
    ASSERT_EQ(rings.count, kDistanceRingCount);
    EXPECT_EQ(rings[0].count, 1);
    EXPECT_EQ(rings[1].count, 8);
    EXPECT_TRUE(LoadOrBuildDistanceRings(path.c_str(), again));
    ASSERT_EQ(again.count, kDistanceRingCount);
    EXPECT_EQ(again[57].count, rings[57].count);
    // A damaged file (a count changed) is refused and rewritten.
    MemoryBinStream file;
    file.Open(path.c_str());
    file.SetWritePos(8 + 4 * 10);
    file.WriteDWORD(3);
    file.SaveAs(path.c_str());
    EXPECT_FALSE(LoadOrBuildDistanceRings(path.c_str(), again));
    EXPECT_EQ(again[10].count, rings[10].count);
    std::remove(path.c_str());
}

// The work modes with the modifier keys, through the frame's key snapshot.
class WorkModes : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        app::BuildKeyTable();
        app::ResetInputQueryState();
    }
    void TearDown() override {
        app::ResetInputQueryState();
        WindowFixture::TearDown();
    }
    // The scene of one unit quad (corners 0, 1, 3, 2) with a 256 x 256
    // render target, at the given display scale.
    static scene::PaintScene& OneQuadScene(float displayScale) {
        scene::PaintScene& s = scene::AppScene;
        s.Clear(true);
        s.DisplayScale = displayScale;
        auto* t = new scene::MRenderTarget();
        t->rtSizeX = t->rtSizeY = 256;
        s.RenderTargets.Add(t);
        for (int i = 0; i < 4; ++i) {
            scene::SceneVertex v{};
            v.Position = comms::cVec3(float(i & 1), float(i >> 1), 0);
            s.Vertices.Add(v);
        }
        s.Faces.Add(scene::FacePatch());
        for (int k : {0, 1, 3, 2}) {
            scene::FaceCorner c{};
            c.VertexIndex = uint32_t(k);
            s.Corners.Add(c);
        }
        for (int k : {0, 1, 2, 3, 0}) s.PolygonCorners.Add(0, k);
        return s;
    }
    void Keys(bool ctrl, bool shift) {
        devices.Press(17, ctrl);
        devices.Press(16, shift);
        Frame(0.01);
    }
};

TEST_F(WorkModes, StoredModeFourteenFollowsTheModifierKeys) {
    UV_map_Tool tool;
    tool.UV_WorkMode = 5;
    Keys(true, false);
    EXPECT_EQ(tool.GetWorkMode(), 5);
    tool.UV_WorkMode = 14;
    const struct {
        bool ctrl, shift;
        int mode;
    } cases[] = {{false, false, 14}, {true, false, 8}, {false, true, 9}, {true, true, 3}};
    for (const auto& c : cases) {
        Keys(c.ctrl, c.shift);
        EXPECT_EQ(tool.GetWorkMode(), c.mode);
    }
    Keys(false, false);
}

TEST_F(WorkModes, ActivationBuildsTheMeshOnceAndCtrlRebuildsIt) {
    scene::PaintScene& s = OneQuadScene(1.0f);

    UV_map_Tool tool;
    tool.OnActivate();
    EXPECT_TRUE(tool.MeshFromScene);
    ASSERT_EQ(tool.Mesh.Faces.Count(), 1);
    tool.Mesh.SeamEdges.Add(EdgeKey(0, 1), 1);  // an edit of the mesh
    const int extra = Vert(tool.Mesh, 7, 7, 7);
    tool.OnDeactivate();
    EXPECT_FALSE(tool.MeshFromScene);
    s.DisplayScale = 3.0f;
    tool.OnActivate();
    EXPECT_EQ(tool.Mesh.SeamEdges.Count(EdgeKey(0, 1)), 1);  // kept
    EXPECT_EQ(tool.Mesh.Positions[1].x, 3.0f);                // rescaled
    EXPECT_EQ(tool.Mesh.Positions[extra].x, 7.0f);            // beyond the scene's vertices
    Keys(true, false);
    tool.OnActivate();
    EXPECT_EQ(tool.Mesh.SeamEdges.Count(EdgeKey(0, 1)), 0);  // rebuilt
    EXPECT_EQ(tool.Mesh.Positions.Count(), 4);
    Keys(false, false);
    tool.OnDeactivate();
    s.Clear(true);
}

// The scene's meshes made again reach the UV tool through the registry: a
// scene whose faces stayed (faces hidden) leaves the tool's mesh and its
// selection and marks it changed; one whose faces were replaced (as an undo,
// merge or import does) has the mesh built again from the new faces.
TEST_F(WorkModes, TheToolsMeshFollowsTheSceneWhenItsFacesAreReplaced) {
    scene::PaintScene& s = scene::AppScene;
    s.Clear(true);
    s.DisplayScale = 1.0f;
    auto* t = new scene::MRenderTarget();
    t->rtSizeX = t->rtSizeY = 256;
    s.RenderTargets.Add(t);
    auto addQuad = [&](float x) {
        const int base = s.Vertices.Count(), face = s.Faces.Count(), corner = s.Corners.Count();
        for (int i = 0; i < 4; ++i) {
            scene::SceneVertex v{};
            v.Position = comms::cVec3(x + float(i & 1), float(i >> 1), 0);
            s.Vertices.Add(v);
        }
        s.Faces.Add(scene::FacePatch());
        for (int k : {0, 1, 3, 2}) {
            scene::FaceCorner c{};
            c.VertexIndex = uint32_t(base + k);
            s.Corners.Add(c);
        }
        for (int k : {0, 1, 2, 3, 0}) s.PolygonCorners.Add(face, corner + k);
    };
    addQuad(0);
    if (!paint::FindToolByName("uv_mapper_tool")) RegisterUVMapTool();
    UV_map_Tool& tool = GlobalUVMapTool();
    tool.Mesh.Clear();
    tool.OnActivate();
    ASSERT_EQ(tool.Mesh.Faces.Count(), 1);
    tool.Mesh.SelFaces.Add(0);
    tool.Mesh.Changed = false;

    s.Faces[0].Visible = 0;  // the faces stay
    s.CreateMeshes();
    EXPECT_TRUE(tool.Mesh.Changed);
    ASSERT_EQ(tool.Mesh.SelFaces.Count(), 1);
    EXPECT_EQ(tool.Mesh.SelFaces[0], 0);
    EXPECT_EQ(tool.Mesh.Faces.Count(), 1);

    addQuad(5);  // a second face comes in
    s.CreateMeshes();
    ASSERT_EQ(tool.Mesh.Faces.Count(), 2);
    ASSERT_EQ(tool.Mesh.Positions.Count(), 8);
    EXPECT_EQ(tool.Mesh.Positions[5].x, 6.0f);

    // A tool that does not follow the scene keeps its mesh.
    tool.OnDeactivate();
    addQuad(10);
    s.CreateMeshes();
    EXPECT_EQ(tool.Mesh.Faces.Count(), 2);
    tool.Mesh.Clear();
    s.Clear(true);
}

// The same faces with moved vertices (a sculpt undone, a morph): the tool's
// 3D wire takes the scene's new places at once, while a vertex only the
// tool moved keeps the tool's place.
TEST_F(WorkModes, TheToolsWireFollowsVerticesTheSceneMoved) {
    scene::PaintScene& s = OneQuadScene(2.0f);
    if (!paint::FindToolByName("uv_mapper_tool")) RegisterUVMapTool();
    UV_map_Tool& tool = GlobalUVMapTool();
    tool.Mesh.Clear();
    tool.OnActivate();
    ASSERT_EQ(tool.Mesh.Positions.Count(), 4);
    tool.Mesh.SelFaces.Add(0);

    // The tool moves vertex 1 itself; the scene then moves vertex 2 (as an
    // undone sculpt does) and makes its meshes again.
    tool.Mesh.Positions[1] = comms::cVec3(7, 8, 9);
    s.Vertices[2].Position = comms::cVec3(0.5f, 3, -1);
    s.CreateMeshes();

    struct Case { int vertex; comms::cVec3 expected; };
    const Case cases[] = {
        {0, {0, 0, 0}},        // untouched by both
        {1, {7, 8, 9}},        // the tool's own move stays
        {2, {1, 6, -2}},       // the scene's move, display-scaled by hand
        {3, {2, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertex);
        EXPECT_FLOAT_EQ(tool.Mesh.Positions[c.vertex].x, c.expected.x);
        EXPECT_FLOAT_EQ(tool.Mesh.Positions[c.vertex].y, c.expected.y);
        EXPECT_FLOAT_EQ(tool.Mesh.Positions[c.vertex].z, c.expected.z);
    }
    EXPECT_EQ(tool.Mesh.SelFaces.Count(), 1);  // nothing was built again

    // A second rebuild with the scene at rest leaves the tool's move alone
    // again, and a later move of the same vertex by the scene is taken.
    tool.Mesh.Positions[2] = comms::cVec3(-4, -4, -4);
    s.CreateMeshes();
    EXPECT_FLOAT_EQ(tool.Mesh.Positions[2].x, -4.0f);
    s.Vertices[2].Position = comms::cVec3(1, 1, 1);
    s.CreateMeshes();
    EXPECT_FLOAT_EQ(tool.Mesh.Positions[2].x, 2.0f);
    EXPECT_FLOAT_EQ(tool.Mesh.Positions[1].x, 7.0f);

    tool.OnDeactivate();
    tool.Mesh.Clear();
    s.Clear(true);
}

TEST_F(WorkModes, TheEffectiveModeDecidesWhileTheHintKeepsTheStoredOne) {
    UV_map_Tool tool;
    tool.UV_WorkMode = 14;
    Keys(true, false);
    EXPECT_TRUE(tool.IsSplitEdgesMode());
    EXPECT_FALSE(tool.PicksIn3D());  // mode 8 picks on the screen
    EXPECT_STREQ(tool.GetWorkHintKey(), "TopToolAddPoints_HINT");
    Keys(false, false);
    const struct {
        int mode;
        const char* hint;
        bool in3D;
        float factor;
    } cases[] = {{0, "MARK_CLUSTERS_HINT", true, 1.0f}, {1, "MARK_EDGES_HINT", true, 2.5f},
                 {2, "MARK_LOOPS_HINT", true, 2.5f},    {4, "TopToolAddQuads_HINT", false, 1.0f},
                 {6, "TopToolTweakVerts_HINT", true, 1.0f}, {13, "TopToolSelectAndOperate_HINT", true, 1.0f},
                 {16, "UVMAP_TOOL_WORK_HINT", true, 1.0f}, {17, "UVMAP_TOOL_WORK_HINT", true, 1.0f},
                 {40, "UVMAP_TOOL_WORK_HINT", true, 1.0f}};
    for (const auto& c : cases) {
        tool.UV_WorkMode = c.mode;
        EXPECT_STREQ(tool.GetWorkHintKey(), c.hint) << c.mode;
        EXPECT_EQ(tool.PicksIn3D(), c.in3D) << c.mode;
        EXPECT_EQ(tool.PickSizeFactor(), c.factor) << c.mode;
    }
    // Shift turns the edge marking into loop marking.
    tool.UV_WorkMode = 1;
    EXPECT_FALSE(tool.PreviewsEdgeLoop());
    Keys(false, true);
    EXPECT_TRUE(tool.PreviewsEdgeLoop());
    Keys(false, false);
}

TEST(UVWorkModes, ButtonsMasksAndKeys) {
    UV_map_Tool tool;
    Enumerator* list = tool.GetModeList();
    ASSERT_EQ(list->GetCount(), 5);
    EXPECT_STREQ(list->GetName(0), "*Modes");
    tool.SetMode(3);
    EXPECT_EQ(tool.UV_WorkMode, 16);
    EXPECT_EQ(tool.GetModeIndex(), 3);
    tool.SetMode(0);
    EXPECT_EQ(tool.UV_WorkMode, 0);
    tool.UV_WorkMode = 5;
    EXPECT_EQ(tool.GetModeIndex(), -2);
    tool.SetMode(9);  // past the list: kept
    EXPECT_EQ(tool.UV_WorkMode, 5);

    // The separator over the selection shows only while faces are selected.
    EXPECT_EQ(tool.GetMemberMask(), 1);
    const int shown = tool.GetMemberCount();
    Grid(tool.Mesh, 1, 1);
    tool.Mesh.SelFaces.Add(0);
    EXPECT_EQ(tool.GetMemberMask(), 2);
    EXPECT_EQ(tool.GetMemberCount(), shown + 1);

    EXPECT_EQ(tool.GetIcon().index, 60);
    tool.UV_WorkMode = 2;
    tool.uvBrush = tool.uvTweak = true;
    EXPECT_EQ(tool.GetPenPanelState(), paint::SymmetryFlags + 2 + 16 + 1);
    tool.uvBody = false;
    tool.uvEdges = true;
    EXPECT_EQ(tool.GetMenuState(), 2 + 8 + 32);
    EXPECT_STREQ(tool.GetRoomName(), "UV");
    EXPECT_FALSE(tool.ForwardKeyToPlacementGizmo(' '));
}

}  // namespace
}  // namespace retopo

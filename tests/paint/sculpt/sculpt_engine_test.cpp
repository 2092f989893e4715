// The sculpt engine: weight operations, the selection centre, the gradient,
// absolute transforms, brush callbacks, region handles, the store files, one
// undo step per gesture and the texel follow-up.
#include "paint/sculpt/sculpt_engine.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ClassEngine/asyncwrite.h"
#include "app/startup/app_main.h"
#include "paint/layers/layers.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/sculpt/sculpt_tool.h"
#include "paint/tools/tool_registry.h"
#include "scene/file/undo_store.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/support/temp_files.h"
#include "ui/options/option_values.h"

namespace {

using comms::cVec3;
using paint::TheSculptEngine;
using scene::AppScene;

void ExpectNear(const cVec3& a, const cVec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// An n x n grid of unit quads in the application's scene, its edges filed,
// the engine prepared for it.
class SculptEngineTest : public testing::Test {
protected:
    paint::SculptEngine& e = TheSculptEngine;
    void SetUp() override { Build(3); }
    void TearDown() override {
        e.Release();
        AppScene.Clear(true);
        paint::SymmetryFlags = 0;
    }
    void Build(int n, bool extraQuad = false, bool loneVertex = false) {
        e.Release();
        AppScene.Clear(true);
        scene_testing::BuildQuadGrid(AppScene, n);
        AppScene.DisplayScale = 1;
        if (extraQuad) {
            // A quad that shares nothing with the grid.
            const int base = AppScene.Vertices.NValues;
            for (int k = 0; k < 4; ++k) AppScene.AddVertex(10.0f + float(k & 1), float(k >> 1), 0);
            const int f = AppScene.Faces.NValues;
            const int order[4] = {0, 1, 3, 2};
            int first = -1;
            for (int k = 0; k < 4; ++k) {
                scene::FaceCorner c{};
                c.VertexIndex = uint32_t(base + order[k]);
                const int ci = AppScene.AddCorner(c);
                if (k == 0) first = ci;
                AppScene.AddFaceCorner(f, ci);
            }
            AppScene.AddFaceCorner(f, first);
        }
        if (loneVertex) AppScene.AddVertex(-5, -5, 0);
        for (int f = 0; f < AppScene.Faces.NValues; ++f) AppScene.AddFaceEdges(f);
        e.Activate();
    }
    int V(int x, int y, int n = 3) const { return y * (n + 1) + x; }
    cVec3 P(int v) const { return AppScene.Vertices[v].Position; }
    void SelectAll(float w) {
        std::fill(e.SelectionWeight.begin(), e.SelectionWeight.end(), w);
        e.RebuildLists();
    }
};

TEST_F(SculptEngineTest, ActivationAndTheFinalFollowUpRebuildEveryCellMesh) {
    auto* entry = new scene::CellDrawEntry;
    AppScene.CellDrawEntries.Add(UniKey3(0, 0, 0), entry);
    for (int final : {-1, 0, 1}) {
        entry->Built = 1, entry->Changed = 0;
        if (final < 0) e.Activate();
        else e.SyncTexels(final);
        const bool stale = final != 0;  // the in-between follow-up leaves the meshes alone
        EXPECT_EQ(entry->Built, stale ? 0 : 1) << final;
        EXPECT_EQ(entry->Changed, stale ? 1 : 0) << final;
    }
}

TEST_F(SculptEngineTest, WeightOperations) {
    Build(3, false, true);
    const int lone = AppScene.Vertices.NValues - 1;
    const int centre = V(1, 1);
    struct Case {
        const char* name;
        std::vector<std::pair<int, float>> before;
        void (*op)();
        std::vector<std::pair<int, float>> after;
    } cases[] = {
        {"grow keeps only the upper bound", {{centre, -0.5f}, {V(2, 2), 0.95f}},
         [] { TheSculptEngine.GrowSelection(1.1f); }, {{centre, -0.55f}, {V(2, 2), 1.0f}}},
        {"contracting a lone selected vertex clears it", {{centre, 1}},
         [] { TheSculptEngine.ContractSelection(); }, {{centre, 0}, {V(1, 0), 0}}},
        {"expanding spreads the largest neighbour", {{centre, 0.8f}},
         [] { TheSculptEngine.ExpandSelection(); }, {{centre, 0}, {V(1, 0), 0.8f}, {V(2, 1), 0.8f}, {V(2, 2), 0}}},
        {"smoothing clears a vertex without neighbours", {{lone, 0.7f}},
         [] { TheSculptEngine.SmoothSelection(1, true); }, {{lone, 0}}},
        {"widening keeps a vertex without neighbours", {{lone, 0.7f}, {V(0, 0), 0.1f}, {V(1, 0), 1}, {V(0, 1), 1}},
         [] { TheSculptEngine.WidenSelection(); }, {{lone, 0.7f}, {V(0, 0), 1}}},
        {"clear", {{centre, 0.3f}, {lone, -1}}, [] { TheSculptEngine.ClearSelection(); }, {{centre, 0}, {lone, 0}}},
    };
    for (const Case& c : cases) {
        SelectAll(0);
        for (auto [v, w] : c.before) e.SelectionWeight[size_t(v)] = w;
        c.op();
        for (auto [v, w] : c.after) EXPECT_NEAR(e.SelectionWeight[size_t(v)], w, 1e-6f) << c.name << " vertex " << v;
    }
    // Expanding after the contraction does not bring the vertex back.
    SelectAll(0);
    e.SelectionWeight[size_t(centre)] = 1;
    e.ContractSelection();
    e.ExpandSelection();
    EXPECT_EQ(e.SelectionWeight[size_t(centre)], 0.0f);
    EXPECT_TRUE(e.SelectedVertices.empty());
}

TEST_F(SculptEngineTest, HiddenFacesKeepTheirWeightsExceptUnderClear) {
    AppScene.Faces[0].Visible = 0;  // vertices 0, 1, 4, 5
    SelectAll(0.5f);
    e.GrowSelection(1.5f);
    EXPECT_FLOAT_EQ(e.SelectionWeight[0], 0.5f);
    EXPECT_FLOAT_EQ(e.SelectionWeight[size_t(V(3, 3))], 0.75f);
    e.ClearSelection();
    EXPECT_FLOAT_EQ(e.SelectionWeight[0], 0.0f);
}

TEST_F(SculptEngineTest, AModelThatChangedUnderTheToolIsLeftAlone) {
    SelectAll(1);
    e.Mobility[5] = 0.25f;
    AppScene.AddVertex(7, 7, 7);
    e.UpdateMobility();
    EXPECT_FLOAT_EQ(e.Mobility[5], 0.25f);
    e.RebuildLists();
    EXPECT_TRUE(e.SelectedVertices.empty());
    e.UpdateSelectionNormals();
    e.DeformDab(paint::DrawDeform);
    e.SyncTexels(1);
    EXPECT_EQ(P(AppScene.Vertices.NValues - 1), cVec3(7, 7, 7));
    e.Activate();  // a new activation takes the model as it is
    EXPECT_TRUE(e.Fits());
}

TEST_F(SculptEngineTest, SelectionCentre) {
    SelectAll(0);
    for (int v : {V(0, 0), V(2, 0), V(2, 2)}) e.SelectionWeight[size_t(v)] = 1;
    e.RebuildLists();
    e.SnapshotPositions();
    ExpectNear(e.SelectionCentre(true), cVec3(4.0f / 3, 2.0f / 3, 0));
    e.SelectionWeight[size_t(V(2, 2))] = 0.5f;  // the only one whose ((1-w) w)^8 is not 0
    ExpectNear(e.SelectionCentre(false), cVec3(2, 2, 0));
    SelectAll(0);
    ExpectNear(e.SelectionCentre(true), cVec3(0, 0, 0));
    // With a mirror plane only the positive side counts.
    for (int v : {V(0, 0), V(3, 0)}) e.SelectionWeight[size_t(v)] = 1;
    e.RebuildLists();
    paint::SymmetryFlags = 1;
    paint::SymmetryCentre = cVec3(1.5f, 0, 0);
    paint::SetupMirrorPlane();
    ExpectNear(e.SelectionCentre(true), P(V(3, 0)));
}

TEST_F(SculptEngineTest, GradientRampsAndFillsThePlateaus) {
    Build(4);
    paint::ScreenProjection projection;
    projection.viewProjection = comms::cMat4::UniformScaling(0.1f);
    projection.width = projection.height = 200;
    paint::SetScreenProjectionOverride(&projection);
    e.GradientSelect(cVec3(1, 0, 0), cVec3(3, 0, 0));
    for (int y = 0; y <= 4; ++y) {
        const float expected[5] = {0, 0, 0.5625f, 1, 1};  // t^2 (2 - t)^2 at t = 0.5
        for (int x = 0; x <= 4; ++x) EXPECT_NEAR(e.SelectionWeight[size_t(V(x, y, 4))], expected[x], 1e-4f) << x << "," << y;
    }
    // Two clicks on one point give no direction: the weights stay.
    const std::vector<float> before = e.SelectionWeight;
    e.GradientSelect(cVec3(2, 2, 0), cVec3(2, 2, 0));
    EXPECT_EQ(e.SelectionWeight, before);
    paint::SetScreenProjectionOverride(nullptr);
}

TEST_F(SculptEngineTest, TransformsAreAbsoluteFromTheSnapshot) {
    SelectAll(0);
    const int full = V(1, 1), half = V(2, 1), frozen = V(1, 2);
    for (int v : {full, half, frozen}) e.SelectionWeight[size_t(v)] = 1;
    e.SelectionWeight[size_t(half)] = 0.5f;
    e.Mobility[size_t(frozen)] = 0;
    e.RebuildLists();
    e.SnapshotPositions();
    const cVec3 p0[3] = {P(full), P(half), P(frozen)};
    e.TranslateSelection(cVec3(0, 0, 2));
    e.TranslateSelection(cVec3(0, 0, 2));  // the same offset again: the same shape
    ExpectNear(P(full), p0[0] + cVec3(0, 0, 2));
    ExpectNear(P(half), p0[1] + cVec3(0, 0, 1));
    ExpectNear(P(frozen), p0[2]);

    // The gizmo's matrix, and the drag forms with no axis or no scale.
    e.TransformSelection(comms::cMat4::Translation(cVec3(4, 0, 0)));
    ExpectNear(P(full), p0[0] + cVec3(4, 0, 0));
    ExpectNear(P(half), p0[1] + cVec3(2, 0, 0));
    const cVec3 centre = e.SelectionCentre(true);
    e.RotateSelectionByDrag(centre + cVec3(1, 0, 0), cVec3(1, 0, 0));  // parallel: no axis
    ExpectNear(P(full), p0[0]);
    e.ScaleSelectionByDrag(centre, cVec3(1, 0, 0));  // starts on the centre
    ExpectNear(P(full), p0[0]);
    e.ScaleSelectionByDrag(centre + cVec3(1, 0, 0), cVec3(-1, 0, 0));  // ends on it: collapse
    ExpectNear(P(full), centre);
    // A quarter turn about z through the centre.
    e.RotateSelectionByDrag(centre + cVec3(1, 0, 0), cVec3(-1, 1, 0));
    const cVec3 d = p0[0] - centre;
    ExpectNear(P(full), centre + cVec3(-d.y, d.x, d.z));
    // Nothing selected: nothing moves.
    SelectAll(0);
    const cVec3 kept = P(full);
    e.TranslateSelection(cVec3(5, 5, 5));
    ExpectNear(P(full), kept);
}

TEST_F(SculptEngineTest, ATriangleGivesItsFirstCornerNoNormal) {
    e.Release();
    AppScene.Clear(true);
    AppScene.DisplayScale = 1;
    for (cVec3 p : {cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(0, 1, 0)}) AppScene.AddVertex(p.x, p.y, p.z);
    int first = -1;
    for (int k = 0; k < 3; ++k) {
        scene::FaceCorner c{};
        c.VertexIndex = uint32_t(k);
        c.NormalIndex = uint32_t(AppScene.AddNormal(1, 0, 0));
        const int ci = AppScene.AddCorner(c);
        if (!k) first = ci;
        AppScene.AddFaceCorner(0, ci);
    }
    AppScene.AddFaceCorner(0, first);
    e.Activate();
    for (int k = 0; k < 3; ++k) AppScene.Normals[k] = cVec3(1, 0, 0);
    SelectAll(1);
    e.UpdateSelectionNormals();
    ExpectNear(AppScene.Normals[0], cVec3(1, 0, 0));
    EXPECT_NEAR(std::fabs(AppScene.Normals[1].z), 1.0f, 1e-3f);
}

TEST_F(SculptEngineTest, BrushCallbacks) {
    paint::Stroke.SpotMode = true;
    paint::Stroke.CurPoint = paint::Stroke.PrevPoint = cVec3(0, 0, 0);
    paint::Stroke.Radius = 2;
    paint::DeformStrength = 1;
    ui::opt::GeneralPen.DeepDegree = 1;
    const cVec3 n(0, 0, 1);
    float slot = 1;
    // At the rim nothing moves and the slot is 0.
    for (auto fn : {paint::PlaneDeform, paint::InflateDeform, paint::FollowDeform, paint::FollowTangentDeform,
                    paint::DrawDeform, paint::SmoothFalloff}) {
        cVec3 p(2, 0, 1);
        slot = 1;
        EXPECT_EQ(fn(p, slot, n, AppScene), 0.0f);
        EXPECT_EQ(slot, 0.0f);
        ExpectNear(p, cVec3(2, 0, 1));
    }
    // Inflate is strongest at f = 0.5 and stays on the dab axis.
    const float d = std::sqrt(1 - std::sqrt(0.5f));
    cVec3 p(2 * d, 0, 0);
    EXPECT_NEAR(paint::InflateDeform(p, slot, n, AppScene), 0.25f, 1e-5f);
    ExpectNear(p, cVec3(2 * d + 0.25f * 2 * 0.1f, 0, 0));
    cVec3 onAxis(0, 0, 0.5f);
    paint::InflateDeform(onAxis, slot, n, AppScene);
    ExpectNear(onAxis, cVec3(0, 0, 0.5f));
    // Follow does nothing while the dab has not moved.
    cVec3 q(0.5f, 0, 0);
    paint::FollowDeform(q, slot, n, AppScene);
    ExpectNear(q, cVec3(0.5f, 0, 0));
    // The plane pulls half of f of the height.
    cVec3 r(0, 0, 1);
    const float f = paint::PlaneDeform(r, slot, n, AppScene);
    ExpectNear(r, cVec3(0, 0, 1 - f / 2));
    EXPECT_NEAR(slot, 0.2f * f, 1e-6f);
    paint::ResetStrokeState();
}

TEST_F(SculptEngineTest, DabMovesMobileVerticesOnly) {
    paint::Stroke.SpotMode = true;
    paint::Stroke.CurPoint = paint::Stroke.PrevPoint = cVec3(1.5f, 1.5f, 0);
    paint::Stroke.Radius = 1.5f;
    paint::DeformStrength = 1;
    ui::opt::GeneralPen.DeepDegree = 1;
    paint::DabFaceSet.ClearLists();
    for (int v : {V(1, 1), V(2, 1), V(1, 2)}) {
        paint::DabVertex dv;
        dv.Vertex = v;
        dv.Position = P(v);
        dv.Normal = cVec3(0, 0, 1);
        paint::DabFaceSet.Vertices.Add(dv);
    }
    paint::DabFaceSet.Faces.Add(4);
    e.Mobility[size_t(V(2, 1))] = 0.5f;
    e.Mobility[size_t(V(1, 2))] = 0;
    const cVec3 before = P(V(2, 1));
    e.DeformDab(paint::PlaneDeform);  // flat already: nothing to do
    ExpectNear(P(V(2, 1)), before);
    AppScene.Vertices[V(1, 1)].Position.z = 1;
    AppScene.Vertices[V(2, 1)].Position.z = 1;
    AppScene.Vertices[V(1, 2)].Position.z = 1;
    e.ClearStrokeCache();
    paint::Stroke.CurPoint = cVec3(1.5f, 1.5f, 0);
    e.DeformDab(paint::PlaneDeform);
    EXPECT_LT(P(V(1, 1)).z, 1.0f);
    EXPECT_NEAR(1 - P(V(2, 1)).z, (1 - P(V(1, 1)).z) / 2, 1e-5f);
    EXPECT_EQ(P(V(1, 2)).z, 1.0f);
    EXPECT_EQ(AppScene.Vertices[V(1, 1)].Mark, 0);
    paint::DabFaceSet.ClearLists();
    paint::ResetStrokeState();
}

TEST_F(SculptEngineTest, HandleWeights) {
    Build(2, true);
    const int grid = 9;
    // One handle: every vertex is its own.
    e.AddHandle(P(0), 0.5f, false);
    for (int v = 0; v < AppScene.Vertices.NValues; ++v) EXPECT_NEAR(e.SelectionWeight[size_t(v)], 1.0f, 1e-6f) << v;
    // Two handles: vertices connected to neither lie half-way (B = 0.5).
    e.AddHandle(P(8), 0.5f, false);
    EXPECT_EQ(e.currentHandle, 1);
    for (int v = grid; v < grid + 4; ++v) EXPECT_NEAR(e.SelectionWeight[size_t(v)], 0.5625f, 1e-5f) << v;
    EXPECT_GT(e.SelectionWeight[8], e.SelectionWeight[0]);
    // Distances run along the edges.
    std::vector<float> d;
    e.GeodesicDistances(0, d);
    EXPECT_FLOAT_EQ(d[8], 4.0f);
    EXPECT_EQ(d[grid], 0.0f);
    e.DeleteHandle(1);
    EXPECT_EQ(e.currentHandle, -1);
    EXPECT_EQ(e.handles.size(), 1u);
}

TEST_F(SculptEngineTest, StoreFilesRoundTripAndRefuse) {
    const std::string dir = testing_support::MakeTempDir("quil_sculpt_");
    const std::string vsel = dir + "/a.vsel", hand = dir + "/a.roi";
    SelectAll(0);
    e.SelectionWeight[3] = 0.25f;
    e.SelectionWeight[7] = -1;
    ASSERT_TRUE(e.SaveSelection(vsel.c_str()));
    e.AddHandle(P(0), 0.5f, false);
    e.AddHandle(P(15), 0.75f, false);
    ASSERT_TRUE(e.SaveHandles(hand.c_str()));
    const std::string vselBytes = testing_support::ReadFile(vsel);
    const std::string handBytes = testing_support::ReadFile(hand);
    ASSERT_EQ(vselBytes.size(), 8u + 16 * 4);
    EXPECT_EQ(vselBytes.substr(0, 4), "LESV");  // the tag value, little-endian
    ASSERT_EQ(handBytes.size(), 12u + 2 * 8);

    SelectAll(0);
    e.savedWeights.Clear();
    ASSERT_TRUE(e.LoadSelection(vsel.c_str()));
    EXPECT_FLOAT_EQ(e.SelectionWeight[3], 0.25f);
    EXPECT_FLOAT_EQ(e.SelectionWeight[7], -1.0f);
    EXPECT_EQ(e.savedWeights.NodesInUse(), 16);
    e.DeleteAllHandles();
    ASSERT_TRUE(e.LoadHandles(hand.c_str()));
    ASSERT_TRUE(e.LoadHandles(hand.c_str()));  // twice: no duplicates
    ASSERT_EQ(e.handles.size(), 2u);
    EXPECT_EQ(e.handles[1].vertex, 15);
    EXPECT_FLOAT_EQ(e.handles[1].radius, 0.75f);

    auto put = [&](const std::string& name, std::string bytes) {
        testing_support::PutFile(dir, name, bytes);
        return dir + "/" + name;
    };
    std::string otherCount = vselBytes;
    otherCount[4] = 9;
    std::string badRecord = handBytes;
    badRecord[12] = char(0x7F);  // vertex 127 of 16: skipped
    badRecord[20 + 4 + 3] = char(0xFF);  // radius NaN: skipped
    struct Case {
        const char* name;
        std::string path;
        bool handles;
        bool loads;
    } cases[] = {
        {"missing", dir + "/none.vsel", false, false},
        {"another vertex count", put("b.vsel", otherCount), false, false},
        {"cut short", put("c.vsel", vselBytes.substr(0, vselBytes.size() - 2)), false, false},
        {"longer than its count", put("d.vsel", vselBytes + "xx"), false, false},
        {"handles of another tag", put("e.roi", "HANX" + handBytes.substr(4)), true, false},
        {"handles cut short", put("f.roi", handBytes.substr(0, handBytes.size() - 3)), true, false},
        {"bad records skipped", put("g.roi", badRecord), true, true},
    };
    SelectAll(0.5f);
    e.DeleteAllHandles();
    for (const Case& c : cases) {
        EXPECT_EQ(c.handles ? e.LoadHandles(c.path.c_str()) : e.LoadSelection(c.path.c_str()), c.loads) << c.name;
        EXPECT_FLOAT_EQ(e.SelectionWeight[3], 0.5f) << c.name;
    }
    EXPECT_TRUE(e.handles.empty());
    testing_support::RemoveTree(dir);
}

TEST_F(SculptEngineTest, SyncWithoutFinalLeavesTheGeometryAndUntouchedTexels) {
    // Face 4 (the middle) with 2 x 2 micro-vertices and a block of layer 0.
    scene::FacePatch& face = AppScene.Faces[4];
    face.Width = face.Height = 2;
    face.MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(4 * sizeof(scene::PatchMicroVertex)));
    std::memset(static_cast<void*>(face.MicroVertices), 0, 4 * sizeof(scene::PatchMicroVertex));
    auto* data = static_cast<scene::LayerMicroVertex*>(::operator new(4 * sizeof(scene::LayerMicroVertex)));
    std::memset(static_cast<void*>(data), 0, 4 * sizeof(scene::LayerMicroVertex));
    face.LayerBlocks.Add(scene::FaceLayerBlock{data, 0, nullptr});
    AppScene.CurrentLayerId = 0;
    e.Activate();
    // A vertex far from face 4 moves.
    e.SavePosition(V(3, 3));
    AppScene.Vertices[V(3, 3)].Position.z = 1;
    std::vector<cVec3> positions, normals;
    for (auto& v : AppScene.Vertices) positions.push_back(v.Position);
    for (auto& n : AppScene.Normals) normals.push_back(n);
    e.SyncTexels(0);
    for (int v = 0; v < AppScene.Vertices.NValues; ++v) EXPECT_EQ(P(v), positions[size_t(v)]);
    for (int i = 0; i < AppScene.Normals.NValues; ++i) EXPECT_EQ(AppScene.Normals[i], normals[size_t(i)]);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(data[k].Displacement, cVec3(0, 0, 0));
    // A corner of face 4 moves: its texels follow, the geometry stays.
    e.SavePosition(V(2, 2));
    AppScene.Vertices[V(2, 2)].Position.z = 1;
    e.SyncTexels(0);
    EXPECT_EQ(P(V(2, 2)).z, 1.0f);
    EXPECT_GT(data[3].Displacement.z, 0.0f);
    EXPECT_GT(data[3].Displacement.z, data[0].Displacement.z);
    e.savedPositions.Clear();
}

TEST_F(SculptEngineTest, LeavingTheToolMovesTheTexelsOfMovedFacesOnly) {
    paint::AddLayer(AppScene, true, -1, 0);
    AppScene.CurrentLayerId = 0;
    for (int f : {0, 4}) {
        scene::FacePatch& face = AppScene.Faces[f];
        face.Width = face.Height = 2;
        face.MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(4 * sizeof(scene::PatchMicroVertex)));
        std::memset(static_cast<void*>(face.MicroVertices), 0, 4 * sizeof(scene::PatchMicroVertex));
        paint::GetFaceLayerData(AppScene, f, 0, true);
    }
    e.Activate();
    e.SavePosition(V(2, 2));
    AppScene.Vertices[V(2, 2)].Position.z = 1;
    e.SyncTexels(1);
    EXPECT_EQ(e.followedFaces, std::vector<int>{4});
    EXPECT_GT(paint::GetFaceLayerData(AppScene, 4, 0, false)->Data[3].Displacement.z, 0.0f);
    EXPECT_EQ(paint::GetFaceLayerData(AppScene, 0, 0, false)->Data[3].Displacement, cVec3(0, 0, 0));
    for (int v = 0; v < AppScene.Vertices.NValues; ++v) EXPECT_TRUE(std::isfinite(P(v).x)) << v;
    e.savedPositions.Clear();
}

// The gesture's undo step through the undo store, with the sculpt tool
// active.
class SculptGestureTest : public SculptEngineTest {
protected:
    std::string folder;
    paint::SculptTool tool;
    void SetUp() override {
        paint::ResetToolRegistryForTests();
        folder = std::filesystem::current_path().string() + "/sculpt_gesture_" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        app::SetUserDataFolderForTesting(folder.c_str());
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        scene::RegisterUndoMakers();
        SculptEngineTest::SetUp();
        paint::RegisterTool(&tool, "SculptTool");
        paint::ActivateToolByName("SculptTool");
    }
    void TearDown() override {
        paint::ResetToolRegistryForTests();
        SculptEngineTest::TearDown();
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
    }
    static std::string StepTag(int n) {
        WaitForAsyncWrites();
        return testing_support::ReadFile(scene::UndoStepFileName(n)).substr(0, 4);
    }
};

TEST_F(SculptGestureTest, OneGestureIsOneUndoStep) {
    ASSERT_TRUE(tool.IsActive());
    // Weights only: one "VSEL" step that undoes to the earlier weights.
    e.SelectionWeight[5] = 0.5f;
    e.GrowSelection(1.5f);
    e.GrowSelection(1.2f);
    e.CommitGesture();
    EXPECT_EQ(scene::UndoStore().cursor, 1);
    EXPECT_EQ(StepTag(0), "LESV");
    EXPECT_FLOAT_EQ(e.SelectionWeight[5], 0.9f);
    scene::UndoStep();
    EXPECT_FLOAT_EQ(e.SelectionWeight[5], 0.5f);
    EXPECT_EQ(e.SelectedVertices, std::vector<int>{5});

    // A move with weight changes in the same gesture: one "VERT" step.
    const int before = scene::UndoStore().cursor;
    const cVec3 p = P(5);
    e.SnapshotPositions();
    e.GrowSelection(2.0f);
    e.TranslateSelection(cVec3(0, 0, 1));
    e.TranslateSelection(cVec3(0, 0, 2));
    e.CommitGesture();
    e.CommitGesture();  // nothing new: no step
    EXPECT_EQ(scene::UndoStore().cursor, before + 1);
    EXPECT_EQ(StepTag(before), "TREV");
    scene::UndoStep();
    EXPECT_EQ(P(5), p);
}

}  // namespace

namespace {

// The tool's hooks over the engine: the gradient's two clicks, handles added
// by a press and deleted by ".", the store files by mode and the gizmos by
// state.
class SculptToolInputTest : public SculptEngineTest {
protected:
    paint::SculptTool tool;
    void TearDown() override {
        tool.RemoveGizmos();
        paint::SculptMode = 3;
        paint::SelTransformMode = 0;
        paint::SculptState = paint::SculptToolState{};
        AppScene.PenHit = scene::SurfacePick{};
        SculptEngineTest::TearDown();
    }
    void PressAt(const cVec3& p) {
        AppScene.PenHit.Hit = 1;
        AppScene.PenHit.Point = p;
        tool.OnLeftButtonDown();
    }
};

TEST_F(SculptToolInputTest, GradientTakesTwoClicks) {
    paint::ScreenProjection projection;
    projection.viewProjection = comms::cMat4::UniformScaling(0.1f);
    projection.width = projection.height = 200;
    paint::SetScreenProjectionOverride(&projection);
    paint::SculptMode = 1;
    paint::SelTransformMode = 1;
    PressAt(cVec3(1, 0, 0));
    EXPECT_EQ(paint::SculptState.gradientClicks, 1);
    EXPECT_TRUE(e.SelectedVertices.empty());
    PressAt(cVec3(2, 0, 0));
    EXPECT_EQ(paint::SculptState.gradientClicks, 0);
    EXPECT_FLOAT_EQ(e.SelectionWeight[size_t(V(3, 2))], 1.0f);
    EXPECT_FLOAT_EQ(e.SelectionWeight[size_t(V(0, 2))], 0.0f);
    // A press off the model stores nothing.
    AppScene.PenHit.Hit = 0;
    tool.OnLeftButtonDown();
    EXPECT_EQ(paint::SculptState.gradientClicks, 0);
    paint::SetScreenProjectionOverride(nullptr);
}

TEST_F(SculptToolInputTest, HandlesByPressAndPeriodKeyAndStoreFilesByMode) {
    paint::SculptMode = 2;
    PressAt(cVec3(3, 3, 0));
    ASSERT_EQ(e.handles.size(), 1u);
    EXPECT_EQ(e.handles[0].vertex, V(3, 3));
    EXPECT_EQ(e.currentHandle, 0);

    const std::string dir = testing_support::MakeTempDir("quil_sculpt_tool_");
    const std::string hand = dir + "/h.roi", vsel = dir + "/s.vsel";
    tool.SaveStoreFile(hand.c_str());
    paint::SculptMode = 1;
    tool.SaveStoreFile(vsel.c_str());
    EXPECT_EQ(testing_support::ReadFile(hand).substr(0, 4), "DNAH");
    EXPECT_EQ(testing_support::ReadFile(vsel).substr(0, 4), "LESV");
    EXPECT_FALSE(tool.LoadStoreFile(hand.c_str()));  // not a selection file

    paint::SculptMode = 2;
    EXPECT_TRUE(tool.OnKeyDown(0xBE));
    EXPECT_TRUE(e.handles.empty());
    EXPECT_EQ(e.currentHandle, -1);
    EXPECT_TRUE(tool.OnKeyDown(0xBE));  // nothing to delete: still taken
    EXPECT_FALSE(tool.OnKeyDown('D'));
    EXPECT_TRUE(tool.LoadStoreFile(hand.c_str()));
    EXPECT_EQ(e.handles.size(), 1u);
    testing_support::RemoveTree(dir);
}

TEST_F(SculptToolInputTest, GizmosFollowTheStep) {
    paint::SculptMode = 1;
    SelectAll(1);
    struct Case {
        int step;
        bool move, rotate, scale;
    } cases[] = {{2, true, false, false}, {3, false, true, false}, {4, false, false, true}, {0, false, false, false}};
    for (const Case& c : cases) {
        paint::SelTransformMode = c.step;
        tool.ProcessInput();
        EXPECT_EQ(tool.moveGizmo != nullptr, c.move) << c.step;
        EXPECT_EQ(tool.rotateGizmo != nullptr, c.rotate) << c.step;
        EXPECT_EQ(tool.scaleGizmo != nullptr, c.scale) << c.step;
    }
    // The move gizmo sits at the selection's centre; moving it moves the
    // selection by the same offset.
    paint::SelTransformMode = 2;
    tool.ProcessInput();
    ASSERT_NE(tool.moveGizmo, nullptr);
    ExpectNear(paint::SculptState.gizmoPosition, cVec3(1.5f, 1.5f, 0));
    const cVec3 p = P(5);
    paint::SculptState.gizmoPosition += cVec3(0, 0, 1);
    tool.ProcessInput();
    ExpectNear(P(5), p + cVec3(0, 0, 1));
    e.savedPositions.Clear();
}

}  // namespace

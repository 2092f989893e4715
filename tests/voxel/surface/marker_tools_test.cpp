// The marker tools: the outline of the painted marker and when it is built
// again, clearing the marker, the pen profile factor, the mode lists, and
// the hole, reconstruct and bridge tools on a polygonised ball with their
// undo step.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cmath>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "app/frame/paint_room_state.h"
#include "comms/io/polymesh.h"
#include "scene/file/undo_store.h"
#include "tests/support/poly_mesh_checks.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/surface/hand_mesh.h"
#include "tests/voxel/surface_fixture.h"
#include "ui/options/option_values.h"
#include "voxel/brush/tool_input.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/surface/edit_primitives.h"
#include "voxel/surface/marker_tools.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel::testing {
namespace {

class MarkerTools : public UndoSurfaceScene {
protected:
    // A triangle of three new vertices (x, y, z, weight each), in order.
    static void Tri(CellMesh& m, std::initializer_list<std::array<float, 4>> corners, float nz = 1) {
        int ids[3], k = 0;
        for (const auto& c : corners) ids[k++] = Vertex(m, c[0], c[1], c[2], 0, 0, nz, uint16_t(c[3]));
        Triangle(m, ids[0], ids[1], ids[2]);
    }
    void SetUp() override {
        UndoSurfaceScene::SetUp();
        MarkerBoundary() = MarkerBoundaryCache{};
    }
    void TearDown() override {
        MarkerBoundary() = MarkerBoundaryCache{};
        CurrentVolumeAlt = nullptr;
        UndoSurfaceScene::TearDown();
    }

    // A ball in surface mode, current and owned by a layer.
    VolumeObject* MakeBall() {
        VolumeObject* v = NewSurfaceVolume();
        PolygoniseField(*v, -1, 0, testing::Ball(0.3f, -0.2f, 0.1f, 5.5f));
        v->volumeId = 40 + VolumeList.Count();
        AddBranch(&VoxLayerTree, v)->VobID = v->volumeId;
        CurrentVolume = CurrentVolumeAlt = v;
        return v;
    }
    // Weight w on every vertex the test picks.
    template <class F>
    static void Paint(VolumeObject& v, uint16_t w, F&& pick) {
        VolumeObject::CellTable::Iterator it;
        v.cells.Begin(it);
        while (auto* node = v.cells.NextNode(it)) {
            if (!node->value || !node->value->mesh) continue;
            CellMesh& m = *node->value->mesh;
            for (int i = 0; i < m.vertices.Count(); ++i)
                if (pick(m.vertices[i].position)) m.vertices[i].freeze = w;
        }
    }
    static int Holes(VolumeObject& v) {
        int largest = 0, smallest = 0, holes = 0;
        v.CountSurfaceHoles(largest, smallest, holes);
        return holes;
    }
    static int MaxWeight(VolumeObject& v) {
        int w = 0;
        VolumeObject::CellTable::Iterator it;
        v.cells.Begin(it);
        while (auto* node = v.cells.NextNode(it))
            if (node->value && node->value->mesh)
                for (int i = 0; i < node->value->mesh->vertices.Count(); ++i)
                    w = std::max(w, int(node->value->mesh->vertices[i].freeze));
        return w;
    }
    // Every cell's vertices and live triangles, by cell key.
    static std::map<std::tuple<int, int, int>, std::vector<float>> Cells(VolumeObject& v) {
        std::map<std::tuple<int, int, int>, std::vector<float>> out;
        VolumeObject::CellTable::Iterator it;
        v.cells.Begin(it);
        while (auto* node = v.cells.NextNode(it)) {
            if (!node->value || !node->value->mesh) continue;
            const CellMesh& m = *node->value->mesh;
            std::vector<float>& d = out[{int(node->key.k1), int(node->key.k2), int(node->key.k3)}];
            for (int t = 0; t + 2 < m.indices.Count(); t += 3) {
                const int a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
                if (a == b || b == c || a == c) continue;
                for (int k : {a, b, c})
                    for (float p : m.vertices[k].position) d.push_back(p);
            }
        }
        return out;
    }
};

TEST_F(MarkerTools, BoundarySegmentsFollowTheIsoLine) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    // Weights of the three corners and the segments the triangle gives.
    struct Case {
        uint16_t a, b, c;
        int segments;
    } cases[] = {
        {0, 0, 0, 0}, {65535, 65535, 65535, 0}, {65535, 0, 0, 1}, {0, 40000, 40000, 1}, {0x7FFF, 0, 0, 1},
    };
    for (const Case& c : cases) {
        m.vertices.Free();
        m.indices.Free();
        Tri(m, {{0, 0, 0, float(c.a)}, {4, 0, 0, float(c.b)}, {0, 4, 0, float(c.c)}});
        std::vector<comms::cVec3> points;
        CollectMarkerBoundary(*v, points);
        ASSERT_EQ(int(points.size()), 2 * c.segments) << c.a << " " << c.b << " " << c.c;
        if (c.a == 65535 && c.segments == 1) {
            // The crossing lies where the weight falls to 0x7FFF.
            const float t = (65535.0f - 0x7FFF) / 65535.0f;
            EXPECT_NEAR(points[0].x, 4 * t, 1e-4f);
            EXPECT_NEAR(points[1].y, 4 * t, 1e-4f);
        }
        if (c.a == 0x7FFF) {
            // A corner exactly at the level holds both crossings.
            EXPECT_NEAR(points[0].x, 0, 1e-6f);
            EXPECT_NEAR(points[1].x, 0, 1e-6f);
        }
    }
}

TEST_F(MarkerTools, TheOutlineIsRebuiltOnlyWhenTheKeyMoves) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    Tri(m, {{0, 0, 0, 65535}, {4, 0, 0, 0}, {0, 4, 0, 0}});
    DrawMarkerBoundary(*v, false);
    ASSERT_EQ(MarkerBoundary().rebuilds, 1);
    ASSERT_EQ(MarkerBoundary().points.size(), 2u);
    // Painting alone keeps the list.
    m.vertices[1].freeze = 65535;
    DrawMarkerBoundary(*v, false);
    EXPECT_EQ(MarkerBoundary().rebuilds, 1);
    // A move below a thousandth of the trace keeps it, a larger one rebuilds.
    comms::cMat4 t = comms::cMat4::Identity;
    t.m[0] = 1.0004f;
    ASSERT_TRUE(v->SetTransform(t));
    DrawMarkerBoundary(*v, false);
    EXPECT_EQ(MarkerBoundary().rebuilds, 1);
    t.m[0] = 1.01f;
    ASSERT_TRUE(v->SetTransform(t));
    DrawMarkerBoundary(*v, false);
    EXPECT_EQ(MarkerBoundary().rebuilds, 2);
    // A new undo position rebuilds; so does a replayed pointer that moves.
    scene::UndoStore().cursor += 1;
    DrawMarkerBoundary(*v, false);
    EXPECT_EQ(MarkerBoundary().rebuilds, 3);
    app::Frame().syntheticStroke = true;
    app::Frame().pointer[0] = 50;
    DrawMarkerBoundary(*v, false);
    app::Frame().syntheticStroke = false;
    EXPECT_EQ(MarkerBoundary().rebuilds, 4);
    // Nothing while an undo step is applied.
    VoxelUndoApplying = true;
    scene::UndoStore().cursor += 1;
    DrawMarkerBoundary(*v, false);
    VoxelUndoApplying = false;
    EXPECT_EQ(MarkerBoundary().rebuilds, 4);
}

TEST_F(MarkerTools, ClearingKeepsWeightOneAndLeavingClearsInVoxelModeOnly) {
    VolumeObject* v = NewSurfaceVolume();
    VolumeObject* hidden = NewSurfaceVolume();
    hidden->visible = 0;
    {
        CellMesh& m = MeshAt(*v, 0, 0, 0);
        Tri(m, {{0, 0, 0, 65535}, {4, 0, 0, 1}, {0, 4, 0, 0}}, 1.5f);
    }
    {
        CellMesh& clean = MeshAt(*v, 1, 0, 0);
        Tri(clean, {{8, 0, 0, 0}, {9, 0, 0, 0}, {8, 1, 0, 0}});
    }
    {
        CellMesh& other = MeshAt(*hidden, 0, 0, 0);
        Tri(other, {{0, 0, 0, 65535}, {1, 0, 0, 0}, {0, 1, 0, 0}});
    }
    const auto vertex = [](VolumeObject* w, int i) -> CellVertex& { return w->FindCell(0, 0, 0)->mesh->vertices[i]; };

    ClearMarkersOfVisibleVolumes();
    EXPECT_EQ(vertex(v, 0).freeze, 0);
    EXPECT_NEAR(Length(vertex(v, 0).normal), 1.0f, 1e-5f);
    EXPECT_EQ(vertex(v, 1).freeze, 1);
    EXPECT_NE(v->FindCell(0, 0, 0)->backup, nullptr);
    EXPECT_EQ(v->FindCell(1, 0, 0)->backup, nullptr);
    EXPECT_EQ(vertex(hidden, 0).freeze, 65535);

    // Leaving a marker tool clears only in voxel mode.
    PaintHoleTool tool;
    CurrentVolume = v;
    vertex(v, 0).freeze = 65535;
    tool.OnDeactivate();
    EXPECT_EQ(vertex(v, 0).freeze, 65535);
    v->surfaceMode = 0;
    tool.OnDeactivate();
    EXPECT_EQ(vertex(v, 0).freeze, 0);
    EXPECT_EQ(vertex(v, 1).freeze, 1);
    CommitVolumeBackups();
}

TEST_F(MarkerTools, PenProfileScaleOnALinearProfile) {
    const auto linear = [](float x) { return 1.0f - x; };
    EXPECT_NEAR(PenProfileScaleOf(linear, 0), 2.0f, 1e-4f);
    // Reaching one half between two samples interpolates the radius.
    const auto steep = [](float x) { return x < 0.72f ? 1.0f : 0.0f; };
    EXPECT_NEAR(PenProfileScaleOf(steep, 2), 1.0f / 0.725f, 1e-4f);
    EXPECT_EQ(PenProfileScaleOf(linear, 6), 1.0f);
    EXPECT_EQ(PenProfileScaleOf([](float) { return 0.2f; }, 0), 1.0f);
}

// The half-radius answer reaches the voxel tool's frame-step query, and the
// pen profile factor its frame-step factor, while the tool is current.
TEST_F(MarkerTools, TheVoxelToolAsksTheCurrentToolsAnswers) {
    VoxLayerTool layer;
    VoxIndentTool indent;
    VoxExtrudeTool extrude;
    PaintHoleTool hole;
    ReconstructTool reconstruct;
    BridgeTool bridge;
    struct Case {
        VoxelExtension* tool;
        bool halfRadius;
        bool profile;  // the pen profile rule, else 1
    } cases[] = {{&layer, true, true},        {&indent, true, true},   {&extrude, true, true},
                 {&hole, true, false},        {&reconstruct, false, false}, {&bridge, false, false}};
    VoxelExtension* const was = CurrentVoxExtension;
    for (const Case& c : cases) {
        CurrentVoxExtension = c.tool;
        EXPECT_EQ(GetVoxelTool().UsesStrokeOffset(), c.halfRadius) << c.tool->GetName();
        const float expected = c.profile ? MarkerPenProfileScale() : 1.0f;
        EXPECT_FLOAT_EQ(CurrentVoxExtension->FrameStepFactor(), expected) << c.tool->GetName();
    }
    CurrentVoxExtension = nullptr;
    EXPECT_FALSE(GetVoxelTool().UsesStrokeOffset());
    CurrentVoxExtension = was;
}

TEST_F(MarkerTools, ToolsTakeTheirPlacesInTheModeLists) {
    RegisterBuiltInExtensions();
    const auto listed = [](bool voxel, bool beta) {
        const bool was = ui::opt::ShowBetaTools;
        ui::opt::ShowBetaTools = beta;
        Enumerator list;
        list.Add("*Objects", voxel ? -3 : -5);
        if (!voxel) list.Add("*LC", -3);
        MergeExtensionsIntoList(list, voxel, !voxel, false);
        ui::opt::ShowBetaTools = was;
        std::vector<std::string> names;
        for (int i = 0; i < list.OwnCount(); ++i) names.push_back(list.GetName(i));
        return names;
    };
    const std::vector<std::string> voxelList = listed(true, false);
    EXPECT_EQ(std::vector<std::string>(voxelList.begin(), voxelList.begin() + 4),
              (std::vector<std::string>{"*Objects", "VoxExtrude", "VoxLayer", "VoxIndent"}));
    for (const char* n : {"PaintHole", "Reconstruct", "Bridge"})
        EXPECT_EQ(std::count(voxelList.begin(), voxelList.end(), n), 0) << n;
    const std::vector<std::string> surface = listed(false, true);
    for (const char* n : {"VoxExtrude", "VoxLayer", "VoxIndent", "PaintHole", "Reconstruct", "Bridge"})
        EXPECT_EQ(std::count(surface.begin(), surface.end(), n), 1) << n;
    for (int i = 0; i < VoxelExtensionCount(); ++i)
        if (auto* tool = dynamic_cast<MarkerToolBase*>(VoxelExtensionAt(i))) {
            EXPECT_EQ(tool->EmulatedMode(), 53);
            EXPECT_FALSE(tool->IsBetaTool());
            EXPECT_FALSE(tool->HasVoxelTarget());
            EXPECT_TRUE(tool->IsAirbrushStroke()) << tool->GetName();
            EXPECT_TRUE(tool->SnapsMidPoints());
        }
}

TEST_F(MarkerTools, PaintHoleCutsAndUndoRestoresEveryCell) {
    VolumeObject* v = MakeBall();
    ASSERT_EQ(Holes(*v), 0);
    const auto before = Cells(*v);
    Paint(*v, 65535, [](const float* p) { return p[0] > 3.0f; });
    PaintHoleTool tool;
    tool.Apply();
    EXPECT_EQ(Holes(*v), 1);
    EXPECT_GT(MaxWeight(*v), 0);  // the marker stays on the rim without remeshing
    EXPECT_EQ(scene::UndoStore().cursor, 1);
    scene::UndoStep();
    EXPECT_TRUE(Cells(*v) == before);
    EXPECT_EQ(Holes(*v), 0);

    // Remeshing closes the cut again and clears the marker.
    Paint(*v, 65535, [](const float* p) { return p[0] > 3.0f; });
    PaintHoleTool::RemeshCutArea = true;
    tool.Apply();
    PaintHoleTool::RemeshCutArea = false;
    EXPECT_EQ(Holes(*v), 0);
    EXPECT_EQ(MaxWeight(*v), 0);
    // Without a marked vertex nothing changes and no step is written.
    const int steps = scene::UndoStore().cursor;
    tool.Apply();
    EXPECT_EQ(scene::UndoStore().cursor, steps);
}

TEST_F(MarkerTools, BridgeJoinsTwoPatchesAndFallsBackOnOne) {
    VolumeObject* v = MakeBall();
    Paint(*v, 65535, [](const float* p) { return p[0] > 3.5f || p[0] < -3.0f; });
    BridgeTool bridge;
    bridge.Apply();
    EXPECT_EQ(Holes(*v), 0);
    EXPECT_EQ(MaxWeight(*v), 0);
    ExpectVolumeClosedAndWelded(*v);
    CommitVolumeBackups();

    VolumeObject* w = MakeBall();
    Paint(*w, 65535, [](const float* p) { return p[1] > 3.5f; });
    bridge.Apply();
    EXPECT_EQ(Holes(*w), 0);
    EXPECT_EQ(MaxWeight(*w), 0);
    CommitVolumeBackups();
}

TEST_F(MarkerTools, ReconstructRefillsTheMarkedArea) {
    for (float detail : {0.0f, 0.7f}) {
        VolumeObject* v = MakeBall();
        Paint(*v, 65535, [](const float* p) { return p[2] > 3.0f; });
        ReconstructTool tool;
        ReconstructTool::Detail = detail;
        ui::opt::GeneralPen.PenRadius = 5.0f;
        tool.Apply();
        EXPECT_EQ(Holes(*v), 0) << detail;
        EXPECT_EQ(MaxWeight(*v), 0) << detail;
        CommitVolumeBackups();
    }
}

// Mean distance from the ball's centre of the shell vertices of one layer.
float MeanRadius(const comms::PolyMesh& mesh, const std::vector<int>& layerOf, int layer) {
    double sum = 0;
    int n = 0;
    for (int i = 0; i < mesh.positions.count; ++i) {
        if (layerOf[i] != layer) continue;
        const comms::cVec3 p = mesh.positions[i];
        sum += std::sqrt((p.x - 0.3) * (p.x - 0.3) + (p.y + 0.2) * (p.y + 0.2) + (p.z - 0.1) * (p.z - 0.1));
        ++n;
    }
    return n ? float(sum / n) : 0.0f;
}

TEST_F(MarkerTools, LayerShellOverACapAndOverTheWholeBall) {
    VolumeObject* v = MakeBall();
    Paint(*v, 65535, [](const float* p) { return p[0] > 3.0f; });
    comms::PolyMesh cap;
    std::vector<int> layerOf;
    ASSERT_TRUE(BuildMarkerShell(*v, 1.0f, 0.5f, 2.0f, false, false, cap, &layerOf));
    EXPECT_TRUE(testing_support::IsClosedPolyMesh(cap));
    // Raised off the surface: layer 0 at the offset, layer 3 a thickness on.
    EXPECT_NEAR(MeanRadius(cap, layerOf, 0), 5.5f + 0.5f, 0.35f);
    EXPECT_NEAR(MeanRadius(cap, layerOf, 3), 5.5f + 2.5f, 0.35f);
    // As a surface the walls have three rows.
    comms::PolyMesh surface;
    ASSERT_TRUE(BuildMarkerShell(*v, 1.0f, 0.5f, 2.0f, false, true, surface, nullptr));
    EXPECT_TRUE(testing_support::IsClosedPolyMesh(surface));
    EXPECT_GT(surface.polygons.count, cap.polygons.count);

    // The whole ball marked: two sheets, no walls.
    Paint(*v, 65535, [](const float*) { return true; });
    comms::PolyMesh whole;
    ASSERT_TRUE(BuildMarkerShell(*v, 1.0f, 0.5f, 2.0f, false, false, whole, &layerOf));
    int triangles = 0, polygons = 0;
    VolumeObject::CellTable::Iterator it;
    v->cells.Begin(it);
    while (auto* node = v->cells.NextNode(it))
        if (node->value && node->value->mesh) triangles += node->value->mesh->indices.Count() / 3;
    for (int i = 0; i < whole.polygons.count; i += whole.polygons[i].a + 1) ++polygons;
    EXPECT_EQ(polygons, 2 * triangles);
    // Inverted, nothing is left to build.
    comms::PolyMesh none;
    EXPECT_FALSE(BuildMarkerShell(*v, 1.0f, 0.5f, 2.0f, true, false, none, nullptr));
}

TEST_F(MarkerTools, LayerApplyMakesASpaceCopyAndIndentPressesIn) {
    VolumeObject* v = MakeBall();
    v->surfaceMode = 0;
    v->name.Set("Ball");
    VoxTreeBranch* ball = VoxLayerTree.ChildObjects[0];
    ball->Name.Set("Ball");
    Paint(*v, 65535, [](const float* p) { return p[0] > 4.0f; });
    VoxLayerTool layer;
    layer.Thickness = 0;
    layer.Apply();
    EXPECT_EQ(VoxLayerTree.ChildObjects.Count(), 1);  // nothing for a thickness of 0
    layer.Thickness = 2.0f;
    layer.Apply();
    ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 2);
    VoxTreeBranch* made = VoxLayerTree.ChildObjects[1];
    EXPECT_EQ(made, layer.lastLayer);
    EXPECT_STREQ(made->Name.c_str(), "Ball_space_copy");
    ASSERT_NE(made->volume, nullptr);
    // Thickness 2 in a volume of one voxel per unit: refined three times.
    EXPECT_NEAR(made->volume->scale, 1.0f / 3.0f, 1e-4f);
    // Matter inside the shell just above the cap, none beside the ball.
    comms::cVec3 inShell(0.3f + 5.5f + 1.5f, -0.2f, 0.1f), beside(0.3f - 5.5f - 1.5f, -0.2f, 0.1f);
    made->volume->WorldToVolume(inShell);
    made->volume->WorldToVolume(beside);
    EXPECT_GT(made->volume->SampleTrilinear(inShell.x, inShell.y, inShell.z, false), 32768.0f);
    EXPECT_LT(made->volume->SampleTrilinear(beside.x, beside.y, beside.z, false), 32768.0f);
    // The marker stays on the source surface.
    EXPECT_GT(MaxWeight(*v), 0x7FFF);

    // The indent builds a shell reaching 3 into the surface for the layer
    // subtraction and clears the marker.
    CurrentVolume = CurrentVolumeAlt = v;
    VoxIndentTool indent;
    indent.IndentDepth = 3.0f;
    const int layers = VoxLayerTree.ChildObjects.Count();
    indent.Apply();
    EXPECT_EQ(MaxWeight(*v), 0);
    EXPECT_EQ(indent.lastLayer, nullptr);
    EXPECT_EQ(indent.LayerOffset, -3.0f);
    EXPECT_EQ(indent.Thickness, 6.0f);
    EXPECT_FALSE(VoxLayerTool::InvertMarked);
    EXPECT_GE(VoxLayerTree.ChildObjects.Count(), layers);
    CommitVolumeBackups();
}

TEST(MarkerExtrude, BandRowsAndRimSmoothing) {
    // A flat area with Offset 0 still gets four rows, crowded at both ends.
    ASSERT_EQ(ExtrudeBandRows(0.0f), 4);
    const float flat[] = {0, 0.005f, 0.5f, 0.995f, 1};
    for (int r = 0; r <= 4; ++r) EXPECT_FLOAT_EQ(ExtrudeRowParameter(r, 4), flat[r]) << r;
    EXPECT_EQ(ExtrudeBandRows(2.7f), 6);
    EXPECT_EQ(ExtrudeBandRows(-2.7f), 6);
    struct Case {
        float smoothEdge;
        bool smooths;
        int passes;
        float strength;
    } cases[] = {{1.0f, true, 17, 8.0f / 17}, {0.5f, true, 11, 0.875f}, {0.0f, false, 0, 0}, {-1.0f, false, 0, 0}};
    for (const Case& c : cases) {
        int passes = -1;
        float strength = -1;
        EXPECT_EQ(ExtrudeRimSmoothing(c.smoothEdge, passes, strength), c.smooths) << c.smoothEdge;
        EXPECT_EQ(passes, c.passes) << c.smoothEdge;
        EXPECT_FLOAT_EQ(strength, c.strength) << c.smoothEdge;
    }
}

// The largest and smallest x over the live triangles' corners.
std::pair<float, float> XRange(VolumeObject& v) {
    float lo = 1e9f, hi = -1e9f;
    VolumeObject::CellTable::Iterator it;
    v.cells.Begin(it);
    while (auto* node = v.cells.NextNode(it)) {
        if (!node->value || !node->value->mesh) continue;
        const CellMesh& m = *node->value->mesh;
        for (int i = 0; i < m.indices.Count(); ++i) {
            const float x = m.vertices[m.indices[i]].position[0];
            lo = std::min(lo, x), hi = std::max(hi, x);
        }
    }
    return {lo, hi};
}

TEST_F(MarkerTools, ExtrudeMovesTheMarkedAreaAndUndoRestoresIt) {
    VolumeObject* v = MakeBall();
    const auto before = Cells(*v);
    const auto range = XRange(*v);
    Paint(*v, 65535, [](const float* p) { return p[0] > 3.5f; });
    VoxExtrudeTool tool;
    VoxExtrudeTool::ExtrudeDir = 3;  // "seAlongX"
    tool.SmoothEdge = 0;
    tool.Apply();
    VoxExtrudeTool::ExtrudeDir = 0;
    // The marked cap moves out by the offset along X; the band closes the
    // surface and the marker is gone.
    const auto moved = XRange(*v);
    EXPECT_NEAR(moved.second, range.second + 1.0f, 1e-4f);
    EXPECT_NEAR(moved.first, range.first, 1e-4f);
    EXPECT_EQ(Holes(*v), 0);
    EXPECT_EQ(MaxWeight(*v), 0);
    ExpectVolumeClosedAndWelded(*v);
    // The step before the change, the step of its cells and the marker that
    // joins them: one undo takes all back.
    EXPECT_EQ(scene::UndoStore().cursor, 3);
    scene::UndoStep();
    EXPECT_TRUE(Cells(*v) == before);

    // Along the normals with the band smoothed the result stays closed and
    // finite.
    Paint(*v, 65535, [](const float* p) { return p[1] > 3.0f; });
    tool.SmoothEdge = 1;
    tool.Offset = -1.5f;
    tool.Apply();
    EXPECT_EQ(scene::UndoStore().cursor, 3);  // the undone steps were dropped
    EXPECT_EQ(MaxWeight(*v), 0);
    for (const auto& [key, corners] : Cells(*v))
        for (float c : corners) ASSERT_TRUE(std::isfinite(c));
    ExpectVolumeClosedAndWelded(*v);
    CommitVolumeBackups();
}

// The undo step is written before the volume goes into surface mode, so
// one undo gives a voxel-mode volume back in voxel mode with its cells.
TEST_F(MarkerTools, ExtrudeUndoPutsAVoxelModeVolumeBack) {
    VolumeObject* v = MakeBall();
    v->surfaceMode = 0;
    const auto before = Cells(*v);
    Paint(*v, 65535, [](const float* p) { return p[0] > 3.5f; });
    VoxExtrudeTool tool;
    VoxExtrudeTool::ExtrudeDir = 3;  // "seAlongX"
    tool.SmoothEdge = 0;
    tool.Apply();
    VoxExtrudeTool::ExtrudeDir = 0;
    EXPECT_EQ(v->surfaceMode, 1);
    EXPECT_FALSE(Cells(*v) == before);
    scene::UndoStep();
    EXPECT_EQ(v->surfaceMode, 0);
    EXPECT_TRUE(Cells(*v) == before);
    CommitVolumeBackups();
}

TEST_F(MarkerTools, ExtrudeAlongTheNormalsMovesTheCapTipByTheOffset) {
    VolumeObject* v = MakeBall();
    const auto range = XRange(*v);
    Paint(*v, 65535, [](const float* p) { return p[0] > 3.5f; });
    VoxExtrudeTool tool;
    VoxExtrudeTool::ExtrudeDir = 0;
    tool.SmoothEdge = 0;
    tool.Offset = 1.0f;
    tool.Apply();
    // The tip of a cap on the +X side has its normal along X, so it moves out
    // by the offset; the sides of the cap move less far.
    const auto moved = XRange(*v);
    EXPECT_NEAR(moved.second, range.second + 1.0f, 0.05f);
    EXPECT_NEAR(moved.first, range.first, 1e-4f);
    ExpectVolumeClosedAndWelded(*v);
    CommitVolumeBackups();
}

TEST_F(MarkerTools, ExtrudeWithXSymmetryMovesBothSidesApart) {
    VolumeObject* v = MakeBall();
    const auto range = XRange(*v);
    Paint(*v, 65535, [](const float* p) { return std::fabs(p[0]) > 3.5f; });
    paint::SymmetryFlags = 1;
    VoxExtrudeTool tool;
    VoxExtrudeTool::ExtrudeDir = 3;
    tool.SmoothEdge = 0;
    tool.Apply();
    VoxExtrudeTool::ExtrudeDir = 0;
    paint::SymmetryFlags = 0;
    const auto moved = XRange(*v);
    EXPECT_NEAR(moved.second, range.second + 1.0f, 1e-4f);
    EXPECT_NEAR(moved.first, range.first - 1.0f, 1e-4f);
    ExpectVolumeClosedAndWelded(*v);
    CommitVolumeBackups();
}

TEST_F(MarkerTools, ExtrudeRefusesBadValuesAndCellOverflow) {
    VolumeObject* v = MakeBall();
    Paint(*v, 65535, [](const float* p) { return p[0] > 3.5f; });
    const auto before = Cells(*v);
    VoxExtrudeTool tool;
    struct Case {
        float offset;
        int dir;
        uint8_t flatten;
        int steps;  // undo steps after it: an offset of 0 stops after the step
    } cases[] = {{0.0f, 0, 0, 1}, {std::nanf(""), 0, 0, 1}, {1.0f, 6, 0, 1}, {1.0f, -1, 0, 1}};
    for (const Case& c : cases) {
        tool.Offset = c.offset;
        VoxExtrudeTool::ExtrudeDir = c.dir;
        tool.FlatternExtrudedPart = c.flatten;
        tool.Apply();
        EXPECT_TRUE(Cells(*v) == before) << c.offset << " " << c.dir;
        EXPECT_EQ(scene::UndoStore().cursor, c.steps) << c.offset << " " << c.dir;
    }
    VoxExtrudeTool::ExtrudeDir = 0;

    // One straddling triangle in a cell that is nearly full: its band would
    // pass the cell limit, so no cell changes.
    VolumeObject* full = NewSurfaceVolume();
    AddBranch(&VoxLayerTree, full);
    CurrentVolume = full;
    CellMesh& m = MeshAt(*full, 0, 0, 0);
    for (int fill : {100, kMaxCellVertices - 10}) {
        m.vertices.Free();
        m.indices.Free();
        m.vertexIds.Free();
        full->vertexIdPool.Reset();
        Tri(m, {{0, 0, 0, 65535.0f}, {4, 0, 0, 0.0f}, {0, 4, 0, 0.0f}});
        for (int i = 3; i < fill; ++i) Vertex(m, 9, 9, 9, 0, 0, 1, 0);
        const int vertices = m.vertices.Count();
        tool.Offset = 1;
        tool.Apply();
        if (fill == 100) {
            EXPECT_EQ(m.vertices.Count(), vertices + 2 * (ExtrudeBandRows(1.0f) + 1));
        } else {
            EXPECT_EQ(m.vertices.Count(), vertices);
            EXPECT_EQ(m.indices.Count(), 3);
        }
    }
    CommitVolumeBackups();
}

}  // namespace
}  // namespace voxel::testing

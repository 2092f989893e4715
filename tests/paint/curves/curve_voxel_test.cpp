// The curve tool's band on voxel surfaces: which cells and vertices of a
// volume in the paint room take part, what each vertex hands the grid
// operation, and what is written back.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "paint/layers/layers.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/curves/curve_tools.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "tests/voxel/surface_fixture.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/layers/volume_layers.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

struct VertexCall {
    const CellMesh* mesh;
    int vertex;
    float penX, penY, along, weight, radius;
};
std::vector<VertexCall> g_calls;

float RecordRed(float, void* record, float b, float) {
    auto* t = static_cast<paint::TexelTarget*>(record);
    g_calls.push_back({t->Voxel->mesh, t->Voxel->vertex, t->PenX, t->PenY, t->StripS, t->Weight, b});
    t->Current->Colour = 0xFFFF0000u;
    return 1;
}

class CurveOnVolumes : public UndoSurfaceScene {
protected:
    int layer = 0;
    paint::CurveTool tool;
    void SetUp() override {
        UndoSurfaceScene::SetUp();
        scene::AppScene.Clear(false);
        paint::AddLayer(scene::AppScene, true, -1, -1);
        layer = paint::AddLayer(scene::AppScene, true, -1, -1);
        g_calls.clear();
        tool.WidthScale = tool.SideSign = 1;
    }
    void TearDown() override {
        ui::opt::ShowBetaTools = false;
        ui::ShowVoxelsInPaintRoom = false;
        VisibleInstances.Free();
        scene::AppScene.Clear(false);
        UndoSurfaceScene::TearDown();
    }
    // A volume whose cell (0, 0, 0) holds the vertices x = 1 .. 7 at y = 0
    // and y = 0.5 on the plane z = 0 and one at (4, 0, 2) above it, and whose
    // cell (1, 0, 0) holds three vertices far away.
    VoxTreeBranch* StripVolume(int surfaceMode = 1) {
        VolumeObject* v = NewSurfaceVolume();
        v->surfaceMode = surfaceMode;
        CellMesh& m = MeshAt(*v, 0, 0, 0);
        for (int i = 1; i <= 7; ++i)
            for (float y : {0.0f, 0.5f}) Vertex(m, float(i), y, 0);
        Vertex(m, 4, 0, 2);
        v->FindCell(0, 0, 0)->UpdateMeshBounds(m.vertices);
        CellMesh& far = MeshAt(*v, 1, 0, 0);
        for (int i = 0; i < 3; ++i) Vertex(far, 100 + float(i), 0, 0);
        v->FindCell(1, 0, 0)->UpdateMeshBounds(far.vertices);
        VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
        if (!CurrentVolume) CurrentVolume = v;
        return b;
    }
    // The curve (0, 0, 0) .. (8, 0, 0) over the plane, of radius r.
    void Curve(float r) {
        tool.OnSurface = true;
        tool.InsertPoint(0, cVec3(0, 0, 0), cVec3(0, 0, 1), r, r);
        tool.InsertPoint(1, cVec3(8, 0, 0), cVec3(0, 0, 1), r, r);
        tool.Rebuild();
    }
};

TEST_F(CurveOnVolumes, BandPaintsTheVerticesNearTheCurveOnly) {
    VoxTreeBranch* branch = StripVolume();
    VolumeObject* v = branch->volume;
    Curve(1);
    ASSERT_TRUE(tool.ApplyToVolumeSurface(branch, v->volumeToWorld, RecordRed));
    // The vertex 2 radii above the band (up^2 >= 2) is passed over.
    ASSERT_EQ(g_calls.size(), 14u);
    const CellMesh& m = *v->FindCell(0, 0, 0)->mesh;
    for (const VertexCall& c : g_calls) {
        ASSERT_EQ(c.mesh, &m);
        const float* p = m.vertices[c.vertex].position;
        EXPECT_NEAR(c.along, p[0], 1e-3f);  // 8 radii long, in radii
        EXPECT_NEAR(std::fabs(c.penY), p[1], 1e-4f);
        EXPECT_NEAR(c.penX, 0, 1e-4f);
        EXPECT_NEAR(c.weight, 1, 1e-5f);  // on the band's plane
        EXPECT_NEAR(c.radius, 1, 1e-5f);
    }
    const CellMeshLayer* entry = v->FindCell(0, 0, 0)->mesh->FindLayer(layer);
    ASSERT_NE(entry, nullptr);
    for (int j = 0; j < 14; ++j) EXPECT_EQ(entry->Colors[j], 0xFFFF0000u) << j;
    EXPECT_EQ(entry->Colors[14], 0u);  // above the band: kept
    EXPECT_NE(Dirty(*v, 0, 0, 0), 0u);
    EXPECT_NE(v->FindCell(0, 0, 0)->backup, nullptr);
    // The far cell is not touched: no backup copy, no change mark.
    EXPECT_EQ(v->FindCell(1, 0, 0)->backup, nullptr);
    EXPECT_EQ(Dirty(*v, 1, 0, 0), 0u);
}

// A strip pen twice as long as wide: along the band the vertices count in
// pen lengths, as the curve's dabs on the model do.
TEST_F(CurveOnVolumes, AStripPenScalesTheDistanceAlongTheBand) {
    struct LongStrip : paint::BasicPenShape {
        float GetAspect() override { return 2.0f; }
    } strip;
    paint::BasicPenShape* savedStrip = paint::CurrentStrip;
    const int savedIndex = paint::CurrentStripIndex;
    paint::CurrentStrip = &strip;
    paint::CurrentStripIndex = 1;
    VoxTreeBranch* branch = StripVolume();
    VolumeObject* v = branch->volume;
    Curve(1);
    tool.ApplyToVolumeSurface(branch, v->volumeToWorld, RecordRed);
    paint::CurrentStrip = savedStrip;
    paint::CurrentStripIndex = savedIndex;
    ASSERT_EQ(g_calls.size(), 14u);
    for (const VertexCall& c : g_calls)
        EXPECT_NEAR(c.along, c.mesh->vertices[c.vertex].position[0] / 2, 1e-3f) << c.vertex;
}

// The paint callbacks cull against the pen's facing: on a volume each vertex
// is seen against the curve's direction (here straight up, so looking down),
// whatever the camera; the camera's view is back for the model's faces after.
TEST_F(CurveOnVolumes, TheVerticesAreSeenAgainstTheCurveDirection) {
    VoxTreeBranch* branch = StripVolume();
    Curve(1);
    static std::vector<cVec3> seen;
    seen.clear();
    const cVec3 camera(0.6f, -0.8f, 0);
    paint::Stroke.ViewDir = camera;
    tool.ApplyToVolumeSurface(branch, branch->volume->volumeToWorld, [](float a, void* r, float b, float c) {
        seen.push_back(paint::Stroke.ViewDir);
        return RecordRed(a, r, b, c);
    });
    ASSERT_EQ(seen.size(), 14u);
    for (const cVec3& d : seen) {
        EXPECT_NEAR(d.x, 0, 1e-5f);
        EXPECT_NEAR(d.y, 0, 1e-5f);
        EXPECT_NEAR(d.z, -1, 1e-5f);
    }
    EXPECT_EQ(paint::Stroke.ViewDir.x, camera.x);
    EXPECT_EQ(paint::Stroke.ViewDir.y, camera.y);
    EXPECT_EQ(paint::Stroke.ViewDir.z, camera.z);
    paint::Stroke.ViewDir = cVec3(0, 0, 0);
}

TEST_F(CurveOnVolumes, ZeroWidthAndFarCurvesLeaveTheVolume) {
    VoxTreeBranch* branch = StripVolume(0);
    VolumeObject* v = branch->volume;
    // Far away: nothing near, and the volume keeps its mode.
    tool.InsertPoint(0, cVec3(0, 50, 0), cVec3(0, 0, 1), 1, 1);
    tool.InsertPoint(1, cVec3(8, 50, 0), cVec3(0, 0, 1), 1, 1);
    tool.Rebuild();
    EXPECT_FALSE(tool.ApplyToVolumeSurface(branch, v->volumeToWorld, RecordRed));
    EXPECT_EQ(v->surfaceMode, 0);
    EXPECT_EQ(v->FindCell(0, 0, 0)->backup, nullptr);
    // On the strip with radius 0: no band width, so no vertex is handed on
    // and no colour changes (nothing divided by the width).
    tool.Clear();
    Curve(0);
    tool.ApplyToVolumeSurface(branch, v->volumeToWorld, RecordRed);
    EXPECT_TRUE(g_calls.empty());
    const CellMeshLayer* entry = v->FindCell(0, 0, 0)->mesh->FindLayer(layer);
    if (entry)
        for (int j = 0; j < entry->Colors.Count(); ++j) EXPECT_EQ(entry->Colors[j], 0u);
    EXPECT_TRUE(std::isfinite(ui::opt::GeneralPen.DeepDegree));
}

TEST_F(CurveOnVolumes, ShownVolumesAndTheCurrentOneEachOnceWithOneUndoStep) {
    VoxTreeBranch* current = StripVolume();
    VoxTreeBranch* other = StripVolume();
    ASSERT_EQ(CurrentVolume, current->volume);
    VoxLayerTree.CollectInstances(VisibleInstances, true, false);
    Curve(1);
    const int steps = scene::UndoStore().cursor;
    // Without the paint room's volumes only the current layer's.
    tool.ApplyToVolumeSurfaces(RecordRed);
    EXPECT_EQ(g_calls.size(), 14u);
    EXPECT_EQ(scene::UndoStore().cursor, steps + 1);
    g_calls.clear();
    ui::opt::ShowBetaTools = true;
    ui::ShowVoxelsInPaintRoom = true;
    tool.ApplyToVolumeSurfaces(RecordRed);
    ASSERT_EQ(g_calls.size(), 28u);
    int onCurrent = 0;
    for (const VertexCall& c : g_calls) onCurrent += c.mesh == current->volume->FindCell(0, 0, 0)->mesh;
    EXPECT_EQ(onCurrent, 14);
    EXPECT_EQ(scene::UndoStore().cursor, steps + 2);
    EXPECT_NE(other->volume->FindCell(0, 0, 0)->mesh->FindLayer(layer), nullptr);
}

}  // namespace
}  // namespace voxel::testing

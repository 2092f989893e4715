// A BuildClay stroke in the voxel room: the brush chosen from the tool's
// modes, a held button over the surface of a ball in surface mode; the
// frame's dab raises the surface under the pen and the undo step puts every
// cell back as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "app/input/input_queries.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/general_pen.h"
#include "paint/strokes/stroke_state.h"
#include "app/frame/paint_room_state.h"
#include "scene/model/paint_scene.h"
#include "scene/file/undo_store.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/surface_fixture.h"
#include "tests/voxel/tool_state_reset.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/tool/frame_input.h"
#include "voxel/surface/clay_brushes.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

// Every cell mesh as it stands: vertex positions and indices.
struct CellsSnapshot {
    std::map<std::vector<int32_t>, std::pair<std::vector<float>, std::vector<uint16_t>>> cells;
    bool operator==(const CellsSnapshot&) const = default;
};

CellsSnapshot Snapshot(VolumeObject& v) {
    CellsSnapshot s;
    VolumeObject::CellTable::Iterator it;
    v.cells.Begin(it);
    while (auto* node = v.cells.NextNode(it)) {
        const CellMesh* m = node->value ? node->value->mesh : nullptr;
        if (!m || m->vertices.Count() == 0) continue;
        auto& [positions, indices] =
            s.cells[{int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3)}];
        for (int i = 0; i < m->vertices.Count(); ++i)
            positions.insert(positions.end(), m->vertices[i].position, m->vertices[i].position + 3);
        indices.assign(m->indices.Data(), m->indices.Data() + m->indices.Count());
    }
    return s;
}

float HighestPoint(const CellsSnapshot& s) {
    float top = -1e9f;
    for (const auto& [key, cell] : s.cells)
        for (size_t i = 2; i < cell.first.size(); i += 3) top = std::max(top, cell.first[i]);
    return top;
}

class ClayStroke : public SurfaceScene {
protected:
    void SetUp() override {
        SurfaceScene::SetUp();
        scene::UndoStore() = scene::UndoStoreState{};
        scene::RegisterUndoMakers();
        VoxelUndoSuspended = false;
        ResetFrameMemory();
        pick = scene::CurrentPaintScene->PenHit;
        paint::GetPenParam("GeneralPen::DeepDegree", &keptDepth);
        paint::GetPenParam("GeneralPen::PenRadius", &keptRadius);
        paint::SetPenParam("GeneralPen::PenRadius", 3.0f);
        paint::SetPenParam("GeneralPen::DeepDegree", 1.0f);
    }
    void TearDown() override {
        app::SetHeldLeftButton(false);
        paint::DabList.Clear();
        scene::CurrentPaintScene->PenHit = pick;
        paint::SetPenParam("GeneralPen::DeepDegree", keptDepth);
        paint::SetPenParam("GeneralPen::PenRadius", keptRadius);
        ResetFrameMemory();
        VisibleInstances.Free();
        BuildClay();  // its class-wide values back to the defaults
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        SurfaceScene::TearDown();
    }
    // The pen moved across the top of the ball while the button is held;
    // the frame turns that step of the stroke into its dabs.
    static void StrokeOverTheTop(float top) {
        paint::StrokeState& stroke = paint::Stroke;
        const paint::StrokeState kept = stroke;
        stroke.PrevPoint = stroke.RefPoint = cVec3(-0.2f, -0.2f, top);
        stroke.CurPoint = cVec3(0.8f, -0.2f, top);
        stroke.Radius = stroke.PrevRadius = stroke.MaxRadius = 3.0f;
        stroke.PenNormal = stroke.PrevPenNormal = cVec3(0, 0, 1);
        scene::CurrentPaintScene->PenHit.Hit = 1;
        scene::CurrentPaintScene->PenHit.Point = stroke.CurPoint;
        // (No paint-room stroke is open, so the dabs are not snapped onto the
        // shown scene, which this test does not draw.)
        app::PaintRoom().strokeActive = false;
        // No tablet pressure in this test: the depth follows the slider alone.
        const bool depthByPressure = paint::AllowDepthVariation;
        paint::AllowDepthVariation = false;
        app::SetHeldLeftButton(true);
        GetVoxelTool().ProcessInput();
        app::SetHeldLeftButton(false);
        paint::AllowDepthVariation = depthByPressure;
        EXPECT_GT(paint::DabList.Dabs.Count(), 0);
        stroke = kept;
    }
    scene::SurfacePick pick;
    float keptDepth = 0, keptRadius = 0;
};

TEST_F(ClayStroke, BuildClayRaisesTheSurfaceAndUndoPutsItBack) {
    VolumeObject* v = NewSurfaceVolume();
    v->name.Set("Ball");
    v->volumeId = 7;
    AddBranch(&VoxLayerTree, v)->VobID = 7;
    CurrentVolume = CurrentVolumeAlt = v;
    const float top = 0.1f + 5.5f;
    PolygoniseField(*v, -1, 0, Ball(0.3f, -0.2f, 0.1f, 5.5f));
    BuildOctree(*v);
    const CellsSnapshot before = Snapshot(*v);

    // The brush as the user picks it from the surface tools.
    RegisterClayBrushes();
    VoxelExtension* brush = nullptr;
    for (int i = 0; i < VoxelExtensionCount(); ++i)
        if (std::strcmp(VoxelExtensionAt(i)->GetClassName(), "BuildClay") == 0) brush = VoxelExtensionAt(i);
    ASSERT_NE(brush, nullptr);
    GetVoxelTool().SelectMode(brush->ModeId, false);
    ASSERT_EQ(CurrentVoxExtension, brush);

    StrokeOverTheTop(top);

    const CellsSnapshot after = Snapshot(*v);
    ASSERT_FALSE(after == before);
    EXPECT_GT(HighestPoint(after), HighestPoint(before) + 0.1f);
    EXPECT_EQ(v->changedMark, 1);

    ASSERT_TRUE(WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr));
    scene::UndoStep();
    EXPECT_TRUE(Snapshot(*v) == before);
    scene::RedoStep();
    EXPECT_TRUE(Snapshot(*v) == after);
}

// The step written after a stroke lets the brush finish its stroke on every
// volume the stroke changed, once; a step written without a stroke since
// finishes nothing.
TEST_F(ClayStroke, TheStepAfterAStrokeFinishesItOnce) {
    struct FinishingClay : BuildClay {
        std::vector<VolumeObject*> finished;
        void FinishStroke(VolumeObject* volume) override { finished.push_back(volume); }
    } brush;
    VolumeObject* v = NewSurfaceVolume();
    AddBranch(&VoxLayerTree, v);
    CurrentVolume = CurrentVolumeAlt = v;
    PolygoniseField(*v, -1, 0, Ball(0.3f, -0.2f, 0.1f, 5.5f));
    BuildOctree(*v);
    CurrentVoxExtension = &brush;
    StrokeOverTheTop(0.1f + 5.5f);
    ASSERT_EQ(v->changedMark, 1);
    ASSERT_TRUE(WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(brush.finished, std::vector<VolumeObject*>{v});
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(brush.finished.size(), 1u);
    CurrentVoxExtension = nullptr;
}

}  // namespace
}  // namespace voxel::testing

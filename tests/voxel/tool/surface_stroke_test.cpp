// Strokes of the surface tools of the voxel room on a ball in surface mode:
// the tool chosen as the user chooses it, the button held while the pen
// crosses the top of the ball over two frames. Each brush moves the surface
// near the path and leaves the far side alone, and its undo step puts every
// cell mesh back as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/inputquery.h"
#include "app/paintroom_state.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/general_pen.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/tool/frame_input.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

// Every cell mesh's vertex positions and indices.
struct Positions {
    std::map<std::vector<int32_t>, std::pair<std::vector<float>, std::vector<uint16_t>>> cells;
    bool operator==(const Positions&) const = default;
};

Positions Snapshot(VolumeObject& v) {
    Positions s;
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

// How a stroke changed the surface: the largest move of a vertex near the
// path and of one far from it. Vertices are matched by cell and index where
// the mesh kept its layout, and otherwise every new vertex is measured from
// the nearest old one.
struct Change {
    float nearMove = 0, farMove = 0;
    float rise = 0;  // the largest move away from the ball's centre
};

float DistanceToSegment(const cVec3& p, const cVec3& a, const cVec3& b) {
    const cVec3 ab = b - a;
    const float len2 = ab.Dot(ab);
    float t = len2 > 0 ? (p - a).Dot(ab) / len2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return (a + ab * t - p).Length();
}

Change Compare(const Positions& before, const Positions& after, const cVec3& a, const cVec3& b, float reach,
               const cVec3& centre) {
    std::vector<cVec3> old;
    for (const auto& [key, cell] : before.cells)
        for (size_t i = 0; i + 2 < cell.first.size(); i += 3)
            old.emplace_back(cell.first[i], cell.first[i + 1], cell.first[i + 2]);
    Change c;
    auto account = [&](const cVec3& from, const cVec3& to) {
        const float move = (to - from).Length();
        const float rise = (to - centre).Length() - (from - centre).Length();
        if (rise > c.rise) c.rise = rise;
        float& slot = DistanceToSegment(from, a, b) <= reach ? c.nearMove : c.farMove;
        if (move > slot) slot = move;
    };
    for (const auto& [key, cell] : after.cells) {
        const auto was = before.cells.find(key);
        const bool sameLayout = was != before.cells.end() && was->second.first.size() == cell.first.size();
        for (size_t i = 0; i + 2 < cell.first.size(); i += 3) {
            const cVec3 p(cell.first[i], cell.first[i + 1], cell.first[i + 2]);
            if (sameLayout) {
                const std::vector<float>& q = was->second.first;
                account(cVec3(q[i], q[i + 1], q[i + 2]), p);
                continue;
            }
            cVec3 nearest = p;
            float best = 1e30f;
            for (const cVec3& o : old)
                if ((o - p).Length() < best) best = (o - p).Length(), nearest = o;
            account(nearest, p);
        }
    }
    return c;
}

class SurfaceStroke : public UndoSurfaceScene {
protected:
    void SetUp() override {
        UndoSurfaceScene::SetUp();
        ResetFrameMemory();
        pick = scene::CurrentPaintScene->PenHit;
        kept = paint::Stroke;
        paint::GetPenParam("GeneralPen::DeepDegree", &keptDepth);
        paint::GetPenParam("GeneralPen::PenRadius", &keptRadius);
        keptDepthByPressure = paint::AllowDepthVariation;
        // No tablet in this test: full pressure, the depth by the slider alone.
        keptPressure = paint::PenPressure;
        paint::PenPressure = 1;
        paint::AllowDepthVariation = false;
        paint::SetPenParam("GeneralPen::PenRadius", kRadius);
        paint::PenRadius = kRadius;
        // The round pen of a fresh start.
        keptPen = paint::CurrentPen;
        paint::CurrentPen = &pen;
    }
    void TearDown() override {
        app::SetHeldLeftButton(false);
        app::SetCursorOverride(false, 0, 0);
        paint::DabList.Clear();
        paint::Stroke = kept;
        scene::CurrentPaintScene->PenHit = pick;
        paint::SetPenParam("GeneralPen::DeepDegree", keptDepth);
        paint::SetPenParam("GeneralPen::PenRadius", keptRadius);
        paint::AllowDepthVariation = keptDepthByPressure;
        paint::PenPressure = keptPressure;
        paint::CurrentPen = keptPen;
        ResetFrameMemory();
        VisibleInstances.Free();
        UndoSurfaceScene::TearDown();
    }

    // A ball in surface mode, the current volume of the layer tree.
    VolumeObject* MakeBall() {
        VolumeObject* v = NewSurfaceVolume();
        v->name.Set("Ball");
        v->volumeId = 7;
        AddBranch(&VoxLayerTree, v)->VobID = 7;
        CurrentVolume = CurrentVolumeAlt = v;
        PolygoniseField(*v, -2, 1, voxel::testing::Ball(kCentre.x, kCentre.y, kCentre.z, kBall));
        BuildOctree(*v);
        return v;
    }

    // One frame of the held stroke: the pen from `from` to `to` on the top
    // of the ball, the pointer moved on the screen.
    void Frame(const cVec3& from, const cVec3& to, float screenX) {
        paint::StrokeState& s = paint::Stroke;
        s.PrevPoint = s.RefPoint = from;
        s.CurPoint = to;
        s.Radius = s.PrevRadius = s.MaxRadius = kRadius;
        s.PenNormal = s.PrevPenNormal = cVec3(0, 0, 1);
        s.ViewDir = cVec3(0, 0, -1);
        scene::CurrentPaintScene->PenHit.Hit = 1;
        scene::CurrentPaintScene->PenHit.OnPlane = 0;
        scene::CurrentPaintScene->PenHit.Point = to;
        app::SetCursorOverride(true, screenX, 300);
        app::SetHeldLeftButton(true);
        GetVoxelTool().ProcessInput();
    }

    static constexpr float kRadius = 3.0f, kBall = 11.5f;
    static inline const cVec3 kCentre{0.3f, -0.2f, 0.1f};
    scene::SurfacePick pick;
    paint::StrokeState kept;
    float keptDepth = 0, keptRadius = 0, keptPressure = 1;
    bool keptDepthByPressure = false;
    paint::SimplePen pen;
    paint::BasicPenShape* keptPen = nullptr;
};

// The surface tools of the default panel whose drag moves the surface, and
// the least move under the path that two frames of the stroke give.
struct BrushCase {
    int mode;
    const char* name;
    float leastMove = 0.05f;
    bool raises = false;  // the surface goes out under the path
};

TEST_F(SurfaceStroke, EachBrushMovesTheSurfaceUnderTheDragAndOneUndoPutsItBack) {
    const BrushCase cases[] = {
        {41, "Draw", 0.05f, true},
        {1, "Smooth", 0.01f},
        // A pinch draws the vertices 3 % of the way to the pen per dab.
        {42, "Pinch", 0.01f},
        {43, "Follow"},
        {44, "Flatten"},
        {45, "Flatten 2"},
        {46, "Clay"},
        {47, "Build up"},
        {48, "Fill"},
        {49, "Inflate", 0.05f, true},
        {50, "Extrude along normal"},
        {51, "Extrude"},
        {52, "Extrude by area"},
        {55, "Rapid"},
        {56, "Rapid 2"},
        {57, "Claws"},
        {58, "Claws 2"},
        {59, "Mud"},
        {60, "Mud 2"},
    };
    for (const BrushCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        VolumeObject* v = MakeBall();
        const Positions before = Snapshot(*v);
        GetVoxelTool().SelectMode(c.mode, false);
        ASSERT_EQ(CurrentVoxMode, c.mode);

        // Two frames of one stroke across the top of the ball.
        const float top = 0.1f + kBall;
        const cVec3 a(-3.2f, -0.2f, top), m(-0.2f, -0.2f, top), b(2.8f, -0.2f, top);
        ResetFrameMemory();
        Frame(a, a, 100);
        Frame(a, m, 130);
        Frame(m, b, 160);
        app::SetHeldLeftButton(false);

        const Positions after = Snapshot(*v);
        const Change change = Compare(before, after, a, b, 2 * kRadius + 1, kCentre);
        EXPECT_GT(change.nearMove, c.leastMove) << "nothing moved under the drag";
        EXPECT_LT(change.farMove, 1e-4f) << "a vertex far from the path moved";
        if (c.raises) EXPECT_GT(change.rise, 0.5f * change.nearMove) << "the surface did not rise";

        ASSERT_TRUE(WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr));
        scene::UndoStep();
        const Positions undone = Snapshot(*v);
        EXPECT_TRUE(undone == before) << "the undo did not put the surface back";
        GetVoxelTool().SelectMode(0, false);
    }
}

}  // namespace
}  // namespace voxel::testing

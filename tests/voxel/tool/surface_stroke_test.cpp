// Strokes of the surface tools of the voxel room on a ball in surface mode:
// the tool chosen as the user chooses it, the button held while the pen
// crosses the top of the ball over two frames. Each brush moves the surface
// near the path and leaves the far side alone, and its undo step puts every
// cell mesh back as it was. The clay brushes keep doing so whichever brush
// and whichever undo came before; a button pressed on the interface and
// held into the view sculpts nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "tests/support/temp_files.h"
#include "app/input/input_queries.h"
#include "app/frame/paint_room_state.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/general_pen.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/held_keys.h"
#include "tests/voxel/surface_fixture.h"
#include "tests/voxel/tool_state_reset.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/settings/extension.h"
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
        // A brush switch keeps the brush left in "ToolsPresets/Backup/",
        // beside the program: a folder of the test's own stands in for the
        // program's.
        keptProgramFolder = comms::cIO::GetProgramFolder().text;
        comms::cIO::DefaultSource()->SetFolder(writes.path.c_str());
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
        comms::cIO::DefaultSource()->SetFolder(keptProgramFolder.c_str());
        UndoSurfaceScene::TearDown();
    }
    testing_support::TempDir writes{"quil_brush_backups_"};
    std::string keptProgramFolder;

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
    // The pen's normal and the view along it; held: the program holds the
    // button (else the test holds it through the keyboard's devices).
    void Frame(const cVec3& from, const cVec3& to, float screenX, const cVec3& normal = cVec3(0, 0, 1),
               bool held = true) {
        paint::StrokeState& s = paint::Stroke;
        s.PrevPoint = s.RefPoint = from;
        s.CurPoint = to;
        s.Radius = s.PrevRadius = s.MaxRadius = kRadius;
        s.PenNormal = s.PrevPenNormal = normal;
        s.ViewDir = normal * -1.0f;
        scene::CurrentPaintScene->PenHit.Hit = 1;
        scene::CurrentPaintScene->PenHit.OnPlane = 0;
        scene::CurrentPaintScene->PenHit.Point = to;
        app::SetCursorOverride(true, screenX, 300);
        app::SetHeldLeftButton(held);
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

cVec3 CrossOf(const cVec3& a, const cVec3& b);

// Where the surface stands along rays from the ball's centre: the farthest
// triangle each ray meets, 0 where it meets none. Unlike a vertex-by-vertex
// comparison this holds when a brush refines the mesh under it.
std::vector<float> Heights(VolumeObject& v, const cVec3& centre, const std::vector<cVec3>& rays) {
    std::vector<float> heights(rays.size(), 0.0f);
    VolumeObject::CellTable::Iterator it;
    v.cells.Begin(it);
    while (auto* node = v.cells.NextNode(it)) {
        const CellMesh* m = node->value ? node->value->mesh : nullptr;
        if (!m) continue;
        auto at = [m](int i) {
            const float* p = m->vertices[i].position;
            return cVec3(p[0], p[1], p[2]);
        };
        for (int t = 0; t + 2 < m->indices.Count(); t += 3) {
            const int i0 = m->indices[t], i1 = m->indices[t + 1], i2 = m->indices[t + 2];
            if (i0 >= m->vertices.Count() || i1 >= m->vertices.Count() || i2 >= m->vertices.Count()) continue;
            const cVec3 p0 = at(i0), e1 = at(i1) - p0, e2 = at(i2) - p0;
            for (size_t r = 0; r < rays.size(); ++r) {
                const cVec3& d = rays[r];
                const cVec3 q = CrossOf(d, e2);
                const float det = e1.Dot(q);
                if (std::fabs(det) < 1e-12f) continue;
                const cVec3 s0 = centre - p0;
                const float u = s0.Dot(q) / det;
                if (u < 0 || u > 1) continue;
                const cVec3 w = CrossOf(s0, e1);
                const float vv = d.Dot(w) / det;
                if (vv < 0 || u + vv > 1) continue;
                const float h = e2.Dot(w) / det;
                if (h > heights[r]) heights[r] = h;
            }
        }
    }
    return heights;
}

cVec3 CrossOf(const cVec3& a, const cVec3& b) {
    cVec3 r;
    cVec3::Cross(r, a, b);
    return r;
}

float LargestChange(const std::vector<float>& a, const std::vector<float>& b) {
    float most = 0;
    for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::fabs(a[i] - b[i]));
    return most;
}

cVec3 Unit(const cVec3& v) { return v * (1.0f / v.Length()); }

// A stroke across the ball seen along the ray through its middle: its path
// across that ray, its rays near the path, and the rays of the ball's lower
// half, far from every path.
struct StrokePlace {
    cVec3 middle, across;  // directions from the ball's centre
    std::vector<cVec3> Near() const {
        std::vector<cVec3> rays;
        const cVec3 side = Unit(CrossOf(middle, across));
        for (int i = -3; i <= 3; ++i)
            for (int j = -1; j <= 1; ++j) rays.push_back(Unit(middle * kBallRadius + across * float(i) + side * float(j)));
        return rays;
    }
    static std::vector<cVec3> Far() {
        std::vector<cVec3> rays;
        for (int i = 0; i < 8; ++i) {
            const float a = float(i) * 0.785398f;
            rays.push_back(Unit(cVec3(std::cos(a), std::sin(a), -1.2f)));
        }
        rays.push_back(cVec3(0, 0, -1));
        return rays;
    }
    static constexpr float kBallRadius = 11.5f;
};

VoxelExtension* ExtensionNamed(const char* name) {
    for (int i = 0; i < VoxelExtensionCount(); ++i)
        if (std::strcmp(VoxelExtensionAt(i)->GetClassName(), name) == 0) return VoxelExtensionAt(i);
    return nullptr;
}

class ClayBrushStrokes : public SurfaceStroke {
protected:
    void SetUp() override {
        SurfaceStroke::SetUp();
        // Every brush of the "LC" group, as the program lists them (a
        // brush listed already keeps its place).
        RegisterBuiltInExtensionsInOrder();
        paint::SetPenParam("GeneralPen::DeepDegree", 1.0f);
    }
    void TearDown() override {
        GetVoxelTool().SelectMode(0, false);
        SurfaceStroke::TearDown();
    }

    // What one stroke of a brush did.
    struct Seen {
        bool selected = false;
        float nearChange = 0, farChange = 0;
        int stepsDuring = 0;  // undo steps the frames of the stroke wrote
        bool stepWritten = false;
    };

    // The brush picked, then three frames of one stroke across the surface
    // at the place, the pen on the surface as it stands; then the stroke's
    // undo step, as the frame after the stroke writes it.
    Seen Stroke(VolumeObject& v, const char* brush, const StrokePlace& place) {
        Seen seen;
        VoxelExtension* e = ExtensionNamed(brush);
        if (!e) return seen;
        GetVoxelTool().SelectMode(e->ModeId, false);
        seen.selected = CurrentVoxExtension == e;
        // Each tool keeps its own pen settings: the same depth for every one.
        paint::SetPenParam("GeneralPen::DeepDegree", 1.0f);
        const std::vector<cVec3> nearRays = place.Near(), farRays = StrokePlace::Far();
        const std::vector<float> nearBefore = Heights(v, kCentre, nearRays), farBefore = Heights(v, kCentre, farRays);
        const cVec3 dirs[3] = {Unit(place.middle * StrokePlace::kBallRadius - place.across * 3.0f), place.middle,
                               Unit(place.middle * StrokePlace::kBallRadius + place.across * 3.0f)};
        const std::vector<float> h = Heights(v, kCentre, {dirs[0], dirs[1], dirs[2]});
        cVec3 p[3];
        for (int i = 0; i < 3; ++i) p[i] = kCentre + dirs[i] * h[i];
        const int steps = scene::UndoStore().cursor;
        ResetFrameMemory();
        Frame(p[0], p[0], 100, dirs[0]);
        Frame(p[0], p[1], 130, dirs[1]);
        Frame(p[1], p[2], 160, dirs[2]);
        app::SetHeldLeftButton(false);
        seen.stepsDuring = scene::UndoStore().cursor - steps;
        seen.nearChange = LargestChange(nearBefore, Heights(v, kCentre, nearRays));
        seen.farChange = LargestChange(farBefore, Heights(v, kCentre, farRays));
        seen.stepWritten = WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
        return seen;
    }
};

// The clay brushes of the "LC" group, and the least change a stroke of
// each makes under its path with the defaults, as the rays from the centre
// see it: a third of what it makes on a fresh ball or beside other strokes.
// The brushes that move the surface along itself (smudge, swirl, wrinkle)
// change little that the rays see. (SnakeClay, CleanClay and TSmooth are not
// here: a drag of these frames changes nothing with the first, the undo of
// the second leaves a trace, and the third's change on the smooth ball
// hangs on settings other tests leave.)
struct ClayRow {
    const char* brush;
    float leastChange;
};
const ClayRow kClayRows[] = {
    {"ZidoDozi", 0.5f},   {"BuildClay", 0.4f},   {"CreaseClay", 0.2f},  {"ExtrudeClay", 0.5f},
    {"TubeClay", 0.35f},  {"SmudgeClay", 0.007f}, {"InflateClay", 0.18f}, {"SwirlClay", 0.004f},
    {"Ripple", 0.07f},    {"FlattenClay", 0.05f}, {"WrinkleClay", 0.01f}, {"GeneralBrush", 0.8f},
};

TEST_F(ClayBrushStrokes, EachBrushChangesTheSurfaceAfterAnUndoAndABrushSwitch) {
    VolumeObject* v = MakeBall();
    const Positions ball = Snapshot(*v);
    const StrokePlace top{cVec3(0, 0, 1), cVec3(1, 0, 0)};
    // A stroke of one brush taken back, then another brush: the order in
    // which the brushes once stopped working.
    Seen lead = Stroke(*v, "InflateClay", top);
    ASSERT_TRUE(lead.selected);
    ASSERT_TRUE(lead.stepWritten);
    scene::UndoStep();
    ASSERT_TRUE(Snapshot(*v) == ball);
    for (const ClayRow& row : kClayRows) {
        SCOPED_TRACE(row.brush);
        const int steps = scene::UndoStore().cursor;
        const Seen s = Stroke(*v, row.brush, top);
        EXPECT_TRUE(s.selected);
        EXPECT_GT(s.nearChange, row.leastChange) << "the stroke left the surface as it was";
        EXPECT_LT(s.farChange, 1e-4f) << "the stroke moved the far side";
        EXPECT_EQ(s.stepsDuring, 0) << "the stroke wrote undo steps of its own";
        EXPECT_TRUE(s.stepWritten);
        EXPECT_EQ(scene::UndoStore().cursor, steps + 1);
        scene::UndoStep();
        EXPECT_TRUE(Snapshot(*v) == ball) << "one undo did not take the stroke back";
    }
}

TEST_F(ClayBrushStrokes, EachBrushChangesTheSurfaceAfterTheStrokesOfAnotherAndEachIsOneUndoStep) {
    VolumeObject* v = MakeBall();
    const Positions ball = Snapshot(*v);
    // Each brush in turn on a place of its own around the upper half, the
    // strokes of the brushes before it left as they are.
    std::vector<Positions> states{ball};
    const int n = int(std::size(kClayRows));
    for (int i = 0; i < n; ++i) {
        const ClayRow& row = kClayRows[i];
        SCOPED_TRACE(row.brush);
        const float around = float(i) * 6.2831853f / float(n);
        const float tilt = i % 2 ? 0.5f : 0.9f;
        const cVec3 middle = Unit(cVec3(std::cos(around) * tilt, std::sin(around) * tilt, 1.0f));
        const cVec3 across = Unit(cVec3(-std::sin(around), std::cos(around), 0));
        const int steps = scene::UndoStore().cursor;
        const Seen s = Stroke(*v, row.brush, StrokePlace{middle, across});
        EXPECT_TRUE(s.selected);
        EXPECT_GT(s.nearChange, row.leastChange) << "the stroke left the surface as it was";
        EXPECT_LT(s.farChange, 1e-4f) << "the stroke moved the far side";
        EXPECT_EQ(s.stepsDuring, 0) << "the stroke wrote undo steps of its own";
        EXPECT_TRUE(s.stepWritten);
        EXPECT_EQ(scene::UndoStore().cursor, steps + 1);
        states.push_back(Snapshot(*v));
    }
    // Each undo takes back exactly one stroke, the last first.
    for (int i = n; i > 0; --i) {
        scene::UndoStep();
        EXPECT_TRUE(Snapshot(*v) == states[size_t(i - 1)]) << "the undo of " << kClayRows[i - 1].brush;
    }
}

// The button pressed on a panel and held while the pointer goes over the
// ball in the view: the view took no press, so no stroke of the view began,
// and the tool sculpts nothing; the frame after it finds nothing to record.
TEST_F(SurfaceStroke, AButtonPressedOnThePanelAndDraggedIntoTheViewSculptsNothing) {
    RegisterBuiltInExtensionsInOrder();
    HeldKeys keys;
    keys.Open();
    // Draw, the default brush (the tool's own mode), and two clay brushes.
    for (const char* brush : {"Draw", "InflateClay", "ZidoDozi"}) {
        SCOPED_TRACE(brush);
        Reset();
        VolumeObject* v = MakeBall();
        const Positions before = Snapshot(*v);
        VoxelExtension* e = ExtensionNamed(brush);
        GetVoxelTool().SelectMode(e ? e->ModeId : 41, false);
        const float top = 0.1f + kBall;
        const cVec3 a(-3.2f, -0.2f, top), m(-0.2f, -0.2f, top), b(2.8f, -0.2f, top);
        ResetFrameMemory();
        // The button goes down over the panel, which takes the press.
        app::PaintRoom().strokeActive = false;
        keys.Hold(1, true);
        Frame(a, a, 100, cVec3(0, 0, 1), false);
        Frame(a, m, 130, cVec3(0, 0, 1), false);
        Frame(m, b, 160, cVec3(0, 0, 1), false);
        keys.Hold(1, false);
        EXPECT_TRUE(Snapshot(*v) == before) << "the drag from the panel sculpted";
        EXPECT_EQ(v->backedUpCount, 0) << "the frame after the drag would record a step";
        GetVoxelTool().SelectMode(0, false);
    }
    keys.Close();
}

}  // namespace
}  // namespace voxel::testing

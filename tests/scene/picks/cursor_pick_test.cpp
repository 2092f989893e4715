#include "scene/picks/cursor_pick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/input/input_queries.h"
#include "app/input/key_table.h"
#include "app/services/threader.h"
#include "scene/model/app_frame.h"
#include "scene/model/cell_bounds.h"
#include "scene/model/paint_scene.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget_hooks.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/picks/scene_widget.h"
#include "tests/comms/core/window_fixture.h"
#include "tests/scene/quad_grid_fixture.h"

namespace {

using comms::cVec3;
using scene::PaintScene;
using scene::SurfacePick;

// The active tool of the pick: its answers and what it was told.
struct PickTool : paint::BasicTool {
    bool wantsSurface = true;
    bool includesHidden = false;
    bool suppressesJitter = false;
    int cursorCalls = 0;
    float cursor[2] = {0, 0};
    bool IsActive() override { return true; }
    bool SnapsCursorToSurface() override { return wantsSurface; }
    bool WorksOnHiddenFaces() override { return includesHidden; }
    bool SpotPenFlag() override { return suppressesJitter; }
    void PickAt(float x, float y) override { ++cursorCalls, cursor[0] = x, cursor[1] = y; }
};

// The pick against the real camera, tool registry and stroke state. The
// view: an orthographic camera looking down -z, 10 pixels per unit, the
// pointer (x, y) over the point (x / 10, y / 10).
comms::cViewer* g_camera = nullptr;

class CursorPick : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        app::BuildKeyTable();
        app::ResetInputQueryState();
        camera.params.orthographic = true;
        camera.params.orthoScale = 10;
        camera.params.eye = cVec3(kWidth * 0.05f, kHeight * 0.05f, 10);
        const float viewport[4] = {0, 0, float(kWidth), float(kHeight)};
        for (int i = 0; i < 4; ++i) camera.params.viewport[i] = viewport[i];
        camera.UpdateCamera();
        g_camera = &camera;
        savedWidgetHooks = comms::widget_hooks::Get();
        comms::widget_hooks::Get().getCurrentCamera = [] { return g_camera; };
        paint::ResetToolRegistryForTests();
        paint::RegisterTool(&tool, "Pick");
        paint::AddOverlayTool(&tool);
        paint::ResetStrokeState();
        scene_testing::BuildQuadGrid(s, 10);  // pixels 0..100 cover the grid
        scene::ShiftDragState = 0;
        scene::CellBoundsStale = true;
    }
    void TearDown() override {
        paint::CurrentPen = nullptr;
        paint::ResetStrokeState();
        paint::ResetToolRegistryForTests();
        comms::widget_hooks::Get() = savedWidgetHooks;
        g_camera = nullptr;
        scene::ShiftDragState = 0;
        app::SetCursorOverride(false, 0, 0);
        app::ResetInputQueryState();
        WindowFixture::TearDown();
    }
    SurfacePick Pick(float x, float y) {
        app::SetCursorOverride(true, x, y);
        SurfacePick out;
        s.PickAtCursor(out);
        return out;
    }
    void Keys(bool shift, bool left) {
        devices.Press(16, shift);
        devices.Press(1, left);
        Frame(0.01);
    }

    comms::cViewer camera;
    comms::widget_hooks::Table savedWidgetHooks;
    PickTool tool;
    PaintScene s;
};

TEST_F(CursorPick, HitsTheFaceUnderThePointerAndBuildsTheBoxesOnce) {
    const SurfacePick p = Pick(25, 35);
    ASSERT_EQ(p.Hit, 1);
    EXPECT_EQ(p.Face, 3 * 10 + 2);
    EXPECT_NEAR(p.Point.x, 2.5f, 1e-5f);
    EXPECT_NEAR(p.Point.y, 3.5f, 1e-5f);
    EXPECT_EQ(p.Cursor[0], 25);
    EXPECT_EQ(p.Cursor[1], 35);
    EXPECT_EQ(p.OnPlane, 0);
    EXPECT_EQ(s.PenHit.Face, p.Face);
    EXPECT_EQ(tool.cursorCalls, 1);
    EXPECT_NEAR(scene::PickNormal.z, 1, 1e-6f);
    // Boxes were rebuilt and marked valid; the staleness flag stays.
    UniHash<UniKey3, scene::CellBoundsRecord>::Iterator it;
    s.CellBounds.Begin(it);
    int cells = 0;
    while (const scene::CellBoundsRecord* r = s.CellBounds.NextValue(it)) {
        EXPECT_EQ(r->Valid, 1);
        ++cells;
    }
    EXPECT_EQ(cells, 25);
    EXPECT_TRUE(scene::CellBoundsStale);
    // Display units: positions times DisplayScale.
    s.DisplayScale = 2;
    s.CellBounds.Begin(it);
    while (scene::CellBoundsRecord* r = s.CellBounds.NextValue(it)) r->Valid = 0;
    s.CoarseCellBounds.Begin(it);
    while (scene::CellBoundsRecord* r = s.CoarseCellBounds.NextValue(it)) r->Valid = 0;
    const SurfacePick q = Pick(150, 150);
    ASSERT_EQ(q.Hit, 1);
    EXPECT_EQ(q.Face, 7 * 10 + 7);
    EXPECT_NEAR(q.Point.x, 15, 1e-4f);
}

TEST_F(CursorPick, TrustsTheBoxes) {
    Pick(25, 35);  // boxes built
    // Valid boxes that no longer match the faces are not rebuilt: a ray that
    // misses every coarse box tests no face, though it would hit one.
    UniHash<UniKey3, scene::CellBoundsRecord>::Iterator it;
    s.CoarseCellBounds.Begin(it);
    while (scene::CellBoundsRecord* r = s.CoarseCellBounds.NextValue(it))
        r->Box = comms::cBounds(cVec3(100, 100, 100), cVec3(101, 101, 101));
    EXPECT_EQ(Pick(25, 35).Hit, 0);
    // The same for the fine boxes once the coarse ones are right again.
    s.CoarseCellBounds.Begin(it);
    while (scene::CellBoundsRecord* r = s.CoarseCellBounds.NextValue(it))
        r->Box = comms::cBounds(cVec3(-50, -50, -50), cVec3(50, 50, 50));
    s.CellBounds.Begin(it);
    while (scene::CellBoundsRecord* r = s.CellBounds.NextValue(it))
        r->Box = comms::cBounds(cVec3(-5, -5, 3), cVec3(-4, -4, 4));
    EXPECT_EQ(Pick(25, 35).Hit, 0);
    // Invalid boxes are rebuilt from the faces.
    s.CellBounds.Begin(it);
    while (scene::CellBoundsRecord* r = s.CellBounds.NextValue(it)) r->Valid = 0;
    s.CoarseCellBounds.Begin(it);
    while (scene::CellBoundsRecord* r = s.CoarseCellBounds.NextValue(it)) r->Valid = 0;
    EXPECT_EQ(Pick(25, 35).Hit, 1);
    // A miss keeps the previous point.
    const SurfacePick miss = Pick(500, 500);
    EXPECT_EQ(miss.Hit, 0);
    EXPECT_NEAR(miss.Point.x, 2.5f, 1e-5f);
    // A tool that wants no surface pick gets none.
    tool.wantsSurface = false;
    EXPECT_EQ(Pick(25, 35).Hit, 0);
}

TEST_F(CursorPick, StraightLineLockDeadZoneDirectionsAndRelease) {
    paint::StrokeAnchor[0] = 10, paint::StrokeAnchor[1] = 10;
    const SurfacePick before = Pick(10, 10);
    ASSERT_EQ(before.Hit, 1);
    Keys(true, true);
    scene::ShiftDragState = 1;  // armed by the view
    s.PenHit.Counter = 7;
    const SurfacePick dead = Pick(13, 14);  // 5 px from the anchor
    EXPECT_EQ(dead.Hit, 0);
    EXPECT_EQ(dead.Counter, 0);
    EXPECT_EQ(dead.Face, before.Face);
    EXPECT_EQ(dead.Point, before.Point);
    EXPECT_EQ(dead.Cursor[0], before.Cursor[0]);
    EXPECT_EQ(tool.cursorCalls, 1);  // the pick stopped early
    EXPECT_EQ(scene::ShiftDragState, 1);
    // 20 px mostly right: horizontal lock, the pointer moved onto it.
    const SurfacePick locked = Pick(30, 13);
    EXPECT_EQ(scene::ShiftDragState, 2);
    ASSERT_EQ(locked.Hit, 1);
    EXPECT_EQ(locked.Cursor[1], 10);
    EXPECT_NEAR(locked.Point.y, 1.0f, 1e-5f);
    EXPECT_NEAR(locked.Point.x, 3.0f, 1e-5f);
    // Equal projections on (1, 0) and (s, s): the earlier direction wins.
    scene::ShiftDragState = 1;
    Pick(10 + 74.3125f, 10 + 30.78125f);
    EXPECT_EQ(scene::ShiftDragState, 2);
    // Other projection modes leave the pointer alone.
    scene::ShiftDragState = 1;
    paint::ProjectionMode = 1;
    EXPECT_EQ(Pick(13, 14).Cursor[1], 14);
    paint::ProjectionMode = 0;
    // Releasing Shift and the button ends the lock.
    Keys(false, false);
    EXPECT_EQ(Pick(13, 14).Cursor[1], 14);
    EXPECT_EQ(scene::ShiftDragState, 0);
}

TEST_F(CursorPick, TextureViewInteriorOnly) {
    s.PenHit.TextureView[0] = 0, s.PenHit.TextureView[1] = 0;
    s.PenHit.TextureView[2] = 50, s.PenHit.TextureView[3] = 50;
    // Exactly on the border: the 3D pick.
    for (auto [x, y] : {std::pair{50.0f, 25.0f}, {25.0f, 50.0f}, {0.0f, 25.0f}}) {
        const SurfacePick p = Pick(x, y);
        EXPECT_EQ(p.Hit, 1) << x << "," << y;
        EXPECT_EQ(tool.cursorCalls, 1);
        tool.cursorCalls = 0;
    }
    // Strictly inside: the texture-space pick, no 3D pick.
    Pick(25, 25);
    EXPECT_EQ(tool.cursorCalls, 0);
    EXPECT_EQ(s.PenHit.TextureHit, 0);
}

TEST_F(CursorPick, TextureViewPicksTheFaceUnderThePointerInTextureSpace) {
    s.PenHit.TextureView[0] = 0, s.PenHit.TextureView[1] = 0;
    s.PenHit.TextureView[2] = 50, s.PenHit.TextureView[3] = 50;
    s.RenderTargets.Add(new scene::MRenderTarget());
    s.ActiveTextureSet = 0;
    s.UVGridFaces.Add(UniKey2(33, 33), 55);  // uv (0.52, 0.52) lies on face 55
    const SurfacePick p = Pick(26, 26);
    EXPECT_EQ(tool.cursorCalls, 0);
    EXPECT_EQ(p.Face, 55);
    EXPECT_EQ(p.Hit, 1);
    EXPECT_EQ(p.TextureHit, 1);
    EXPECT_EQ(p.Counter, 0);
    EXPECT_NEAR(p.Point.x, 5.2f, 1e-4f);
    EXPECT_NEAR(p.Point.y, 5.2f, 1e-4f);
    EXPECT_EQ(s.PenHit.Face, 55);
    // The next pick in the 3D view is a model-space hit again: a stroke
    // there after one in the texture view must not work in texture space.
    const SurfacePick q = Pick(75, 75);
    EXPECT_EQ(tool.cursorCalls, 1);
    ASSERT_EQ(q.Hit, 1);
    EXPECT_EQ(q.Face, 7 * 10 + 7);
    EXPECT_EQ(q.TextureHit, 0);
    EXPECT_EQ(s.PenHit.TextureHit, 0);
}

TEST_F(CursorPick, HiddenFacesOnlyWhenTheToolIncludesThem) {
    const int f = 3 * 10 + 2;
    s.Faces[f].Visible = 0;
    EXPECT_EQ(Pick(25, 35).Hit, 0);
    tool.includesHidden = true;
    EXPECT_EQ(Pick(25, 35).Face, f);  // no material
    s.Materials.Add(new scene::OneMaterial());
    s.Faces[f].Material = 0;
    EXPECT_EQ(Pick(25, 35).Face, f);  // a shown material lets it be picked
    s.Materials[0]->Visible = false;
    EXPECT_EQ(Pick(25, 35).Hit, 0);
    s.Faces[f].Material = 7;  // a material that does not exist
    EXPECT_EQ(Pick(25, 35).Hit, 0);
}

TEST_F(CursorPick, PatchedFacesKeepTheTrianglePointWithoutADisplacement) {
    // The displaced surface (and the Tweak room that turns it off) is not
    // built yet: a face with a texel patch gives the point on its triangle.
    const int f = 3 * 10 + 2;
    s.Faces[f].MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(64));
    const SurfacePick p = Pick(27.5f, 32.5f);
    ASSERT_EQ(p.Hit, 1);
    EXPECT_EQ(p.Face, f);
    EXPECT_NEAR(p.Point.x, 2.75f, 1e-5f);
    EXPECT_NEAR(p.Point.y, 3.25f, 1e-5f);
    EXPECT_NEAR(p.Point.z, 0, 1e-5f);
}

TEST_F(CursorPick, BrushAreaNormalWeighsBackFacesLightly) {
    // The picked face's corners face away from the viewer; every other face
    // faces it. Within a radius of 0.75 around the face's centre the four
    // edge neighbours add two corners each and the four diagonal ones one.
    const int f = 3 * 10 + 2;
    const int away = s.Normals.Add(cVec3(0.70710678f, 0, -0.70710678f));
    for (int c = f * 4; c < f * 4 + 4; ++c) s.Corners[c].NormalIndex = uint32_t(away);
    paint::BrushRadius = 0.75f;
    Pick(25, 35);
    const float sx = 4 * 0.0001f * 0.70710678f, sz = 12 - 4 * 0.0001f * 0.70710678f;
    const float len = std::sqrt(sx * sx + sz * sz);
    EXPECT_NEAR(scene::PickNormal.x, sx / len, 1e-6f);
    EXPECT_NEAR(scene::PickNormal.z, sz / len, 1e-6f);
    for (const scene::FacePatch& face : s.Faces) EXPECT_EQ(face.Flags & 0x40, 0);
    // Radius 0: the picked face alone, whose normals all face away.
    paint::BrushRadius = 0;
    Pick(25, 35);
    EXPECT_NEAR(scene::PickNormal.x, 0.70710678f, 1e-5f);
    // Nothing to add: the normal faces the viewer.
    for (int c = f * 4; c < f * 4 + 4; ++c) s.Corners[c].NormalIndex = uint32_t(s.Normals.Add(cVec3(0, 0, 0)));
    Pick(25, 35);
    EXPECT_EQ(scene::PickNormal, cVec3(0, 0, 1));
}

TEST_F(CursorPick, StrokePlaneStartAndContinuation) {
    const cVec3 none(-99, -99, -99);
    auto started = [&] {
        const bool moved = scene::StrokePlaneStart != none;
        scene::StrokePlaneStart = scene::StrokePlaneCurrent = none;
        return moved;
    };
    scene::StrokePlaneStart = scene::StrokePlaneCurrent = none;
    paint::PenDown = true;
    SurfacePick p = Pick(25, 35);  // first hit after a miss: the plane starts
    ASSERT_EQ(p.Hit, 1);
    EXPECT_TRUE(started());
    EXPECT_EQ(scene::StrokePlaneNormal, scene::PickNormal);
    // Beyond the model's edge the stroke goes on in the plane through the
    // last point, facing the view.
    p = Pick(150, 35);
    ASSERT_EQ(p.Hit, 1);
    EXPECT_EQ(p.OnPlane, 1);
    EXPECT_EQ(p.Face, 3 * 10 + 2);
    EXPECT_NEAR(p.Point.x, 15, 1e-4f);
    EXPECT_NEAR(p.Point.z, 0, 1e-4f);
    EXPECT_FALSE(started());
    // Back on the surface after the plane: the plane starts again.
    p = Pick(45, 35);
    EXPECT_EQ(p.OnPlane, 0);
    EXPECT_TRUE(started());
    // Segment strokes (modes 4 and 5) do not restart it; mode 6 makes no plane.
    paint::StrokeMode = 4;
    Pick(150, 35);
    Pick(45, 35);
    EXPECT_FALSE(started());
    paint::StrokeMode = 6;
    EXPECT_EQ(Pick(150, 35).Hit, 0);
    // Pen up or hold set: no continuation.
    paint::StrokeMode = 0;
    Pick(45, 35);
    paint::PenDown = false;
    EXPECT_EQ(Pick(150, 35).Hit, 0);
    paint::PenDown = true;
    Pick(45, 35);
    s.PenHit.Hold = 1;
    EXPECT_EQ(Pick(150, 35).Hit, 0);
}

TEST_F(CursorPick, JitterWithinTheBrushsScreenRadius) {
    paint::BasicPenShape pen;
    pen.Jitter = 1;
    pen.JitterDependsOnPressure = false;
    paint::CurrentPen = &pen;
    paint::BrushRadius = 1;  // 10 pixels on screen
    paint::PenDown = true;
    ASSERT_EQ(Pick(50, 50).Hit, 1);  // the previous pick must hit
    std::srand(7);
    bool moved = false;
    for (int i = 0; i < 20; ++i) {
        const SurfacePick p = Pick(50, 50);
        const float dx = p.Cursor[0] - 50, dy = p.Cursor[1] - 50;
        EXPECT_LT(dx * dx + dy * dy, 100.0f);
        moved = moved || dx != 0 || dy != 0;
    }
    EXPECT_TRUE(moved);
    // Following the pressure: half the pressure, half the distance.
    pen.JitterDependsOnPressure = true;
    paint::PenPressure = 0.5f;
    for (int i = 0; i < 20; ++i) {
        const SurfacePick p = Pick(50, 50);
        const float dx = p.Cursor[0] - 50, dy = p.Cursor[1] - 50;
        EXPECT_LT(dx * dx + dy * dy, 25.0f);
    }
    // Pen up, a tool that suppresses jitter, no pen shape, or a pick after a
    // miss: none.
    paint::PenDown = false;
    EXPECT_EQ(Pick(50, 50).Cursor[0], 50);
    paint::PenDown = true;
    tool.suppressesJitter = true;
    EXPECT_EQ(Pick(50, 50).Cursor[0], 50);
    tool.suppressesJitter = false;
    paint::CurrentPen = nullptr;
    EXPECT_EQ(Pick(50, 50).Cursor[0], 50);
    paint::CurrentPen = &pen;
    Pick(500, 500);
    s.PenHit.Hit = 0;
    EXPECT_EQ(Pick(50, 50).Cursor[0], 50);
    paint::CurrentPen = nullptr;
}

TEST_F(CursorPick, ObjectAnswersInsteadOfTheModel) {
    struct Override : scene::PickOverride {
        bool refuses = false;
        int calls = 0;
        cVec3 asked{0, 0, 0};
        bool AnswerPick(SurfacePick& r) override {
            ++calls;
            asked = r.Point;
            return refuses;
        }
    } object;
    s.PenHit.Object = &object;
    for (bool refuses : {false, true}) {
        object.refuses = refuses;
        SurfacePick p = Pick(25, 35);
        EXPECT_EQ(p.Hit, refuses ? 0 : 1);
        EXPECT_EQ(p.Face, -1);
        EXPECT_EQ(p.Point, cVec3(25, 35, 0));
        EXPECT_EQ(object.asked, cVec3(25, 35, 0));  // asked with the pointer point
        EXPECT_EQ(scene::PickNormal, cVec3(0, 0, 1));
    }
    EXPECT_EQ(object.calls, 2);
    EXPECT_EQ(tool.cursorCalls, 0);
}

TEST_F(CursorPick, TheFrameReadsTheApplicationScene) {
    scene::AppScene.PenHit.Hit = 1;
    scene::AppScene.PenHit.Face = 4;
    scene::AppScene.PenHit.Point = cVec3(2, 4, 6);
    scene::AppScene.DisplayScale = 2;
    float p[3];
    EXPECT_TRUE(scene::CursorHitPoint(p));
    EXPECT_EQ(p[1], 4);
    int face = 0, mapped = 9;
    EXPECT_TRUE(scene::CursorPickInfo(&face, &mapped, p));
    EXPECT_EQ(face, 4);
    EXPECT_EQ(mapped, 0);  // no number
    EXPECT_EQ(p[2], 3);
    EXPECT_FALSE(scene::CursorFaceHidden());  // face 4 does not exist
    scene::AppScene.Faces.AddCopies(scene::FacePatch(), 5);
    scene::AppScene.Faces[4].Visible = 0;
    EXPECT_TRUE(scene::CursorFaceHidden());
    EXPECT_EQ(scene::AppScene.Faces.NValues, 5);
    scene::AppScene.Faces.NValues = 0;
    scene::AppScene.PenHit = SurfacePick();
    scene::AppScene.DisplayScale = 1;
    EXPECT_FALSE(scene::CursorHitPoint(p));
}

}  // namespace

namespace {

// Every way of rebuilding the boxes (one pass over the faces for most of the
// grid, workers per cell for a few hundred cells, inline for a few) gives
// each cell the box of its faces.
TEST(CellBoxes, EveryRebuildPathGivesTheBoxOfTheCellsFaces) {
    const int saved = app::WorkerCount;
    PaintScene s;
    // 6400 cells of one face each, 1600 coarse cells of four faces.
    const int n = 80;
    scene_testing::BuildQuadGrid(s, n, 0.25f);
    s.DisplayScale = 0.5f;
    auto check = [&](const char* pass) {
        for (int r = 0; r < n; ++r)
            for (int q = 0; q < n; ++q) {
                const scene::CellBoundsRecord* c = s.CellBounds.Get(UniKey3(uint32_t(4 * q + 1), uint32_t(4 * r + 1), 0));
                ASSERT_TRUE(c) << pass;
                ASSERT_EQ(c->Valid, 1) << pass;
                ASSERT_EQ(c->Box.min, cVec3(q * 0.5f, r * 0.5f, 0)) << pass << " " << q << "," << r;
                ASSERT_EQ(c->Box.max, cVec3((q + 1) * 0.5f, (r + 1) * 0.5f, 0)) << pass << " " << q << "," << r;
            }
        UniHash<UniKey3, scene::CellBoundsRecord>::Iterator it;
        s.CoarseCellBounds.Begin(it);
        while (const scene::CellBoundsRecord* c = s.CoarseCellBounds.NextValue(it)) {
            ASSERT_EQ(c->Valid, 1);
            ASSERT_EQ(c->Box.max.x - c->Box.min.x, 1.0f) << pass;  // two faces of 0.5
            ASSERT_EQ(c->Box.max.y - c->Box.min.y, 1.0f) << pass;
        }
    };
    auto invalidate = [&](int count) {
        UniHash<UniKey3, scene::CellBoundsRecord>::Iterator it;
        s.CellBounds.Begin(it);
        for (int k = 0; k < count; ++k)
            if (scene::CellBoundsRecord* c = s.CellBounds.NextValue(it)) c->Valid = 0, c->Box = comms::cBounds::Empty();
        s.CoarseCellBounds.Begin(it);
        while (scene::CellBoundsRecord* c = s.CoarseCellBounds.NextValue(it)) c->Valid = 0;
    };
    for (int workers : {1, 4}) {
        app::WorkerCount = workers;
        invalidate(n * n);
        scene::RefreshInvalidCellBoxes(s);
        check("all cells");
        invalidate(500);
        scene::RefreshInvalidCellBoxes(s);
        check("500 cells");
        invalidate(3);
        scene::RefreshInvalidCellBoxes(s);
        check("3 cells");
    }
    app::WorkerCount = saved;
}

}  // namespace

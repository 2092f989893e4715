// The voxel tool's input: the cursor point of the frame, the pointer presses
// of the curve modes and the curve commands with their undo steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/input/input_queries.h"
#include "app/input/key_table.h"
#include "comms/core/input.h"
#include "comms/core/winmain.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "platform/win32/window.h"
#include "scene/file/undo_store.h"
#include "tests/voxel/held_keys.h"
#include "tests/voxel/surface_fixture.h"
#include "tests/comms/core/window_fixture.h"
#include "tests/comms/render/recording_renderer.h"
#include "ui/menus/interface.h"
#include "voxel/data/cursor_point.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/settings/extension.h"
#include "voxel/settings/outline.h"
#include "voxel/tool/pick_surface.h"
#include "voxel/tool/tool_keys.h"
#include "voxel/tool/voxel_tool.h"
#include "voxel/brush/tool_input.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/render/voxel_frame.h"
#include "voxel/brush/volume_pick.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

// A square of surface at z = 4 over x, y in -40..40 (matter below), seen by
// a camera at (0, 0, 50) looking down -z over a 400 x 200 window; the voxel
// tool active in the given mode.
class VoxelInput : public SurfaceScene {
protected:
    void SetUp() override {
        SurfaceScene::SetUp();
        keys.Open();
        scene::UndoStore() = scene::UndoStoreState{};
        VoxelUndoSuspended = false;
        comms::RenderSystem::ResetForNewRenderer();
        const float v[4] = {0, 0, 400, 200};
        camera.SetLookAt(cVec3(0, 0, 50), cVec3(0, 0, 0), 60, v, 0.1f, 1000);
        comms::cRender::SetCurrentCamera(&camera);
        float work[4];
        ASSERT_TRUE(ui::SetupVPTM(work));
        projection.viewProjection = camera.viewProjection;
        projection.width = 400;
        projection.height = 200;
        projection.up = camera.up;
        paint::SetScreenProjectionOverride(&projection);
        paint::PenRadius = 100;
        paint::PenPressure = 1;
        volume = NewSurfaceVolume();
        CellMesh& m = MeshAt(*volume, 0, 0, 0);
        const int a = Vertex(m, -40, -40, 4, 0, 0, -1), b = Vertex(m, 40, -40, 4, 0, 0, -1);
        const int c = Vertex(m, 40, 40, 4, 0, 0, -1), d = Vertex(m, -40, 40, 4, 0, 0, -1);
        Triangle(m, a, c, b);
        Triangle(m, a, d, c);
        BuildOctree(*volume);
        CurrentVolume = volume;
        branch = AddBranch(&VoxLayerTree, volume);
        GetVoxelTool().Active = 1;
        VoxelCursor = VoxelCursorState{};
        FirstPick.Set(0, 0, 0);
        FirstDir.Set(0, 0, 1);
        AutoMoveForward = 0;
        WhatToDoWithRMB = kPickPlanePoint;
    }
    void TearDown() override {
        app::SetHeldLeftButton(false);
        app::SetHeldRightButton(false);
        GetVoxelTool().Active = 0;
        GetVoxelTool().Curves.Clear();
        GetVoxelTool().TextCurves.Clear();
        VisibleInstances.Free();
        paint::SetScreenProjectionOverride(nullptr);
        comms::cRender::SetCurrentCamera(nullptr);
        comms::RenderSystem::ResetForNewRenderer();
        scene::UndoStore() = scene::UndoStoreState{};
        keys.Close();
        SurfaceScene::TearDown();
    }
    // The tool's pick at a pointer position (y up, as the frame reads the
    // pointer); the point it gives.
    cVec3 PickAt(float x, float y) {
        GetVoxelTool().PickAt(x, y);
        return VoxelCursor.point;
    }
    // The window point of a world point.
    cVec3 Screen(const cVec3& p) {
        const comms::cVec4 s = camera.worldToPixel.TransformPoint(p);
        return {s.x / s.w, 200 - s.y / s.w, 0};
    }
    static int Steps() { return scene::UndoStore().cursor; }

    testing::HeldKeys keys;
    render_testing::RecordingRenderer renderer;
    comms::cViewer camera;
    paint::ScreenProjection projection;
    VolumeObject* volume = nullptr;
    VoxTreeBranch* branch = nullptr;
};

TEST_F(VoxelInput, AMissKeepsThePointAndRaisesTheMissFlagUntilCleared) {
    CurrentVoxMode = 0;
    const cVec3 hit = PickAt(200, 100);
    EXPECT_FALSE(VoxelPickMissed());
    EXPECT_TRUE(VoxelCursor.onSurface);
    EXPECT_NEAR(hit.z, 4, 1e-3f);
    EXPECT_EQ(VoxelCursor.hitVolume, volume);
    EXPECT_NEAR(VoxelCursor.normal.z, -1, 1e-3f);  // into the matter
    // Far off the square: nothing under the cursor.
    PickAt(2, 2);
    EXPECT_TRUE(VoxelPickMissed());
    EXPECT_FALSE(VoxelCursor.onSurface);
    EXPECT_NEAR((VoxelCursor.point - hit).Length(), 0, 1e-5f);
    PickAt(2, 2);
    EXPECT_TRUE(VoxelPickMissed());
    ClearVoxelPickMiss();
    EXPECT_FALSE(VoxelPickMissed());
    // A hit clears it again.
    PickAt(2, 2);
    PickAt(200, 100);
    EXPECT_FALSE(VoxelPickMissed());
}

// The pointer over the pixel where the view draws a surface point picks that
// point, wherever the camera's viewport lies in the window and however its
// projection is shifted to centre the work area between the panels: the
// pointer's place as the frame reads it, the ray of the voxel cursor and the
// drawing matrices agree.
// A pointer that went far between two picks (a late frame takes many moves
// at once) finds the surface it glided along, also where that surface
// recedes by more than the depth limit of one brush radius over the way, as
// a sphere does towards its rim; a surface behind a gap is still refused.
TEST_F(VoxelInput, ALongJumpAlongARecedingSurfaceStaysOnItAcrossAGapItMisses) {
    CurrentVoxMode = 0;
    paint::PenRadius = 3;
    // A ramp falling away from the camera by 40 over x -40..0 (z = -36 - x),
    // and beyond a gap a square far behind it at z = -40 over x 10..40.
    CellMesh& m = MeshAt(*volume, 0, 0, 0);
    m.vertices.RemoveRange(0, m.vertices.Count());
    m.indices.RemoveRange(0, m.indices.Count());
    const int a = Vertex(m, -40, -20, 4, 0, 0, -1), b = Vertex(m, 0, -20, -36, 0, 0, -1);
    const int c = Vertex(m, 0, 20, -36, 0, 0, -1), d = Vertex(m, -40, 20, 4, 0, 0, -1);
    Triangle(m, a, c, b);
    Triangle(m, a, d, c);
    const int e = Vertex(m, 10, -20, -40, 0, 0, -1), f = Vertex(m, 40, -20, -40, 0, 0, -1);
    const int g = Vertex(m, 40, 20, -40, 0, 0, -1), h = Vertex(m, 10, 20, -40, 0, 0, -1);
    Triangle(m, e, g, f);
    Triangle(m, e, h, g);
    BuildOctree(*volume);
    struct Case {
        cVec3 to;  // the surface point the pointer jumps over
        bool found;
    } cases[] = {{{-5, 0, -31}, true}, {{-20, 0, -16}, true}, {{25, 0, -40}, false}};
    for (const Case& k : cases) {
        VoxelCursor = VoxelCursorState{};
        const cVec3 from = Screen({-36, 0, 0});
        const cVec3 start = PickAt(from.x, from.y);
        ASSERT_TRUE(VoxelCursor.onSurface);
        ASSERT_NEAR(start.z, 0, 0.5f);
        const cVec3 to = Screen(k.to);
        const cVec3 picked = PickAt(to.x, to.y);
        EXPECT_EQ(VoxelCursor.onSurface, k.found) << k.to.x;
        if (k.found) EXPECT_NEAR((picked - k.to).Length(), 0, 0.5f) << k.to.x;
    }
}

TEST_F(VoxelInput, ThePointerOverADrawnPointPicksThatPoint) {
    CurrentVoxMode = 0;
    const struct {
        float viewport[4];  // x0, y0, x1, y1 in the 400 x 200 window, y up
        float offset[2];
    } views[] = {
        {{0, 0, 400, 200}, {0, 0}},
        {{0, 0, 400, 200}, {-60, 40}},
        {{50, 30, 350, 180}, {0, 0}},
        {{20, 0, 300, 200}, {24, -30}},
    };
    // Inside the box of the surface's one cell.
    const cVec3 points[] = {{2, 3, 4}, {6, 1.5f, 4}, {4.5f, 6.5f, 4}, {1, 7, 4}};
    for (const auto& v : views) {
        std::copy(v.viewport, v.viewport + 4, camera.params.viewport);
        camera.SetProjectionOffset(v.offset[0], v.offset[1]);
        for (const cVec3& p : points) {
            const comms::cVec4 s = camera.worldToPixel.TransformPoint(p);
            const int x = int(std::lround(s.x / s.w)), y = int(std::lround(s.y / s.w));
            ASSERT_TRUE(x > 0 && x < 400 && y > 0 && y < 200) << x << " " << y;
            keys.MoveTo(x, 200 - y);
            float pointer[2];
            ASSERT_TRUE(app::GetCursorPos2D(pointer));
            const cVec3 hit = PickAt(pointer[0], pointer[1]);
            EXPECT_TRUE(VoxelCursor.onSurface);
            // Within a pixel of the point (a pixel is under 0.4 units here).
            EXPECT_LT((hit - p).Length(), 0.4f)
                << "viewport " << v.viewport[0] << "," << v.viewport[1] << " offset " << v.offset[0] << ","
                << v.offset[1] << " point " << p.x << "," << p.y << " picked " << hit.x << "," << hit.y;
        }
    }
}

// The other picks that take the pointer's position agree with the drawing
// in the same views: the curve point, segment and new point under it, the
// picked point and outline point under it, the view-plane point under it
// and the drag between two pointer positions.
// The curve join of mode 33: with Q armed and Ctrl held, the release over a
// curve point ends the two-knot curve being drawn on that point and drops
// the point it was placing, which lies under the cursor as well and does not
// count.
TEST_F(VoxelInput, TheQJoinOnReleaseEndsTheCurveOnThePointUnderTheCursor) {
    CurveSet& set = GetVoxelTool().Curves;
    const float radius[3] = {1, 1, 1};
    const float start[3] = {-12, 6, 10}, target[3] = {8, -5, 10}, placing[3] = {8.1f, -5, 10};
    const int p0 = set.AddPoint(start, radius), p1 = set.AddPoint(target, radius);
    const int last = set.AddPoint(placing, radius);
    // A curve drawn before through the target, then the one being drawn.
    set.NewCurve();
    set.Current()->Knots.Add(CurveKnot::Make(p1, nullptr, 0));
    set.Current()->Knots.Add(CurveKnot::Make(p0, nullptr, 0));
    set.NewCurve();
    set.Current()->Knots.Add(CurveKnot::Make(p0, nullptr, 0));
    set.Current()->Knots.Add(CurveKnot::Make(last, nullptr, 0));
    const comms::cVec4 s = camera.worldToPixel.TransformPoint(cVec3(target[0], target[1], target[2]));
    keys.MoveTo(int(std::lround(s.x / s.w)), 200 - int(std::lround(s.y / s.w)));
    CurrentVoxMode = 33;
    struct Case {
        const char* name;
        bool armed, ctrl, joined;
    } cases[] = {{"Q not armed", false, true, false}, {"without Ctrl", true, false, false}, {"Q and Ctrl", true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurveKeys = CurveKeyFlags();
        CurveKeys.q = c.armed;
        keys.Hold(win32::VK_CONTROL, c.ctrl);
        GetVoxelTool().OnLeftButtonUp();
        keys.Hold(win32::VK_CONTROL, false);
        EXPECT_EQ(set.Current()->Knots[1].Point(), c.joined ? p1 : last);
        EXPECT_EQ(set.points.Count(), c.joined ? 2 : 3);
    }
    CurveKeys = CurveKeyFlags();
    CurrentVoxMode = 0;
}

TEST_F(VoxelInput, ThePointerOverADrawnPointFindsItInEveryPick) {
    const struct {
        float viewport[4];
        float offset[2];
    } views[] = {
        {{0, 0, 400, 200}, {0, 0}},
        {{0, 0, 400, 200}, {-60, 40}},
        {{50, 30, 350, 180}, {0, 0}},
        {{20, 0, 300, 200}, {24, -30}},
    };
    // Off the window's middle row, where a flipped y would still agree.
    const cVec3 a(-6, 7, 10), b(5, -4, 10), mid = (a + b) * 0.5f;
    CurveSet set;
    const float ra[3] = {a.x, a.y, a.z}, rb[3] = {b.x, b.y, b.z}, radius[3] = {1, 1, 1};
    const int pa = set.AddPoint(ra, radius), pb = set.AddPoint(rb, radius);
    set.NewCurve();
    set.AppendKnot(0, pa, nullptr);
    set.AppendKnot(0, pb, nullptr);
    PickSurface.points.Free();
    PickSurface.points.Add(cVec3(20, 20, 0));
    PickSurface.points.Add(a);
    Outline.points.Free();
    Outline.points.Add(cVec3(-20, 20, 0));
    Outline.points.Add(b);
    for (const auto& v : views) {
        SCOPED_TRACE(::testing::Message() << "viewport " << v.viewport[0] << "," << v.viewport[1] << " offset "
                                          << v.offset[0] << "," << v.offset[1]);
        std::copy(v.viewport, v.viewport + 4, camera.params.viewport);
        camera.SetProjectionOffset(v.offset[0], v.offset[1]);
        projection.viewProjection = camera.viewProjection;
        projection.width = camera.ViewportWidth();
        projection.height = camera.ViewportHeight();
        // The pointer moved over a world point; its position as the frame reads it.
        auto pointerOver = [&](const cVec3& p, float out[2]) {
            const comms::cVec4 s = camera.worldToPixel.TransformPoint(p);
            keys.MoveTo(int(std::lround(s.x / s.w)), 200 - int(std::lround(s.y / s.w)));
            ASSERT_TRUE(app::GetCursorPos2D(out));
        };
        float at[2], to[2];
        pointerOver(a, at);
        const CurveSet::PickResult hit = set.PickNearest(at[0], at[1]);
        EXPECT_TRUE(hit.hit);
        EXPECT_EQ(hit.point, pa);
        EXPECT_EQ(PickedPointUnderCursor(), 1);
        EXPECT_LT((CursorOnViewPlane(b, at[0], at[1]) - a).Length(), 0.4f);
        // A new point at the depth of the current one.
        CurveSet next;
        next.currentPoint = next.AddPoint(rb, radius);
        const int added = next.AddPointAtCursor(at[0], at[1], 1);
        ASSERT_GE(added, 0);
        const float* q = next.points[added].position;
        EXPECT_LT((cVec3(q[0], q[1], q[2]) - a).Length(), 0.4f);
        pointerOver(b, to);
        EXPECT_EQ(Outline.PointUnderCursor(), 1);
        EXPECT_LT((AxisConstrainedDragFor(0, a, at, to) - (b - a)).Length(), 0.8f);
        pointerOver(mid, at);
        int far = -1, near = -1;
        EXPECT_TRUE(set.PickSegment(at[0], at[1], far, near));
        EXPECT_TRUE((far == pa && near == pb) || (far == pb && near == pa));
    }
    PickSurface.points.Free();
    Outline.points.Free();
}

TEST_F(VoxelInput, TheCtrlConstrainedPlaneDragMovesAlongTheNormalOnly) {
    CurrentVoxMode = 17;
    PickAt(200, 100);  // the anchor on the surface
    const cVec3 anchor = VoxelCursor.anchor;
    ASSERT_TRUE(VoxelCursor.anchorValid);
    app::SetHeldLeftButton(true);
    // Free: the cursor follows the view plane through the anchor.
    const cVec3 free = PickAt(260, 100);
    EXPECT_GT(free.x - anchor.x, 1);
    EXPECT_NEAR(free.z, anchor.z, 1e-3f);
    // With Ctrl the cursor keeps to the normal at the anchor (here tilted
    // towards +x), on the cursor's side, by the cursor's distance from the
    // anchor.
    const cVec3 n = cVec3(1, 0, -1).Normalized();
    VoxelCursor.normal = n;
    keys.Hold(win32::VK_CONTROL, true);
    const cVec3 held = PickAt(260, 100);
    EXPECT_NEAR((held - (anchor + n * (free - anchor).Length())).Length(), 0, 1e-3f);
    // On the other side of the anchor the cursor goes the other way.
    const cVec3 back = PickAt(140, 100);
    EXPECT_LT(back.x, anchor.x);
    EXPECT_GT(back.z, anchor.z);
    keys.Hold(win32::VK_CONTROL, false);
}

// While an extension is current, its drag switch (and not its
// draw-on-plane switch) moves the held brush point on the view plane through
// the anchor: beyond the edge of the surface the point goes on, where the
// surface pick finds nothing and keeps the point where it was.
TEST_F(VoxelInput, AnExtensionsDragSwitchMovesTheHeldPointOnThePlane) {
    struct Switches final : VoxelExtension {
        bool drag = false, plane = false;
        bool UsesDrag() override { return drag; }
        bool DrawsOnPlane() override { return plane; }
    };
    struct Case {
        bool drag, plane;
        float x;  // where the point ends up
    } cases[] = {{true, false, 60}, {false, true, 0}, {false, false, 0}, {true, true, 60}};
    Switches extension;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "drag " << c.drag << " plane " << c.plane);
        extension.drag = c.drag;
        extension.plane = c.plane;
        CurrentVoxExtension = &extension;
        CurrentVoxMode = 200;
        VoxelCursor = VoxelCursorState{};
        app::SetHeldLeftButton(false);
        const cVec3 start = PickAt(200, 100);  // on the surface, the anchor
        ASSERT_NEAR(start.x, 0, 0.5f);
        app::SetHeldLeftButton(true);
        const cVec3 beyond = Screen(cVec3(60, 0, 4));
        const cVec3 p = PickAt(beyond.x, 200 - beyond.y);
        EXPECT_NEAR(p.x, c.x, 0.5f);
        EXPECT_NEAR(p.z, 4, 0.01f);
    }
    app::SetHeldLeftButton(false);
    CurrentVoxExtension = nullptr;
    CurrentVoxMode = 0;
}

// Branch: a stroke pressed on the surface runs on the drawing plane its
// press set up (through the press point, facing by the pick-plane setting),
// not on the surface; a stroke pressed off the surface, the Rasp file and
// the other modes keep picking the surface. The expected points are where the
// ray from the camera (0, 0, 50) through the pointer meets each plane,
// worked out by hand.
TEST_F(VoxelInput, ABranchStrokeRunsOnItsPressesDrawingPlane) {
    const float r = std::sqrt(0.5f);
    struct Case {
        const char* what;
        int mode, kind;
        bool dirPicked;
        cVec3 dir;
        bool pressOnSurface;
        cVec3 drag, expected;
    } cases[] = {
        // Nothing picked: the plane faces the view, here the surface's own
        // plane, which goes on beyond the surface's edge.
        {"branch, view plane, off the edge", 9, 0, false, {0, 0, 1}, true, {60, 0, 4}, {60, 0, 4}},
        // A picked direction tilts the plane: x + z = 4 under the surface.
        {"branch, picked direction", 9, 0, true, {r, 0, r}, true, {10, 0, 4}, {12.7778f, 0, -8.7778f}},
        // The Rasp file files the surface it is dragged across.
        {"rasp, picked direction", 10, 0, true, {r, 0, r}, true, {10, 0, 4}, {10, 0, 4}},
        // Three base points on x - z = -4: the plane through the press
        // with their normal, above the surface.
        {"branch, three base points", 9, 1, false, {0, 0, 1}, true, {10, 0, 4}, {8.2143f, 0, 12.2143f}},
        // A press off the surface sets no plane: the surface is picked.
        {"branch pressed off the surface", 9, 0, true, {r, 0, r}, false, {10, 0, 4}, {10, 0, 4}},
        // Other modes pick the surface.
        {"grow", 0, 0, true, {r, 0, r}, true, {10, 0, 4}, {10, 0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentVoxMode = c.mode;
        PickPlaneKind = c.kind;
        FirstDir = c.dir;
        FirstDirPicked = c.dirPicked;
        PickSurface.points.Free();
        if (c.kind == 1) {
            PickSurface.points.Add(cVec3(0, 0, 4));
            PickSurface.points.Add(cVec3(1, 0, 5));
            PickSurface.points.Add(cVec3(0, 1, 4));
        }
        VoxelCursor = VoxelCursorState{};
        app::SetHeldLeftButton(false);
        PickAt(200, 100);  // hovering over the surface's middle
        app::SetHeldLeftButton(true);
        if (c.pressOnSurface) {
            const cVec3 press = PickAt(200, 100);
            ASSERT_NEAR((press - cVec3(0, 0, 4)).Length(), 0, 0.05f);
        } else {
            PickAt(2, 2);  // nothing under the pointer
            ASSERT_FALSE(VoxelCursor.onSurface);
        }
        const cVec3 to = Screen(c.drag);
        const cVec3 p = PickAt(to.x, 200 - to.y);
        EXPECT_TRUE(VoxelCursor.onSurface);
        EXPECT_NEAR((p - c.expected).Length(), 0, 0.05f) << p.x << " " << p.y << " " << p.z;
        // The release ends the plane: the next hover picks the surface.
        app::SetHeldLeftButton(false);
        const cVec3 hover = PickAt(to.x, 200 - to.y);
        if (c.drag.x < 40) EXPECT_NEAR(hover.z, 4, 0.05f);
    }
    app::SetHeldLeftButton(false);
    PickPlaneKind = 0;
    FirstDirPicked = false;
    PickSurface.points.Free();
    CurrentVoxMode = 0;
}

TEST_F(VoxelInput, TheRightButtonMovesThePickPlane) {
    struct Case {
        int rule;
        float forward;
        cVec3 point, direction;
    } cases[] = {
        {kPickPointAndDir, 0.5f, {0, 0, 4.5f}, {0, 0, 1}},  // the outward normal, half a unit out
        {kPickPlanePoint, 1.0f, {0, 0, 3}, {0, 0, -1}},     // the view direction
        {kPickOnlyPlanePoint, 2.0f, {0, 0, 6}, {0, 0, 1}},  // the direction kept
        {kRightButtonNavigate, 2.0f, {7, 7, 7}, {0, 0, 1}}, // nothing
    };
    CurrentVoxMode = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        FirstPick.Set(7, 7, 7);
        FirstDir.Set(0, 0, 1);
        WhatToDoWithRMB = c.rule;
        AutoMoveForward = c.forward;
        app::SetHeldRightButton(true);
        PickAt(200, 100);
        app::SetHeldRightButton(false);
        EXPECT_NEAR((FirstPick - c.point).Length(), 0, 1e-3f);
        EXPECT_NEAR((FirstDir - c.direction).Length(), 0, 1e-3f);
    }
}

TEST_F(VoxelInput, MirroredEntriesAndTheTogglePickRequest) {
    CurrentVoxMode = 0;
    VoxelPickState = kPickToggleVisibility;
    PickAt(200, 100);
    EXPECT_TRUE(branch->Ghost);
    EXPECT_EQ(VoxelPickState, 0);
    // Its only entry is now a ghost: the current volume is not shown
    // directly.
    EXPECT_TRUE(VoxelCursor.currentNotShown);
    branch->Ghost = false;
    PickAt(200, 100);
    EXPECT_FALSE(VoxelCursor.currentNotShown);
    EXPECT_FALSE(branch->Ghost);
    EXPECT_FALSE(branch->mirrored);
    ASSERT_TRUE(volume->SetTransform(comms::cMat4::ScalingXYZ(-1, 1, 1)));
    PickAt(200, 100);
    EXPECT_TRUE(branch->mirrored);
}

// ---- presses in the curve modes

TEST_F(VoxelInput, ALeftPressInTheCurveModeWritesItsUndoStepFirst) {
    CurrentVoxMode = 33;
    // With "R" held and nothing to select, the press is still consumed and
    // the step written.
    keys.Hold('R', true);
    EXPECT_TRUE(GetVoxelTool().OnLeftButtonDown());
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(GetVoxelTool().Curves.points.Count(), 0);
    keys.Hold('R', false);
    // Without it a point is added under the cursor and dragged.
    PickAt(200, 100);
    app::SetCursorOverride(true, 200, 100);
    EXPECT_TRUE(GetVoxelTool().OnLeftButtonDown());
    app::SetCursorOverride(false, 0, 0);
    EXPECT_EQ(Steps(), 2);
    CurveSet& set = GetVoxelTool().Curves;
    ASSERT_EQ(set.points.Count(), 1);
    EXPECT_NEAR(set.points[0].position[2], 4, 1e-3f);
    EXPECT_EQ(set.editState, 1);
    EXPECT_EQ(set.currentPoint, 0);
    EXPECT_EQ(set.dragOrigin[2], set.points[0].position[2]);
}

TEST_F(VoxelInput, MiddlePresses) {
    CurrentVoxMode = 39;
    CurveSet& set = GetVoxelTool().TextCurves;
    // No curve to hit: no step.
    EXPECT_FALSE(GetVoxelTool().OnMiddleButtonDown());
    EXPECT_EQ(Steps(), 0);
    // A curve through the middle of the view.
    const float a[3] = {-10, 0, 4}, b[3] = {10, 0, 4}, r[3] = {1, 1, 1};
    set.NewCurve();
    set.AppendKnot(0, set.AddPoint(a, r), nullptr);
    set.currentPoint = 0;
    set.AppendKnot(0, set.AddPoint(b, r), nullptr);
    set.currentPoint = -1;
    const cVec3 mid = Screen(cVec3(0, 0, 4));
    app::SetCursorOverride(true, mid.x, mid.y);
    // Alt held: nothing happens.
    keys.Hold(win32::VK_MENU, true);
    EXPECT_FALSE(GetVoxelTool().OnMiddleButtonDown());
    keys.Hold(win32::VK_MENU, false);
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(set.points.Count(), 2);
    // On the curve a point is added under the cursor and dragged; the press
    // goes on to the widget.
    EXPECT_FALSE(GetVoxelTool().OnMiddleButtonDown());
    app::SetCursorOverride(false, 0, 0);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(set.points.Count(), 3);
    EXPECT_EQ(set.editState, 1);
    EXPECT_EQ(set.currentCurve, 0);
    // The first curve set is left alone in mode 39.
    EXPECT_EQ(GetVoxelTool().Curves.points.Count(), 0);
}

TEST_F(VoxelInput, CurveCommandsWriteTheirStepsOnlyWhereTheyAct) {
    VoxelSculptTool& tool = GetVoxelTool();
    struct Case {
        const char* name;
        void (VoxelSculptTool::*command)();
        bool withCurve;
        int steps;
    } cases[] = {
        {"SPL_DEL_POINT, nothing selected", &VoxelSculptTool::DeleteCurvePoint, false, 1},
        {"SPL_RESET_SCALE, no curve", &VoxelSculptTool::ResetCurveScale, false, 0},
        {"SPL_RESET_ANGLES, no curve", &VoxelSculptTool::ResetCurveAngles, false, 0},
        {"SPL_DEL_CURVE, no curve", &VoxelSculptTool::DeleteCurve, false, 0},
        {"SPL_RESET_SCALE", &VoxelSculptTool::ResetCurveScale, true, 1},
        {"SPL_DEL_CURVE", &VoxelSculptTool::DeleteCurve, true, 1},
        {"SPL_NEW_CURVE", &VoxelSculptTool::NewCurve, false, 1},
        {"SPL_TUBE", &VoxelSculptTool::DropProfileMesh, false, 1},
    };
    for (int mode : {33, 39}) {
        CurrentVoxMode = mode;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            tool.Curves.Clear();
            tool.TextCurves.Clear();
            CurveSet& set = tool.ModeCurves();
            if (c.withCurve) {
                const float p[3] = {0, 0, 0}, r[3] = {1, 1, 1};
                set.NewCurve();
                set.AppendKnot(0, set.AddPoint(p, r), nullptr);
                set.ScaleKnots(0, -1, 3, false);
            }
            const int before = Steps();
            (tool.*c.command)();
            EXPECT_EQ(Steps() - before, c.steps);
        }
        // Every command acts on the set of the mode.
        tool.Curves.Clear();
        tool.TextCurves.Clear();
        tool.NewCurve();
        EXPECT_EQ(tool.Curves.CurveCount(), mode == 39 ? 0 : 1);
        EXPECT_EQ(tool.TextCurves.CurveCount(), mode == 39 ? 1 : 0);
    }
}

TEST_F(VoxelInput, UndoOfADeletedCurveBringsItBack) {
    scene::RegisterUndoMakers();
    CurrentVolumeAlt = volume;
    CurrentVoxMode = 33;
    VoxelSculptTool& tool = GetVoxelTool();
    const float p[3] = {1, 2, 3}, r[3] = {1, 1, 1};
    tool.Curves.NewCurve();
    tool.Curves.AppendKnot(0, tool.Curves.AddPoint(p, r), nullptr);
    tool.DeleteCurve();
    EXPECT_EQ(tool.Curves.CurveCount(), 0);
    scene::UndoStep();
    ASSERT_EQ(tool.Curves.CurveCount(), 1);
    EXPECT_EQ(tool.Curves.points[0].position[1], 2);
    scene::FreeUndoMakers();
    CurrentVolumeAlt = nullptr;
}


// Whether the view may take a right-button press: not over a curve stroke of
// the curve modes (the second curve set in mode 39), nor over a picked
// reference point; elsewhere it may.
TEST_F(VoxelInput, TheViewLeavesPressesOverCurvesAndReferencePointsToTheTool) {
    const int keepMode = CurrentVoxMode;
    VoxelSculptTool& tool = GetVoxelTool();
    const cVec3 a(-20, 10, 10), b(20, 10, 10), mid = (a + b) * 0.5f, away(0, -30, 10);
    const float ra[3] = {a.x, a.y, a.z}, rb[3] = {b.x, b.y, b.z}, radius[3] = {1, 1, 1};
    auto fill = [&](CurveSet& set) {
        const int pa = set.AddPoint(ra, radius), pb = set.AddPoint(rb, radius);
        set.NewCurve();
        set.AppendKnot(0, pa, nullptr);
        set.AppendKnot(0, pb, nullptr);
    };
    auto pointerOver = [&](const cVec3& p) {
        const comms::cVec4 s = camera.worldToPixel.TransformPoint(p);
        keys.MoveTo(int(std::lround(s.x / s.w)), 200 - int(std::lround(s.y / s.w)));
    };
    const struct Case {
        int mode;
        bool inFirstSet, inSecondSet, referenceAtMid;
        cVec3 pointer;
        bool allowed;
    } cases[] = {
        {33, true, false, false, mid, false},   // over a segment
        {33, true, false, false, a, false},     // over a point
        {33, true, false, false, away, true},   // off the curve
        {39, false, true, false, mid, false},   // mode 39 reads the second set
        {39, true, false, false, mid, true},    // and not the first
        {5, true, false, false, mid, true},     // not a curve mode
        {5, false, false, true, mid, false},    // a reference point under the pointer
        {5, false, false, true, away, true},    // a reference point elsewhere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " pointer " << c.pointer.x << "," << c.pointer.y);
        tool.Curves.Clear();
        tool.TextCurves.Clear();
        if (c.inFirstSet) fill(tool.Curves);
        if (c.inSecondSet) fill(tool.TextCurves);
        PickSurface.points.Free();
        if (c.referenceAtMid) PickSurface.points.Add(mid);
        CurrentVoxMode = c.mode;
        pointerOver(c.pointer);
        EXPECT_EQ(tool.AllowsPenGestures(), c.allowed);
        EXPECT_EQ(tool.AllowsRightDragGesture(), c.allowed);
    }
    PickSurface.points.Free();
    CurrentVoxMode = keepMode;
}


// The picked plane's base points are drawn as markers in the modes that
// place the plane (9 and 10), red for the first and green for the second;
// other modes leave them undrawn.
TEST_F(VoxelInput, ThePickPlaneModesDrawTheirBasePoints) {
    const int keepMode = CurrentVoxMode, keepKind = PickPlaneKind;
    VoxelSculptTool& tool = GetVoxelTool();
    PickPlaneKind = 0;
    PickSurface.points.Free();
    PickSurface.points.Add(cVec3(-20, 10, 10));
    PickSurface.points.Add(cVec3(20, -10, 10));
    keys.MoveTo(5, 5);  // over neither point
    auto squares = [&](int mode, uint8_t r, uint8_t g) {
        CurrentVoxMode = mode;
        comms::RenderSystem::ScreenTriangles().count = 0;
        renderer.draws.clear();
        tool.DrawToolOverlays();
        // Corners still queued, and corners the overlay's flush drew.
        const auto& t = comms::RenderSystem::ScreenTriangles();
        int n = 0;
        for (int i = 0; i < t.count; ++i)
            if (t[i].color[0] == r && t[i].color[1] == g && t[i].color[2] == 0) ++n;
        const uint8_t bytes[4] = {r, g, 0, 255};
        for (const render_testing::RecordedDraw& d : renderer.draws)
            if (d.stride > 0)
                for (size_t v = 0; v + size_t(d.stride) <= d.vertices.size(); v += size_t(d.stride))
                    for (int k = 0; k + 4 <= d.stride; k += 4)
                        if (std::memcmp(d.vertices.data() + v + size_t(k), bytes, 4) == 0) {
                            ++n;
                            break;
                        }
        comms::RenderSystem::ScreenTriangles().count = 0;
        return n;
    };
    EXPECT_EQ(squares(9, 255, 0), 6);  // the first point: two triangles, six corners
    EXPECT_EQ(squares(9, 0, 255), 6);  // the second
    EXPECT_EQ(squares(10, 255, 0), 6);
    EXPECT_EQ(squares(0, 255, 0), 0);
    EXPECT_EQ(squares(5, 0, 255), 0);
    PickSurface.points.Free();
    CurrentVoxMode = keepMode;
    PickPlaneKind = keepKind;
}

// ---- the right press over the picked points of the cutting reference

TEST_F(VoxelInput, ARightPressOverAShownPickedPointSelectsItForDragging) {
    // Two picked points on the surface; the pointer over the second, over
    // empty surface, or over the second with Alt held.
    const cVec3 points[2] = {cVec3(-20, 10, 4), cVec3(15, -5, 4)};
    const struct Case {
        const char* what;
        int mode;
        cVec3 pointer;
        bool alt;
        bool handled;
        int selected;
    } cases[] = {
        {"over the point, pick-plane mode", 9, points[1], false, true, 1},
        {"over the point, carve mode", 10, points[1], false, true, 1},
        {"over empty surface", 9, cVec3(0, 20, 4), false, false, -1},
        {"Alt held", 9, points[1], true, false, -1},
        {"points not shown in the mode", 17, points[1], false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentVoxMode = c.mode;
        PickSurface.points.Free();
        PickSurface.points.Add(points[0]);
        PickSurface.points.Add(points[1]);
        PickSurface.selectedPoint = -1;
        const comms::cVec4 at = camera.worldToPixel.TransformPoint(c.pointer);
        keys.MoveTo(int(std::lround(at.x / at.w)), 200 - int(std::lround(at.y / at.w)));
        if (c.alt) keys.Hold(win32::VK_MENU, true);
        EXPECT_EQ(GetVoxelTool().OnRightButtonDown(), c.handled);
        if (c.alt) keys.Hold(win32::VK_MENU, false);
        EXPECT_EQ(PickSurface.selectedPoint, c.selected);
    }
    // The selected point follows the pick while the button is held.
    CurrentVoxMode = 9;
    PickSurface.selectedPoint = 1;
    VoxelPickPoint = cVec3(30, 30, 4);
    app::SetHeldRightButton(true);
    DrawPickedPoints();
    app::SetHeldRightButton(false);
    EXPECT_NEAR((PickSurface.points[1] - cVec3(30, 30, 4)).Length(), 0, 1e-4f);
    EXPECT_NEAR((PickSurface.points[0] - points[0]).Length(), 0, 1e-4f);
    PickSurface.points.Free();
    PickSurface.selectedPoint = -1;
    CurrentVoxMode = 0;
}

}  // namespace
}  // namespace voxel::testing

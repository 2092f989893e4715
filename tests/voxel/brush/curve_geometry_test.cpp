// The geometry of the voxel tool's curves: the tube and its profiles, the
// per-frame rebuild, and the picks and placement of the curve modes.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "app/input/input_queries.h"
#include "app/startup/app_main.h"
#include "comms/io/polymesh.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "ui/menus/interface.h"
#include "ui/options/option_values.h"
#include "voxel/brush/cloth.h"
#include "voxel/data/cursor_point.h"
#include "voxel/data/curve_strokes.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "paint/pens/pen_shape.h"
#include "voxel/extensions/curve_build.h"
#include "voxel/tool/curve_frame.h"
#include "voxel/tool/frame_input.h"
#include "voxel/tool/voxel_dabs.h"
#include "voxel/tool/voxel_tool.h"
#include "tests/voxel/voxel_fixture.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

int Point(CurveSet& set, cVec3 p, float radius) {
    const float at[3] = {p.x, p.y, p.z};
    const float r[3] = {radius, radius, radius};
    return set.AddPoint(at, r);
}

int Curve(CurveSet& set, std::initializer_list<int> points) {
    const int c = set.NewCurve();
    for (int p : points) set.curves[c]->Knots.Add(CurveKnot::Make(p, nullptr, 0));
    set.curves[c]->dirty = 1;
    return c;
}

// A camera at (0, 0, 50) looking down -z over a 400 x 200 view.
class CurveView : public VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        comms::RenderSystem::ResetForNewRenderer();
        savedScissor = comms::cRender::GetScissorRect();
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
        VoxelCursor = VoxelCursorState{};
        paint::SymmetryFlags = 0;
        paint::SymmetryCentre.Set(0, 0, 0);
        SnapCurveToSymmPlane = false;
        RunBrushAlongCurve = false;
    }
    void TearDown() override {
        app::SetCursorOverride(false, 0, 0);
        paint::SetScreenProjectionOverride(nullptr);
        comms::cRender::SetCurrentCamera(nullptr);
        comms::cRender::SetScissorRect(savedScissor);
        comms::RenderSystem::ResetForNewRenderer();
        paint::SymmetryFlags = 0;
        SnapCurveToSymmPlane = false;
        VoxelScene::TearDown();
    }
    // The window point of a world point.
    static void Screen(cVec3 p, float out[2]) {
        paint::WorldToScreenClipped(p);
        out[0] = p.x, out[1] = p.y;
    }
    // The pointer position over a world point (y up, as the pointer
    // queries give it).
    void Pointer(const cVec3& p, float out[2]) const {
        const comms::cVec4 s = camera.worldToPixel.TransformPoint(p);
        out[0] = s.x / s.w, out[1] = s.y / s.w;
    }
    comms::cViewer camera;
    paint::ScreenProjection projection;
    comms::cBounds2 savedScissor;
};

TEST_F(CurveView, AStraightTubeHasRingsOnlyAtItsEndsAndCollapsedCaps) {
    CurveSet set;
    Curve(set, {Point(set, cVec3(0, 0, 0), 1), Point(set, cVec3(10, 0, 0), 1)});
    SplineCurve& c = *set.curves[0];
    c.BuildMesh(set);
    ASSERT_NE(c.mesh, nullptr);
    // Ring size: int(maxR x 2 + 3) = 6, at least 8; four rings of 8.
    ASSERT_EQ(c.mesh->positions.count, 32);
    EXPECT_EQ(c.mesh->polygons.count, 3 * 8 * 5);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(c.mesh->positions[i], cVec3(0, 0, 0)) << i;      // the open start is one point
        EXPECT_EQ(c.mesh->positions[24 + i], cVec3(10, 0, 0)) << i;  // and so is the end
        EXPECT_NEAR(c.mesh->positions[8 + i].DistanceSq(cVec3(c.mesh->positions[8 + i].x, 0, 0)), 1.0f, 1e-3f);
    }
    EXPECT_NE(c.renderMesh, nullptr);

    // The tangents and up vectors are written into the knots.
    EXPECT_NEAR(c.Knots[0].tangent[0], 1.0f, 1e-4f);
    EXPECT_NEAR(c.Knots[1].tangent[0], 1.0f, 1e-4f);

    // Preview quality: rings of 8 / 3 + 1 = 3.
    set.previewQuality = 1;
    c.BuildMesh(set);
    EXPECT_EQ(c.mesh->positions.count, 12);

    // One knot left: no mesh, no preview.
    c.Knots.RemoveRange(1, 1);
    c.BuildMesh(set);
    EXPECT_EQ(c.mesh, nullptr);
    EXPECT_EQ(c.renderMesh, nullptr);
}

TEST_F(CurveView, TheRoundProfileReachesPastTheEndPoints) {
    CurveSet set;
    Curve(set, {Point(set, cVec3(0, 0, 0), 1), Point(set, cVec3(10, 0, 0), 1)});
    SplineCurve& c = *set.curves[0];
    c.profileType = 1;
    c.BuildMesh(set);
    ASSERT_NE(c.mesh, nullptr);
    float lo = 1e9f, hi = -1e9f;
    for (const cVec3& p : c.mesh->positions) lo = std::fmin(lo, p.x), hi = std::fmax(hi, p.x);
    EXPECT_NEAR(lo, -1.0f, 0.15f);
    EXPECT_NEAR(hi, 11.0f, 0.15f);
}

TEST(CurveProfile, FactorsAlongTheCurve) {
    struct Case {
        int type;
        float param, t, r, length, factor;
    } cases[] = {
        {0, 1, 0.0f, 1, 10, 1},          // straight
        {8, 1, 0.5f, 1, 10, 1},          // both sharp: 1 in the middle
        {8, 1, 0.0f, 1, 10, 0},          // and 0 at both ends
        {8, 1, 1.0f, 1, 10, 0},
        {6, 2, 0.5f, 1, 10, 0.25f},      // sharp: (1 - t)^e
        {7, 1, 0.25f, 1, 10, 0.25f},     // back sharp: t^e
        {1, 1, 0.0f, 1, 10, 0},          // round: 0 at the very end
        {1, 1, 0.05f, 1, 10, 0.8660254f},  // f = 0.1
        {2, 1, 0.05f, 1, 10, 0.5f},        // cone
        {3, 1, 0.95f, 1, 10, 0.25f},       // arrow: f = 0.3, 1.5 (1 - 0.25 / 0.3)
        {3, 1, 0.75f, 1, 10, 1.25f},       // the head widens to 1.5 at 0.7
        {4, 1, 0.95f, 1, 10, 1},           // back arrow: only the start
        {9, 1, 0.5f, 1, 10, 1},            // muscle: full in the middle
        {9, 1, 0.0f, 1, 10, 0},
        {10, 1, 0.5f, 1, 10, 1},
        {11, 1, 0.5f, 1, 10, 0.5f},        // tendon: 2 (1.25 - 1)
        {1, 1, 0.05f, 1, 0, 1},            // no length: no caps
    };
    for (const Case& c : cases) {
        SplineCurve curve;
        curve.profileType = c.type;
        curve.profileParam = c.param;
        EXPECT_NEAR(curve.ProfileFactor(c.t, c.r, c.length), c.factor, 1e-4f) << c.type << " at " << c.t;
    }
}

TEST_F(CurveView, TheFrameRebuildBuildsTheDirtyCurvesInPreviewQuality) {
    CurveSet set;
    Curve(set, {Point(set, cVec3(0, 0, 0), 1), Point(set, cVec3(10, 0, 0), 1)});
    Curve(set, {0, 1});
    set.curves[1]->dirty = 0;
    RedrawRect.Set(10000, 10000, -20000, -20000);
    set.RebuildDirty();
    EXPECT_EQ(set.previewQuality, 1);
    EXPECT_EQ(set.curves[0]->dirty, 0);
    ASSERT_NE(set.curves[0]->mesh, nullptr);
    EXPECT_EQ(set.curves[0]->mesh->positions.count, 4 * 3);
    EXPECT_EQ(set.curves[1]->mesh, nullptr);  // not dirty: not built
    // The tube's screen area is to be redrawn: the view centre (200, 100)
    // lies between the curve's ends.
    EXPECT_GT(RedrawRect.width, 0);
    EXPECT_LE(RedrawRect.x, 200);
    EXPECT_GE(RedrawRect.x + RedrawRect.width, 200);
}

TEST_F(CurveView, TheSegmentUnderTheCursorNamesItsNearerEndSecond) {
    CurveSet set;
    const int a = Point(set, cVec3(0, 0, 0), 1), b = Point(set, cVec3(10, 0, 0), 1);
    Curve(set, {a, b});
    float at[2];
    int far = -1, near = -1;
    Pointer(cVec3(2, 0, 0), at);  // nearer to a
    ASSERT_TRUE(set.PickSegment(at[0], at[1], far, near));
    EXPECT_EQ(far, b);
    EXPECT_EQ(near, a);
    Pointer(cVec3(8, 0.5f, 0), at);  // within the radius, nearer to b
    ASSERT_TRUE(set.PickSegment(at[0], at[1], far, near));
    EXPECT_EQ(far, a);
    EXPECT_EQ(near, b);
    Pointer(cVec3(5, 3, 0), at);  // beyond the radius
    EXPECT_FALSE(set.PickSegment(at[0], at[1], far, near));
    Pointer(cVec3(-3, 0, 0), at);  // past the end of the segment
    EXPECT_FALSE(set.PickSegment(at[0], at[1], far, near));

    // Of two segments under the cursor, the one nearer to the camera.
    const int c = Point(set, cVec3(0, 0, 10), 1), d = Point(set, cVec3(10, 0, 10), 1);
    Curve(set, {c, d});
    Pointer(cVec3(8, 0, 0), at);
    ASSERT_TRUE(set.PickSegment(at[0], at[1], far, near));
    EXPECT_EQ(near, d);
}

TEST_F(CurveView, TheNextPointFollowsTheSurfaceOrTheViewPlaneThroughTheCurrentPoint) {
    CurveSet set;
    const int a = Point(set, cVec3(0, 0, -5), 1);
    Curve(set, {a, Point(set, cVec3(4, 0, 5), 1)});
    set.currentCurve = 7;  // out of range: the last curve
    float at[2];
    Pointer(cVec3(3, 2, -5), at);
    app::SetCursorOverride(true, at[0], at[1]);
    set.currentPoint = a;
    cVec3 p;
    ASSERT_TRUE(set.ProjectCursor(p));
    EXPECT_EQ(set.currentCurve, 0);
    EXPECT_NEAR(p.x, 3, 1e-3f);
    EXPECT_NEAR(p.y, 2, 1e-3f);
    EXPECT_NEAR(p.z, -5, 1e-3f);
    // Without a current point: through the current curve's last point.
    set.currentPoint = -1;
    ASSERT_TRUE(set.ProjectCursor(p));
    EXPECT_NEAR(p.z, 5, 1e-3f);
    // Over the surface: the surface point.
    VoxelCursor.onSurface = true;
    VoxelCursor.point.Set(1, 2, 3);
    ASSERT_TRUE(set.ProjectCursor(p));
    EXPECT_EQ(p, cVec3(1, 2, 3));
}

TEST_F(CurveView, NewPointsDoNotCrossTheSymmetryPlane) {
    CurveSet set;
    Curve(set, {Point(set, cVec3(2, 0, 0), 1), Point(set, cVec3(5, 1, 0), 1)});
    set.currentPoint = 0;
    paint::SymmetryFlags = 1;
    SnapCurveToSymmPlane = true;
    float at[2];
    Pointer(cVec3(-3, 1, 0), at);
    app::SetCursorOverride(true, at[0], at[1]);
    cVec3 p;
    ASSERT_TRUE(set.ProjectCursor(p));
    EXPECT_NEAR(p.x, 0, 1e-4f);  // snapped onto x = 0
    EXPECT_NEAR(p.y, 1, 1e-3f);
    EXPECT_TRUE(set.IsClose(p));
    // On the points' side nothing moves.
    cVec3 q(3, 1, 0);
    EXPECT_FALSE(set.SnapToSymmetryPlane(q));
    EXPECT_EQ(q, cVec3(3, 1, 0));
    EXPECT_FALSE(set.IsClose(q));
    // The points on the other side turn the plane round.
    for (int i = 0; i < set.points.Count(); ++i) set.points[i].position[0] *= -1;
    q.Set(3, 1, 0);
    EXPECT_TRUE(set.SnapToSymmetryPlane(q));
    EXPECT_NEAR(q.x, 0, 1e-5f);
    // Without snapping, or without symmetry: never moved, never close.
    SnapCurveToSymmPlane = false;
    q.Set(-3, 1, 0);
    EXPECT_FALSE(set.SnapToSymmetryPlane(q));
    EXPECT_FALSE(set.IsClose(cVec3(0, 1, 0)));
    SnapCurveToSymmPlane = true;
    paint::SymmetryFlags = 0;
    EXPECT_FALSE(set.SnapToSymmetryPlane(q));
}

TEST_F(CurveView, ARadiusDragScalesTheCurrentPointByEPer80Pixels) {
    CurveSet set;
    const int a = Point(set, cVec3(0, 0, 0), 1);
    Curve(set, {a, Point(set, cVec3(10, 0, 0), 1)});
    float s[2];
    Screen(cVec3(0, 0, 0), s);
    set.currentPoint = a;
    set.radiusDragActive = 1;
    set.dragOrigin[0] = s[0] + 10, set.dragOrigin[1] = s[1];
    set.radiusDragScale = 10;
    app::SetHeldRightButton(true);
    float pointer[2];
    Pointer(cVec3(0, 0, 0), pointer);
    app::SetCursorOverride(true, pointer[0] + 90, pointer[1]);
    set.curves[0]->dirty = 0;
    set.DragUpdate();
    EXPECT_NEAR(set.points[a].radius[0], std::exp(1.0f), 1e-3f);
    EXPECT_EQ(set.curves[0]->dirty, 1);
    set.DragUpdate();  // no further motion: unchanged
    EXPECT_NEAR(set.points[a].radius[0], std::exp(1.0f), 1e-3f);
    // Released while the program draws a stroke of its own: the drag goes
    // on until that stroke is over.
    app::SetHeldRightButton(false);
    app::Frame().syntheticStroke = true;
    set.DragUpdate();
    app::Frame().syntheticStroke = false;
    EXPECT_EQ(set.radiusDragActive, 1);
    set.DragUpdate();
    EXPECT_EQ(set.radiusDragActive, 0);
}

TEST_F(CurveView, TheFreeSplineDrawsOnTheViewPlaneAndTapers) {
    CurrentVoxMode = 35;
    paint::BrushRadius = 2;
    app::SetHeldLeftButton(true);  // a drag of the mouse
    paint::PenPressure = 1;
    CurveSet& set = GetVoxelTool().SpareCurves;
    set.Clear();
    VoxelCursor.onSurface = true;
    VoxelCursor.point.Set(0, 0, 0);
    FeedCurveStroke();  // the first sample on the surface
    for (float x : {10.0f, 20.0f}) {
        float at[2];
        Pointer(cVec3(x, 3, 0), at);
        app::SetCursorOverride(true, at[0], at[1]);
        VoxelCursor.point.Set(x, 3, -30);  // the surface lies elsewhere: the view plane is taken
        FeedCurveStroke();
    }
    ASSERT_EQ(set.KnotCount(0), 3);
    EXPECT_EQ(set.curves[0]->profileType, 1);
    const int last = set.curves[0]->Knots[2].Point();
    EXPECT_NEAR(set.points[last].position[0], 20, 1e-3f);
    EXPECT_NEAR(set.points[last].position[2], 0, 1e-3f);
    EXPECT_FLOAT_EQ(set.points[set.curves[0]->Knots[0].Point()].radius[0], 2);
    EXPECT_FLOAT_EQ(set.points[last].radius[0], 0);
    app::SetHeldLeftButton(false);
    FeedCurveStroke();  // no volume: nothing merged, the stroke is dropped
    EXPECT_EQ(set.CurveCount(), 0);
}

TEST_F(CurveView, TheClothModePicksThePlacedMesh) {
    comms::PolyMesh mesh;
    mesh.positions.Add(cVec3(-4, -4, 0));
    mesh.positions.Add(cVec3(4, -4, 0));
    mesh.positions.Add(cVec3(0, 4, 0));
    mesh.AddHeader(3, 0, 0);
    for (int i = 0; i < 3; ++i) mesh.AddCorner(i);
    mesh.AddHeader(5, 0, 0);  // a damaged polygon running past the stream
    mesh.AddCorner(0);
    CurrentVoxMode = 40;
    VoxelSculptTool::placementMatrix = comms::cMat4::TranslationXYZ(1, 0, 0);
    float at[2];
    Pointer(cVec3(1, 0, 0), at);
    EXPECT_EQ(PickMergeObjectAt(at[0], at[1]), 0);  // no merge object
    MergeObject.mesh = &mesh;
    MergeObject.preview = reinterpret_cast<comms::StaticMesh*>(&mesh);  // shown; never drawn here
    ASSERT_EQ(PickMergeObjectAt(at[0], at[1]), 1);
    EXPECT_NEAR(VoxelCursor.point.x, 1, 1e-3f);
    EXPECT_NEAR(VoxelCursor.point.z, 0, 1e-3f);
    EXPECT_TRUE(VoxelCursor.onSurface);
    EXPECT_NEAR(VoxelCursor.normal.z, -1, 1e-5f);  // into the mesh, away from the camera
    Pointer(cVec3(20, 0, 0), at);
    EXPECT_EQ(PickMergeObjectAt(at[0], at[1]), 2);  // beside the mesh
    // The point picked on the mesh before is no cursor point any more: its
    // ring would stay where the pointer has left.
    EXPECT_FALSE(VoxelCursor.onSurface);
    CurrentVoxMode = 34;
    EXPECT_EQ(PickMergeObjectAt(at[0], at[1]), 0);
    MergeObject.mesh = nullptr;
    MergeObject.preview = nullptr;
    VoxelSculptTool::placementMatrix = comms::cMat4::Identity;
}

TEST_F(CurveView, AClickOnABentTubeInsertsAPointInTheSegmentUnderIt) {
    CurveSet set;
    const int a = Point(set, cVec3(-20, 0, 0), 2), b = Point(set, cVec3(0, 12, 0), 2), c = Point(set, cVec3(20, 0, 0), 2);
    Curve(set, {a, b, c});
    set.curves[0]->Knots[1].angles[1] = 40;
    set.curves[0]->Knots[2].scale[0] = 3;
    set.curves[0]->BuildMesh(set);
    const comms::CurveSpline& line = set.curves[0]->spline;
    ASSERT_EQ(line.segments.count, 2);
    // A point on the second segment's centre line, a little off it.
    const cVec3 onLine = line.segments[1].Eval(0.5f);
    float at[2];
    Pointer(onLine + cVec3(0.5f, 0, 0), at);
    CurvePick pick;
    ASSERT_TRUE(set.PickOnTubeAt(pick, false, at[0], at[1]));
    EXPECT_EQ(pick.curve, 0);
    EXPECT_EQ(pick.knot, 1);
    EXPECT_LT(pick.distance, 1.0f);
    EXPECT_NEAR(pick.radius[0], 2, 1e-4f);
    EXPECT_GT(pick.insert.angles[1], 0);  // between 40 and 0
    EXPECT_LT(pick.insert.angles[1], 40);
    EXPECT_GT(pick.insert.scale[0], 1);
    // Far from the tube, or over a point: nothing.
    CurvePick miss;
    Pointer(cVec3(0, -30, 0), at);
    EXPECT_FALSE(set.PickOnTubeAt(miss, false, at[0], at[1]));
    Pointer(cVec3(0, 12, 0), at);
    EXPECT_FALSE(set.PickOnTubeAt(miss, false, at[0], at[1]));

    // The click inserts the point after knot 1, on the tube, and makes it
    // current.
    Pointer(onLine, at);
    const int added = set.AddPointAtCursor(at[0], at[1], 1);
    ASSERT_GE(added, 0);
    ASSERT_EQ(set.KnotCount(0), 4);
    EXPECT_EQ(set.curves[0]->Knots[2].Point(), added);
    EXPECT_EQ(set.currentPoint, added);
    EXPECT_EQ(set.editState, 3);
    EXPECT_NEAR(set.points[added].position[0], onLine.x, 0.3f);
    EXPECT_NEAR(set.points[added].position[1], onLine.y, 0.3f);
}

TEST_F(CurveView, ASecondaryPressOnAPointStartsItsRadiusDrag) {
    CurveSet set;
    const int a = Point(set, cVec3(0, 0, 0), 1);
    Curve(set, {a, Point(set, cVec3(10, 0, 0), 1)});
    float at[2];
    Pointer(cVec3(0, 0, 0), at);
    app::SetCursorOverride(true, at[0] + 2, at[1]);
    set.BeginRadiusDrag();
    EXPECT_EQ(set.currentPoint, a);
    EXPECT_EQ(set.radiusDragActive, 1);
    EXPECT_EQ(set.editState, 1);
    // 80 pixels farther out along the first direction: e times the radius.
    app::SetHeldRightButton(true);
    app::SetCursorOverride(true, at[0] + 82, at[1]);
    set.DragUpdate();
    EXPECT_NEAR(set.points[a].radius[0], std::exp(1.0f), 2e-2f);
    app::SetHeldRightButton(false);
    set.DragUpdate();
    EXPECT_EQ(set.radiusDragActive, 0);
    // Nothing under the cursor: no drag, no current point.
    CurveSet empty;
    empty.BeginRadiusDrag();
    EXPECT_EQ(empty.radiusDragActive, 0);
    EXPECT_EQ(empty.currentPoint, -1);
}

TEST(CurveLinks, GatheringWalksAwayFromTheAnchorAndScalesOnlyInRange) {
    // A chain 0-1-2-3 with a branch 2-4.
    CurveSet set;
    for (int i = 0; i < 5; ++i) Point(set, cVec3(float(i), 0, 0), 1);
    set.points[4].position[1] = 1;
    Curve(set, {0, 1, 2, 3});
    Curve(set, {2, 4});
    DynArray<int> near;
    set.NeighbourPoints(2, near);
    EXPECT_EQ(near.Count(), 3);
    DepLink link;
    link.Items.Add(1);
    set.GatherLinked(link, 0, 1);
    ClearVisitedPoints();
    ASSERT_EQ(link.Items.Count(), 4);  // 1, then 2, 3 and 4 beyond it
    EXPECT_EQ(link.Items.IndexOf(0), -1);
    EXPECT_GT(link.total, 0);

    set.anchorPoint = 0;
    set.currentPoint = 1;
    for (int c = 0; c < 2; ++c) set.curves[c]->dirty = 0;
    const cVec3 anchor(0, 0, 0);
    // k = 0 and k = 1000 change nothing.
    set.TransformLinked(link, cVec3(1, 0, 0), anchor, false, false, true, false);
    set.TransformLinked(link, cVec3(1, 0, 0), cVec3(1000, 0, 0), false, false, true, false);
    EXPECT_EQ(set.points[3].position[0], 3);
    EXPECT_EQ(set.curves[0]->dirty, 0);
    // k = 2 doubles the distances from the anchor and the radii.
    set.TransformLinked(link, cVec3(1, 0, 0), cVec3(2, 0, 0), false, false, true, false);
    EXPECT_FLOAT_EQ(set.points[3].position[0], 6);
    EXPECT_FLOAT_EQ(set.points[4].radius[1], 2);
    EXPECT_EQ(set.points[0].position[0], 0);
    EXPECT_EQ(set.curves[0]->dirty, 1);
    // A quarter turn about the anchor, then a move.
    set.TransformLinked(link, cVec3(1, 0, 0), cVec3(0, 1, 0), false, true, false, false);
    EXPECT_NEAR(set.points[3].position[0], 0, 1e-4f);
    EXPECT_NEAR(std::fabs(set.points[3].position[1]), 6, 1e-4f);
    const float y = set.points[1].position[1];
    set.TransformLinked(link, cVec3(0, 0, 0), cVec3(0, 0, 5), true, false, false, false);
    EXPECT_FLOAT_EQ(set.points[1].position[2], 5);
    EXPECT_FLOAT_EQ(set.points[1].position[1], y);
    EXPECT_EQ(set.points[0].position[2], 0);

    // A whole-curve transform moves only beyond 0.1.
    for (int c = 0; c < 2; ++c) set.curves[c]->dirty = 0;
    comms::cMat4 nudge = comms::cMat4::Identity;
    nudge[12] = 0.05f;
    set.TransformCurve(1, nudge);
    EXPECT_EQ(set.curves[1]->dirty, 0);
    comms::cMat4 shift = comms::cMat4::Identity;
    shift[12] = 1;
    const float x4 = set.points[4].position[0];
    set.TransformCurve(1, shift);
    EXPECT_EQ(set.curves[1]->dirty, 1);
    EXPECT_FLOAT_EQ(set.points[4].position[0], x4 + 1);
}

TEST_F(CurveView, ACushionFillsALoopWithShrinkingRingsAndAFixedRim) {
    CurveSet set;
    Curve(set, {Point(set, cVec3(0, 0, 0), 1), Point(set, cVec3(20, 0, 0), 1), Point(set, cVec3(10, 15, 0), 1)});
    set.curves[0]->filledInside = 1;
    set.previewQuality = 1;  // no subdivision: the rings as made
    set.curves[0]->BuildMesh(set);
    const comms::PolyMesh* mesh = set.curves[0]->mesh;
    ASSERT_NE(mesh, nullptr);
    const int rings = mesh->positions.count;
    EXPECT_EQ(rings, 2 + 2 * (48 + 39 + 30 + 22 + 13 + 5));
    EXPECT_EQ(mesh->objects.count, 1);
    // The rim stays on the curve: its first sample is the first knot.
    EXPECT_NEAR(mesh->positions[2].Distance(cVec3(0, 0, 1)), 0, 1e-3f);
    EXPECT_NEAR(mesh->positions[3].Distance(cVec3(0, 0, -1)), 0, 1e-3f);
    // Two knots: a tube, not a cushion.
    CurveSet two;
    Curve(two, {Point(two, cVec3(0, 0, 0), 1), Point(two, cVec3(20, 0, 0), 1)});
    two.curves[0]->filledInside = 1;
    two.curves[0]->BuildMesh(two);
    ASSERT_NE(two.curves[0]->mesh, nullptr);
    EXPECT_NEAR(two.curves[0]->mesh->positions[0].Distance(cVec3(0, 0, 0)), 0, 1e-3f);  // the tube's closed end
    // Full quality subdivides twice: many more vertices.
    set.previewQuality = 0;
    set.curves[0]->BuildMesh(set);
    EXPECT_GT(set.curves[0]->mesh->positions.count, 8 * rings);
}

TEST_F(CurveView, AStrokeCurveBecomesARibbonOfThePensCrossSection) {
    paint::BasicPenShape pen;
    paint::BasicPenShape* saved = paint::CurrentPen;
    paint::CurrentPen = &pen;
    CurveSet set;
    const float up[3] = {0, 0, 1};
    const int a = Point(set, cVec3(0, 0, 0), 1), b = Point(set, cVec3(30, 0, 0), 1);
    const int c = set.NewCurve();
    set.curves[c]->Knots.Add(CurveKnot::Make(a, up, 0));
    set.curves[c]->Knots.Add(CurveKnot::Make(b, up, 0));
    set.curves[c]->strokeCurve = 1;
    set.curves[c]->profileType = 5;
    for (int preview : {1, 0}) {
        set.previewQuality = uint8_t(preview);
        set.curves[c]->BuildMesh(set);
        EXPECT_EQ(set.curves[c]->profileType, 1);  // always round
        const comms::PolyMesh* mesh = set.curves[c]->mesh;
        ASSERT_NE(mesh, nullptr);
        const int ring = preview ? 32 : 64;
        EXPECT_EQ(mesh->positions.count % ring, 0) << preview;
        EXPECT_GT(mesh->positions.count / ring, 2) << preview;
        EXPECT_EQ(mesh->polygons.count, (mesh->positions.count / ring - 1) * ring * 5) << preview;
    }
    paint::CurrentPen = saved;
}

TEST_F(CurveView, AProfileMeshIsBentAlongTheCurveAndCappedInSize) {
    CurveSet set;
    Curve(set, {Point(set, cVec3(0, 0, 0), 1), Point(set, cVec3(40, 0, 0), 1)});
    SplineCurve& curve = *set.curves[0];
    // A profile of one triangle across the unit circle, along y.
    auto* profile = new comms::PolyMesh();
    profile->positions.Add(cVec3(1, 0, 0));
    profile->positions.Add(cVec3(0, 0.5f, 1));
    profile->positions.Add(cVec3(0, 1, 0));
    profile->AddHeader(3, 0, 0);
    for (int i = 0; i < 3; ++i) profile->AddCorner(i);
    curve.profileMesh = profile;
    curve.BuildMesh(set);
    ASSERT_NE(curve.mesh, nullptr);
    // lengthRel = 2 x 40 / (1 + 1) = 40 copies of the unit profile.
    EXPECT_EQ(curve.mesh->positions.count, 40 * 3);
    EXPECT_EQ(curve.mesh->polygons.count, 40 * 4);
    EXPECT_NEAR(curve.mesh->positions[2].x, 1, 1e-3f);  // the first copy ends one unit in
    set.singleSegment = 1;
    curve.BuildMesh(set);
    EXPECT_EQ(curve.mesh->positions.count, 3);
    EXPECT_NEAR(curve.mesh->positions[2].x, 40, 1e-3f);  // stretched over the whole curve
    set.singleSegment = 0;

    // 1,000,000 profile vertices are placed at most 5 times.
    profile->positions.Free();
    profile->polygons.Free();
    profile->positions.SetCount(1000000, cVec3(0, 0, 0));
    profile->positions[0] = cVec3(1000, 0, 0);  // rmax 1000: 40,000 copies wanted
    curve.BuildMesh(set);
    ASSERT_NE(curve.mesh, nullptr);
    EXPECT_EQ(curve.mesh->positions.count, kMaxBentVertices);
}

// Records the brush run's dabs (volume space).
// Records the brush run's dabs (volume space) and the stroke state each
// dab is applied with.
struct RecordedDabs : DabOperations {
    std::vector<cVec3> at;
    std::vector<float> radius;
    std::vector<paint::StrokeState> state;
    std::vector<float> pressure;
    void ApplySegment(VolumeObject&, const cVec3& p0, const cVec3&, float, const cVec3&, const cVec3&, float,
                      float r0, float, bool, int, int) override {
        at.push_back(p0);
        radius.push_back(r0);
        state.push_back(paint::Stroke);
        pressure.push_back(paint::PenPressure);
    }
};

// A pen and a dab recorder for one brush run; the focal shift comes back.
struct BrushRunScope {
    paint::BasicPenShape pen;
    paint::BasicPenShape* savedPen = paint::CurrentPen;
    const float savedShift = ui::opt::GeneralPen.FocalShift;
    RecordedDabs dabs;
    BrushRunScope() { paint::CurrentPen = &pen, FrameDabOperations = &dabs; }
    ~BrushRunScope() {
        FrameDabOperations = nullptr, paint::CurrentPen = savedPen;
        ui::opt::GeneralPen.FocalShift = savedShift;
    }
};

TEST_F(CurveView, TheBrushRunSwitchesTheFocalShiftOff) {
    VolumeObject* v = VoxLayerTree.AddChildVolume(comms::cMat4::Identity, "Target")->volume;
    BrushRunScope run;
    ui::opt::GeneralPen.FocalShift = 0.5f;
    CurveSet set;
    Curve(set, {Point(set, cVec3(0, 0, 0), 2), Point(set, cVec3(20, 0, 0), 2)});
    EXPECT_GT(set.StrokeBrushAll(*v, 4, false, 0, 0, 0, 0, false), 0);
    EXPECT_FALSE(run.dabs.at.empty());
    EXPECT_EQ(ui::opt::GeneralPen.FocalShift, 0.0f);
}

// Each dab is applied as a full-pressure stroke would leave it: pointing down
// onto the volume, from the previous dab, along the curve.
TEST_F(CurveView, TheBrushRunHandsEachDabItsStrokeState) {
    VolumeObject* v = VoxLayerTree.AddChildVolume(comms::cMat4::Identity, "Target")->volume;
    BrushRunScope run;
    const float pressure = paint::PenPressure;
    paint::PenPressure = 0.3f;
    paint::Stroke.Direction = cVec3(0, 1, 0);
    paint::Stroke.PenNormal = cVec3(0, 1, 0);
    CurveSet set;
    Curve(set, {Point(set, cVec3(0, 0, 0), 2), Point(set, cVec3(20, 0, 0), 2)});
    set.StrokeBrushAll(*v, 4, false, 0, 0, 0, 0, false);
    ASSERT_GT(run.dabs.state.size(), 2u);
    for (size_t i = 0; i < run.dabs.state.size(); ++i) {
        SCOPED_TRACE(i);
        const paint::StrokeState& st = run.dabs.state[i];
        cVec3 world = run.dabs.at[i];
        v->VolumeToWorld(world);
        EXPECT_EQ(run.dabs.pressure[i], 1.0f);
        EXPECT_NEAR(st.Direction.x, 1, 1e-4f);  // along the curve, +x
        EXPECT_NEAR(st.Direction.y, 0, 1e-4f);
        EXPECT_NEAR(st.PenNormal.Dot(cVec3(0, 0, -1)), 1, 1e-4f);  // the up spline's fallback, reversed
        EXPECT_NEAR(st.CurPoint.x, world.x, 1e-3f);
        EXPECT_NEAR(st.PrevPoint.x, i == 0 ? 0.0f : run.dabs.state[i - 1].CurPoint.x, 1e-3f);
    }
    paint::PenPressure = pressure;
    paint::ResetStrokeState();
}

TEST_F(CurveView, TheBrushRunPlacesDabsAQuarterRadiusApart) {
    VolumeObject* v = VoxLayerTree.AddChildVolume(comms::cMat4::Identity, "Target")->volume;
    paint::BasicPenShape pen;
    paint::BasicPenShape* saved = paint::CurrentPen;
    paint::CurrentPen = &pen;
    RecordedDabs dabs;
    FrameDabOperations = &dabs;
    const float r = 2;
    CurveSet set;
    Curve(set, {Point(set, cVec3(0, 0, 0), r), Point(set, cVec3(10 * r, 0, 0), r)});
    EXPECT_EQ(set.StrokeBrushAll(*v, 4, false, 0, 0, 0, 0, false), 40);
    ASSERT_EQ(dabs.at.size(), 40u);
    auto world = [&](cVec3 p) {
        v->VolumeToWorld(p);
        return p;
    };
    EXPECT_NEAR(world(dabs.at[0]).x, 0, 1e-3f);
    for (size_t i = 1; i < dabs.at.size(); ++i)
        EXPECT_NEAR(world(dabs.at[i]).x - world(dabs.at[i - 1]).x, r / 4, 2e-3f) << i;
    // Nothing without spacing or a pen; a short curve still gets a dab.
    EXPECT_EQ(set.StrokeBrushAll(*v, 0, false, 0, 0, 0, 0, false), 0);
    CurveSet tiny;
    Curve(tiny, {Point(tiny, cVec3(0, 0, 0), 10), Point(tiny, cVec3(0.5f, 0, 0), 10)});
    EXPECT_EQ(tiny.StrokeBrushAll(*v, 0.5f, false, 0, 0, 0, 0, false), 1);
    paint::CurrentPen = nullptr;
    EXPECT_EQ(set.StrokeBrushAll(*v, 4, false, 0, 0, 0, 0, false), 0);

    // Both-sharp ends: the dabs shrink towards both ends.
    paint::CurrentPen = &pen;
    dabs.at.clear(), dabs.radius.clear();
    set.curves[0]->profileType = 8;
    set.StrokeBrushAll(*v, 4, false, 0, 0, 0, 0, false);
    ASSERT_GT(dabs.radius.size(), 4u);
    const float middle = dabs.radius[dabs.radius.size() / 2];
    EXPECT_LT(dabs.radius[1], middle);
    EXPECT_LT(dabs.radius[dabs.radius.size() - 1], middle);
    FrameDabOperations = nullptr;
    paint::CurrentPen = saved;
}

TEST_F(CurveView, DraggingAPickedSegmentCarriesThePointsBeyondItsNearerEnd) {
    CurveSet set;
    const int a = Point(set, cVec3(-10, 0, 0), 1), b = Point(set, cVec3(0, 0, 0), 1), c = Point(set, cVec3(10, 0, 0), 1);
    Curve(set, {a, b, c});
    set.anchorPoint = a;
    set.currentPoint = b;
    set.editState = 1;
    float at[2];
    Pointer(cVec3(0, 0, 0), at);
    set.dragStart[0] = at[0], set.dragStart[1] = at[1];
    for (int i = 0; i < 3; ++i) set.dragOrigin[i] = set.points[b].position[i];
    const float to[2] = {at[0], at[1] + 30};
    // The points beyond follow in segment mode: Shift other than
    // "CurvInvertShiftAction" (here the setting inverted, Shift up).
    const bool invert = CurvInvertShiftAction;
    CurvInvertShiftAction = true;
    RunCurveDrag(set, to, false, true, false);  // the middle button moves
    CurvInvertShiftAction = invert;
    const float dy = set.points[b].position[1];
    EXPECT_GT(dy, 1);
    EXPECT_FLOAT_EQ(set.points[c].position[1], dy);  // beyond the nearer end: along
    EXPECT_EQ(set.points[a].position[1], 0);         // the anchor stays
    EXPECT_EQ(set.curves[0]->dirty, 1);
}

TEST_F(CurveView, ClicksWithoutACurrentCurveGoOnWithTheLastCurve) {
    CurveSet set;
    float at[2];
    for (float x : {-10.0f, 0.0f, 10.0f}) {
        set.currentCurve = -1;  // as every press leaves it
        set.currentPoint = -1;  // as the release leaves an appended point
        Pointer(cVec3(x, 0, 0), at);
        ASSERT_GE(set.AddPointAtCursor(at[0], at[1], 1), 0);
    }
    ASSERT_EQ(set.CurveCount(), 1);
    EXPECT_EQ(set.KnotCount(0), 3);
}

}  // namespace
}  // namespace voxel::testing

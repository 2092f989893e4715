// The geometry of the voxel tool's curves: the tube and its profiles, the
// per-frame rebuild, and the picks and placement of the curve modes.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "app/inputquery.h"
#include "comms/io/polymesh.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "ui/menus/interface.h"
#include "voxel/brush/cloth.h"
#include "voxel/data/cursor_point.h"
#include "voxel/data/curve_strokes.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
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
    app::SetHeldRightButton(false);
    set.DragUpdate();
    EXPECT_EQ(set.radiusDragActive, 0);
}

TEST_F(CurveView, TheFreeSplineDrawsOnTheViewPlaneAndTapers) {
    CurrentVoxMode = 35;
    paint::BrushRadius = 2;
    paint::PenDown = true;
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
    paint::PenDown = false;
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
    CurrentVoxMode = 34;
    EXPECT_EQ(PickMergeObjectAt(at[0], at[1]), 0);
    MergeObject.mesh = nullptr;
    MergeObject.preview = nullptr;
    VoxelSculptTool::placementMatrix = comms::cMat4::Identity;
}

}  // namespace
}  // namespace voxel::testing

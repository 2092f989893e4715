// The handle framework and kinds: segment frames, ray tests, the drag
// projection, the mesh cache, picking, snapping, typed values and linked
// moves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "comms/io/polymesh.h"
#include "platform/win32/keyboard.h"
#include "scene/draw/scene_overlay.h"
#include "tests/support/temp_files.h"
#include "tests/voxel/handle_view.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/primitives/placers.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;

cVec3 Apply(const cMat4& m, const cVec3& p) {
    const comms::cVec4 v = m.TransformPoint(p);
    return {v.x, v.y, v.z};
}

void ExpectNear(const cVec3& a, const cVec3& b, float tol, const char* what = "") {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

comms::cSeg RayDown(float x, float y) {
    comms::cSeg r;
    r.SetRay(cVec3(x, y, 50), cVec3(0, 0, -1));
    return r;
}

TEST(SegmentFrame, AUnitMeshSpansTheSegmentAndAZeroSegmentGivesNoFrame) {
    const cVec3 p1(1, 2, 3), p2(1, 6, 3);
    // The mesh-along-segment frame: Y -1..1 along the segment, X and Z at the radius.
    const float len = 4, radius = 0.5f;
    const cMat4 m = MakeSegmentFrame(p1, p2, 0.5f, radius / len, len / radius / 2, 0);
    ExpectNear(Apply(m, cVec3(0, -1, 0)), p1, 1e-5f);
    ExpectNear(Apply(m, cVec3(0, 1, 0)), p2, 1e-5f);
    EXPECT_NEAR((Apply(m, cVec3(1, 0, 0)) - cVec3(1, 4, 3)).Length(), radius, 1e-5f);
    EXPECT_NEAR((Apply(m, cVec3(0, 0, 1)) - cVec3(1, 4, 3)).Length(), radius, 1e-5f);
    // t 1 puts the origin at p2; the given axis replaces the direction.
    const cVec3 axis(0, 0, 1), side(0, 1, 0);
    const cMat4 q = MakeSegmentFrame(p1, p2, 1, 0.25f, 1, 0, &side, &axis);
    ExpectNear(Apply(q, cVec3(0, 0, 0)), p2, 1e-5f);
    ExpectNear(Apply(q, cVec3(0, 1, 0)) - p2, cVec3(0, 0, 1), 1e-5f);
    // Side mode 2 and a negative length exchange the across axes.
    const cMat4 a = MakeSegmentFrame(p1, p2, 0, 1, 1, 0), b = MakeSegmentFrame(p1, p2, 0, 1, -1, 0);
    ExpectNear(Apply(b, cVec3(1, 0, 0)) - p1, Apply(a, cVec3(0, 0, 1)) - p1, 1e-5f);
    const cMat4 c = MakeSegmentFrame(p1, p2, 0, 1, 1, 2);
    ExpectNear(Apply(c, cVec3(0, 0, 1)) - p1, Apply(a, cVec3(1, 0, 0)) - p1, 1e-5f);
    // p1 on p2: no size, so the handle is neither drawn nor hit.
    const cMat4 none = MakeSegmentFrame(p1, p1, 0.5f, 1, 1, 0);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(none.m[i], 0) << i;
    ExpectNear(Apply(none, cVec3(0, 0, 0)), p1, 0);
    ObjectBasedPrim h;
    h.Transform = none;
    comms::cSeg ray;
    ray.SetRay(p1 + cVec3(0, 0, 10), cVec3(0, 0, -1));
    EXPECT_EQ(h.HitTest(ray), kHandleMiss);
}

TEST(RayTests, SphereTriangleAndMeshAnswerTheDistanceOrTheLargestFloat) {
    const comms::cSeg ray = RayDown(0, 0);
    EXPECT_NEAR(RayHitSphere(ray, cVec3(0, 0, 0), 2), 48, 1e-4f);
    EXPECT_EQ(RayHitSphere(ray, cVec3(2, 0, 0), 2), kHandleMiss);  // passes at the radius
    EXPECT_NEAR(RayHitTriangle(ray, cVec3(-1, -1, 5), cVec3(1, -1, 5), cVec3(0, 1, 5)), 45, 1e-4f);
    EXPECT_EQ(RayHitTriangle(ray, cVec3(3, 3, 5), cVec3(4, 3, 5), cVec3(3, 4, 5)), kHandleMiss);
    // A quad and a triangle; the nearer hit counts, through the matrix.
    comms::PolyMesh mesh;
    for (const cVec3& p : {cVec3(-1, -1, 0), cVec3(1, -1, 0), cVec3(1, 1, 0), cVec3(-1, 1, 0), cVec3(-1, -1, 2),
                           cVec3(1, -1, 2), cVec3(0, 1, 2)})
        mesh.positions.Add(p);
    auto polygon = [&](std::initializer_list<int> corners) {
        mesh.polygons.Add({int32_t(corners.size()), 0, 0});
        for (int c : corners) mesh.polygons.Add({c, -1, -1});
    };
    polygon({0, 1, 2, 3});
    polygon({4, 5, 6});
    EXPECT_NEAR(RayHitMesh(ray, mesh, cMat4::Identity), 48, 1e-4f);
    EXPECT_NEAR(RayHitMesh(ray, mesh, cMat4::TranslationXYZ(0, 0, 10)), 38, 1e-4f);
    EXPECT_EQ(RayHitMesh(RayDown(5, 5), mesh, cMat4::Identity), kHandleMiss);
    // A corner outside the position list ends that polygon without a hit.
    mesh.polygons[2].a = 99;
    EXPECT_NEAR(RayHitMesh(ray, mesh, cMat4::Identity), 48, 1e-4f);
}

// The grid step is the one the last drawn frame left; each test starts as if
// no grid had been drawn and gives the step back afterwards.
class Handles : public testing::HandleView {
protected:
    void SetUp() override {
        HandleView::SetUp();
        savedGridStep = scene::CurrentGridStep;
        scene::CurrentGridStep = 0;
    }
    void TearDown() override {
        scene::CurrentGridStep = savedGridStep;
        HandleView::TearDown();
    }
    float savedGridStep = 0;
};

TEST_F(Handles, TheDragProjectionFollowsTheConstraint) {
    ObjectBasedPrim h;
    h.Anchor = cVec3(1, 2, 3);
    h.FreeAxis = cVec3(0, 1, 0);
    const comms::cVec2 p = PointerAt(cVec3(0, 0, 0));
    struct Case {
        int constraint;
        cVec3 expected;
    } cases[] = {
        {kDragViewPlane, {0, 0, 3}}, {kDragLineX, {0, 2, 3}}, {kDragLineY, {1, 0, 3}},
        {kDragPlaneXY, {0, 0, 3}},   {99, {0, 0, 3}},
    };
    for (const Case& c : cases) {
        h.Constraint = c.constraint;
        ASSERT_TRUE(h.ProjectDragPoint(p.x, p.y)) << c.constraint;
        ExpectNear(h.DragPoint, c.expected, 1e-3f, std::to_string(c.constraint).c_str());
        EXPECT_EQ(h.LockedAxis, -1);
    }
    h.Constraint = kDragCustomLine;
    h.LineAxis = cVec3(1, 1, 0);
    ASSERT_TRUE(h.ProjectDragPoint(p.x, p.y));
    ExpectNear(h.DragPoint, cVec3(-0.5f, 0.5f, 3), 1e-3f);
    // A line parallel to the ray: the ray's start projected onto the line.
    h.Constraint = kDragLineZ;
    ASSERT_TRUE(h.ProjectDragPoint(p.x, p.y));
    EXPECT_NEAR(h.DragPoint.x, 1, 1e-4f);
    EXPECT_NEAR(h.DragPoint.y, 2, 1e-4f);
    EXPECT_GT(h.DragPoint.z, 40);
    // A plane parallel to the ray keeps the drag point.
    for (int parallel : {kDragPlaneXZ, kDragPlaneYZ}) {
        h.Constraint = parallel;
        h.DragPoint = cVec3(7, 7, 7);
        EXPECT_FALSE(h.ProjectDragPoint(p.x, p.y));
        EXPECT_EQ(h.DragPoint, cVec3(7, 7, 7));
    }
    h.Constraint = kDragCustomPlane;
    h.PlaneNormal = cVec3(1, 0, 0);
    EXPECT_FALSE(h.ProjectDragPoint(p.x, p.y));
    h.PlaneNormal = cVec3(0, 0, 2);
    ASSERT_TRUE(h.ProjectDragPoint(p.x, p.y));
    ExpectNear(h.DragPoint, cVec3(0, 0, 3), 1e-3f);

    // The free constraint: X and Z held lock to the later axis; Ctrl wins
    // with FreeAxis and keeps the key's number.
    h.Constraint = kDragFree;
    ASSERT_TRUE(h.ProjectDragPoint(p.x, p.y));
    ExpectNear(h.DragPoint, cVec3(0, 0, 3), 1e-3f);
    Key('X', true);
    h.ProjectDragPoint(p.x, p.y);
    EXPECT_EQ(h.LockedAxis, 0);
    ExpectNear(h.DragPoint, cVec3(0, 2, 3), 1e-3f);
    Key('Z', true);
    h.ProjectDragPoint(p.x, p.y);
    EXPECT_EQ(h.LockedAxis, 2);
    EXPECT_NEAR(h.DragPoint.x, 1, 1e-4f);
    Key(win32::VK_CONTROL, true);
    h.ProjectDragPoint(p.x, p.y);
    EXPECT_EQ(h.LockedAxis, 2);
    ExpectNear(h.DragPoint, cVec3(1, 0, 3), 1e-3f);
    Key(win32::VK_CONTROL, false);
    Key('X', false);
    Key('Z', false);
}

TEST_F(Handles, TheTranslatingDragFollowsThePointerInTheViewPlane) {
    ObjectBasedPrim h;
    h.Pos = cVec3(2, 1, 0);
    const comms::cVec2 a = PointerAt(cVec3(2, 1, 0));
    const comms::cVec2 b = PointerAt(cVec3(5, -3, 0));
    h.TranslatingDrag(a.x, a.y, b.x, b.y);
    ExpectNear(h.Pos, cVec3(5, -3, 0), 1e-3f);
    EXPECT_EQ(h.Anchor, cVec3(2, 1, 0));
}

TEST_F(Handles, TheDefaultPickSkipsDisabledAndPassiveHandlesAndFallsBackToTheSphere) {
    ObjectBasedPrim h;
    h.Transform = cMat4::UniformScaling(1);
    const comms::cSeg ray = RayDown(0, 0);
    const float sphere = h.HitTest(ray);
    EXPECT_NEAR(sphere, 50 - std::sqrt(3.0f), 1e-3f);
    h.Enabled = 0;
    EXPECT_EQ(h.HitTest(ray), kHandleMiss);
    h.Enabled = 1;
    h.Passive = 1;
    EXPECT_EQ(h.HitTest(ray), kHandleMiss);
    h.Passive = 0;
    comms::PolyMesh quad;
    for (const cVec3& p : {cVec3(-1, -1, 0), cVec3(1, -1, 0), cVec3(1, 1, 0), cVec3(-1, 1, 0)}) quad.positions.Add(p);
    quad.polygons.Add({4, 0, 0});
    for (int c = 0; c < 4; ++c) quad.polygons.Add({c, -1, -1});
    h.PickMesh = &quad;
    EXPECT_NEAR(h.HitTest(ray), 50, 1e-3f);
    h.PickBySphere = 1;
    EXPECT_NEAR(h.HitTest(ray), sphere, 1e-4f);
    // The kinds that test their own shape ignore Passive, but not Enabled.
    BoundSpherePrim s;
    s.PickRadius = 2;
    s.Passive = 1;
    EXPECT_NEAR(s.HitTest(ray), 48 + 1000, 1e-3f);
    s.Enabled = 0;
    EXPECT_EQ(s.HitTest(ray), kHandleMiss);
}

TEST_F(Handles, TheMeshCacheKeysByTheExactNameAndKeepsMissingFiles) {
    // The folder's name is new in every run: the cache lives for the run.
    const std::string folder = testing_support::MakeTempDir("quil_handles_");
    struct Remove {
        std::string path;
        ~Remove() { testing_support::RemoveTree(path); }
    } removed{folder};
    testing_support::PutFile(folder, "Tri.obj", "v -1 -1 0\nv 1 -1 0\nv 0 1 0\nf 1 2 3\n");
    const std::string path = folder + "/Tri.obj";
    HandleMeshEntry* e = GetHandleMesh(path.c_str(), true);
    ASSERT_NE(e->Mesh, nullptr);
    EXPECT_EQ(e->Mesh->positions.count, 3);
    EXPECT_EQ(GetHandleMesh(path.c_str(), false), e);
    // Another spelling of the same file is another entry.
    const std::string other = folder + "//Tri.obj";
    HandleMeshEntry* second = GetHandleMesh(other.c_str(), true);
    EXPECT_NE(second, e);
    EXPECT_EQ(GetHandleMesh(other.c_str(), true), second);
    // A missing file gives an entry without meshes: the handle is not drawn
    // and picks by its sphere.
    const std::string missing = folder + "/None.obj";
    HandleMeshEntry* none = GetHandleMesh(missing.c_str(), true);
    EXPECT_EQ(none->Mesh, nullptr);
    EXPECT_EQ(none->Render, nullptr);
    EXPECT_EQ(GetHandleMesh(missing.c_str(), true), none);
    ObjectBasedPrim h;
    h.SetMesh(missing.c_str(), true);
    h.Transform = cMat4::Identity;
    EXPECT_LT(h.HitTest(RayDown(0, 0)), kHandleMiss);
    h.SetMesh(path.c_str(), true);
    EXPECT_EQ(h.PickMesh, e->Mesh);
}

TEST_F(Handles, PixelsToWorldSpansThePixelsAtThePoint) {
    for (const cVec3& p : {cVec3(0, 0, 0), cVec3(3, -2, -20)}) {
        const float w = PixelsToWorld(p, 10);
        ASSERT_GT(w, 0);
        cVec3 a = p, b = p + camera.right * w;
        paint::WorldToScreenClipped(a);
        paint::WorldToScreenClipped(b);
        EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 10, 1e-2f);
    }
    // Farther away a pixel covers more.
    EXPECT_GT(PixelsToWorld(cVec3(0, 0, -50), 1), PixelsToWorld(cVec3(0, 0, 0), 1));
    comms::cRender::SetCurrentCamera(nullptr);
    EXPECT_EQ(PixelsToWorld(cVec3(0, 0, 0), 10), 0);
}

// ---------------------------------------------------------------------------
// Kinds

TEST_F(Handles, AnArrowSnapsItsBaseByHalfTheGridStepWithCtrl) {
    BoundSpherePrim base;
    ArrowPrim arrow;
    arrow.Base = &base;
    arrow.Dir = cVec3(1, 0, 0);
    const float g = 2;
    arrow.SnapStep = g;
    arrow.Draw(0);
    ExpectNear(arrow.Pos, cVec3(6, 0, 0), 1e-5f);
    EXPECT_EQ(arrow.LineAxis, arrow.Dir);
    auto dragBy = [&](float dx) {
        const comms::cVec2 a = PointerAt(arrow.Pos);
        const comms::cVec2 b = PointerAt(arrow.Pos + cVec3(dx, 0, 0));
        arrow.Drag(a.x, a.y, b.x, b.y);
        arrow.Draw(0);
    };
    Key(win32::VK_CONTROL, true);
    dragBy(0.4f * g);
    ExpectNear(base.Pos, cVec3(0, 0, 0), 1e-4f);
    EXPECT_NEAR(arrow.SnapRest, 0.4f * g, 1e-3f);
    dragBy(0.2f * g);
    ExpectNear(base.Pos, cVec3(0.5f * g, 0, 0), 1e-4f);
    EXPECT_NEAR(arrow.SnapRest, 0.1f * g, 1e-3f);
    ExpectNear(arrow.Pos, cVec3(6 + 0.5f * g, 0, 0), 1e-4f);
    // Without Ctrl the base follows the pointer.
    Key(win32::VK_CONTROL, false);
    dragBy(0.3f);
    EXPECT_NEAR(base.Pos.x, 0.5f * g + 0.3f, 1e-3f);
    // Its value is the distance moved since the grab.
    arrow.GrabPos = cVec3(6, 0, 0);
    arrow.Draw(0);
    EXPECT_NEAR(arrow.Value, 0.5f * g + 0.3f, 1e-3f);
    // Without a base nothing is drawn or published.
    ArrowPrim lone;
    lone.Draw(0);
    EXPECT_EQ(lone.HasValue, 0);
}

TEST_F(Handles, AnArrowWithItsTipOnTheBaseKeepsItsLastShape) {
    BoundSpherePrim base;
    ArrowPrim arrow;
    arrow.Base = &base;
    arrow.Draw(0);
    const cMat4 before = arrow.Transform;
    arrow.TipOffset = 0;
    arrow.Draw(0);
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(arrow.Transform.m[i])) << i;
    for (int i = 0; i < 12; ++i) EXPECT_EQ(arrow.Transform.m[i], before.m[i]) << i;
}

TEST_F(Handles, ARingScalesByThePointerDistanceAndGuardsItsCentre) {
    BoundSpherePrim from;
    RingRadiusPrim ring;
    ring.From = &from;
    ring.Radius = 3;
    ring.Draw(0);
    const comms::cVec2 centre = PointerAt(ring.Pos);
    const comms::cVec2 two = PointerAt(cVec3(2, 0, 0));
    const comms::cVec2 four = PointerAt(cVec3(0, 4, 0));
    ring.Drag(two.x, two.y, four.x, four.y);
    EXPECT_NEAR(ring.Radius, 6, 1e-3f);
    // A last point on the ring's centre gives no ratio: the radius stays.
    ring.Drag(centre.x, centre.y, four.x, four.y);
    EXPECT_NEAR(ring.Radius, 6, 1e-3f);
    EXPECT_TRUE(std::isfinite(ring.Radius));
    // The ring itself does not move.
    ExpectNear(ring.Pos, cVec3(0, 0, 0), 0);
}

TEST_F(Handles, TypingForALinkedCubeScalesItsDistanceAndAZeroValueKeepsIt) {
    BoundSpherePrim link;
    CubePrim cube;
    cube.Link = &link;
    cube.Distance = 5;
    cube.Draw(0);
    ExpectNear(cube.Pos, cVec3(0, 0, 5), 1e-5f);
    cube.GrabPos = cube.Pos;
    cube.DragState = 1;
    cube.Draw(0);
    EXPECT_NEAR(cube.Value, 100, 1e-4f);
    // 200 per cent of the distance at the grab.
    cube.ValueEdited = 1;
    cube.OldValue = cube.Value;
    cube.Value = 200;
    cube.Draw(0);
    EXPECT_EQ(cube.DragState, 2);
    EXPECT_NEAR(cube.Distance, 10, 1e-4f);
    ExpectNear(cube.Pos, cVec3(0, 0, 10), 1e-4f);
    EXPECT_NEAR(cube.Value, 200, 1e-3f);
    // Typed over a value of 0: no ratio, the cube stays.
    cube.ValueEdited = 1;
    cube.OldValue = 0;
    cube.Value = 50;
    cube.Draw(0);
    EXPECT_NEAR(cube.Distance, 10, 1e-4f);
    // A grab on the link itself gives no percentage: the value stays.
    cube.GrabPos = link.Pos;
    const float kept = cube.Value;
    cube.Draw(0);
    EXPECT_EQ(cube.Value, kept);
    // A cube on its link is drawn a little beside it, not collapsed.
    cube.Distance = 0;
    cube.Draw(0);
    EXPECT_GT(cube.Transform.GetAxisLengths().x, 0);
}

TEST_F(Handles, TheRotatorsTurnAboutTheirAxisInQuarterPiStepsWithCtrl) {
    BoundSpherePrim centre;
    RotatorPrim r;
    r.Centre = &centre;
    r.Dir = cVec3(1, 0, 0);
    r.Axis = cVec3(0, 0, 1);
    r.Draw(0);
    ExpectNear(r.Pos, cVec3(6, 0, 0), 1e-5f);
    auto onCircle = [&](float degrees) {
        const float a = degrees * 3.1415927f / 180;
        return PointerAt(cVec3(6 * std::cos(a), 6 * std::sin(a), 0));
    };
    const comms::cVec2 p0 = onCircle(0), p30 = onCircle(30);
    r.Drag(p0.x, p0.y, p30.x, p30.y);
    EXPECT_NEAR(r.StepAngle * 180 / 3.1415927f, 30, 0.05f);
    const cVec3 turned = Apply(r.DeltaRotation, cVec3(6, 0, 0));
    EXPECT_NEAR(std::atan2(turned.y, turned.x) * 180 / 3.1415927f, 30, 0.05f);
    // Ctrl: twice as fast, in steps of 45 degrees.
    r.DragState = 0;
    r.Draw(0);
    Key(win32::VK_CONTROL, true);
    r.DragState = 1;
    r.Drag(p0.x, p0.y, p30.x, p30.y);
    EXPECT_NEAR(r.StepAngle * 180 / 3.1415927f, 45, 1e-3f);
    EXPECT_NEAR(r.SnapRest * 180 / 3.1415927f, 15, 0.05f);
    EXPECT_NEAR(r.TotalAngle * 180 / 3.1415927f, 60, 0.1f);
    Key(win32::VK_CONTROL, false);

    // The view-facing rotator is hit only on its band and loses to a frame
    // at the same depth.
    CircleRotatorPrim circle;
    circle.Centre = &centre;
    struct Case {
        float x;
        bool hit;
    } cases[] = {{0, false}, {8.9f, false}, {9.5f, true}, {10, true}, {10.9f, true}, {11.1f, false}};
    for (const Case& c : cases) {
        const comms::cVec2 p = PointerAt(cVec3(c.x, 0, 0));
        const float d = circle.HitTest(HandlePickRay(p.x, p.y));
        EXPECT_EQ(d != kHandleMiss, c.hit) << c.x;
        if (c.hit) EXPECT_GT(d, 100000);
    }
    CircleRotatorPrim lone;
    EXPECT_EQ(lone.HitTest(RayDown(10, 0)), kHandleMiss);
}

// A frame in the XY plane: 20 wide outside, 12 inside.
void FrameOfTwenty(PlaneBoundPrim& f) {
    f.AxisU = cVec3(1, 0, 0);
    f.AxisV = cVec3(0, 1, 0);
    f.OuterU = f.OuterV = 20;
    f.InnerU = f.InnerV = 12;
}

TEST_F(Handles, AFrameIsHitOnItsBandOnlyAndBeatsTheRotatorBand) {
    PlaneBoundPrim frame;
    FrameOfTwenty(frame);
    frame.Enabled = 0;  // the frame does not test it
    struct Case {
        cVec3 at;
        bool hit;
    } cases[] = {{{0, 0, 0}, false}, {{8, 0, 0}, true}, {{0, -8, 0}, true}, {{11, 0, 0}, false}, {{8, 8, 0}, true}};
    for (const Case& c : cases) {
        const comms::cVec2 p = PointerAt(c.at);
        const float d = frame.HitTest(HandlePickRay(p.x, p.y));
        EXPECT_EQ(d != kHandleMiss, c.hit) << c.at.x << "," << c.at.y;
    }
    // In one scheme under the same pointer the frame's bias of 1000 beats the
    // rotator band's 100000.
    WidgetsScheme scheme;
    auto* centre = new BoundSpherePrim();
    centre->Visible = 0;
    auto* circle = new CircleRotatorPrim();
    circle->Centre = centre;
    circle->Radius = 8;
    auto* band = new PlaneBoundPrim();
    FrameOfTwenty(*band);
    scheme.AddHandle(centre);
    scheme.AddHandle(circle);
    scheme.AddHandle(band);
    PointerOver(cVec3(8, 0, 0));
    scheme.Process();
    EXPECT_FALSE(circle->Hovered);
    EXPECT_TRUE(band->Hovered);
}

TEST_F(Handles, LinkedHandlesMoveOncePerFrameHoweverManyOwnersForwardTheDrag) {
    WidgetsScheme scheme;
    BoundSpherePrim* corners[3];
    const cVec3 at[3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    for (int i = 0; i < 3; ++i) {
        corners[i] = new BoundSpherePrim();
        corners[i]->Pos = at[i];
        scheme.AddHandle(corners[i]);
    }
    auto* face = new ActiveFaceConnector();
    for (BoundSpherePrim* c : corners) face->Corners.Add(c);
    auto* edge = new ActiveLineConnector();
    edge->From = corners[0];
    edge->To = corners[1];
    scheme.AddHandle(face);
    scheme.AddHandle(edge);
    face->Draw(0);
    ExpectNear(face->Pos, cVec3(4.0f / 3, 4.0f / 3, 0), 1e-5f);
    const comms::cVec2 a = PointerAt(face->Pos);
    const comms::cVec2 b = PointerAt(face->Pos + cVec3(1, 2, 0));
    // The face, the edge and the corner itself forward the same move.
    face->Drag(a.x, a.y, b.x, b.y);
    edge->Drag(a.x, a.y, b.x, b.y);
    corners[0]->Drag(a.x, a.y, b.x, b.y);
    for (int i = 0; i < 3; ++i) ExpectNear(corners[i]->Pos, at[i] + cVec3(1, 2, 0), 1e-3f);
    // The frame's end clears the marks; the next frame moves again.
    scheme.Process();
    for (BoundSpherePrim* c : corners) EXPECT_EQ(c->Moved, 0);
    edge->Drag(a.x, a.y, b.x, b.y);
    ExpectNear(corners[0]->Pos, at[0] + cVec3(2, 4, 0), 1e-3f);
    ExpectNear(corners[2]->Pos, at[2] + cVec3(1, 2, 0), 1e-3f);
    // Dragged, the face gives its normal as the Ctrl line of the idle corners.
    face->DragState = 1;
    face->Draw(0);
    EXPECT_NEAR(std::fabs(corners[1]->FreeAxis.z), 1, 1e-5f);
    // Fewer than three corners: nothing drawn, nothing moved.
    ActiveFaceConnector few;
    few.Corners.Add(corners[0]);
    few.Draw(0);
    EXPECT_EQ(few.Pos, cVec3(0, 0, 0));
}

TEST_F(Handles, KindsStartWithTheirConstraintsColoursAndDefinedFields) {
    CubePrim cube;
    ArrowPrim arrow;
    RingRadiusPrim ring;
    RotatorPrim rotator;
    BoundSpherePrim sphere;
    CircleBoundPrim disc;
    CircleRotatorPrim circle;
    PlaneBoundPrim frame;
    ActiveFaceConnector face;
    ActiveLineConnector line;
    PassiveLineConnector passive;
    struct Case {
        const char* kind;
        BaseDrawingPrim& h;
        int constraint;
        uint32_t colour;
    } cases[] = {
        {"cube", cube, 8, 0xff00ff00u},      {"arrow", arrow, 8, 0xff00ff00u},
        {"ring", ring, 7, 0xffff0000u},      {"rotator", rotator, 16, 0xff00ff00u},
        {"sphere", sphere, 7, 0xff00ff00u},  {"disc", disc, 7, 0xff00ff00u},
        {"circle", circle, 16, 0xff00ff00u}, {"frame", frame, 0, 0xff00ff00u},
        {"face", face, 7, 0xffa0a000u},      {"line", line, 7, 0xffa0a000u},
        {"passive", passive, 7, 0xffa0a000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.h.Constraint, c.constraint) << c.kind;
        EXPECT_EQ(c.h.Color, c.colour) << c.kind;
        EXPECT_EQ(c.h.LockedAxis, -1) << c.kind;
        EXPECT_EQ(c.h.Value, 0) << c.kind;
    }
    EXPECT_EQ(passive.Passive, 1);
    EXPECT_EQ(sphere.PickBySphere, 1);
    EXPECT_EQ(ring.Radius, 0);
    EXPECT_EQ(rotator.StepAngle, 0);
    EXPECT_EQ(arrow.SnapStep, 1);  // no grid drawn yet
    EXPECT_EQ(passive.HitTest(RayDown(0, 0)), kHandleMiss);
}

}  // namespace
}  // namespace voxel

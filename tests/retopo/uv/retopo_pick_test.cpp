/*
 * Checks which mesh element a window pixel picks, how screen distance and depth decide it, and how
 * 2D transforms and the screen-sized cursor are computed. The fixture aims a camera squarely at a
 * flat two-quad strip, so expected results can be worked out from world offsets. Most picking
 * tests build that strip, project a world point to a pixel and run the pick on it. Pen radius,
 * view bias, work mode and the current scene are globals that steer the results, so each is put
 * back either in the test or by the base fixture's teardown.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "retopo/tool/retopo_tool.h"
#include "retopo/uv/retopo_pick.h"
#include "retopo/uv/screen_picks.h"
#include "retopo/uv/transform_control.h"
#include "scene/model/paint_scene.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/retopo/uv/retopo_view.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

using comms::cVec2;
using comms::cVec3;
using namespace fixture;

class Picks : public testing::RetopoView {
protected:
    // Close over the mesh, so that a pixel is about a hundredth of a unit.
    void SetUp() override {
        // The base must run first: it saves the globals and registers pointers to camera and
        // projection. Changing those two members in place is then enough to move the view, but the
        // projection holds its own copy of the matrix and needs the assignment below.
        RetopoView::SetUp();
        const float v[4] = {0, 0, float(kWidth), float(kHeight)};
        camera.SetLookAt(cVec3(1, 0.5f, 2), cVec3(1, 0.5f, 0), 60, v, 0.1f, 1000);
        projection.viewProjection = camera.viewProjection;
    }
    // Two unit quads at x 0..2 facing the camera, visible vertices, a box tree.
    void Build(ClusteredMesh& m) {
        // Vertices are numbered i + 3j, so the quads share edge (1, 4) at x = 1; face 0 lies left
        // of it and face 1 right.
        Grid(m, 2, 1);
        m.RetopoMode = true;
        m.UpdateVisibleVerts();
        m.BuildFaceTree();
    }
    // Rounds to the nearest pixel, y down. The closing -1 leaves no vertex out of the pick.
    RetopoPick At(ClusteredMesh& m, const cVec3& p, bool v, bool e, bool f) {
        const cVec2 w = WindowPoint(p);
        return PickRetopoElement(m, int(std::lround(w.x)), int(std::lround(w.y)), v, e, f, false, -1);
    }
};

TEST_F(Picks, ScreenDistances) {
    const cVec3 a(1, 0.5f, 0), near(1.2f, 0.5f, 0);
    // 0.2 units come to roughly 17 pixels here, so the bounds only rule out a wrong scale or a
    // refusal, which is reported as 100000.
    EXPECT_LT(ScreenDistance(a, near), 100.0f);
    EXPECT_GT(ScreenDistance(a, near), 1.0f);
    // Along the view axis: the same pixel, clip depths far apart.
    EXPECT_EQ(ScreenDistance(a, cVec3(1, 0.5f, -30)), 100000.0f);
    const float bias = ui::opt::ViewBias;
    ui::opt::ViewBias = 1.0f;  // below the least margin: 1.5 holds
    // The second point lies 1.6 behind the first and is refused; at 1.4 behind it passes. The
    // final flag switches the depth test off, so even 30 behind passes.
    EXPECT_EQ(ScreenDistanceViewBias(a, cVec3(1, 0.5f, -1.6f), false), 100000.0f);
    EXPECT_LT(ScreenDistanceViewBias(a, cVec3(1, 0.5f, -1.4f), false), 1.0f);
    EXPECT_LT(ScreenDistanceViewBias(a, cVec3(1, 0.5f, -30), true), 1.0f);
    EXPECT_LT(ScreenDistanceViewBias(cVec3(1, 0.5f, -30), a, false), 1.0f);  // nearer: never refused
    ui::opt::ViewBias = bias;
}

TEST_F(Picks, VisibleVertexAndScreenTests) {
    ClusteredMesh m;
    Grid(m, 2, 1);
    EXPECT_EQ(m.PickVisibleVertex(cVec3(0, 0, 0), 10), -1);  // none visible yet
    m.UpdateVisibleVerts();
    // The point is about 0.054 units, or 5 pixels, from vertex 1. A limit of 0.1 refuses it, which
    // shows that the limit is not in world units.
    EXPECT_EQ(m.PickVisibleVertex(cVec3(1.05f, 0.02f, 0), 10), 1);
    EXPECT_EQ(m.PickVisibleVertex(cVec3(1.05f, 0.02f, 0), 0.1f), -1);
    // A free triangle around (3, 0.3), not around (3, 2).
    const int a = Vert(m, 2.5f, 0), b = Vert(m, 3.5f, 0), c = Vert(m, 3, 1);
    EXPECT_TRUE(m.CandidateFaceContainsPoint(Ring({a, b, c}), cVec3(3, 0.3f, 0)));
    EXPECT_FALSE(m.CandidateFaceContainsPoint(Ring({a, b, c}), cVec3(3, 2, 0)));
    EXPECT_FALSE(m.CandidateFaceContainsPoint(Ring({a, b}), cVec3(3, 0.3f, 0)));
    // Low corner, then high corner; the point projected below is the box's centre.
    const float box[6] = {0.5f, 0, -6, 1.5f, 1, -4};
    const cVec3 o = paint::WorldToScreenCopy(cVec3(1, 0.5f, -5));
    EXPECT_TRUE(BoxStraddlesScreenLine(box, o.x, o.y - 100, o.x, o.y + 100));
    EXPECT_FALSE(BoxStraddlesScreenLine(box, o.x + 2000, o.y - 100, o.x + 2000, o.y + 100));
}

TEST_F(Picks, ElementUnderTheCursor) {
    ClusteredMesh m;
    Build(m);
    paint::PenRadius = 0.1f;
    struct Case {
        const char* what;
        cVec3 at;
        bool v, e, f;
        int vertex, face, edgeA, edgeB;
    };
    // At most one kind is reported, the others stay -1. At (1.03, 0.5) both ends of edge (1, 4)
    // are 0.5 away, beyond the pen radius of 0.1, so the edge wins; at (1.04, 0.04) vertex 1 is
    // only 0.057 away and takes it.
    const Case cases[] = {
        {"face centre, faces only", {0.5f, 0.5f, 0}, false, false, true, -1, 0, -1, -1},
        {"near a corner, faces only", {0.97f, 0.97f, 0}, false, false, true, -1, 0, -1, -1},
        {"near an edge", {1.03f, 0.5f, 0}, true, true, true, -1, -1, 1, 4},
        {"on a corner", {1.04f, 0.04f, 0}, true, true, true, 1, -1, -1, -1},
        {"off the mesh", {5, 5, 0}, true, true, true, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        const RetopoPick p = At(m, c.at, c.v, c.e, c.f);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(p.Vertex, c.vertex);
        EXPECT_EQ(p.Face, c.face);
        EXPECT_EQ(p.EdgeA, c.edgeA);
        EXPECT_EQ(p.EdgeB, c.edgeB);
    }
    // A vertex inside the pen radius wins over an equally near edge.
    paint::PenRadius = 0.3f;
    EXPECT_EQ(At(m, cVec3(1.03f, 0.2f, 0), true, true, true).Vertex, 1);
    // Hidden and back faces are transparent; the tree is not needed.
    m.Faces[0].Shown = false;
    EXPECT_EQ(At(m, cVec3(0.5f, 0.5f, 0), false, false, true).HitFace, -1);
    m.Faces[0].Shown = true;
    m.Faces[0].Normal = cVec3(0, 0, -1);
    voxel::BoxTree::Clear(m.FaceTree, m.FaceTreePool);
    EXPECT_EQ(At(m, cVec3(0.5f, 0.5f, 0), false, false, true).HitFace, -1);
    // Face 1 is still found with the tree emptied, so the miss just above comes from the reversed
    // normal and not from the missing tree.
    EXPECT_EQ(At(m, cVec3(1.5f, 0.5f, 0), false, false, true).Face, 1);
}

TEST_F(Picks, EdgesWinMoreEasilyInTheDrawingModes) {
    ClusteredMesh m;
    Build(m);
    paint::PenRadius = 0.01f;
    // 0.2 from the edge, 0.3 from the face centre: 0.32 loses, 0.08 wins.
    const cVec3 p(0.8f, 0.45f, 0);
    // The compared figures are the edge's 0.2 times 1.6 or 0.4, against about 0.304 to the face
    // centre (0.5, 0.5).
    for (auto [mode, edge] : {std::pair{3, false}, std::pair{1, true}, std::pair{2, true}}) {
        GetUVMapTool()->UV_WorkMode = mode;
        const RetopoPick r = At(m, p, false, true, true);
        EXPECT_EQ(r.EdgeA != -1, edge) << mode;
        EXPECT_EQ(r.Face == 0, !edge) << mode;
    }
}

TEST_F(Picks, MirroredPickAndVertexOnlyMode) {
    ClusteredMesh m;
    Build(m);
    paint::PenRadius = 0.5f;
    const cVec2 w = WindowPoint(cVec3(0.1f, 0.1f, 0));
    const RetopoPick only = PickRetopoElement(m, int(w.x), int(w.y), true, false, false, false, -1);
    EXPECT_EQ(only.Vertex, 0);
    // Passing 0 as the last argument bars vertex 0, the one just picked from the same pixel.
    const RetopoPick other = PickRetopoElement(m, int(w.x), int(w.y), true, false, false, false, 0);
    EXPECT_NE(other.Vertex, 0);
    // Symmetry off: the mirror of a pick is empty.
    paint::SymmetryFlags = 0;
    RetopoPick pick;
    pick.Vertex = 3;
    const RetopoPick mirror = GetUVMapTool()->MirrorPick(pick);
    EXPECT_EQ(mirror.Vertex, -1);
    EXPECT_EQ(mirror.Face, -1);
}

TEST(Transforms2D, ValuesAndDrags) {
    auto apply = [](const comms::cMat3& t, float x, float y) {
        TransformScreenPoint(t, x, y);
        return cVec2(x, y);
    };
    // Kind 1 scales both axes by a percentage about the pivot: x = 10 + 20 * 0.5 = 20, y = 20 + 40
    // * 0.5 = 40.
    const cVec2 half = apply(Transform2DFromValue(1, 50, 10, 20), 30, 60);
    EXPECT_NEAR(half.x, 20, 1e-4f);
    EXPECT_NEAR(half.y, 40, 1e-4f);
    // Kind 4 turns by degrees about the pivot. The point starts 20 to its right and must end 20
    // above or below; the absolute value leaves the direction open.
    const cVec2 turned = apply(Transform2DFromValue(4, 90, 10, 20), 30, 20);
    EXPECT_NEAR(turned.x, 10, 1e-4f);
    EXPECT_NEAR(std::fabs(turned.y - 20), 20, 1e-4f);
    const cVec2 wide = apply(Transform2DFromValue(2, 200, 0, 0), 3, 4);
    EXPECT_NEAR(wide.x, 6, 1e-4f);
    EXPECT_NEAR(wide.y, 4, 1e-4f);
    // Kind 2 above stretches x alone; a kind with no transform, such as 7, leaves the point
    // exactly as it was.
    const cVec2 same = apply(Transform2DFromValue(7, 50, 0, 0), 3, 4);
    EXPECT_EQ(same.x, 3);
    const float back[2] = {40, 50};
    for (int h = kHandleMove; h <= kHandleRotate; ++h) {
        // The drag starts and ends at (40, 50), so every handle must give the exact identity.
        const comms::cMat3 t = TransformControlStep(h, 40, 50, back, 10, 10);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_EQ(t.At(i, j), i == j ? 1.0f : 0.0f) << h;
    }
}

TEST_F(Picks, ScreenModesKeepTheCursorEightPixelsWide) {
    scene::PaintScene* kept = scene::CurrentPaintScene;
    // The cursor radius depends on the pen hit of the current scene, so a known scene and hit
    // point are set for the test.
    scene::CurrentPaintScene = &scene::AppScene;
    const cVec3 hit = scene::AppScene.PenHit.Point;
    scene::AppScene.PenHit.Point = cVec3(1, 0.5f, 0);
    UV_map_Tool* tool = GetUVMapTool();
    tool->UV_WorkMode = 4;  // quads: picks on the screen
    float far = 5, near = 5;
    tool->FixedCursorRadius(&far);
    const float v[4] = {0, 0, float(kWidth), float(kHeight)};
    camera.SetLookAt(cVec3(1, 0.5f, 1), cVec3(1, 0.5f, 0), 60, v, 0.1f, 1000);  // twice as close
    projection.viewProjection = camera.viewProjection;
    tool->FixedCursorRadius(&near);
    EXPECT_GT(far, 0.0f);
    // Halving the camera distance from 2 to 1 halves the world size of a pixel, so a cursor of
    // constant pixel width needs half the radius.
    EXPECT_NEAR(near / far, 0.5f, 0.02f);
    // The modes that pick in space keep the pen radius.
    tool->UV_WorkMode = 6;
    float same = 5;
    tool->FixedCursorRadius(&same);
    EXPECT_EQ(same, 5.0f);
    scene::AppScene.PenHit.Point = hit;
    scene::CurrentPaintScene = kept;
}

}  // namespace
}  // namespace retopo

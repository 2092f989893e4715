#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/picks/cursor_pick.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/ray_tests.h"
#include "tests/scene/topology_fixture.h"

namespace {

using comms::cVec3;
using scene::test::AddFace;

// Squares of side 2 over (0..2, 0..2) at heights z, filed in the cell grid
// with their boxes built, display scale 2.
class RayCast : public ::testing::Test {
protected:
    void SetUp() override {
        paint::ResetToolRegistryForTests();
        s.DisplayScale = 2.0f;
    }
    void TearDown() override {
        scene::PickBothSides = true;
        paint::ResetToolRegistryForTests();
    }
    int Square(float z) {
        const int v[4] = {s.AddVertex(0, 0, z), s.AddVertex(1, 0, z), s.AddVertex(1, 1, z), s.AddVertex(0, 1, z)};
        return AddFace(s, {v[0], v[1], v[2], v[3]});
    }
    void File() {
        s.PutFacesInCells();
        scene::RefreshInvalidCellBoxes(s);
    }
    cVec3 Down(float x, float y, int& face, float* bary = nullptr) {
        return s.RayCast(cVec3(x, y, 50), cVec3(0, 0, -3), &face, bary);
    }

    scene::PaintScene s;
};

TEST_F(RayCast, MissesKeepTheOriginAndTheEntryFace) {
    Square(0);
    File();
    for (int entry : {-1, -3}) {
        int face = entry;
        const cVec3 o(10, 10, 50);
        const cVec3 p = s.RayCast(o, cVec3(0, 0, -1), &face);
        EXPECT_EQ(p, o);
        EXPECT_EQ(face, entry);
    }
    scene::PaintScene empty;
    int face = -1;
    EXPECT_EQ(empty.RayCast(cVec3(1, 1, 1), cVec3(0, 0, -1), &face), cVec3(1, 1, 1));
    EXPECT_EQ(face, -1);
}

TEST_F(RayCast, TheNearestSurfaceOnTheLineWinsAlsoBehindTheOrigin) {
    const int low = Square(0), high = Square(5);
    File();
    int face = -1;
    // From above, the upper square (display z 10) is nearer.
    cVec3 p = Down(1, 1, face);
    EXPECT_EQ(face, high);
    EXPECT_NEAR(p.z, 10.0f, 1e-4f);
    // From z = 2 looking up, the lower square behind (distance 2) wins over
    // the upper one ahead (distance 8).
    face = -1;
    p = s.RayCast(cVec3(1.5f, 0.5f, 2), cVec3(0, 0, 1), &face);
    EXPECT_EQ(face, low);
    EXPECT_NEAR(p.x, 1.5f, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
}

TEST_F(RayCast, AStrokeUnderWayCastsOntoTheSurfaceItStartedOn) {
    // The stroke raised the square from z = 0 to z = 1; the vertices it met
    // keep their first positions, and the cast finds the square there until
    // the stroke ends.
    const int face = Square(1);
    paint::DabFaceSet.DisplacedVertices.Clear();
    for (int v = 0; v < 4; ++v) {
        cVec3 p = s.Vertices[v].Position;
        p.z = 0;
        paint::DabFaceSet.DisplacedVertices.Add(v, {p, cVec3(0, 0, 1)});
    }
    File();
    int hit = -1;
    EXPECT_EQ(Down(1, 1, hit), cVec3(1, 1, 0));
    EXPECT_EQ(hit, face);
    paint::Stroke.Scene = &s;
    paint::EndStroke();
    EXPECT_EQ(paint::MovedVertices(), nullptr);
    File();
    hit = -1;
    EXPECT_EQ(Down(1, 1, hit), cVec3(1, 1, 2));  // display scale 2
    paint::ResetStrokeState();
}

TEST_F(RayCast, HiddenFacesAreNeverHit) {
    const int low = Square(0), high = Square(5);
    s.Faces[high].Visible = 0;
    File();
    int face = -1;
    Down(1, 1, face);
    EXPECT_EQ(face, low);
    s.Faces[low].Visible = 0;
    face = -1;
    EXPECT_EQ(Down(1, 1, face), cVec3(1, 1, 50));
    EXPECT_EQ(face, -1);
}

TEST_F(RayCast, BackSidesCountUnlessSwitchedOff) {
    const int f = Square(0);
    File();
    // The square's triangles turn (P2 - P0) x (P1 - P0) towards -z: looking
    // down the ray meets that side.
    int face = -1;
    Down(1, 1, face);
    EXPECT_EQ(face, f);
    scene::PickBothSides = false;
    face = -1;
    Down(1, 1, face);
    EXPECT_EQ(face, -1);
    s.RayCast(cVec3(1, 1, -50), cVec3(0, 0, 1), &face);
    EXPECT_EQ(face, f);
}

TEST_F(RayCast, BarycentricsAreUAndUPlusV) {
    const int v[3] = {s.AddVertex(0, 0, 0), s.AddVertex(4, 0, 0), s.AddVertex(0, 4, 0)};
    AddFace(s, {v[0], v[1], v[2]});
    File();
    const struct {
        float x, y, u, uv;
    } cases[] = {{0, 0, 0, 0}, {8, 0, 1, 1}, {0, 8, 0, 1}, {2, 4, 0.25f, 0.75f}};
    for (const auto& c : cases) {
        int face = -1;
        float b[2] = {-1, -1};
        const cVec3 p = Down(c.x, c.y, face, b);
        EXPECT_EQ(face, 0) << c.x << "," << c.y;
        EXPECT_NEAR(b[0], c.u, 1e-4f);
        EXPECT_NEAR(b[1], c.uv, 1e-4f);
        EXPECT_NEAR(p.x, c.x, 1e-3f);
        EXPECT_NEAR(p.y, c.y, 1e-3f);
    }
}

TEST_F(RayCast, ClosestSurfacePointsOfTheVisibleFaces) {
    // Nothing visible: the point stays, nothing found.
    const int low = Square(0), high = Square(5);
    s.Faces[low].Visible = s.Faces[high].Visible = 0;
    cVec3 p(1, 1, 3);
    EXPECT_EQ(s.FindClosestSurfacePoint(p), scene::kRayMiss);
    EXPECT_EQ(p, cVec3(1, 1, 3));
    // The lower square alone: the hidden upper one is nearer but not taken.
    s.Faces[low].Visible = 1;
    p = cVec3(1, 1, 8);
    EXPECT_NEAR(s.FindClosestSurfacePoint(p), 8.0f, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    // A point on a face is its own answer; beyond its edge the edge is.
    s.Faces[high].Visible = 1;
    p = cVec3(0.5f, 1.5f, 10);
    EXPECT_NEAR(s.FindClosestSurfacePoint(p), 0.0f, 1e-5f);
    EXPECT_NEAR(p.x, 0.5f, 1e-5f);
    EXPECT_NEAR(p.z, 10.0f, 1e-5f);
    p = cVec3(3, 1, 10);
    EXPECT_NEAR(s.FindClosestSurfacePoint(p), 1.0f, 1e-4f);
    EXPECT_NEAR(p.x, 2.0f, 1e-4f);
}

// The snapping passes' box tree gives the exhaustive search's answers, and
// after it is freed the exhaustive search answers again.
TEST(SurfaceBoxTree, AnswersAsTheExhaustiveSearch) {
    scene::PaintScene& a = scene::AppScene;
    const float savedScale = a.DisplayScale;
    a.Clear(false);
    a.DisplayScale = 2.0f;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const float z = float((x * 7 + y * 3) % 5) * 0.5f;
            const int v[4] = {a.AddVertex(float(x), float(y), z), a.AddVertex(x + 1.0f, float(y), z + 0.25f),
                              a.AddVertex(x + 1.0f, y + 1.0f, z), a.AddVertex(float(x), y + 1.0f, z - 0.25f)};
            const int f = AddFace(a, {v[0], v[1], v[2], v[3]});
            if ((x + y) % 4 == 0) a.Faces[f].Visible = 0;
        }
    std::vector<cVec3> queries;
    for (int i = 0; i < 60; ++i)
        queries.push_back(cVec3(float(i % 7) * 2.1f - 1.0f, float(i % 11) * 1.3f - 1.0f, float(i % 5) * 1.7f - 3.0f));
    std::vector<cVec3> points = queries;
    std::vector<float> distances;
    for (cVec3& p : points) distances.push_back(a.FindClosestSurfacePoint(p));
    scene::BuildSurfaceBoxTree();
    for (size_t i = 0; i < queries.size(); ++i) {
        cVec3 p = queries[i];
        EXPECT_NEAR(a.FindClosestSurfacePoint(p), distances[i], 1e-4f) << i;
        EXPECT_NEAR(p.Distance(points[i]), 0.0f, 1e-4f) << i;
    }
    // Changes after the build are not seen until the tree is built again.
    for (int f = 0; f < a.Faces.NValues; ++f) a.Faces[f].Visible = 0;
    cVec3 p = queries[0];
    EXPECT_NEAR(a.FindClosestSurfacePoint(p), distances[0], 1e-4f);
    scene::BuildSurfaceBoxTree();
    p = queries[0];
    EXPECT_EQ(a.FindClosestSurfacePoint(p), scene::kRayMiss);
    EXPECT_EQ(p, queries[0]);
    scene::FreeSurfaceBoxTree();
    a.Faces[0].Visible = 1;
    EXPECT_NE(a.FindClosestSurfacePoint(p), scene::kRayMiss);
    a.Clear(false);
    a.DisplayScale = savedScale;
}

}  // namespace

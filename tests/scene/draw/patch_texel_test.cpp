#include "scene/draw/patch_texel.h"

#include <gtest/gtest.h>

#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/topology_fixture.h"

namespace scene {
namespace {

// Faces around A (face 0), each micro-vertex at (face, column, row):
//
//          U(3)                 B(5) <-> M(6): each names the other as its
//   L(1)   A(0)   R(2) - 8          left neighbour (mirrored)
//   DL(7)  D(4)                 P(9, 1 x 1) left of which lies Q(10)
//
// A, L, R, U, B, M, DL, Q are 3 x 3; D is 5 x 5 (its edge to A has twice the
// micro-vertices less one); face 8 has no patch.
class PatchTexelTest : public ::testing::Test {
protected:
    void SetUp() override {
        int v = s.AddVertex(0, 0, 0);
        for (int f = 0; f < 11; ++f) test::AddFace(s, {v, v, v, v});
        for (int f : {0, 1, 2, 3, 5, 6, 7, 10}) test::GivePatch(s, f, 3, 3);
        test::GivePatch(s, 4, 5, 5);
        test::GivePatch(s, 9, 1, 1);
        //                     below above left right
        test::SetNeighbours(s, 0, 4, 3, 1, 2);
        test::SetNeighbours(s, 1, -1, -1, -1, 0);
        test::SetNeighbours(s, 2, -1, -1, 0, 8);
        test::SetNeighbours(s, 3, 0, -1, -1, -1);
        test::SetNeighbours(s, 4, -1, 0, 7, -1);
        test::SetNeighbours(s, 5, -1, -1, 6, -1);
        test::SetNeighbours(s, 6, -1, -1, 5, -1);
        test::SetNeighbours(s, 7, -1, -1, -1, 4);
        test::SetNeighbours(s, 8, -1, -1, -1, -1);
        test::SetNeighbours(s, 9, -1, -1, 10, -1);
        test::SetNeighbours(s, 10, -1, -1, -1, 9);
    }
    PaintScene s;
};

struct WalkCase {
    const char* name;
    int face, column, row;
    bool noSubstitute;
    int wantFace, wantColumn, wantRow;  // wantFace -1: no micro-vertex
};

TEST_F(PatchTexelTest, WalksAcrossFaceBorders) {
    const WalkCase cases[] = {
        {"inside, no walk", 0, 1, 2, true, 0, 1, 2},
        {"left onto a face whose right is A", 0, -1, 1, true, 1, 2, 1},
        {"two steps left", 0, -2, 0, true, 1, 1, 0},
        {"left onto a mirrored face", 5, -1, 0, true, 6, 0, 2},
        {"right onto a face whose left is A", 0, 3, 2, true, 2, 0, 2},
        {"up onto a face whose below is A", 0, 1, 3, true, 3, 1, 0},
        {"down from U back onto A", 3, 2, -1, true, 0, 2, 2},
        {"down onto the wider D: column c becomes 2c", 0, 1, -1, true, 4, 2, 4},
        {"down at the edge's end", 0, 2, -1, true, 4, 4, 4},
        {"diagonal: below, then left", 0, -1, -2, true, 7, 2, 2},
        {"single micro-vertex edge", 9, -1, 0, true, 10, 2, 0},
        {"open border", 1, -1, 1, true, -1, 0, 0},
        {"open border after a walk", 0, -4, 1, true, -1, 0, 0},
        {"open border, nearest of that face", 0, -4, 1, false, 1, 0, 1},
        {"open border of the start face", 3, 1, 5, false, 3, 1, 2},
        {"walk ends on a face without patch", 0, 6, 1, true, -1, 0, 0},
        {"unknown face", 42, 0, 0, false, -1, 0, 0},
        {"negative face", -1, 0, 0, false, -1, 0, 0},
    };
    for (const WalkCase& c : cases) {
        PatchTexelRef ref = s.ResolvePatchTexel(c.face, c.column, c.row, nullptr, c.noSubstitute);
        if (c.wantFace < 0) {
            EXPECT_EQ(ref.Point, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(ref.Point, nullptr) << c.name;
        EXPECT_EQ(ref.Face, c.wantFace) << c.name;
        EXPECT_EQ(ref.Column, c.wantColumn) << c.name;
        EXPECT_EQ(ref.Row, c.wantRow) << c.name;
        EXPECT_EQ(ref.Width, s.Faces[c.wantFace].Width) << c.name;
        EXPECT_EQ(ref.Height, s.Faces[c.wantFace].Height) << c.name;
        // The record is the one the fields name.
        EXPECT_EQ(ref.Point->Position, comms::cVec3(float(c.wantFace), float(c.wantColumn), float(c.wantRow)))
            << c.name;
    }
}

TEST_F(PatchTexelTest, FaceWithoutPatchGivesItsSizeAndNoPoint) {
    PatchTexelRef ref = s.ResolvePatchTexel(8, 4, 5);
    EXPECT_EQ(ref.Point, nullptr);
    EXPECT_EQ(ref.Face, 8);
    EXPECT_EQ(ref.Column, 4);
    EXPECT_EQ(ref.Row, 5);
    EXPECT_EQ(ref.Width, 0);
}

TEST_F(PatchTexelTest, WalkEndingWithoutPatchHandsOutTheSubstitute) {
    PatchMicroVertex mine{};
    mine.Color = 0x123456;
    mine.Freeze = 0.5f;
    mine.Weight = 3.0f;
    mine.Normal.Set(1, 1, 1);
    mine.Position.Set(7, 8, 9);
    PatchTexelRef ref = s.ResolvePatchTexel(0, 6, 1, &mine, false);
    EXPECT_EQ(ref.Point, &mine);
    EXPECT_EQ(ref.Face, 8);
    EXPECT_EQ(mine.Color, 0x808080u);
    EXPECT_EQ(mine.Normal, comms::cVec3(0, 0, 0));
    EXPECT_EQ(mine.Freeze, 0.0f);
    EXPECT_EQ(mine.Weight, 0.0f);
    EXPECT_EQ(mine.Position, comms::cVec3(7, 8, 9));

    // Without a record of the caller's, a shared stand-in comes back.
    PatchTexelRef shared = s.ResolvePatchTexel(0, 6, 1);
    ASSERT_NE(shared.Point, nullptr);
    EXPECT_EQ(shared.Point->Color, 0x808080u);
    EXPECT_EQ(s.ResolvePatchTexel(0, 6, 1, &mine, true).Point, nullptr);
}

TEST(PatchTexelWalk, StopsAfterEightFaces) {
    PaintScene s;
    int v = s.AddVertex(0, 0, 0);
    for (int f = 0; f < 12; ++f) {
        test::AddFace(s, {v, v, v, v});
        test::GivePatch(s, f, 2, 2);
    }
    for (int f = 0; f < 12; ++f) test::SetNeighbours(s, f, -1, -1, f + 1 < 12 ? f + 1 : -1, f - 1);
    PatchTexelRef near = s.ResolvePatchTexel(0, -5, 1, nullptr, true);
    ASSERT_NE(near.Point, nullptr);
    EXPECT_EQ(near.Face, 3);
    EXPECT_EQ(near.Column, 1);
    // c = -20 would need ten faces; the walk stops on the eighth and clamps.
    PatchTexelRef far = s.ResolvePatchTexel(0, -20, 1, nullptr, true);
    ASSERT_NE(far.Point, nullptr);
    EXPECT_EQ(far.Face, 8);
    EXPECT_EQ(far.Column, 0);
    EXPECT_EQ(far.Row, 1);
}

TEST(PatchTexelWalk, NeighbourLinksPastTheFaceArrayAreOpenBorders) {
    PaintScene s;
    int v = s.AddVertex(0, 0, 0);
    test::AddFace(s, {v, v, v, v});
    test::GivePatch(s, 0, 2, 2);
    test::SetNeighbours(s, 0, 500, -7, 1 << 30, 1);
    for (auto [c, r] : {std::pair{0, -1}, std::pair{0, 2}, std::pair{-1, 0}, std::pair{2, 0}}) {
        EXPECT_EQ(s.ResolvePatchTexel(0, c, r, nullptr, true).Point, nullptr);
        PatchTexelRef clamped = s.ResolvePatchTexelClamped(0, c, r);
        ASSERT_NE(clamped.Point, nullptr);
        EXPECT_EQ(clamped.Face, 0);
    }
}

TEST_F(PatchTexelTest, ClampedLookupFallsBackIntoTheStartingFace) {
    PatchTexelRef across = s.ResolvePatchTexelClamped(0, -1, 1);
    EXPECT_EQ(across.Face, 1);
    EXPECT_EQ(across.Column, 2);

    PatchTexelRef clamped = s.ResolvePatchTexelClamped(1, -3, 7);
    ASSERT_NE(clamped.Point, nullptr);
    EXPECT_EQ(clamped.Face, 1);
    EXPECT_EQ(clamped.Column, 0);
    EXPECT_EQ(clamped.Row, 2);
    EXPECT_EQ(clamped.Point, s.Faces[1].MicroVertices + 2 * 3 + 0);

    EXPECT_EQ(s.ResolvePatchTexelClamped(8, -1, -1).Point, nullptr);
}

TEST_F(PatchTexelTest, MicroVertexNormalFromItsFourNeighbours) {
    // Inside A: (P(c+1) - P(c-1)) x (P(r+1) - P(r-1)) = (0, 2, 0) x (0, 0, 2).
    PatchTexelRef mid = s.ResolvePatchTexel(0, 1, 1);
    s.ComputeMicroVertexNormal(mid);
    EXPECT_FLOAT_EQ(mid.Point->Normal.x, 1.0f);
    EXPECT_FLOAT_EQ(mid.Point->Normal.y, 0.0f);

    // At A's left edge the left neighbour lies in L, at (1, 2, 1).
    PatchTexelRef edge = s.ResolvePatchTexel(0, 0, 1);
    s.ComputeMicroVertexNormal(edge);
    EXPECT_NEAR(edge.Point->Normal.x, -0.70710677f, 1e-6f);
    EXPECT_NEAR(edge.Point->Normal.y, 0.70710677f, 1e-6f);
    EXPECT_NEAR(edge.Point->Normal.z, 0.0f, 1e-6f);

    // A missing neighbour (L's open left side) leaves the normal alone.
    PatchTexelRef open = s.ResolvePatchTexel(1, 0, 1);
    s.ComputeMicroVertexNormal(open);
    EXPECT_EQ(open.Point->Normal, comms::cVec3(0, 0, 1));

    s.ComputeMicroVertexNormal(PatchTexelRef{});  // no point: nothing to do
}

}  // namespace
}  // namespace scene

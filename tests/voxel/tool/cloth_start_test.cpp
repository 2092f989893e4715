// The cloth's distance constraints and its start.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "comms/io/polymesh.h"
#include "voxel/brush/cloth.h"

namespace voxel {
namespace {

// A mesh of the given points and faces (corner lists).
void Fill(comms::PolyMesh& mesh, int points, std::initializer_list<std::vector<int>> faces) {
    // Three points to a row, spacing 1: point 4 lands at (4 % 3, 4 / 3) = (1, 1), so corners 0, 1,
    // 4, 3 make a unit square.
    for (int i = 0; i < points; ++i) mesh.positions.Add(comms::cVec3(float(i % 3), float(i / 3), 0));
    for (const std::vector<int>& f : faces) {
        mesh.AddHeader(int(f.size()), 0, 0);
        for (int v : f) mesh.AddCorner(v);
    }
}

class ClothStart : public ::testing::Test {
protected:
    // ClothState is global and may still hold the address of a mesh local to the finished test
    // body.
    void TearDown() override {
        ClothState.mesh = nullptr;
        ClothState.constraints.SetCount(0);
        ClothState.startPositions.SetCount(0);
        ClothState.fixed.SetCount(0);
        ClothState.paused = 0;
    }
};

TEST_F(ClothStart, EdgesAndSkipOneDiagonalsOncePerPair) {
    struct Case {
        int points;
        std::initializer_list<std::vector<int>> faces;
        int constraints, faceCount;
    };
    // The quad gives four edges and two diagonals, 6. As two triangles it shares edge 1-3: 3 + 3 -
    // 1 = 5. In a triangle, skipping a corner lands on an existing edge, so 3 remain.
    const Case cases[] = {
        {3, {{0, 1, 2}}, 3, 1},
        {4, {{0, 1, 4, 3}}, 6, 1},
        {4, {{0, 1, 3}, {1, 4, 3}}, 5, 2},
        {5, {{0, 1}, {2}, {0, 1, 2}}, 3, 3},        // short faces add nothing but count
        {4, {{0, 1, 2}, {0, 1, 99}, {0, -1, 2}}, 3, 3},  // corners outside the points are skipped
    };
    for (const Case& c : cases) {
        comms::PolyMesh mesh;
        // The quad cases use corner 4, so they need a fifth point.
        Fill(mesh, c.points == 4 ? 5 : c.points, c.faces);
        ClothRecord cloth;
        BuildClothConstraints(cloth, mesh);
        EXPECT_EQ(cloth.constraints.count, c.constraints) << c.points;
        EXPECT_EQ(cloth.faceCount, c.faceCount) << c.points;
        EXPECT_EQ(cloth.mesh, &mesh);
        EXPECT_EQ(cloth.fixed.count, mesh.positions.count);
        EXPECT_EQ(cloth.startPositions.count, mesh.positions.count);
        for (int i = 0; i < cloth.constraints.count; ++i) {
            const ClothConstraint& k = cloth.constraints[i];
            // With the smaller index first, a repeated pair can only match a to a and b to b
            // below.
            EXPECT_LT(k.a, k.b);
            EXPECT_FLOAT_EQ(k.restLength, (mesh.positions[k.b] - mesh.positions[k.a]).Length());
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(cloth.constraints[j].a == k.a && cloth.constraints[j].b == k.b);
        }
    }
}

TEST_F(ClothStart, StartMovesThePointsAndClearsThePause) {
    comms::PolyMesh mesh;
    Fill(mesh, 3, {{0, 1, 2}});
    ClothState.paused = 1;
    StartCloth(&mesh, comms::cMat4::TranslationXYZ(0, 0, 5));
    EXPECT_EQ(ClothState.paused, 0);
    EXPECT_EQ(ClothState.mesh, &mesh);
    // The points began at z = 0, so 5 in both arrays shows the start positions are taken after the
    // move.
    EXPECT_FLOAT_EQ(mesh.positions[1].z, 5);
    EXPECT_FLOAT_EQ(ClothState.startPositions[1].z, 5);
    EXPECT_EQ(ClothState.constraints.count, 3);
    // Set again because the start above cleared it; a null mesh must leave it alone.
    ClothState.paused = 1;
    StartCloth(nullptr, comms::cMat4::Identity);
    EXPECT_EQ(ClothState.paused, 1);
}

}  // namespace
}  // namespace voxel

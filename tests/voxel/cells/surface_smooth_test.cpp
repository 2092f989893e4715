// Smoothing of a surface-mode volume's skin: pass counts, which vertices may
// move, the tangent and clamp rules, and what is written back.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/modal_answers.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/cells/surface_smooth.h"
#include "voxel/tool/voxel_menu.h"

namespace voxel::testing {
namespace {

// Fixture whose sheet is one layer of eight triangles around a single interior vertex. SmoothOnce
// runs a whole pass, and the tests then compare the mesh with what it held before.
class SkinSmoothing : public SurfaceScene {
protected:
    VolumeObject* v = nullptr;
    // Points at the mesh of cell (0, 0, 0) of v. At reads through it after a pass, so the tests
    // depend on results being written into this same mesh.
    CellMesh* mesh = nullptr;
    // A 3 x 3 sheet in one cell: the centre (vertex 4) raised to z = 1 and
    // pushed to x = 1.3, the others at z = 0.
    void SetUp() override {
        SurfaceScene::SetUp();
        v = NewSurfaceVolume();
        mesh = &MeshAt(*v, 0, 0, 0);
        // Rows are added in order, so vertex j * 3 + i sits at (i, j). The tests use these indices
        // as literals: 4 is the centre, the other eight form the border.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) Vertex(*mesh, float(i), float(j), 0);
        // The sideways push gives the tangent test something to measure. With the centre at x = 1
        // the sheet is symmetric under a half turn, so both the pull and the normal would lie
        // along z and no tangent part would remain.
        mesh->vertices[4].position[0] = 1.3f;
        mesh->vertices[4].position[2] = 1.0f;
        // Each square is split along the diagonal from a to a + 4. Six of the eight triangles
        // therefore touch vertex 4; (1, 2, 5) and (3, 7, 6) do not.
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const int a = j * 3 + i;
                Triangle(*mesh, a, a + 1, a + 4);
                Triangle(*mesh, a, a + 4, a + 3);
            }
    }
    comms::cVec3 At(int i) const {
        const float* p = mesh->vertices[i].position;
        return {p[0], p[1], p[2]};
    }
    // One pass of step 1 with the settings.
    void SmoothOnce(bool keepSharp, bool keepOpen, bool invert, bool tangent = false) {
        // A new workspace for each call, so every call starts from the mesh as it stands. The
        // steps run in this order because the normals must follow the moved positions, and At sees
        // the result only in the mesh.
        SmoothWorkspace w;
        w.Build(v, keepSharp, keepOpen, invert);
        w.Step(tangent, false, 1.0f, invert);
        w.UpdateNormals();
        w.WriteBack();
    }
};

TEST(SmoothPasses, DegreeGivesPassCountAndStep) {
    // In every row passes times step gives the degree back: 2.5 becomes three passes of 2.5 / 3.
    // Zero and negative degrees still get one pass.
    struct Case {
        float degree;
        int passes;
        float step;
    } cases[] = {{0.3f, 1, 0.3f}, {0.5f, 1, 0.5f}, {1.0f, 1, 1.0f},          {2.0f, 3, 2.0f / 3},
                 {2.5f, 3, 2.5f / 3}, {3.0f, 3, 1.0f}, {0.0f, 1, 0.0f}, {-1.0f, 1, -1.0f}};
    for (const Case& c : cases) {
        // A preset that no row expects, so a step left unset is noticed.
        float step = -99;
        EXPECT_EQ(SmoothPassCount(c.degree, &step), c.passes) << c.degree;
        EXPECT_NEAR(step, c.step, 1e-6f) << c.degree;
    }
    float step = 0;
    // NaN must yield no pass at all, otherwise it would spread into the positions.
    EXPECT_EQ(SmoothPassCount(NAN, &step), 0);
}

TEST_F(SkinSmoothing, FreezeRulesDecideWhatMoves) {
    // A freeze of 1 holds the vertex with and without invert, although without invert it is almost
    // entirely free by value. The sharp marker holds only while keepSharp is set.
    struct Case {
        uint16_t freeze;
        uint16_t marker;
        bool keepSharp, invert;
        bool moves;
    } cases[] = {
        {0, kNoLatticeEdge, true, false, true},      {65535, kNoLatticeEdge, true, false, false},
        {1, kNoLatticeEdge, true, false, false},     {1, kNoLatticeEdge, true, true, false},
        {0, kNoLatticeEdge, true, true, false},      {65535, kNoLatticeEdge, true, true, true},
        {0, kSharpEdgeMarker, true, false, false},   {0, kSharpEdgeMarker, false, false, true},
    };
    for (const Case& c : cases) {
        // Every row needs a fresh sheet, since an earlier row may have moved vertices and changed
        // the marker.
        SetUp();
        mesh->vertices[4].freeze = c.freeze;
        mesh->vertices[4].edgeCode = c.marker;
        const comms::cVec3 before = At(4);
        const float normalBefore[3] = {mesh->vertices[4].normal[0], mesh->vertices[4].normal[1],
                                       mesh->vertices[4].normal[2]};
        SmoothOnce(c.keepSharp, false, c.invert);
        const bool moved = At(4).DistanceSq(before) > 1e-8f;
        EXPECT_EQ(moved, c.moves) << c.freeze << " " << c.marker << " " << c.keepSharp << " " << c.invert;
        // A vertex whose freeze value makes it unmovable is not written at
        // all (one fixed by a rule gets its normal renewed).
        if ((c.invert ? 65535 - c.freeze : c.freeze) >= 65534) {
            // Compared exactly because the normal must be untouched. Freeze 1 with invert gives
            // 65534 and is checked here; freeze 1 without invert gives 1 and is not.
            for (int k = 0; k < 3; ++k) EXPECT_EQ(mesh->vertices[4].normal[k], normalBefore[k]);
        }
        TearDown();
    }
}

TEST_F(SkinSmoothing, OpenEdgesStayOnlyWhenVerticesCarryIds) {
    SmoothOnce(false, true, false);
    EXPECT_GT(At(0).DistanceSq({0, 0, 0}), 1e-6f) << "without ids no edge counts as open";

    TearDown();
    SetUp();
    v->AssignVertexIds();
    SmoothOnce(false, true, false);
    // Each border vertex lies on an edge used by one triangle, so it must keep its exact position;
    // i % 3 and i / 3 recover the column and row.
    for (int i : {0, 1, 2, 3, 5, 6, 7, 8}) EXPECT_EQ(At(i).DistanceSq({float(i % 3), float(i / 3), 0}), 0.0f) << i;
    EXPECT_GT(At(4).DistanceSq({1.3f, 1, 1}), 1e-4f);
}

TEST_F(SkinSmoothing, StepMovesToTheCentreAverageAtMost) {
    SmoothWorkspace w;
    w.Build(v, true, false, false);
    ASSERT_EQ(w.VertexCount(), 9);
    // The average of the centres of the centre's triangles.
    comms::cVec3 sum{0, 0, 0};
    int n = 0;
    for (int t = 0; t + 2 < mesh->indices.Count(); t += 3) {
        const int a = mesh->indices[t], b = mesh->indices[t + 1], c = mesh->indices[t + 2];
        if (a != 4 && b != 4 && c != 4) continue;
        sum += (At(a) + At(b) + At(c)) * 0.33333334f;
        ++n;
    }
    const comms::cVec3 target = sum * (1.0f / float(n));
    // The target is (1.1, 1, 1/3): in x, the centre counts six times and six neighbours twice
    // each, (6 * 1.3 + 2 * 6) / 18. An unclamped factor of 5 would overshoot it.
    w.Step(false, false, 5.0f, false);  // 5 x freedom 1 is clamped to 1
    EXPECT_NEAR(w.Position(4).x, target.x, 1e-5f);
    EXPECT_NEAR(w.Position(4).y, target.y, 1e-5f);
    EXPECT_NEAR(w.Position(4).z, target.z, 1e-5f);
}

TEST_F(SkinSmoothing, TangentMovesOnlyInThePlaneOfTheNormal) {
    // Summed unnormalised cross products weight each triangle by its area. This is taken before
    // smoothing, which rewrites the positions it is built from.
    comms::cVec3 normal{0, 0, 0};
    for (int t = 0; t + 2 < mesh->indices.Count(); t += 3) {
        const int a = mesh->indices[t], b = mesh->indices[t + 1], c = mesh->indices[t + 2];
        if (a == 4 || b == 4 || c == 4) normal += comms::cVec3::Cross(At(b) - At(a), At(c) - At(a));
    }
    normal = normal * (1.0f / normal.Length());
    const comms::cVec3 before = At(4);
    SmoothOnce(false, false, false, true);
    const comms::cVec3 d = At(4) - before;
    EXPECT_GT(d.Length(), 1e-3f);
    EXPECT_NEAR(d.Dot(normal), 0.0f, 1e-5f);
}

TEST_F(SkinSmoothing, WriteBackGivesScaledOutwardNormalsAndMarksTheCell) {
    mesh->vertices[4].freeze = 32768;
    SmoothOnce(true, false, false);
    const float len = Length(mesh->vertices[4].normal);
    // The freeze value is carried in the normal's length, 1 + freeze / 65535, so 32768 gives about
    // 1.5.
    EXPECT_NEAR(len, 1.0f + 32768.0f / 65535.0f, 1e-4f);
    // The sheet's triangles wind counter-clockwise seen from +z: the stored
    // normal points the other way.
    EXPECT_LT(mesh->vertices[1].normal[2], 0.0f);
    EXPECT_EQ(Dirty(*v, 0, 0, 0), 2u);
}

TEST_F(SkinSmoothing, CopiesOfOneVertexAreWeldedAcrossCells) {
    // Two cells each with one triangle, sharing the two vertices on lattice
    // edges of the border x = 8.
    VolumeObject* w2 = NewSurfaceVolume();
    CellMesh& a = MeshAt(*w2, 0, 0, 0);
    CellMesh& b = MeshAt(*w2, 1, 0, 0);
    // The code is x + 9y + 81z + 729 * axis in the cell's own lattice. The edge starting at (8, 0,
    // 0) along y is 737 in the first cell, and 729 in the second, where the same border is x = 0.
    const uint16_t e0 = 8 + 9 * 0 + 81 * 0 + 729 * 1, e1 = 8 + 9 * 1 + 81 * 0 + 729 * 1;
    Triangle(a, Vertex(a, 8, 0.5f, 0, 0, 0, 1, 0, e0), Vertex(a, 8, 1.5f, 0, 0, 0, 1, 0, e1), Vertex(a, 7, 1, 0));
    const uint16_t f0 = 0 + 729 * 1, f1 = 9 + 729 * 1;
    Triangle(b, Vertex(b, 8, 1.5f, 0, 0, 0, 1, 0, f1), Vertex(b, 8, 0.5f, 0, 0, 0, 1, 0, f0), Vertex(b, 9, 1, 0));
    SmoothWorkspace w;
    w.Build(w2, true, false, false);
    // Six vertices were added and two pairs merge, leaving four. Only the count is checked, as C++
    // does not fix the order in which the Vertex arguments are evaluated.
    EXPECT_EQ(w.VertexCount(), 4);
}

TEST_F(SkinSmoothing, VoxelMenuCommandAsksThenSmooths) {
    // SmoothObject takes no arguments, so the volume and the degree have to be set beforehand.
    // Degree 1 means one full pass.
    CurrentVolume = v;
    testing_support::ModalAnswers answers({1});
    SurfaceSmoothSettings().SmoothingDegree = 1.0f;
    const comms::cVec3 before = At(4);
    SmoothObject();
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], " |SurfSmoothParams");
    EXPECT_GT(At(4).DistanceSq(before), 1e-4f);
}

TEST_F(SkinSmoothing, EmptyVolumeChangesNothing) {
    VolumeObject* empty = NewSurfaceVolume();
    SmoothWorkspace w;
    w.Build(empty, true, true, false);
    EXPECT_EQ(w.VertexCount(), 0);
    w.Step(true, true, 1.0f, false);
    w.UpdateNormals();
    w.WriteBack();
    // Every stage has to accept zero vertices, and none may create a cell along the way.
    EXPECT_EQ(empty->cells.NodesInUse(), 0);
}

}  // namespace
}  // namespace voxel::testing

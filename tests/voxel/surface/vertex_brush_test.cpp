// The vertex move of a clay dab on a flat grid under one dab: which vertices
// the pass hands to the job, the freeze weight, the smallest move, the
// normals left for the write-back, and the sign of the strength.
#include <gtest/gtest.h>

#include <cmath>

#include "paint/pens/brush_dabs.h"
#include "paint/pens/general_pen.h"
#include "tests/voxel/surface/hand_mesh.h"
#include "voxel/surface/vertex_brush.h"

namespace voxel::testing {
namespace {

constexpr int kBuildKind = 14;

class VertexBrush : public ::testing::Test {
protected:
    float keptDepth = 0, keptRadius = 0;
    void SetUp() override {
        paint::GetPenParam("GeneralPen::DeepDegree", &keptDepth);
        paint::GetPenParam("GeneralPen::PenRadius", &keptRadius);
        paint::SetPenParam("GeneralPen::PenRadius", 1.0f);
        paint::SetPenParam("GeneralPen::DeepDegree", 1.0f);
        paint::DabList.Clear();
        paint::BrushDab dab;
        dab.Normal.Set(0, 0, -1);  // pressing into the grid, whose normals face +z
        dab.Place(comms::cVec3(2, 2, 0), 2.5f);
        paint::DabList.AddDab(dab);
    }
    void TearDown() override {
        paint::DabList.Clear();
        paint::SetPenParam("GeneralPen::DeepDegree", keptDepth);
        paint::SetPenParam("GeneralPen::PenRadius", keptRadius);
    }
    static VertexBrushAction Action(int kind) {
        VertexBrushAction a;
        a.SetKind(kind);
        return a;
    }
    static float Z(VertexId id) { return SurfaceVertexTable::At(id).position.z; }
};

TEST_F(VertexBrush, InteriorVerticesMoveOnceInProportionToTheirFreedom) {
    HandMesh h;
    CellMesh& a = h.NewCell();
    CellMesh& b = h.NewCell();
    auto id = h.Grid(4, 4, a, b, 2, false);
    // Three vertices at the same distance from the dab centre: free, half
    // frozen and frozen (in their first cell copy).
    const VertexId free = id[1][2], half = id[3][2], frozen = id[2][1];
    auto first = [&](VertexId v) -> CellVertex& {
        const VertexCellRef* r = h.mesh.vertexCells.Get(v);
        return r->mesh->vertices[r->localIndex];
    };
    first(half).freeze = 32767;
    first(frozen).freeze = 65535;

    h.mesh.ApplyVertexBrush(Action(kBuildKind));

    // Every interior vertex is listed for the pass, no boundary vertex.
    int listed = 0;
    for (size_t i = 0; i < id.size(); ++i)
        for (size_t j = 0; j < id[i].size(); ++j) {
            const SurfaceVertex& s = SurfaceVertexTable::At(id[i][j]);
            if (s.Has(kStateListed)) ++listed;
            if (s.Boundary()) EXPECT_FALSE(s.Has(kStateListed)) << i << " " << j;
        }
    EXPECT_EQ(listed, 9);
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(Z(id[size_t(i)][0]), 0.0f) << "boundary vertex moved";

    const float full = Z(free);
    ASSERT_LT(full, -1e-3f) << "the build rule presses along the dab normal";
    EXPECT_NEAR(Z(half), full * (1.0f - 32767.0f / 65535.0f), 1e-5f);
    EXPECT_EQ(Z(frozen), 0.0f);

    // The column on the cell border has copies in both cells: every copy
    // moved, only the first lost its normal.
    const VertexId shared = id[2][2];
    const VertexCellRef* r = h.mesh.vertexCells.Get(shared);
    UniHash<VertexId, VertexCellRef>::Iterator it;
    h.mesh.vertexCells.BeginKey(shared, it);
    int copies = 0;
    while (const VertexCellRef* c = h.mesh.vertexCells.NextValue(it)) {
        const CellVertex& v = c->mesh->vertices[c->localIndex];
        EXPECT_EQ(v.position[2], Z(shared));
        EXPECT_EQ(v.normal[2], c == r ? 0.0f : 1.0f);
        ++copies;
    }
    EXPECT_EQ(copies, 2);
    ExpectConsistent(h);
}

TEST_F(VertexBrush, NothingMovesWithoutDepthOrBelowTheSmallestMove) {
    for (const float depth : {0.0f, 1e-6f}) {
        HandMesh h;
        CellMesh& a = h.NewCell();
        auto id = h.Grid(4, 4, a, a, 4, false);
        paint::SetPenParam("GeneralPen::DeepDegree", depth);
        h.mesh.ApplyVertexBrush(Action(kBuildKind));
        for (int i = 1; i < 4; ++i)
            for (int j = 1; j < 4; ++j) {
                EXPECT_EQ(Z(id[size_t(i)][size_t(j)]), 0.0f) << depth;
                EXPECT_EQ(a.vertices[size_t(h.Local(id[size_t(i)][size_t(j)], a))].normal[2], 1.0f) << depth;
            }
        // A depth of 0 ends the pass before the list is touched.
        EXPECT_EQ(SurfaceVertexTable::At(id[2][2]).Has(kStateListed), depth != 0.0f);
    }
}

TEST_F(VertexBrush, NoiseBlendsBetweenThePlaceAndTheTarget) {
    // The grid lies on integer points, where the lattice noise is 0.5: the
    // move is noise factor x 0.5 of the full one (above 2 it overshoots).
    auto moveWith = [](float factor) {
        HandMesh h;
        CellMesh& a = h.NewCell();
        auto id = h.Grid(4, 4, a, a, 4, false);
        VertexBrushAction action;
        action.SetKind(kBuildKind);
        action.SetNoise(factor, 0.0f, false, 0, 0);
        h.mesh.ApplyVertexBrush(action);
        return Z(id[1][2]);
    };
    const float full = moveWith(0);
    ASSERT_LT(full, -1e-3f);
    for (const float factor : {1.0f, 2.0f, 4.0f}) EXPECT_NEAR(moveWith(factor), full * factor * 0.5f, 1e-5f) << factor;
}

TEST_F(VertexBrush, StrengthSignFollowsInversionAndCtrl) {
    struct Case {
        bool inverted, ctrl;
        float sign;
    };
    for (const Case& c : {Case{false, false, 1}, Case{false, true, -1}, Case{true, false, -1}, Case{true, true, 1}})
        EXPECT_FLOAT_EQ(VertexBrushStrength(2.0f, 3.0f, 0.5f, c.inverted, c.ctrl), c.sign * 6.0f);
    // A damaged scale does not divide by zero.
    EXPECT_FLOAT_EQ(VertexBrushStrength(1.0f, 2.0f, 0.0f, false, false), 1.0f);
}

}  // namespace
}  // namespace voxel::testing

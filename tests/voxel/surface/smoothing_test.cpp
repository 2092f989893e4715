// Relaxation and smoothing of the working mesh over a flat grid sheet that
// two cells share along a column of vertices: who moves, by how much, and
// that every cell copy and the record end up in the same place.
#include <gtest/gtest.h>

#include <vector>

#include "paint/brush_dabs.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/cell_set.h"
#include "voxel/surface/smoothing.h"

namespace voxel::testing {
namespace {

constexpr int kSide = 7;  // vertices per row; columns 0..3 in cell 0, 3..6 in cell 1

VertexId GridId(int x, int y) { return 2000 + x + kSide * y; }

class SurfaceSmoothing : public SurfaceScene {
protected:
    void SetUp() override {
        SurfaceScene::SetUp();
        paint::DabList.Clear();
        volume = NewSurfaceVolume();
        volume->vertexIdPool.lastIssued = GridId(kSide - 1, kSide - 1);
        AddColumns(MeshAt(*volume, 0, 0, 0), 0, 3);
        AddColumns(MeshAt(*volume, 1, 0, 0), 3, 6);
        set.volume = volume;
        set.AddCell(volume, 0, 0, 0, volume->FindCell(0, 0, 0));
        set.AddCell(volume, 1, 0, 0, volume->FindCell(1, 0, 0));
    }
    void TearDown() override {
        paint::DabList.Clear();
        SurfaceScene::TearDown();
    }
    // Quads (a, a+1, c) and (c, d, a): every inner vertex has six neighbours.
    static void AddColumns(CellMesh& m, int x0, int x1) {
        for (int y = 0; y < kSide; ++y)
            for (int x = x0; x <= x1; ++x) {
                Vertex(m, float(x), float(y), 0);
                m.vertexIds.Add(uint32_t(GridId(x, y)));
            }
        const int w = x1 - x0 + 1;
        for (int y = 0; y + 1 < kSide; ++y)
            for (int x = 0; x + 1 < w; ++x) {
                const int a = y * w + x, b = a + 1, c = a + w + 1, d = a + w;
                Triangle(m, a, b, c);
                Triangle(m, c, d, a);
            }
    }
    // Every cell copy of grid vertex (x, y).
    std::vector<CellVertex*> Copies(int x, int y) {
        std::vector<CellVertex*> out;
        if (x <= 3) out.push_back(&MeshAt(*volume, 0, 0, 0).vertices[y * 4 + x]);
        if (x >= 3) out.push_back(&MeshAt(*volume, 1, 0, 0).vertices[y * 4 + x - 3]);
        return out;
    }
    void Lift(int x, int y, float z, uint16_t freeze = 0) {
        for (CellVertex* v : Copies(x, y)) {
            v->position[2] = z;
            v->freeze = freeze;
        }
    }
    // Back to the flat sheet: on the grid, normal +z, free.
    void Flatten() {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                for (CellVertex* v : Copies(x, y)) {
                    v->position[0] = float(x);
                    v->position[1] = float(y);
                    v->position[2] = 0;
                    v->normal[0] = v->normal[1] = 0;
                    v->normal[2] = 1;
                    v->freeze = 0;
                }
    }
    void Build() {
        mesh.BuildAll(set);
        MarkBoundary(mesh, false);
    }
    // Every copy of (x, y) at z, the record too; the normal zeroed or not.
    void ExpectAt(int x, int y, float z, bool normalZeroed) {
        const SurfaceVertex& r = SurfaceVertexTable::At(GridId(x, y));
        for (CellVertex* v : Copies(x, y)) {
            EXPECT_FLOAT_EQ(v->position[0], float(x)) << x << "," << y;
            EXPECT_FLOAT_EQ(v->position[1], float(y)) << x << "," << y;
            EXPECT_NEAR(v->position[2], z, 1e-6f) << x << "," << y;
            EXPECT_EQ(v->normal[2] == 0.0f, normalZeroed) << x << "," << y;
            EXPECT_EQ(r.position.z, v->position[2]) << x << "," << y;
        }
    }
    VolumeObject* volume = nullptr;
    CellTriSet set;
    SurfaceEditMesh mesh;
};

TEST_F(SurfaceSmoothing, RelaxMovesMarkedInnerVerticesHalfwayAndConsumesTheMarks) {
    // (2, 3) free, (3, 3) on the shared column, (4, 3) frozen, (1, 2) kept;
    // all lifted and marked, as is the boundary vertex (0, 3).
    Lift(2, 3, 1);
    Lift(3, 1, 1);
    Lift(4, 4, 1, 65535);
    Lift(5, 2, 1);
    Lift(0, 3, 1);
    Build();
    SurfaceVertexTable::At(GridId(5, 2)).SetKept(true);
    for (auto [x, y] : {std::pair{2, 3}, {3, 1}, {4, 4}, {5, 2}, {0, 3}})
        SurfaceVertexTable::At(GridId(x, y)).AddFlags(kStateRelaxMark);
    Relax(mesh);
    // Six neighbours on the plane: (0 + 6 z) / 12.
    ExpectAt(2, 3, 0.5f, false);
    ExpectAt(3, 1, 0.5f, false);
    ExpectAt(4, 4, 1.0f, false);
    ExpectAt(5, 2, 1.0f, false);
    for (CellVertex* v : Copies(0, 3)) EXPECT_EQ(v->position[2], 1.0f);
    const struct {
        int x, y;
        bool keepsMark;
    } marks[] = {{2, 3, false}, {3, 1, false}, {4, 4, false}, {5, 2, true}, {0, 3, true}};
    for (const auto& m : marks)
        EXPECT_EQ(SurfaceVertexTable::At(GridId(m.x, m.y)).Has(kStateRelaxMark), m.keepsMark) << m.x << "," << m.y;
    // Relax counted the neighbours again.
    EXPECT_EQ(SurfaceVertexTable::At(GridId(2, 3)).valence, 6);
}

TEST_F(SurfaceSmoothing, SmoothStepsPlainAndTangentPreserving) {
    // (2, 3) and (3, 3) lifted free, (4, 3) lifted frozen, (5, 3) lifted
    // without a normal, the boundary vertex (0, 2) lifted. The neighbour
    // means: 1/6 for (2, 3), 2/6 for (3, 3) and (4, 3).
    const struct {
        float strength;
        bool tangent;
        float free2, free3, frozen;  // where (2, 3), (3, 3) and (4, 3) end
    } cases[] = {
        {0.5f, false, 1.0f / 6, 2.0f / 6, 1.0f},  // plain: to the mean; freeze holds
        {0.0f, true, 1.0f / 6, 2.0f / 6, 2.0f / 6},  // strength 0: the plain step, freeze ignored
        {0.99f, true, 1 - 0.01f * 5 / 6, 1 - 0.01f * 4 / 6, 1 - 0.01f * 4 / 6},
    };
    for (const auto& c : cases) {
        Flatten();
        Lift(2, 3, 1);
        Lift(3, 3, 1);
        Lift(4, 3, 1, 65535);
        Lift(5, 3, 1);
        for (CellVertex* v : Copies(5, 3)) v->normal[2] = 0;
        Lift(0, 2, 1);
        Build();
        Smooth(mesh, c.strength, c.tangent, false);
        ExpectAt(2, 3, c.free2, true);
        ExpectAt(3, 3, c.free3, true);
        ExpectAt(4, 3, c.frozen, true);
        ExpectAt(5, 3, 1.0f, true);
        ExpectAt(0, 2, 1.0f, false);
        ExpectAt(1, 5, 0.0f, true);  // moved nowhere, normal zeroed all the same
    }
}

TEST_F(SurfaceSmoothing, SmoothWithFalloffMovesOnlyInsideTheDabs) {
    Lift(2, 3, 1);
    Lift(4, 3, 1);
    Build();
    paint::BrushDab dab;
    dab.Place(comms::cVec3(2, 3, 0), 2);  // reaches (2, 3) at distance 1: f = 0.5
    paint::DabList.AddDab(dab);
    Smooth(mesh, 0, false, true);
    ExpectAt(2, 3, 0.5f, true);
    ExpectAt(4, 3, 1.0f, true);
}

TEST_F(SurfaceSmoothing, NeighbourMeanAndFaceCentroidSteps) {
    // A full step to the neighbour mean; normals stay.
    Lift(2, 3, 1);
    Lift(0, 3, 1);
    Build();
    SmoothToNeighbourMean(mesh);
    ExpectAt(2, 3, 0.0f, false);
    ExpectAt(0, 3, 1.0f, false);
    ExpectAt(2, 4, 1.0f / 6, false);
    EXPECT_EQ(SurfaceVertexTable::At(GridId(2, 3)).valence, 6);

    // Towards the face centroids: a flat regular grid stays; a bump comes
    // down, and tangent-preserving it keeps its height.
    for (bool tangent : {false, true}) {
        Flatten();
        Lift(3, 3, 1);
        Build();
        SmoothByFaceCentroids(mesh, tangent, false);
        for (CellVertex* v : Copies(3, 3)) {
            if (tangent)
                EXPECT_EQ(v->position[2], 1.0f);
            else
                EXPECT_LT(v->position[2], 0.5f);
            EXPECT_EQ(v->normal[2], 0.0f);
            EXPECT_EQ(SurfaceVertexTable::At(GridId(3, 3)).position.z, v->position[2]);
        }
        ExpectAt(1, 1, 0.0f, true);
        ExpectAt(0, 0, 0.0f, false);
    }
}

}  // namespace
}  // namespace voxel::testing

// Relaxation and smoothing of the working mesh on a fan: a centre vertex
// lifted above a ring of neighbours in one cell.
#include <gtest/gtest.h>

#include <cmath>

#include "paint/pens/brush_dabs.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/core/cell_set.h"
#include "voxel/surface/smoothing.h"

namespace voxel::testing {
namespace {

class SurfaceSmoothing : public SurfaceScene {
protected:
    void TearDown() override {
        paint::DabList.Clear();
        SurfaceScene::TearDown();
    }
    // A centre at (0, 0, 1) with `ring` neighbours on the unit circle at
    // z = 0, the ring closed by fan triangles; built with every triangle and
    // the ring marked as the open boundary.
    CellMesh& Fan(int ring, uint16_t centreWeight = 0, bool centreNormal = true) {
        volume = NewSurfaceVolume();
        CellMesh& m = MeshAt(*volume, 0, 0, 0);
        Vertex(m, 0, 0, 1, 0, 0, centreNormal ? 1.0f : 0.0f, centreWeight);
        for (int i = 0; i < ring; ++i) {
            const float a = 6.2831853f * float(i) / float(ring);
            Vertex(m, std::cos(a), std::sin(a), 0);
        }
        for (int i = 0; i < ring; ++i) Triangle(m, 0, 1 + i, 1 + (i + 1) % ring);
        set.Reset();
        set.volume = volume;
        set.AddCell(volume, 0, 0, 0, volume->FindCell(0, 0, 0));
        mesh.BuildAll(set);
        MarkBoundary(mesh, false);
        return m;
    }
    static SurfaceVertex& Record(const CellMesh& m, int local) {
        return SurfaceVertexTable::At(StoredVertexId(m.vertexIds[local]));
    }

    VolumeObject* volume = nullptr;
    CellTriSet set;
    SurfaceEditMesh mesh;
};

TEST_F(SurfaceSmoothing, RelaxMovesTheMarkedVertexBySixOwnWeights) {
    struct Case {
        int ring;
        uint16_t weight;
        float z;
    } cases[] = {{6, 0, 0.5f}, {3, 0, 2.0f / 3.0f}, {6, 65535, 1.0f}};
    for (const Case& c : cases) {
        CellMesh& m = Fan(c.ring, c.weight);
        Record(m, 0).AddFlags(kStateRelaxMark);
        Record(m, 1).AddFlags(kStateRelaxMark);  // a boundary vertex keeps its place and its mark
        Relax(mesh);
        EXPECT_NEAR(m.vertices[0].position[2], c.z, 1e-5f) << c.ring;
        EXPECT_NEAR(m.vertices[0].position[0], 0.0f, 1e-5f);
        EXPECT_EQ(Record(m, 0).position.z, m.vertices[0].position[2]);
        EXPECT_FALSE(Record(m, 0).Has(kStateRelaxMark));
        EXPECT_EQ(m.vertices[1].position[0], 1.0f);
        EXPECT_TRUE(Record(m, 1).Has(kStateRelaxMark));
    }
}

TEST_F(SurfaceSmoothing, SmoothStepsTowardsTheNeighbourMean) {
    struct Case {
        float strength;
        bool tangent;
        uint16_t weight;
        float z;
    } cases[] = {
        {0.0f, false, 0, 0.0f},     // the plain Laplacian step to the mean
        {0.0f, true, 0, 0.0f},      // strength 0 keeps the whole normal move
        {0.99f, true, 0, 0.99f},    // 1 % of the normal move survives
        {0.5f, false, 65535, 1.0f}, // a full pin weight holds the plain step
        {0.99f, true, 65535, 0.99f},  // but not the tangent step
    };
    for (const Case& c : cases) {
        CellMesh& m = Fan(6, c.weight);
        Smooth(mesh, c.strength, c.tangent, false);
        EXPECT_NEAR(m.vertices[0].position[2], c.z, 1e-5f) << c.strength << " " << c.tangent << " " << c.weight;
        EXPECT_EQ(Record(m, 0).position.z, m.vertices[0].position[2]);
        EXPECT_EQ(m.vertices[0].normal[2], 0.0f);  // left for the write-back
        EXPECT_EQ(m.vertices[1].position[0], 1.0f);  // boundary
        EXPECT_EQ(m.vertices[1].normal[2], 1.0f);
    }
    // A vertex without a normal is not moved.
    CellMesh& unset = Fan(6, 0, false);
    Smooth(mesh, 0, false, false);
    EXPECT_EQ(unset.vertices[0].position[2], 1.0f);
    // With the falloff, a vertex outside every dab stays but loses its normal.
    CellMesh& outside = Fan(6);
    paint::BrushDab dab;
    dab.Place(comms::cVec3(30, 0, 0), 2);
    paint::DabList.AddDab(dab);
    Smooth(mesh, 0, false, true);
    EXPECT_EQ(outside.vertices[0].position[2], 1.0f);
    EXPECT_EQ(outside.vertices[0].normal[2], 0.0f);
    // Inside a dab, in proportion to the falloff.
    paint::DabList.Clear();
    dab.Place(comms::cVec3(0, 0, 0), 2);
    paint::DabList.AddDab(dab);
    CellMesh& inside = Fan(6);
    Smooth(mesh, 0, false, true);
    EXPECT_NEAR(inside.vertices[0].position[2], 1.0f - (1.0f - 1.0f / 2.0f), 1e-5f);
}

TEST_F(SurfaceSmoothing, CentroidAndNeighbourMeanSteps) {
    CellMesh& m = Fan(6);
    SmoothByFaceCentroids(mesh, false, false);
    // Every fan triangle has the same area: the mean of the centroids.
    EXPECT_NEAR(m.vertices[0].position[2], 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(m.vertices[0].position[0], 0.0f, 1e-5f);
    EXPECT_EQ(m.vertices[0].normal[2], 0.0f);
    EXPECT_EQ(Record(m, 0).position.z, m.vertices[0].position[2]);
    // Tangent-preserving without a normal left: the plain centroid.
    SmoothByFaceCentroids(mesh, true, false);
    EXPECT_TRUE(std::isfinite(m.vertices[0].position[2]));
    CellMesh& t = Fan(6);
    SmoothByFaceCentroids(mesh, true, false);
    EXPECT_NEAR(t.vertices[0].position[2], 1.0f, 1e-5f);  // the move was along the normal only

    CellMesh& n = Fan(6, 65535);
    SmoothToNeighbourMean(mesh);
    EXPECT_NEAR(n.vertices[0].position[2], 0.0f, 1e-6f);  // no pin weight here
    EXPECT_EQ(n.vertices[0].normal[2], 1.0f);
    EXPECT_EQ(n.vertices[2].position[1], Record(n, 2).position.y);
}

}  // namespace
}  // namespace voxel::testing

namespace voxel::testing {
namespace {

// A fan split between two cells: the centre and two ring vertices have a
// copy in each, under one id, and the centre's copies carry normals tilted
// apart (as the brushes leave border copies). A tangent smoothing lands
// both copies of every vertex at one place.
TEST_F(SurfaceSmoothing, TheCopiesOfAVertexInTwoCellsLandTogether) {
    volume = NewSurfaceVolume();
    CellMesh& a = MeshAt(*volume, 0, 0, 0);
    CellMesh& b = MeshAt(*volume, 1, 0, 0);
    auto ring = [](int i, float& x, float& y) {
        const float t = 6.2831853f * float(i) / 6.0f;
        x = std::cos(t), y = std::sin(t);
    };
    // Cell a: the centre and ring 0..3 (ids 1 and 10..13); cell b: the
    // centre and ring 3..5, 0 (ids 1 and 13..15, 10).
    Vertex(a, 0, 0, 1, 0.6f, 0, 0.8f);
    Vertex(b, 0, 0, 1, -0.6f, 0, 0.8f);
    a.vertexIds.Add(int32_t(1 | 0x80000000u));
    b.vertexIds.Add(int32_t(1 | 0x80000000u));
    for (int i = 0; i <= 3; ++i) {
        float x, y;
        ring(i, x, y);
        Vertex(a, x, y, 0);
        a.vertexIds.Add(int32_t(uint32_t(10 + i) | 0x80000000u));
    }
    for (int i : {3, 4, 5, 0}) {
        float x, y;
        ring(i, x, y);
        Vertex(b, x, y, 0);
        b.vertexIds.Add(int32_t(uint32_t(10 + i) | 0x80000000u));
    }
    for (int t = 0; t < 3; ++t) Triangle(a, 0, 1 + t, 2 + t);
    for (int t = 0; t < 3; ++t) Triangle(b, 0, 1 + t, 2 + t);
    set.Reset();
    set.volume = volume;
    set.AddCell(volume, 0, 0, 0, volume->FindCell(0, 0, 0));
    set.AddCell(volume, 1, 0, 0, volume->FindCell(1, 0, 0));
    mesh.BuildAll(set);
    MarkBoundary(mesh, false);
    Smooth(mesh, 0.5f, true, false);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(a.vertices[0].position[k], b.vertices[0].position[k]) << k;
    // The centre came down towards its ring, half of the move along its
    // normal given up.
    EXPECT_LT(a.vertices[0].position[2], 0.99f);
    EXPECT_GT(a.vertices[0].position[2], 0.01f);
}

}  // namespace
}  // namespace voxel::testing

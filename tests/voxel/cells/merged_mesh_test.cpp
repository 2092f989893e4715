// The merged surface mesh: vertex identity across cells, with and without
// vertex ids, the freeze smoothing, the reference normals and the passes.
#include <gtest/gtest.h>

#include <atomic>

#include "app/services/threader.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/cells/merged_mesh.h"
#include "voxel/layers/vox_tree.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

class MergedMesh : public SurfaceScene {
protected:
    void SetUp() override {
        SurfaceScene::SetUp();
        workers = app::WorkerCount;
    }
    void TearDown() override {
        app::WorkerCount = workers;
        SurfaceScene::TearDown();
    }
    static MergedVertex At(float x, float y, float z, int32_t freeze = 0) {
        MergedVertex v;
        v.v.pos.Set(x, y, z);
        v.v.restPos = v.v.pos;
        v.freeze = freeze;
        return v;
    }
    int workers = 1;
};

TEST_F(MergedMesh, BorderVerticesMergeAcrossCellsInteriorOnesSplitWhenAsked) {
    VolumeObject* v = NewSurfaceVolume();
    // The same lattice edge (x = 8, y = z = 0, along y) seen from cells 0 and 1.
    CellMesh& a = MeshAt(*v, 0, 0, 0);
    CellMesh& b = MeshAt(*v, 1, 0, 0);
    Vertex(a, 8, 0.5f, 0, 0, 0, 1, 0, uint16_t(8 + 729));
    Vertex(b, 8, 0.5f, 0, 0, 0, 1, 0, uint16_t(0 + 729));
    Vertex(a, 4, 4, 4);  // interior, no lattice edge
    Vertex(a, 5, 4, 4);
    MergedSurfaceMesh m;
    m.SetCurrentCell(v, v->GetCell(0, 0, 0, false), 0, 0, 0);
    const int first = m.AddVertex(0, At(8, 0.5f, 0), true);
    const int i1 = m.AddVertex(1, At(4, 4, 4), true);
    const int i2 = m.AddVertex(2, At(5, 4, 4), true);
    EXPECT_NE(i1, i2);
    EXPECT_EQ(m.AddVertex(1, At(4, 4, 4), false), i1);
    EXPECT_NE(m.AddVertexSplitInterior(1, At(4, 4, 4), false), i1);
    m.SetCurrentCell(v, v->GetCell(1, 0, 0, false), 1, 0, 0);
    EXPECT_EQ(m.FindVertex(0), &m.vertices[first]);
    EXPECT_EQ(m.AddVertex(0, At(8, 0.5f, 0), true), first);
    int triples = 0;
    for (int k = 0; k < m.backMap.Count(); ++k) triples += m.backMap[k].merged == first;
    EXPECT_EQ(triples, 2);
    // With vertex ids the id is the identity: bit 31 merges, others split.
    a.vertexIds.Add(kLatticeEdgeIdBit | 7);
    a.vertexIds.Add(9);
    a.vertexIds.Add(10);
    m.Clear();
    m.SetCurrentCell(v, v->GetCell(0, 0, 0, false), 0, 0, 0);
    EXPECT_EQ(m.AddVertexSplitInterior(0, At(8, 0.5f, 0), false), m.AddVertexSplitInterior(0, At(8, 0.5f, 0), false));
    EXPECT_NE(m.AddVertexSplitInterior(1, At(4, 4, 4), false), m.AddVertexSplitInterior(1, At(4, 4, 4), false));
    EXPECT_EQ(m.FindVertex(2), nullptr);
}

TEST_F(MergedMesh, FreezeSmoothingRoundsAndNormalises) {
    MergedSurfaceMesh m;
    m.vertices.Add(At(0, 0, 0, 0));
    m.vertices.Add(At(0.1f, 0, 0, 0));
    m.vertices.Add(At(0, 0.1f, 0, 3));
    m.vertices.Add(At(5, 5, 5, 700));  // in no triangle
    for (int i = 0; i < 4; ++i) m.vertices[i].v.restNormal.Set(0, 0, 4);
    for (int c : {0, 1, 2}) m.corners.Add(c);
    m.SmoothFreeze(0);
    EXPECT_EQ(m.vertices[2].freeze, 3);
    EXPECT_FLOAT_EQ(m.vertices[0].v.restNormal.z, 1);
    m.SmoothFreeze(1);
    EXPECT_EQ(m.vertices[0].freeze, 1);  // between 0 and 1: raised to 1
    EXPECT_EQ(m.vertices[3].freeze, 0);
    m.vertices[0].freeze = m.vertices[1].freeze = m.vertices[2].freeze = 65535;
    m.SmoothFreeze(1);
    EXPECT_EQ(m.vertices[1].freeze, 65535);

    m.corners.Add(0), m.corners.Add(1), m.corners.Add(9);  // out of range: ignored
    m.RecomputeRestNormals();
    EXPECT_NEAR(std::fabs(m.vertices[0].v.restNormal.z), 1, 1e-5f);
    EXPECT_EQ(m.vertices[3].v.restNormal.LengthSq(), 0);
}

std::atomic<int> gCalls{0};
std::atomic<int> gOrder{0};
void CountPosition(SurfaceBrushVertex& v, cVec3&, uint16_t) {
    ++gCalls;
    v.normal.x = float(gOrder++);
}
void CountRecord(SurfaceBrushVertex& v, uint16_t) { v.normal.y = float(gOrder++); }

TEST_F(MergedMesh, PassesRunEachFunctionOverEveryVertexInOrder) {
    MergedSurfaceMesh m;
    // An empty mesh calls nothing and marks nothing.
    const uint16_t stamp = VoxelChangeCounter;
    gCalls = 0;
    m.RunOnPositions(&CountPosition);
    EXPECT_EQ(gCalls, 0);
    EXPECT_EQ(VoxelChangeCounter, stamp);
    for (int i = 0; i < 7; ++i) m.vertices.Add(At(float(i), 0, 0));
    // Fewer vertices than workers still run, every one of them.
    app::WorkerCount = 8;
    m.RunOnPositions(&CountPosition);
    EXPECT_EQ(gCalls, 7);
    EXPECT_NE(VoxelChangeCounter, stamp);
    gCalls = 0;
    app::WorkerCount = 2;
    gOrder = 0;
    RunMergedMeshPass(&CountPosition, nullptr, nullptr, &CountRecord, m, nullptr);
    EXPECT_EQ(gCalls, 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_LT(m.vertices[i].v.normal.x, 7);  // every first-function call came first
        EXPECT_GE(m.vertices[i].v.normal.y, 7);
    }
}

}  // namespace
}  // namespace voxel::testing

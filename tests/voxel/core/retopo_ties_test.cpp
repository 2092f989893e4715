// Retopology vertices tied to the voxel surface, and the connected pieces
// of the automatic retopology's input mesh.
#include <gtest/gtest.h>

#include <vector>

#include "retopo/auto/retopo_input_mesh.h"
#include "retopo/uv/uv_mapping.h"
#include "tests/voxel/surface_fixture.h"
#include "ui/options/option_values.h"
#include "voxel/core/retopo_ties.h"
#include "voxel/layers/vox_tree.h"

namespace voxel {
namespace {

using comms::cVec3;

class RetopoTies : public testing::SurfaceScene {
protected:
    void SetUp() override {
        SurfaceScene::SetUp();
        VisibleInstances.Free();
        ui::opt::AutoUpdateRetopoPounts = true;
        volume = NewSurfaceVolume();
        branch = AddBranch(&VoxLayerTree, volume);
        branch->transform = branch->inverse = comms::cMat4::Identity;
        CellMesh& m = MeshAt(*volume, 0, 0, 0);
        // One triangle in the plane z = 0.
        Triangle(m, Vertex(m, 0, 0, 0), Vertex(m, 8, 0, 0), Vertex(m, 0, 8, 0));
        Bounds(m);
        VolumeInstance e;
        e.branch = branch, e.volume = volume;
        e.transform = e.inverse = comms::cMat4::Identity;
        VisibleInstances.Add(e);
        // Vertex 0 above the triangle, vertex 1 far away; the shown face 0
        // names both (and 77, out of range: skipped), the hidden face 1 all
        // three: vertex 2 lies on a hidden face only.
        for (cVec3 p : {cVec3(1, 1, 2), cVec3(100, 100, -50), cVec3(2, 2, 2)}) mesh.AddVertex(p, cVec3(0, 0, 1));
        mesh.Faces.Add(retopo::ClusteredFace());
        mesh.Faces.Add(retopo::ClusteredFace());
        mesh.Faces[1].Shown = false;
        const int shown[] = {0, 1, 77}, hidden[] = {2, 0, 1};
        mesh.SetFaceVerts(0, shown, 3);
        mesh.SetFaceVerts(1, hidden, 3);
    }
    void TearDown() override {
        UpdateRetopoPointsFromSurface(&mesh, 0);  // leaves the modes: frees the ties
        VisibleInstances.Free();
        ui::opt::AutoUpdateRetopoPounts = false;
        SurfaceScene::TearDown();
    }
    static void Bounds(CellMesh& m) {
        m.bounds = VolumeBox::Empty();
        for (int i = 0; i < m.vertices.Count(); ++i) m.bounds.Grow(m.vertices[i].position);
    }
    CellMesh& Mesh() { return *volume->FindCell(0, 0, 0)->mesh; }

    VolumeObject* volume = nullptr;
    VoxTreeBranch* branch = nullptr;
    retopo::ClusteredMesh mesh;
};

TEST_F(RetopoTies, VerticesRideOnTheSurface) {
    UpdateRetopoPointsFromSurface(&mesh, 16);
    // The vertices of shown faces only; the far one still finds the triangle.
    EXPECT_EQ(RetopoSurfaceHits.Count(), 2);
    EXPECT_EQ(RetopoHitsVertexCount, 3);
    EXPECT_TRUE(mesh.Changed);
    EXPECT_NEAR(mesh.Positions[0].z, 2, 1e-5);  // the tie keeps its offset
    EXPECT_EQ(mesh.Positions[2].z, 2);

    // Raising the surface by 1 without new cells moves the vertex with it.
    for (int i = 0; i < Mesh().vertices.Count(); ++i) Mesh().vertices[i].position[2] += 1;
    UpdateRetopoPointsFromSurface(&mesh, 17);
    EXPECT_NEAR(mesh.Positions[0].z, 3, 1e-5);
    EXPECT_NEAR(mesh.Positions[0].x, 1, 1e-5);

    // The ties are kept (no recompute) while nothing changed: a vertex moved
    // by hand goes back to its tie.
    mesh.Positions[0] = cVec3(5, 0.5f, 9);
    UpdateRetopoPointsFromSurface(&mesh, 21);
    EXPECT_NEAR(mesh.Positions[0].z, 3, 1e-5);
    EXPECT_NEAR(mesh.Positions[0].x, 1, 1e-5);

    // A new cell recomputes them at the vertex's new place.
    mesh.Positions[0] = cVec3(5, 0.5f, 4);
    volume->cellSetChanged = 1;
    UpdateRetopoPointsFromSurface(&mesh, 16);
    EXPECT_EQ(volume->cellSetChanged, 0);
    EXPECT_NEAR(mesh.Positions[0].x, 5, 1e-5);
    EXPECT_NEAR(mesh.Positions[0].z, 4, 1e-5);
}

TEST_F(RetopoTies, LeavingTheModesFreesAndComingBackRecomputes) {
    UpdateRetopoPointsFromSurface(&mesh, 16);
    ASSERT_EQ(RetopoSurfaceHits.Count(), 2);
    UpdateRetopoPointsFromSurface(&mesh, 3);
    EXPECT_EQ(RetopoSurfaceHits.Count(), 0);
    EXPECT_EQ(RetopoHitsVertexCount, -1);
    mesh.Positions[0] = cVec3(2, 1, 6);
    UpdateRetopoPointsFromSurface(&mesh, 16);
    EXPECT_NEAR(mesh.Positions[0].z, 6, 1e-5);
    EXPECT_NEAR(mesh.Positions[0].x, 2, 1e-5);
    // The option off frees them as well.
    ui::opt::AutoUpdateRetopoPounts = false;
    UpdateRetopoPointsFromSurface(&mesh, 16);
    EXPECT_EQ(RetopoSurfaceHits.Count(), 0);
}

TEST_F(RetopoTies, AShrunkMeshIsNeverReadPastItsEnd) {
    UpdateRetopoPointsFromSurface(&mesh, 16);
    ASSERT_EQ(RetopoSurfaceHits.Count(), 2);
    // Vertices past the retopology mesh's count are not written.
    mesh.Positions[1] = cVec3(100, 100, -50);
    mesh.Positions.NValues = 1;
    RetopoHitsVertexCount = 1;  // as if the ties were made for this count
    UpdateRetopoPointsFromSurface(&mesh, 16);
    EXPECT_EQ((&mesh.Positions[0])[1].z, -50);
    mesh.Positions.NValues = 3;
    RetopoHitsVertexCount = 3;
    // A re-extraction that adds no cell keeps the ties; the triangle is gone.
    Mesh().indices.Free();
    mesh.Positions[0] = cVec3(1, 1, 7);
    UpdateRetopoPointsFromSurface(&mesh, 16);
    EXPECT_EQ(mesh.Positions[0].z, 7);
}

TEST(RetopoInputMesh, ComponentsThroughSharedEdges) {
    retopo::RetopoInputMesh in;
    for (int i = 0; i < 10; ++i) in.mesh.positions.Add(cVec3(float(i), float(i % 3), 0));
    auto tri = [&](int a, int b, int c) {
        for (int v : {a, b, c}) in.mesh.indices.Add(v);
    };
    // Piece A: two triangles over the edge 0-1; piece B: a fan on 4 that
    // touches piece C (5, 7, 8) only at vertex 5; vertex 9 is unused.
    tri(0, 1, 2);
    tri(1, 0, 3);
    tri(4, 5, 6);
    tri(5, 7, 8);
    in.LabelComponents();
    const std::vector<int> labels(in.components.begin(), in.components.end());
    EXPECT_EQ(labels, (std::vector<int>{0, 0, 0, 0, 1, 2, 1, 2, 2, -1}));
}

}  // namespace
}  // namespace voxel

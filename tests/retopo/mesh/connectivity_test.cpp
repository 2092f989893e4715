// Connectivity tables, parked vertices, normals and the split-vertex count
// of the retopology mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "retopo/mesh/clustered_mesh.h"
#include "tests/retopo/mesh_fixture.h"

namespace retopo {
namespace {

using comms::cVec3;
using fixture::Cube;
using fixture::Face;
using fixture::Finish;
using fixture::Grid;
using fixture::Vert;

TEST(RetopoConnectivity, TablesFromTheRings) {
    ClusteredMesh m;
    Grid(m, 2, 1, true);
    EXPECT_EQ(m.EdgeFaces.Count(EdgeKey(1, 4)), 2);
    EXPECT_EQ(m.EdgeFaces.Count(EdgeKey(0, 1)), 1);
    EXPECT_EQ(m.EdgeFaces.NodesInUse(), 8);
    EXPECT_EQ(m.VertNeighbours.Count(4), 3);
    EXPECT_EQ(m.VertNeighbours.NodesInUse(), 14);
    EXPECT_EQ(m.UVEdgeFaces.Count(EdgeKey(1, 4)), 2);
    // UV edges come newest face first.
    EXPECT_EQ(*m.UVEdgeFaces.Get(EdgeKey(1, 4)), 1);
}

TEST(RetopoConnectivity, UnusedVerticesAreParkedOnce) {
    ClusteredMesh m;
    for (int i = 0; i < 6; ++i) Vert(m, float(i), float(i % 2));
    Face(m, {0, 1, 2});
    m.LoosePoints.Add(4);
    m.LoosePoints.Add(5);
    m.RebuildConnectivity();
    EXPECT_EQ(std::vector<int>(m.FreeVerts.begin(), m.FreeVerts.end()), (std::vector<int>{3}));
    EXPECT_EQ(m.Positions[3].x, 2000000.0f);
    EXPECT_GE(m.Positions[3].y, 0);
    EXPECT_LE(m.Positions[3].y, 32768);
    EXPECT_EQ(m.Positions[4].x, 4);
    m.RebuildConnectivity();
    EXPECT_EQ(m.FreeVerts.Count(), 1);
    // Vertex 3 parked and no longer listed stays out: it counts as parked.
    m.FreeVerts.Free();
    m.RebuildConnectivity();
    EXPECT_EQ(m.FreeVerts.Count(), 0);

    // A loose point that gains a face leaves the loose points.
    Face(m, {2, 1, 4});
    m.RebuildConnectivity();
    EXPECT_EQ(std::vector<int>(m.LoosePoints.begin(), m.LoosePoints.end()), (std::vector<int>{5}));

    // Without faces every vertex but the loose points is parked.
    ClusteredMesh e;
    for (int i = 0; i < 3; ++i) Vert(e, float(i), 0);
    e.LoosePoints.Add(1);
    e.RebuildConnectivity();
    EXPECT_EQ(std::vector<int>(e.FreeVerts.begin(), e.FreeVerts.end()), (std::vector<int>{0, 2}));
    EXPECT_EQ(e.EdgeFaces.NodesInUse() + e.VertNeighbours.NodesInUse(), 0);
}

TEST(RetopoConnectivity, NormalsOfFacesAndVertices) {
    for (bool unit : {true, false}) {
        ClusteredMesh m;
        Grid(m, 1, 1);
        // A degenerate face: three corners on one line.
        const int a = Vert(m, 5, 0), b = Vert(m, 6, 0), c = Vert(m, 7, 0);
        const int flat = Face(m, {a, b, c});
        m.Faces[flat].Normal = cVec3(1, 0, 0);
        // A vertex of no face keeps its normal; one added after gets zero.
        const int lone = m.AddVertex(cVec3(9, 9, 9), cVec3(0, 1, 0));
        m.Positions.Add(cVec3(8, 8, 8));
        m.UpdateNormals(unit);
        EXPECT_EQ(m.Faces[flat].Normal, unit ? cVec3(0, 0, 0) : cVec3(1, 0, 0)) << unit;
        EXPECT_EQ(m.Faces[0].Normal, cVec3(0, 0, 1));
        EXPECT_EQ(m.Normals[0], cVec3(0, 0, 1));
        EXPECT_EQ(m.Normals[lone], cVec3(0, 1, 0));
        EXPECT_EQ(m.Normals.Count(), m.Positions.Count());
        EXPECT_EQ(m.Normals[m.Positions.Count() - 1], cVec3(0, 0, 0));
    }
    // A cube corner: the mean of its three faces.
    ClusteredMesh c;
    Cube(c);
    const float k = 1 / std::sqrt(3.0f);
    EXPECT_NEAR(c.Normals[6].x, k, 1e-6);
    EXPECT_NEAR(c.Normals[0].z, -k, 1e-6);
    const cVec3 n = c.VertexNormalFromFaces(6);
    EXPECT_NEAR(n.x, k, 1e-6);
    EXPECT_NEAR(n.y, k, 1e-6);
    // Area weights: a larger face pulls harder.
    ClusteredMesh w;
    Vert(w, 0, 0, 0), Vert(w, 1, 0, 0), Vert(w, 0, 1, 0), Vert(w, 0, 0, 3);
    Face(w, {0, 1, 2});
    Face(w, {0, 3, 1});
    Finish(w);
    w.UpdateNormals(false);
    EXPECT_GT(w.Normals[0].y, 0.9f);
    w.UpdateNormals(true);
    EXPECT_NEAR(w.Normals[0].y, w.Normals[0].z, 1e-6);
}

TEST(RetopoConnectivity, SplitVertexCount) {
    ClusteredMesh q;
    Grid(q, 1, 1);
    q.UpdateSplitVertCount();
    EXPECT_EQ(q.SplitVertCount, 4);

    // A closed seam loop on a closed mesh adds its length; free slots count off.
    ClusteredMesh c;
    Cube(c);
    c.UpdateSplitVertCount();
    EXPECT_EQ(c.SplitVertCount, 8);
    for (auto [a, b] : {std::pair{4, 5}, std::pair{5, 6}, std::pair{6, 7}, std::pair{7, 4}}) c.SeamEdges.Add(EdgeKey(a, b), 1);
    c.UpdateSplitVertCount();
    EXPECT_EQ(c.SplitVertCount, 12);
    c.FreeVerts.Add(7);
    c.UpdateSplitVertCount();
    EXPECT_EQ(c.SplitVertCount, 11);

    // A vertex with 64 and with 70 seam sides: a fan whose spokes are all seams.
    for (int spokes : {64, 70}) {
        ClusteredMesh f;
        const int centre = Vert(f, 0, 0);
        for (int k = 0; k < spokes; ++k) {
            const float t = 6.2831853f * float(k) / float(spokes);
            Vert(f, std::cos(t), std::sin(t));
        }
        for (int k = 0; k < spokes; ++k) {
            const int a = 1 + k, b = 1 + (k + 1) % spokes;
            Face(f, {centre, a, b});
            f.SeamEdges.Add(EdgeKey(centre, a), 1);
        }
        Finish(f);
        f.UpdateSplitVertCount();
        // The centre: 2 * spokes, giving spokes - 1 copies; each rim vertex 4.
        EXPECT_EQ(f.SplitVertCount, (spokes + 1) + (spokes - 1) + spokes) << spokes;
    }
}

}  // namespace
}  // namespace retopo

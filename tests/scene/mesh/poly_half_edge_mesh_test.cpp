/*
 * Builds half edge meshes from small hand-written polygon meshes and checks the links, crease
 * flags, normal indices and vertex data that come out. Each test fills a source mesh through Fill,
 * converts it with BuildFromPolyMesh and then walks the result by index. The expectations lean on
 * half edges being numbered in corner order, polygon after polygon, so reordering corners in a
 * test shifts the indices it checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene/mesh/poly_half_edge_mesh.h"

namespace scene {
namespace {

using comms::cVec3;

// A polygon mesh from positions, normals and polygons given as corner lists
// of {vertex, normal} pairs.
struct PolygonSpec {
    std::vector<std::pair<int, int>> corners;
};

void Fill(comms::PolyMesh& mesh, const std::vector<cVec3>& positions, const std::vector<cVec3>& normals,
          const std::vector<PolygonSpec>& polygons) {
    for (const cVec3& p : positions) mesh.positions.Add(p);
    for (const cVec3& n : normals) mesh.normals.Add(n);
    for (const PolygonSpec& polygon : polygons) {
        // The header carries the corner count and must come before its corners. A polygon without
        // corners still adds a header, with count 0.
        mesh.AddHeader(int(polygon.corners.size()), 0, 0);
        for (auto [vertex, normal] : polygon.corners) mesh.AddCorner(vertex, -1, normal);
    }
}

// Two unit quads sharing the edge 1-4: 0 1 4 3 and 1 2 5 4.
const std::vector<cVec3> kTwoQuads = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};

TEST(PolyHalfEdge, SingleQuadIsAllBoundaryAndCreased) {
    comms::PolyMesh source;
    Fill(source, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 1}},
         {{{{0, 0}, {1, 0}, {2, 0}, {3, 0}}}});
    PolyHalfEdgeMesh mesh;
    mesh.BuildFromPolyMesh(source, false);
    ASSERT_EQ(mesh.halfEdges.count, 4);
    ASSERT_EQ(mesh.faces.count, 1);
    EXPECT_EQ(mesh.faces[0].halfEdge, &mesh.halfEdges[0]);
    for (int i = 0; i < 4; ++i) {
        const PolyHalfEdge& h = mesh.halfEdges[i];
        EXPECT_EQ(h.index, i);
        EXPECT_EQ(h.opposite, nullptr);
        EXPECT_TRUE(h.IsCrease());
        EXPECT_EQ(h.NormalIndex(), 0);
        // The modulo closes the loop: half edge 3 is followed by 0, and the one before 0 is 3.
        EXPECT_EQ(h.next, &mesh.halfEdges[(i + 1) % 4]);
        EXPECT_EQ(h.Prev(), &mesh.halfEdges[(i + 3) % 4]);
        EXPECT_EQ(mesh.vertices[i].boundary, 1);
        EXPECT_EQ(mesh.vertices[i].valence, 1);
        EXPECT_EQ(mesh.vertices[i].halfEdge, &h);
    }
}

TEST(PolyHalfEdge, CreaseWhereNormalsDifferAtBothEnds) {
    struct Case {
        const char* name;
        int left1, left4;  // normal indices of the first quad's corners at 1 and 4
        bool crease;
    };
    const Case cases[] = {
        {"same at both ends", 1, 4, false},
        {"different at both ends", 6, 7, true},
        {"different at one end", 6, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        comms::PolyMesh source;
        // All eight normals have the same value, and welding is off below, so only the indices can
        // make a crease.
        Fill(source, kTwoQuads, std::vector<cVec3>(8, cVec3(0, 0, 1)),
             {{{{0, 0}, {1, c.left1}, {4, c.left4}, {3, 3}}}, {{{1, 1}, {2, 2}, {5, 5}, {4, 4}}}});
        PolyHalfEdgeMesh mesh;
        mesh.BuildFromPolyMesh(source, false);
        // The second quad's corners 1 2 5 4 own half edges 4 to 7, so 7 starts at vertex 4 and
        // closes the loop back to 1.
        const PolyHalfEdge& shared = mesh.halfEdges[1];  // 1 -> 4 of the first quad
        ASSERT_EQ(shared.opposite, &mesh.halfEdges[7]);  // 4 -> 1 of the second
        EXPECT_EQ(shared.opposite->opposite, &shared);
        EXPECT_EQ(shared.IsCrease(), c.crease);
        EXPECT_EQ(shared.opposite->IsCrease(), c.crease);
        EXPECT_TRUE(mesh.halfEdges[0].IsCrease());  // a boundary edge
        EXPECT_EQ(mesh.vertices[1].boundary, 1);
    }
}

TEST(PolyHalfEdge, WeldNormalsTakesTheSmallerIndexOfEqualNormals) {
    for (bool equal : {true, false}) {
        SCOPED_TRACE(equal ? "equal normals" : "slightly different normals");
        std::vector<cVec3> normals(8, cVec3(0, 0, 1));
        if (!equal) normals[7] = cVec3(0, 0.0001f, 1);
        // At vertex 4 the first quad's corner uses normal 3, the second's 7.
        comms::PolyMesh source;
        Fill(source, kTwoQuads, normals, {{{{0, 0}, {1, 1}, {4, 3}, {3, 2}}}, {{{1, 1}, {2, 5}, {5, 6}, {4, 7}}}});
        PolyHalfEdgeMesh mesh;
        mesh.BuildFromPolyMesh(source, true);
        // Half edges 2 and 7 both start at vertex 4, one in each quad, so welding compares normals
        // 3 and 7. A difference of 0.0001 in one component already keeps them apart.
        EXPECT_EQ(mesh.halfEdges[2].NormalIndex(), 3);
        EXPECT_EQ(mesh.halfEdges[7].NormalIndex(), equal ? 3 : 7);
    }
}

TEST(PolyHalfEdge, RotatingAroundAnInteriorVertexOfValenceFive) {
    // A fan of five triangles around vertex 0, and a polygon without corners.
    std::vector<cVec3> p = {{0, 0, 0}};
    std::vector<PolygonSpec> polygons;
    for (int i = 0; i < 5; ++i) {
        float a = 6.2831853f * float(i) / 5;
        p.push_back({std::cos(a), std::sin(a), 0});
        // The last triangle (i = 4) uses rim vertices 5 and 1, which closes the fan and leaves
        // vertex 0 without a boundary edge.
        polygons.push_back({{{0, 0}, {1 + i, 0}, {1 + (i + 1) % 5, 0}}});
    }
    polygons.push_back({});
    comms::PolyMesh source;
    Fill(source, p, {{0, 0, 1}}, polygons);
    PolyHalfEdgeMesh mesh;
    mesh.BuildFromPolyMesh(source, false);
    ASSERT_EQ(mesh.faces.count, 6);
    // The empty polygon keeps its place in the face array, so face indices still match polygon
    // order.
    EXPECT_EQ(mesh.faces[5].halfEdge, nullptr);
    const PolyHalfEdgeVertex& centre = mesh.vertices[0];
    EXPECT_EQ(centre.boundary, 0);
    EXPECT_EQ(centre.valence, 5);
    // Triangles 0 and 4 both touch this vertex, so valence on the boundary is not the number of
    // touching faces.
    EXPECT_EQ(mesh.vertices[1].valence, 1);
    const PolyHalfEdge* start = centre.halfEdge;
    const PolyHalfEdge* h = start;
    for (int step = 1; step <= 5; ++step) {
        h = h->RotateAroundOrigin();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->origin, &centre);
        // The start must come back at the fifth step and no sooner, which shows that each spoke is
        // visited once.
        EXPECT_EQ(h == start, step == 5) << "step " << step;
    }
    // Around a rim vertex the rotation runs into the boundary.
    const PolyHalfEdge* rim = mesh.vertices[1].halfEdge;
    EXPECT_EQ(rim->opposite, nullptr);
    EXPECT_NE(rim->RotateAroundOrigin(), nullptr);
    // The rim half edge is 1 -> 2 of triangle 0. The first step reaches 1 -> 0 of triangle 4, and
    // the next would have to cross the open edge 5 -> 1, so it gives null.
    EXPECT_EQ(rim->RotateAroundOrigin()->RotateAroundOrigin(), nullptr);
}

}  // namespace
}  // namespace scene

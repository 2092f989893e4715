// Edge flips of the working mesh: the valence and Delaunay rules, the
// refusals, the consistency of the tables afterwards, long-edge flips.
#include <gtest/gtest.h>

#include "hand_mesh.h"
#include "voxel/surface/flips.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

// Two triangles (p, q, c) and (q, p, d) of one cell around the edge p-q,
// none of the four marked boundary.
struct Quad {
    HandMesh h;
    CellMesh* cell = nullptr;
    VertexId p = 0, q = 0, c = 0, d = 0;
    FaceRef f0, f1;

    Quad(const cVec3& P, const cVec3& Q, const cVec3& C, const cVec3& D) {
        cell = &h.NewCell();
        p = h.Vertex(P, {cell});
        q = h.Vertex(Q, {cell});
        c = h.Vertex(C, {cell});
        d = h.Vertex(D, {cell});
        f0 = h.Triangle(*cell, p, q, c);
        f1 = h.Triangle(*cell, q, p, d);
    }
    void Valences(int vp, int vq, int vc, int vd) {
        SurfaceVertexTable::At(p).valence = uint8_t(vp);
        SurfaceVertexTable::At(q).valence = uint8_t(vq);
        SurfaceVertexTable::At(c).valence = uint8_t(vc);
        SurfaceVertexTable::At(d).valence = uint8_t(vd);
    }
    bool Flipped() const {
        return h.mesh.edgeFaces.Get(EdgeKey(c, d)) && h.mesh.edgeFaces.Get(EdgeKey(d, c)) &&
               !h.mesh.edgeFaces.Get(EdgeKey(p, q)) && !h.mesh.edgeFaces.Get(EdgeKey(q, p));
    }
};

TEST(SurfaceFlips, ValenceRule) {
    struct Case {
        int p, q, c, d;
        bool flips;
    } cases[] = {{7, 7, 5, 5, true}, {6, 6, 6, 6, false}, {7, 6, 6, 6, false}, {8, 7, 5, 6, true}};
    for (const Case& k : cases) {
        Quad quad(cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(0.5f, -0.5f, 0), cVec3(0.5f, 0.5f, 0));
        quad.Valences(k.p, k.q, k.c, k.d);
        EXPECT_EQ(FlipEdge(quad.h.mesh, quad.p, quad.q, true, false), k.flips) << k.p << k.q << k.c << k.d;
        EXPECT_EQ(quad.Flipped(), k.flips);
        if (k.flips) {
            EXPECT_EQ(SurfaceVertexTable::At(quad.p).valence, k.p - 1);
            EXPECT_EQ(SurfaceVertexTable::At(quad.c).valence, k.c + 1);
        }
        ExpectConsistent(quad.h, false);
    }
    // A new diagonal 1.3 times the edge is too long, whatever the valences.
    Quad longer(cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(0.5f, -0.65f, 0), cVec3(0.5f, 0.65f, 0));
    longer.Valences(7, 7, 5, 5);
    EXPECT_FALSE(FlipEdge(longer.h.mesh, longer.p, longer.q, true, false));
}

TEST(SurfaceFlips, DelaunayRuleFlipsToTheShortDiagonalOnce) {
    Quad quad(cVec3(0, 0, 0), cVec3(2, 0, 0), cVec3(1, -0.5f, 0), cVec3(1, 0.5f, 0));
    const int indices = quad.cell->indices.Count();
    ASSERT_TRUE(FlipEdge(quad.h.mesh, quad.p, quad.q, false, true));
    EXPECT_TRUE(quad.Flipped());
    EXPECT_EQ(quad.cell->indices.Count(), indices);  // in place
    // The triangles keep their places: (c, p, d) where (p, q, c) was.
    EXPECT_EQ(FaceCorners(quad.f0), (std::vector<VertexId>{quad.c, quad.p, quad.d}));
    EXPECT_EQ(FaceCorners(quad.f1), (std::vector<VertexId>{quad.d, quad.q, quad.c}));
    ExpectConsistent(quad.h, false);
    EXPECT_FALSE(FlipEdge(quad.h.mesh, quad.c, quad.d, false, true));
    EXPECT_FALSE(FlipEdge(quad.h.mesh, quad.d, quad.c, false, true));
}

TEST(SurfaceFlips, Refusals) {
    const cVec3 P(0, 0, 0), Q(2, 0, 0), C(1, -0.5f, 0), D(1, 0.5f, 0);
    {  // boundary ends, a boundary corner, kept ends
        struct Case {
            int which;  // 0 p and q boundary, 1 c boundary, 2 p and q kept, 3 only p kept (flips)
            bool flips;
        } cases[] = {{0, false}, {1, false}, {2, false}, {3, true}};
        for (const Case& k : cases) {
            Quad quad(P, Q, C, D);
            if (k.which == 0) {
                SurfaceVertexTable::At(quad.p).SetBoundary(true);
                SurfaceVertexTable::At(quad.q).SetBoundary(true);
            } else if (k.which == 1) {
                SurfaceVertexTable::At(quad.c).SetBoundary(true);
            } else {
                SurfaceVertexTable::At(quad.p).SetKept(true);
                if (k.which == 2) SurfaceVertexTable::At(quad.q).SetKept(true);
            }
            EXPECT_EQ(FlipEdge(quad.h.mesh, quad.p, quad.q, false, false), k.flips) << k.which;
            SurfaceVertexTable::At(quad.p).pinFlags = 0;
            SurfaceVertexTable::At(quad.q).pinFlags = 0;
            SurfaceVertexTable::At(quad.c).pinFlags = 0;
        }
    }
    {  // the new diagonal exists already
        Quad quad(P, Q, C, D);
        const VertexId e = quad.h.Vertex(cVec3(5, 5, 5), {quad.cell});
        quad.h.Triangle(*quad.cell, quad.c, quad.d, e);
        EXPECT_FALSE(FlipEdge(quad.h.mesh, quad.p, quad.q, false, false));
    }
    {  // a non-convex quadrilateral: the new diagonal would lie outside
        Quad quad(P, Q, cVec3(4, -1, 0), cVec3(1, 1, 0));
        EXPECT_FALSE(FlipEdge(quad.h.mesh, quad.p, quad.q, false, false));
        EXPECT_FALSE(quad.Flipped());
        ExpectConsistent(quad.h, false);
    }
    {  // the two sides in two cell meshes
        HandMesh h;
        CellMesh &a = h.NewCell(), &b = h.NewCell();
        const VertexId p = h.Vertex(P, {}), q = h.Vertex(Q, {}), c = h.Vertex(C, {}), d = h.Vertex(D, {});
        h.Triangle(a, p, q, c);
        h.Triangle(b, q, p, d);
        EXPECT_FALSE(FlipEdge(h.mesh, p, q, false, false));
        EXPECT_FALSE(FlipEdge(h.mesh, p, p, false, false));
    }
}

TEST(SurfaceFlips, FlipsInsideAGridKeepTheMeshConsistent) {
    HandMesh h;
    CellMesh &a = h.NewCell(), &b = h.NewCell();
    const auto id = h.Grid(6, 6, a, b, 3, true);  // a torus, every valence 6
    int flipped = 0, refused = 0;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; j += 2) {
            // The diagonal of quad (i, j) and the edge to its right neighbour.
            if (FlipEdge(h.mesh, id[size_t(i)][size_t(j)], id[size_t((i + 1) % 6)][size_t((j + 1) % 6)], false, false))
                ++flipped;
            else
                ++refused;
        }
    EXPECT_EQ(flipped, 18);  // every diagonal lies inside one cell
    ExpectConsistent(h);
    // An edge between the two cells (column 3 starts cell b) is never flipped.
    EXPECT_FALSE(FlipEdge(h.mesh, id[3][1], id[3][2], false, false));
    EXPECT_EQ(refused, 0);
}

TEST(SurfaceFlips, LongEdgeFlips) {
    // Two triangles with edges 1, 1, 1.9 around the long edge: it flips.
    Quad quad(cVec3(0, 0, 0), cVec3(1.9f, 0, 0), cVec3(0.95f, -0.31225f, 0), cVec3(0.95f, 0.31225f, 0));
    FlipLongEdges(quad.h.mesh, 1.0f);
    EXPECT_TRUE(quad.Flipped());
    ExpectConsistent(quad.h, false);
    // Equilateral triangles keep their edges.
    Quad even(cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(0.5f, -0.8660254f, 0), cVec3(0.5f, 0.8660254f, 0));
    FlipLongEdges(even.h.mesh, 1.0f);
    EXPECT_FALSE(even.Flipped());
}

// With a factor so low that every edge counts as long, each flip makes another
// long edge; the walk still ends, and every directed edge keeps its reverse.
TEST(SurfaceFlips, LongEdgeWalkEndsWhenEveryEdgeIsLong) {
    // A square: both diagonals are longer than the limit.
    Quad square(cVec3(0, 0, 0), cVec3(1, 1, 0), cVec3(1, 0, 0), cVec3(0, 1, 0));
    FlipLongEdges(square.h.mesh, 0.5f);
    ExpectConsistent(square.h, false);
    EXPECT_EQ(square.h.mesh.edgeFaces.NodesInUse(), 6);
    // A closed torus of such quads.
    HandMesh h;
    CellMesh &a = h.NewCell(), &b = h.NewCell();
    h.Grid(6, 6, a, b, 3, true);
    const int before = h.mesh.edgeFaces.NodesInUse();
    FlipLongEdges(h.mesh, 0.3f);
    ExpectConsistent(h);
    EXPECT_EQ(h.mesh.edgeFaces.NodesInUse(), before);
}

}  // namespace
}  // namespace voxel::testing

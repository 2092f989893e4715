// The surface engine's triangle tests: changed against the reference copy,
// inside the dab region, triangle against triangle and the solid angle.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "paint/pens/brush_dabs.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/surface/predicates.h"

namespace voxel {
namespace {

using comms::cVec3;

// Builds a test vertex at the given place with a +z normal, no lattice edge and freeze 0, so
// vertices made here differ in position alone.
CellVertex At(float x, float y, float z) { return CellVertex{{x, y, z}, {0, 0, 1}, kNoLatticeEdge, 0}; }

// The rows pin down the order in which the answer is found. A corner outside the live vertices
// gives false and a corner without a reference vertex gives true, whichever is met first: {7, 1,
// 3} is false, {3, 1, 7} is true. A moved corner does not settle it early, since {0, 1, 7} stays
// false although vertex 0 moved by 0.5. The tolerance for a move lies between 0.0009 and 0.002.
TEST(SurfacePredicates, TriangleChangedAgainstTheReferenceCopy) {
    struct Case {
        const char* what;
        int liveExtra;       // vertices appended after the copy
        int corners[3];      // local indices of the triangle
        float move;          // x offset of vertex 0 against its reference
        bool expected;
    } cases[] = {
        {"unchanged", 0, {0, 1, 2}, 0, false},
        {"moved 0.0009", 0, {0, 1, 2}, 0.0009f, false},
        {"moved 0.002", 0, {0, 1, 2}, 0.002f, true},
        {"new corner, nothing moved", 1, {0, 1, 3}, 0, true},
        {"corner beyond the live vertices beats a move", 0, {0, 1, 7}, 0.5f, false},
        {"corner beyond the live vertices before a new corner", 1, {7, 1, 3}, 0, false},
        {"corners are taken in order", 1, {3, 1, 7}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CellMesh mesh;
        for (const CellVertex& v : {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)}) {
            mesh.vertices.Add(v);
            mesh.referenceVertices.Add(v);
        }
        // Extra vertices go into the live array alone. With liveExtra 1 the arrays hold 4 and 3
        // entries, so local index 3 is valid but has no reference to compare with.
        for (int i = 0; i < c.liveExtra; ++i) mesh.vertices.Add(At(1, 1, 0));
        // The shift comes after both arrays are filled, so the reference keeps the old x and the
        // difference is exactly the row's move.
        mesh.vertices[0].position[0] += c.move;
        PtrDynArray<uint16_t> indices;
        // The leading 9 is no valid vertex here. Code that took the first argument as a triangle
        // number, or read from position 0, would pick up wrong corners and miss the rows that
        // expect true.
        indices.Add(9);  // the triangle starts at position 1
        for (int i : c.corners) indices.Add(uint16_t(i));
        EXPECT_EQ(TriangleChanged(1, mesh, indices), c.expected);
    }
    // A position past the index array is no triangle.
    CellMesh mesh;
    // Only one index is stored, so a triple starting at position 0 lacks its second and third
    // corner; the mesh has no vertices either.
    PtrDynArray<uint16_t> indices;
    indices.Add(0);
    EXPECT_FALSE(TriangleChanged(0, mesh, indices));
}

// The first argument is the position of a triangle's first index, hence 0, 3 and 6 for triangles
// 0, 1 and 2. Triangle 1 starts at x = 1.5, outside the box that ends at 1. Growing the box by the
// first edge, 2.1 - 1.5 = 0.6, moves that face to 1.6 and takes the corner in. Triangle 2 stays
// out even with growth.
TEST(SurfacePredicates, TriangleInDabRegionWithAndWithoutGrowth) {
    paint::BrushDabList& dabs = paint::DabList;
    // The dab list is global, so dabs left by earlier code would widen the region. It is emptied
    // again at the end for the tests that follow.
    dabs.Clear();
    paint::BrushDab dab;
    dab.Place(cVec3(0, 0, 0), 1.0f);  // box -1 .. 1
    dabs.AddDab(dab);

    PtrDynArray<CellVertex> vertices;
    // Triangle 0: a corner on the box face. Triangle 1: 0.5 beyond it with a
    // first edge 0.6 long. Triangle 2: far away.
    for (const CellVertex& v : {At(1, 0, 0), At(3, 0, 0), At(3, 1, 0), At(1.5f, 0, 0), At(2.1f, 0, 0),
                                At(2, 1, 0), At(9, 9, 9), At(9.1f, 9, 9), At(9, 9.1f, 9)})
        vertices.Add(v);
    PtrDynArray<uint16_t> indices;
    for (int i = 0; i < 9; ++i) indices.Add(uint16_t(i));
    EXPECT_TRUE(TriangleInDabRegion(0, vertices, indices, false));
    EXPECT_FALSE(TriangleInDabRegion(3, vertices, indices, false));
    EXPECT_TRUE(TriangleInDabRegion(3, vertices, indices, true));
    EXPECT_FALSE(TriangleInDabRegion(6, vertices, indices, true));
    // A corner past the vertices gives false.
    indices[0] = 40;
    EXPECT_FALSE(TriangleInDabRegion(0, vertices, indices, false));
    dabs.Clear();
}

// Wrapping the corners in a struct lets each table row initialise two whole triangles with braces;
// every p[i] then passes as a pointer to three floats.
struct Tri {
    float p[3][3];
};

// The two columns separate contact from crossing. Shared corners, shared edges, a corner resting
// on a face and coplanar overlap count for the plain test but not for the touch-free one. In
// "chain links" the edge from (1, 1, -1) to (1, 1, 1) pierces the first triangle at (1, 1, 0),
// well inside it, so both report 1.
TEST(SurfacePredicates, TriangleAgainstTriangleCases) {
    struct Case {
        const char* what;
        Tri a, b;
        int plain;      // TrianglesIntersect
        int touchFree;  // TouchFreeTrianglesIntersect
    } cases[] = {
        {"chain links",
         {{{0, 0, 0}, {2, 0, 0}, {1.2f, 2, 0}}},
         {{{1, 1, -1}, {1, 1, 1}, {1, 3, 0.2f}}},
         1, 1},
        {"apart",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
         {{{0, 0, 1}, {1, 0, 1}, {0, 1, 1.5f}}},
         0, 0},
        {"fan sharing one vertex, folded",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
         {{{0, 0, 0}, {0.5f, 0.5f, 1}, {-1, 0.2f, 0.3f}}},
         1, 0},
        {"sharing an edge",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
         {{{1, 0, 0}, {0, 0, 0}, {0.3f, -0.2f, 0.8f}}},
         1, 0},
        {"corner touching the face",
         {{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}},
         {{{0.5f, 0.5f, 0}, {0.5f, 0.5f, 1}, {1, 0.5f, 1}}},
         1, 0},
        {"coplanar overlapping",
         {{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}},
         {{{0.5f, 0.5f, 0}, {3, 0.5f, 0}, {0.5f, 3, 0}}},
         1, 0},
        {"coplanar, one inside the other",
         {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}},
         {{{0.5f, 0.5f, 0}, {1, 0.5f, 0}, {0.5f, 1, 0}}},
         1, 0},
        {"coplanar apart",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
         {{{2, 2, 0}, {3, 2, 0}, {2, 3, 0}}},
         0, 0},
        {"crossing the plane beside the triangle",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
         {{{2, 2, -1}, {2, 2, 1}, {3, 2, 0}}},
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto& a = c.a.p;
        const auto& b = c.b.p;
        EXPECT_EQ(TrianglesIntersect(a[0], a[1], a[2], b[0], b[1], b[2]), c.plain);
        // Swapping the triangles must not change the answer.
        EXPECT_EQ(TrianglesIntersect(b[0], b[1], b[2], a[0], a[1], a[2]), c.plain);
        // -1 is not a side value, so finding it still in sides[0] after a miss shows that this
        // entry was not written.
        int sides[3] = {-1, -1, -1};
        EXPECT_EQ(TouchFreeTrianglesIntersect(a[0], a[1], a[2], b[0], b[1], b[2], sides), c.touchFree);
        if (!c.touchFree) {
            EXPECT_EQ(sides[0], -1);
        }
    }
}

TEST(SurfacePredicates, SidesOfAHitFollowTheOtherPlane) {
    // b lies in the plane x = 1 with normal (e - d) x (f - d) along +x.
    const float a[3][3] = {{0, 1, 0}, {2, 1.5f, 0.2f}, {0, 1.5f, 2}};
    // Here e - d = (0, 3, 0) and f - d = (0, 0, 4), whose cross product is (12, 0, 0). The corners
    // of a have x = 0, 2 and 0, so only the middle one lies on the normal's side of x = 1 and gets
    // 1.
    const float b[3][3] = {{1, 0, -1}, {1, 3, -1}, {1, 0, 3}};
    int sides[3];
    // sides starts uninitialised, so the test has to stop here on a miss rather than read it.
    ASSERT_EQ(TouchFreeTrianglesIntersect(a[0], a[1], a[2], b[0], b[1], b[2], sides), 1);
    EXPECT_EQ(sides[0], 0);
    EXPECT_EQ(sides[1], 1);
    EXPECT_EQ(sides[2], 0);
}

// Positions and states are looked up by id in SurfaceVertexTable, while the mesh itself stays
// empty. The coordinates repeat the previous test, so the expected sides are again below, above,
// below. Every vertex starts as below, which means vertex 1001 must lose that flag as well as gain
// the other.
TEST(SurfacePredicates, SurfaceTrianglesMarkOnlyTheFirstTriangleOnAHit) {
    SurfaceEditMesh mesh;
    auto place = [](VertexId id, float x, float y, float z) {
        SurfaceVertex& r = SurfaceVertexTable::At(id);
        r.position = cVec3(x, y, z);
        r.state = 0xFFC00000u | kStateSideBelow;  // high bits must stay
    };
    // Chain links: (1000, 1001, 1002) in z = 0, (1003, 1004, 1005) in x = 1.
    place(1000, 0, 1, 0);
    place(1001, 2, 1.5f, 0.2f);
    place(1002, 0, 1.5f, 2);
    place(1003, 1, 0, -1);
    place(1004, 1, 3, -1);
    place(1005, 1, 0, 3);
    ASSERT_EQ(SurfaceTrianglesIntersect(1000, 1001, 1002, 1003, 1004, 1005, mesh), 1);
    const uint32_t expected[3] = {kStateSideBelow, kStateSideAbove, kStateSideBelow};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SurfaceVertexTable::At(1000 + i).state, 0xFFC00000u | kStateNeedsRepair | expected[i]) << i;
    for (int i = 3; i < 6; ++i) EXPECT_EQ(SurfaceVertexTable::At(1000 + i).state, 0xFFC00000u | kStateSideBelow);

    // A fan sharing vertex 1000, folded through: nothing, and no marks.
    place(1000, 0, 0, 0);
    // Placing a vertex also resets its state, which clears the marks left by the hit above. Vertex
    // 1003 is not part of the fan and is left out.
    place(1001, 1, 0, 0);
    place(1002, 0, 1, 0);
    place(1004, 0.5f, 0.5f, 1);
    place(1005, -1, 0.2f, -0.3f);
    // The second triangle does cross the plane z = 0, but along a line from the shared corner
    // towards about (-0.65, 0.27), outside the first triangle. Both orders are tried because a hit
    // marks only the triangle passed first.
    EXPECT_EQ(SurfaceTrianglesIntersect(1000, 1001, 1002, 1000, 1004, 1005, mesh), 0);
    EXPECT_EQ(SurfaceTrianglesIntersect(1000, 1004, 1005, 1000, 1001, 1002, mesh), 0);
    for (int i : {0, 1, 2, 4, 5}) EXPECT_EQ(SurfaceVertexTable::At(1000 + i).state, 0xFFC00000u | kStateSideBelow);
}

// Reference: two triangles in general position intersect exactly when an
// edge of one passes through the other (double precision).
bool SegmentHitsTriangle(const double* p, const double* q, const double* t0, const double* t1, const double* t2) {
    // This is the Möller-Trumbore method: u and v are the hit's barycentric coordinates, and t is
    // the fraction of the way from p to q.
    auto sub = [](const double* a, const double* b, double* r) {
        for (int i = 0; i < 3; ++i) r[i] = a[i] - b[i];
    };
    auto cross = [](const double* a, const double* b, double* r) {
        r[0] = a[1] * b[2] - a[2] * b[1];
        r[1] = a[2] * b[0] - a[0] * b[2];
        r[2] = a[0] * b[1] - a[1] * b[0];
    };
    auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    double d[3], e1[3], e2[3], h[3], s[3], qv[3];
    sub(q, p, d);
    sub(t1, t0, e1);
    sub(t2, t0, e2);
    cross(d, e2, h);
    const double det = dot(e1, h);
    // A determinant near zero means the segment runs parallel to the triangle's plane or the
    // triangle is degenerate. Coplanar overlap is therefore reported as no hit, which random
    // corners practically never produce.
    if (std::fabs(det) < 1e-12) return false;
    sub(p, t0, s);
    const double u = dot(s, h) / det;
    if (u < 0 || u > 1) return false;
    cross(s, e1, qv);
    const double v = dot(d, qv) / det;
    if (v < 0 || u + v > 1) return false;
    const double t = dot(e2, qv) / det;
    // The ends count as hits; without the bounds on t this would test the infinite line.
    return t >= 0 && t <= 1;
}

TEST(SurfacePredicates, RandomPairsAgreeWithEdgeCrossings) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-1.0f, 1.0f);
    int hits = 0;
    for (int n = 0; n < 4000; ++n) {
        float a[3][3], b[3][3];
        double da[3][3], db[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                a[i][j] = coord(rng);
                // The shift puts b in the cube -0.5 .. 1.5 against -1 .. 1 for a, so the pairs
                // overlap only in part and yield misses as well as hits.
                b[i][j] = coord(rng) + 0.5f;
                // Widening float to double is exact, so the reference judges the very same
                // triangles.
                da[i][j] = a[i][j];
                db[i][j] = b[i][j];
            }
        bool expected = false;
        // Both directions are needed: one triangle can pierce the other's interior while none of
        // its own edges is hit.
        for (int i = 0; i < 3; ++i) {
            expected |= SegmentHitsTriangle(da[i], da[(i + 1) % 3], db[0], db[1], db[2]);
            expected |= SegmentHitsTriangle(db[i], db[(i + 1) % 3], da[0], da[1], da[2]);
        }
        const int plain = TrianglesIntersect(a[0], a[1], a[2], b[0], b[1], b[2]);
        int sides[3];
        const int touchFree = TouchFreeTrianglesIntersect(a[0], a[1], a[2], b[0], b[1], b[2], sides);
        EXPECT_EQ(plain, expected ? 1 : 0) << n;
        // Contact without crossing has practically no chance with random corners, so the
        // touch-free test must agree with the plain one.
        EXPECT_EQ(touchFree, plain) << n;
        hits += plain;
    }
    EXPECT_GT(hits, 200);  // both answers are exercised
}

TEST(SurfacePredicates, SolidAngle) {
    const cVec3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    // On the triangle's plane, outside it.
    EXPECT_NEAR(TriangleSolidAngle(cVec3(3, 3, 0), a, b, c), 0.0f, 1e-6f);
    // Just above the centroid, nearly a half sphere.
    EXPECT_NEAR(TriangleSolidAngle(cVec3(1.0f / 3, 1.0f / 3, 1e-5f), a, b, c), 2.0f * float(M_PI), 2e-3f);
    // One octant seen from the origin: 4 pi / 8, whatever the winding.
    const cVec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // Swapping y and z reverses the winding, yet the result stays positive, about 1.5708: the
    // angle is unsigned.
    EXPECT_NEAR(TriangleSolidAngle(cVec3(0, 0, 0), x, y, z), float(M_PI) / 2, 1e-5f);
    EXPECT_NEAR(TriangleSolidAngle(cVec3(0, 0, 0), x, z, y), float(M_PI) / 2, 1e-5f);
}

}  // namespace
}  // namespace voxel

/*
 * Checks how polygons are cut into triangles: corners go in through AddPoint, Triangulate turns
 * them into triples of corner indices, and the tests read those triples back. Triangles and quads
 * are compared index by index, since their order is fixed. Larger polygons are tested by
 * properties instead: 3 * (n - 2) indices, one winding, opposite angles of at most pi, and an area
 * equal to the polygon's with no edge crossing its outline. One record serves many polygons, so
 * Clear comes before the corners of the next one.
 */
#include "scene/mesh/triangulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

using app::TriangulatedPolygon;

std::vector<int> Tris(const TriangulatedPolygon& poly) {
    return std::vector<int>(poly.triangles.begin(), poly.triangles.end());
}

// Clears first, so a record can be refilled again and again, and a corner's place in the list is
// the index it has in the triangles.
void Fill(TriangulatedPolygon& poly, std::initializer_list<std::pair<float, float>> corners) {
    poly.Clear();
    for (auto [x, y] : corners) poly.AddPoint(x, y, 0);
}

// Cross product of ab and ac: twice the area, positive when a, b, c run counter-clockwise. For
// (0,0), (2,0), (0,1) it is 2 * 1 - 0 * 0 = 2, an area of 1.
double SignedArea2(const std::vector<std::pair<double, double>>& p, int a, int b, int c) {
    return (p[b].first - p[a].first) * (p[c].second - p[a].second) -
           (p[b].second - p[a].second) * (p[c].first - p[a].first);
}

// True only when each segment has its ends strictly on both sides of the other. A shared corner, a
// touch or an overlap along one line gives a zero and counts as no crossing, so triangle edges may
// lie on the outline or end at its corners.
bool ProperCross(std::pair<double, double> a, std::pair<double, double> b, std::pair<double, double> c,
                 std::pair<double, double> d) {
    auto orient = [](auto p, auto q, auto r) {
        return (q.first - p.first) * (r.second - p.second) - (q.second - p.second) * (r.first - p.first);
    };
    double o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    return ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
}

TEST(TriangulatedPolygon, TriangleAndShortDiagonalQuads) {
    TriangulatedPolygon poly;
    Fill(poly, {{0, 0}, {1, 0}, {0, 1}});
    poly.Triangulate(false);
    EXPECT_EQ(Tris(poly), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(poly.points2D.count, 0);  // no projection

    // Equal diagonals: 0-2.
    Fill(poly, {{0, 0}, {2, 0}, {2, 1}, {0, 1}});
    poly.Triangulate(true);
    EXPECT_EQ(Tris(poly), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    // A clearly shorter 1-3 diagonal: 1-3.
    Fill(poly, {{0, 0}, {2, -1}, {4, 0}, {2, 1}});
    // Diagonal 0-2 is 4 long and 1-3 only 2.
    poly.Triangulate(true);
    EXPECT_EQ(Tris(poly), (std::vector<int>{0, 1, 3, 3, 1, 2}));
    // Within 1 per cent counts as a tie: 0-2.
    Fill(poly, {{0, 0}, {1, -0.99f}, {2, 0}, {1, 1.0f}});
    // Diagonal 1-3 measures 1.99 against 2 for 0-2, half a per cent less, which is too little to
    // win.
    poly.Triangulate(true);
    EXPECT_EQ(Tris(poly), (std::vector<int>{0, 1, 2, 0, 2, 3}));
}

// With false a quad is split by its corner angles, not by diagonal length. The triples also come
// in another order than with true: the 1-3 split ends in 1, 2, 3 here and in 3, 1, 2 there.
TEST(TriangulatedPolygon, QuadAngleRule) {
    TriangulatedPolygon poly;
    // A square's angle sums are equal: 1-3.
    Fill(poly, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // Both pairs of opposite corners sum to 180 degrees. This tie goes to 1-3, while a tie in
    // length goes to 0-2.
    poly.Triangulate(false);
    EXPECT_EQ(Tris(poly), (std::vector<int>{0, 1, 3, 1, 2, 3}));
    EXPECT_EQ(poly.points2D.count, 4);
    // Sharp corners at 0 and 2 (long axis 0-2): the short diagonal 1-3.
    Fill(poly, {{0, 0}, {3, -1}, {6, 0}, {3, 1}});
    // The angles at 0 and 2 are about 37 degrees each, those at 1 and 3 about 143, so the cut
    // joins the two blunt corners.
    poly.Triangulate(false);
    EXPECT_EQ(Tris(poly), (std::vector<int>{0, 1, 3, 1, 2, 3}));
    // Sharp corners at 1 and 3: diagonal 0-2.
    Fill(poly, {{0, -1}, {3, 0}, {0, 1}, {-3, 0}});
    poly.Triangulate(false);
    EXPECT_EQ(Tris(poly), (std::vector<int>{0, 1, 2, 2, 3, 0}));
}

TEST(TriangulatedPolygon, ConvexPentagonIsLocallyDelaunay) {
    TriangulatedPolygon poly;
    for (int reversed = 0; reversed < 2; ++reversed) {
        poly.Clear();
        std::vector<std::pair<double, double>> pts;
        const float xy[5][2] = {{0, 0}, {4, 0}, {5, 2}, {2, 4}, {-1, 2}};
        for (int i = 0; i < 5; ++i) {
            // Both windings of the input must give the same properties.
            int j = reversed ? 4 - i : i;
            poly.AddPoint(xy[j][0], 0.5f * xy[j][1], xy[j][1]);  // a tilted plane
            // Dropping z squashes the tilted pentagon but does not fold it, so the signs of the
            // areas still tell the winding.
            pts.push_back({poly.points3D[i].x, poly.points3D[i].y});
        }
        poly.Triangulate(false);
        ASSERT_EQ(poly.triangles.count, 9);
        std::set<int> used;
        for (int i : Tris(poly)) used.insert(i);
        EXPECT_EQ(used.size(), 5u);
        // Every interior edge: the opposite angles sum to at most pi.
        std::map<std::pair<int, int>, int> opposite;
        // Maps each directed edge to the corner facing it: triangle (a, b, c) enters a-b with c,
        // b-c with a and c-a with b. With one common winding, two neighbours hold their shared
        // edge in opposite directions.
        for (int t = 0; t < 9; t += 3)
            for (int j = 0; j < 3; ++j)
                opposite[{poly.triangles[t + j], poly.triangles[t + (j + 1) % 3]}] = poly.triangles[t + (j + 2) % 3];
        int interior = 0;
        for (auto& [edge, u] : opposite) {
            auto it = opposite.find({edge.second, edge.first});
            // An edge without its reverse lies on the outline and has no neighbour to compare
            // with.
            if (it == opposite.end()) continue;
            ++interior;
            EXPECT_LE(poly.VertexAngle(u, edge.second, edge.first) + poly.VertexAngle(it->second, edge.first, edge.second),
                      3.1416f);
        }
        EXPECT_EQ(interior, 4);  // two diagonals, both directions
        // All triangles wind the same way.
        double first = SignedArea2(pts, poly.triangles[0], poly.triangles[1], poly.triangles[2]);
        // A positive product means equal signs, whichever way the input winds; a triangle without
        // area fails too.
        for (int t = 3; t < 9; t += 3)
            EXPECT_GT(first * SignedArea2(pts, poly.triangles[t], poly.triangles[t + 1], poly.triangles[t + 2]), 0);
    }
}

TEST(TriangulatedPolygon, LShapedHexagonStaysInside) {
    TriangulatedPolygon poly;
    const std::vector<std::pair<double, double>> pts = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    for (int reversed = 0; reversed < 2; ++reversed) {
        poly.Clear();
        std::vector<std::pair<double, double>> order;
        for (int i = 0; i < 6; ++i) {
            auto p = pts[reversed ? 5 - i : i];
            order.push_back(p);
            poly.AddPoint(float(p.first), float(p.second), 0);
        }
        poly.Triangulate(false);
        ASSERT_EQ(poly.triangles.count, 12);
        double area = 0;
        for (int t = 0; t < 12; t += 3) {
            area += std::fabs(SignedArea2(order, poly.triangles[t], poly.triangles[t + 1], poly.triangles[t + 2])) / 2;
            for (int j = 0; j < 3; ++j) {
                auto a = order[poly.triangles[t + j]], b = order[poly.triangles[t + (j + 1) % 3]];
                for (int e = 0; e < 6; ++e)
                    EXPECT_FALSE(ProperCross(a, b, order[e], order[(e + 1) % 6])) << "triangle " << t / 3;
            }
        }
        // The area catches what the crossing test lets through. In the first order, 0-1-2, 0-2-4,
        // 0-4-5 and 2-3-4 cross no edge, as 2-4 only touches the outline at its ends, yet they
        // total 1 + 1.5 + 1 + 0.5 = 4.
        EXPECT_NEAR(area, 3.0, 1e-6);  // no overlap, nothing outside
    }
}

TEST(TriangulatedPolygon, BadInputGivesNoTriangles) {
    TriangulatedPolygon poly;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    poly.triangles.Add(7);
    poly.Triangulate(false);  // empty polygon: old content kept
    EXPECT_EQ(Tris(poly), (std::vector<int>{7}));
    for (int n = 1; n <= 2; ++n) {
        poly.Clear();
        for (int i = 0; i < n; ++i) poly.AddPoint(float(i), 0, 0);
        poly.Triangulate(false);
        // The 7 left in the list above must be gone as well.
        EXPECT_EQ(poly.triangles.count, 0) << n;
    }
    const std::vector<std::vector<std::pair<float, float>>> bad = {
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}},            // collinear quad
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}},    // collinear pentagon
        {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}},    // repeated
        {{0, 0}, {nan, 0}, {1, 1}, {0, 1}, {2, 3}},  // NaN
    };
    for (const auto& corners : bad) {
        poly.Clear();
        for (auto [x, y] : corners) poly.AddPoint(x, y, 0);
        poly.Triangulate(false);
        EXPECT_EQ(poly.triangles.count, 0) << corners.size();
    }
}

// A quad with two coincident corners is a triangle (the pole rows of a UV
// sphere): the other three corners give it, in the quad's order; a quad that
// collapses to a line still gives none.
TEST(TriangulatedPolygon, AQuadWithARepeatedCornerIsItsTriangle) {
    TriangulatedPolygon poly;
    // When corners i and i + 1 coincide, i is kept and the triple is i, i + 2, i + 3 modulo 4.
    // Corners 3 and 0 coinciding give 3, 1, 2. In the last case the corners left, 0, 2 and 3, lie
    // on one line.
    const struct {
        std::initializer_list<std::pair<float, float>> corners;
        std::vector<int> triangles;
    } cases[] = {
        {{{0, 0}, {0, 0}, {1, 0}, {0, 1}}, {0, 2, 3}},
        {{{0, 0}, {1, 0}, {1, 0}, {0, 1}}, {1, 3, 0}},
        {{{0, 0}, {1, 0}, {0, 1}, {0, 0}}, {3, 1, 2}},
        {{{0, 0}, {0, 0}, {1, 0}, {2, 0}}, {}},
    };
    for (const auto& c : cases) {
        Fill(poly, c.corners);
        poly.Triangulate(false);
        EXPECT_EQ(Tris(poly), c.triangles) << c.triangles.size();
    }
}

TEST(TriangulatedPolygon, ReuseKeepsStorageAndReprojectsAfterClear) {
    TriangulatedPolygon poly;
    for (int face = 0; face < 3; ++face) {
        poly.Clear();
        for (int i = 0; i < 6; ++i) {
            float a = float(i) * 3.14159265f / 3;
            // Every corner has y = 3, so a projection that dropped z would flatten the hexagon to
            // a line. The shift by face gives each round other coordinates.
            poly.AddPoint(std::cos(a) + face, 3, std::sin(a));  // a hexagon in the xz plane
        }
        poly.Triangulate(false);
        EXPECT_EQ(poly.triangles.count, 12);
    }
    int* storage = poly.triangles.items;
    poly.Clear();
    for (int i = 0; i < 6; ++i) poly.AddPoint(float(i % 2), float(i / 2), 0);
    // Clear empties the list but keeps its allocation; nothing was triangulated since, so the
    // pointer must be the same.
    EXPECT_EQ(poly.triangles.items, storage);
}

TEST(PointInTriangle2D, StrictlyRightOfEveryEdge) {
    const app::Point2f a{0, 0}, b{0, 1}, c{1, 0};  // clockwise with y up
    // The point lies to the right of a-b, b-c and c-a. Swapping b and c puts it to the left of all
    // three, and (0, 0.5) lies exactly on a-b, which the strict test rejects.
    EXPECT_TRUE(app::PointInTriangle2D(a, b, c, {0.2f, 0.2f}));
    EXPECT_FALSE(app::PointInTriangle2D(a, b, c, {0.0f, 0.5f}));  // on an edge
    EXPECT_FALSE(app::PointInTriangle2D(a, c, b, {0.2f, 0.2f}));  // the other winding
    EXPECT_FALSE(app::PointInTriangle2D(a, b, c, {2, 2}));
}

// A small deterministic generator of floats in [0, 1).
struct Lcg {
    unsigned seed;
    float operator()() {
        // The product wraps around as unsigned arithmetic does, so a seed gives the same sequence
        // on each run.
        seed = seed * 1664525u + 1013904223u;
        // Drops the low 8 bits, which repeat soonest in such a generator. The largest result is
        // 65535 / 65536, below 1.
        return float((seed >> 8) & 0xFFFF) / 65536.0f;
    }
};

// Convex polygons on an ellipse with uneven spacing: the ears by smallest angle
// are often not Delaunay, so the flips must fix them.
TEST(TriangulatedPolygon, FlipsMakeConvexPolygonsLocallyDelaunay) {
    TriangulatedPolygon poly;
    Lcg next{12345};
    for (int round = 0; round < 50; ++round) {
        const int n = 5 + round % 5;
        std::vector<float> angles;
        // Each corner stays within the first 0.8 of its own step, so the angles rise strictly and
        // neighbours are over 0.2 steps apart. For n = 5 that is 14.4 degrees.
        for (int i = 0; i < n; ++i) angles.push_back((float(i) + 0.8f * next()) * 6.2831853f / float(n));
        poly.Clear();
        for (float a : angles) poly.AddPoint(3 * std::cos(a), std::sin(a), 0);
        poly.Triangulate(false);
        ASSERT_EQ(poly.triangles.count, 3 * (n - 2));
        std::map<std::pair<int, int>, int> opposite;
        for (int t = 0; t < poly.triangles.count; t += 3)
            for (int j = 0; j < 3; ++j)
                opposite[{poly.triangles[t + j], poly.triangles[t + (j + 1) % 3]}] = poly.triangles[t + (j + 2) % 3];
        EXPECT_EQ(opposite.size(), size_t(3 * (n - 2)));  // no edge used twice the same way
        for (auto& [edge, u] : opposite) {
            auto it = opposite.find({edge.second, edge.first});
            if (it == opposite.end()) continue;
            EXPECT_LE(poly.VertexAngle(u, edge.second, edge.first) + poly.VertexAngle(it->second, edge.first, edge.second),
                      3.1416f)
                << "round " << round;
        }
    }
}

// Star-shaped polygons with random radii (simple, often with reflex corners):
// the triangles cover the polygon exactly and no edge leaves it.
TEST(TriangulatedPolygon, RandomStarPolygonsAreCoveredExactly) {
    TriangulatedPolygon poly;
    Lcg next{99};
    int full = 0;
    for (int round = 0; round < 200; ++round) {
        const int n = 5 + round % 12;
        std::vector<std::pair<double, double>> pts;
        poly.Clear();
        for (int i = 0; i < n; ++i) {
            // Rising angles with radii from 0.3 up to 1.3 keep the outline from crossing itself,
            // however uneven the radii are.
            const float a = float(i) * 6.2831853f / float(n), r = 0.3f + next();
            poly.AddPoint(r * std::cos(a), r * std::sin(a), 0);
            // Read back from the record, so that the checks use the same rounded coordinates as
            // the triangulation.
            pts.push_back({poly.points3D[i].x, poly.points3D[i].y});
        }
        poly.Triangulate(false);
        double polygonArea = 0;
        for (int i = 0; i < n; ++i)
            polygonArea += pts[i].first * pts[(i + 1) % n].second - pts[(i + 1) % n].first * pts[i].second;
        polygonArea = std::fabs(polygonArea) / 2;
        double area = 0;
        for (int t = 0; t < poly.triangles.count; t += 3) {
            area += std::fabs(SignedArea2(pts, poly.triangles[t], poly.triangles[t + 1], poly.triangles[t + 2])) / 2;
            for (int j = 0; j < 3; ++j) {
                auto a = pts[poly.triangles[t + j]], b = pts[poly.triangles[t + (j + 1) % 3]];
                for (int e = 0; e < n; ++e) ASSERT_FALSE(ProperCross(a, b, pts[e], pts[(e + 1) % n])) << round;
            }
        }
        // Holds for incomplete results too: they may leave part of the polygon bare but must not
        // cover more than it has.
        EXPECT_LE(area, polygonArea * (1 + 1e-5)) << round;
        if (poly.triangles.count == 3 * (n - 2)) {
            ++full;
            EXPECT_NEAR(area, polygonArea, polygonArea * 1e-5) << round;
        }
    }
    // At most 9 of the 200 polygons may come out with fewer than n - 2 triangles.
    EXPECT_GT(full, 190);
}

TEST(TriangulatedPolygon, InitAndFreeLeaveAnEmptyRecord) {
    TriangulatedPolygon poly;
    poly.Init();
    poly.Free();  // right after Init: nothing to free
    EXPECT_EQ(poly.triangles.capacity, 0);
    EXPECT_EQ(poly.points3D.capacity, 0);

    Fill(poly, {{0, 0}, {1, 0}, {1, 1}, {0.5f, 1.5f}, {0, 1}});
    poly.Triangulate(false);
    ASSERT_EQ(poly.triangles.count, 9);
    // Unlike Clear, Init leaves the lists without storage.
    poly.Init();
    EXPECT_EQ(poly.points3D.count, 0);
    EXPECT_EQ(poly.triangles.count, 0);
    EXPECT_EQ(poly.triangles.capacity, 0);
    EXPECT_EQ(poly.triangles.items, nullptr);
    // Reused after Init it triangulates as a fresh record does.
    Fill(poly, {{0, 0}, {1, 0}, {0, 1}});
    poly.Triangulate(false);
    EXPECT_EQ(Tris(poly).size(), 3u);
    poly.Free();
    // The working lists must be released along with the corners and the triangles.
    for (int n : {poly.points2D.capacity, poly.ring.capacity, poly.points3D.capacity, poly.triangles.capacity,
                  poly.edgeMap.capacity, poly.earCorners.capacity})
        EXPECT_EQ(n, 0);
    // A second Free in a row meets lists that already have no capacity.
    poly.Free();
}

}  // namespace

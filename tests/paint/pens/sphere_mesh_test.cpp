/*
 * Checks the UV sphere generator by collecting what its two callbacks emit into plain lists. The
 * generator is called in counting modes first and then in the mode that emits, and the lists must
 * match the counts, keep their indices in range and lie on the sphere.
 */
#include "paint/pens/sphere_mesh.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// Receives the mesh through the callbacks' user pointer; a vertex is x, y, z, u, v.
struct Mesh {
    std::vector<std::array<float, 5>> vertices;
    std::vector<std::array<int, 3>> triangles;
};

void AddVertex(void* user, float x, float y, float z, float u, float v) {
    static_cast<Mesh*>(user)->vertices.push_back({x, y, z, u, v});
}
void AddTriangle(void* user, int a, int b, int c) { static_cast<Mesh*>(user)->triangles.push_back({a, b, c}); }

TEST(UvSphere, CountsFirstThenTheMeshWithClosedPoles) {
    struct Case {
        int size, vertices, triangles;
    } cases[] = {{8, 81, 128}, {20, 441, 800}};
    for (const Case& c : cases) {
        Mesh m;
        // Modes 1 and 2 return the counts: (8 + 1) * (8 + 1) = 81 vertices and 2 * 8 * 8 = 128
        // triangles.
        EXPECT_EQ(paint::UvSphereFull(c.size, c.size, 1, AddVertex, AddTriangle, &m, 1, 0, 0), c.vertices);
        EXPECT_EQ(paint::UvSphereFull(c.size, c.size, 1, AddVertex, AddTriangle, &m, 2, 0, 0), c.triangles);
        EXPECT_TRUE(m.vertices.empty());  // counting calls nothing
        EXPECT_EQ(paint::UvSphereFull(c.size, c.size, 2, AddVertex, AddTriangle, &m, 0, 0, 0), 1);
        ASSERT_EQ(int(m.vertices.size()), c.vertices);
        ASSERT_EQ(int(m.triangles.size()), c.triangles);
        for (const auto& t : m.triangles)
            for (int i : t) ASSERT_TRUE(i >= 0 && i < c.vertices);
        // The first ring is the pole at -radius, the last the pole at +radius.
        for (int j = 0; j <= c.size; ++j) {
            const auto& first = m.vertices[size_t(j)];
            const auto& last = m.vertices[m.vertices.size() - 1 - size_t(j)];
            EXPECT_NEAR(first[2], -2, 1e-5f);
            EXPECT_NEAR(last[2], 2, 1e-5f);
            EXPECT_NEAR(std::hypot(first[0], first[1]), 0, 1e-5f);
            EXPECT_NEAR(first[3], 0.5f, 1e-5f);  // u and v are 0.5 at the poles
            EXPECT_NEAR(first[4], 0.5f, 1e-5f);
        }
        for (const auto& v : m.vertices) EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 2, 1e-4f);
    }
}

TEST(UvSphere, FirstTrianglesOfTheEightSegmentSphere) {
    Mesh m;
    paint::UvSphereFull(8, 8, 1, AddVertex, AddTriangle, &m, 0, 0, 0);
    ASSERT_GE(m.triangles.size(), 2u);
    // A ring has 9 vertices, so 0 and 1 are on the first ring and 9 and 10 right after them on the
    // second. As the first ring is collapsed into the pole, this triangle has no area.
    EXPECT_EQ(m.triangles[0], (std::array<int, 3>{0, 1, 10}));
    EXPECT_EQ(m.triangles[1], (std::array<int, 3>{0, 10, 9}));
}

}  // namespace

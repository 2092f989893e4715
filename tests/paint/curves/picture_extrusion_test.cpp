// Extruded text and relief meshes from small pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "comms/core/image.h"
#include "comms/io/polymesh.h"
#include "paint/curves/picture_extrusion.h"

namespace {

// A w x h picture, black and transparent, with the given pixels white and
// opaque.
comms::cImage Picture(int w, int h, std::initializer_list<std::pair<int, int>> white) {
    comms::cImage image;
    image.Create(comms::cImage::Rgba8, w, h, 1, 1);
    std::memset(image.data, 0, size_t(w) * size_t(h) * 4);
    for (auto [x, y] : white) std::memset(image.data + (size_t(y) * size_t(w) + size_t(x)) * 4, 255, 4);
    return image;
}

struct Counts {
    int triangles = 0, quads = 0, other = 0;
};
Counts CountPolygons(const comms::PolyMesh& mesh) {
    Counts c;
    for (int i = 0; i < mesh.polygons.count; i += mesh.polygons[i].a + 1) {
        const int n = mesh.polygons[i].a;
        (n == 3 ? c.triangles : n == 4 ? c.quads : c.other)++;
    }
    return c;
}

TEST(TextMesh, OnePixelGivesFourTrianglesAFaceAndFourWallsOfSixRows) {
    comms::cImage image = Picture(8, 8, {{3, 4}});
    comms::PolyMesh mesh;
    paint::ExtrudeTextMesh(image, mesh, 8, 4);
    const Counts c = CountPolygons(mesh);
    EXPECT_EQ(c.triangles, 8);   // 4 front, 4 back
    EXPECT_EQ(c.quads, 4 * 6);   // 4 walls of wallRows + 2 quads
    EXPECT_EQ(c.other, 0);
    // The corner and 4 crossings, front and back; 5 wall layers on each crossing.
    EXPECT_EQ(mesh.positions.count, 10 + 4 * 5);
    EXPECT_EQ(mesh.objects.count, 1);

    // The wall layers lie at 0, 0.0125, 0.25, 0.5, 0.75, 0.9875 and 1 of
    // the depth (the third component after normalisation).
    std::vector<float> depths;
    for (int i = 0; i < mesh.positions.count; ++i) depths.push_back(mesh.positions[i].z);
    std::sort(depths.begin(), depths.end());
    depths.erase(std::unique(depths.begin(), depths.end(), [](float a, float b) { return b - a < 1e-6f; }),
                 depths.end());
    ASSERT_EQ(depths.size(), 7u);
    const float span = depths.back() - depths.front();
    const float expected[7] = {0, 0.0125f, 0.25f, 0.5f, 0.75f, 0.9875f, 1};
    for (int k = 0; k < 7; ++k) EXPECT_NEAR((depths[size_t(k)] - depths.front()) / span, expected[k], 1e-4f) << k;
}

TEST(TextMesh, RunsAlongYOverALengthOfOne) {
    // A bar of 6 x 2 pixels and a single dot: the length runs along the
    // picture's columns.
    comms::cImage image = Picture(16, 8, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3},
                                          {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {12, 1}});
    comms::PolyMesh mesh;
    paint::ExtrudeTextMesh(image, mesh, 8, 4);
    ASSERT_GT(mesh.positions.count, 0);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int i = 0; i < mesh.positions.count; ++i)
        for (int a = 0; a < 3; ++a)
            lo[a] = std::min(lo[a], mesh.positions[i][a]), hi[a] = std::max(hi[a], mesh.positions[i][a]);
    EXPECT_NEAR(hi[1] - lo[1], 1.0f, 1e-6f);
    EXPECT_NEAR(lo[1], 0.00013f, 1e-5f);
    EXPECT_NEAR((lo[0] + hi[0]) / 2, 0.0012f, 1e-5f);
    EXPECT_NEAR((lo[2] + hi[2]) / 2, 0.0011f, 1e-5f);
    // Thickness: 8 pixels of depth over the length in pixels.
    EXPECT_GT(hi[2] - lo[2], 0.5f);

    // Nothing inside: no vertices, still the object entry; no size: nothing.
    comms::PolyMesh empty;
    paint::ExtrudeTextMesh(Picture(4, 4, {}), empty, 8, 4);
    EXPECT_EQ(empty.positions.count, 0);
    EXPECT_EQ(empty.objects.count, 1);
    comms::cImage none;
    comms::PolyMesh untouched;
    paint::ExtrudeTextMesh(none, untouched, 8, 4);
    EXPECT_EQ(untouched.objects.count, 0);
}

TEST(ReliefMesh, SmallPicturesAndNarrowOnes) {
    struct Case {
        int w, h;
        std::initializer_list<std::pair<int, int>> white;
        bool solid;
    };
    // A 3 x 3 block inside a 9 x 9 picture is a slab; a picture 2 pixels
    // wide has only border pixels; an empty one has nothing inside.
    const Case cases[] = {
        {9, 9, {{3, 3}, {4, 3}, {5, 3}, {3, 4}, {4, 4}, {5, 4}, {3, 5}, {4, 5}, {5, 5}}, true},
        {2, 9, {{0, 3}, {1, 3}, {0, 4}, {1, 4}}, false},
        {9, 9, {}, false},
    };
    for (const Case& c : cases) {
        comms::PolyMesh mesh;
        paint::ExtrudeReliefMesh(Picture(c.w, c.h, c.white), mesh, 8);
        EXPECT_EQ(mesh.materials.count, 1);
        EXPECT_EQ(mesh.objects.count, 1);
        if (!c.solid) {
            EXPECT_EQ(mesh.positions.count, 0) << c.w;
            EXPECT_EQ(mesh.polygons.count, 0) << c.w;
            continue;
        }
        ASSERT_GT(mesh.positions.count, 0);
        // Front and back vertices in pairs, depth/2 to either side; every
        // corner names a vertex; the outline stays within the smoothed
        // block's cells (grid units, shifted by the two-cell border).
        EXPECT_EQ(mesh.positions.count % 2, 0);
        for (int i = 0; i < mesh.positions.count; i += 2) {
            EXPECT_FLOAT_EQ(mesh.positions[i].z, 4);
            EXPECT_FLOAT_EQ(mesh.positions[i + 1].z, -4);
            for (int a = 0; a < 2; ++a) {
                EXPECT_GT(mesh.positions[i][a], 3.9f);
                EXPECT_LT(mesh.positions[i][a], 8.1f);
            }
        }
        int caps = 0, walls = 0;
        for (int i = 0; i < mesh.polygons.count; i += mesh.polygons[i].a + 1) {
            const int n = mesh.polygons[i].a;
            ASSERT_LE(i + n, mesh.polygons.count - 1);
            for (int k = 1; k <= n; ++k) {
                ASSERT_GE(mesh.polygons[i + k].a, 0);
                ASSERT_LT(mesh.polygons[i + k].a, mesh.positions.count);
            }
            bool allFront = true, allBack = true;
            for (int k = 1; k <= n; ++k) (mesh.polygons[i + k].a % 2 ? allFront : allBack) = false;
            if (allFront || allBack) ++caps;
            else if (n == 4) ++walls;
        }
        // Caps come in front/back pairs; the closed outline has one wall
        // quad per segment.
        EXPECT_GT(caps, 0);
        EXPECT_EQ(caps % 2, 0);
        EXPECT_GE(walls, 8);
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "scene/raster_op.h"
#include "scene/uv_overlap.h"

namespace {

using comms::cVec3;

struct Pixel {
    int x, y;
    float z, b1, b2;
};

class Recorder : public scene::RasterOp {
public:
    void OnPixel(int x, int y, float z, float b1, float b2) override { pixels.push_back({x, y, z, b1, b2}); }
    std::vector<Pixel> pixels;
};

TEST(RasterOp, RowsThenColumnsWithBarycentricWeights) {
    Recorder r;
    r.RasterizeTriangle(cVec3(0, 0, 1), cVec3(4, 0, 3), cVec3(0, 4, 5));
    ASSERT_FALSE(r.pixels.empty());
    for (size_t i = 1; i < r.pixels.size(); ++i) {
        const Pixel& a = r.pixels[i - 1];
        const Pixel& b = r.pixels[i];
        EXPECT_TRUE(a.y < b.y || (a.y == b.y && a.x < b.x));
    }
    // Every covered centre lies inside the triangle and its weights
    // reproduce the centre and the interpolated z.
    for (const Pixel& p : r.pixels) {
        const float cx = p.x + 0.5f, cy = p.y + 0.5001f;
        EXPECT_NEAR(p.b1 * 4.0f, cx, 0.01f);
        EXPECT_NEAR(p.b2 * 4.0f, cy, 0.01f);
        EXPECT_NEAR(p.z, 1 + 2 * p.b1 + 4 * p.b2, 1e-4f);
    }
    // A right triangle of legs 4 covers the 6 pixel centres strictly inside
    // it (3 + 2 + 1).
    EXPECT_EQ(r.pixels.size(), 6u);
}

TEST(RasterOp, ClipKeepsBottomRowButNotRightColumn) {
    Recorder r;
    r.clip = true;
    r.clipRect[2] = 100;
    r.clipRect[3] = 50;
    r.RasterizeTriangle(cVec3(-10, -10, 0), cVec3(300, -10, 0), cVec3(-10, 300, 0));
    int maxX = -1, maxY = -1, minX = 1000, minY = 1000;
    for (const Pixel& p : r.pixels) {
        maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
        minX = std::min(minX, p.x), minY = std::min(minY, p.y);
    }
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(maxX, 99);
    EXPECT_EQ(minY, 0);
    EXPECT_EQ(maxY, 50);
}

TEST(RasterOp, RejectedTrianglesProduceNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const cVec3 bad[] = {cVec3(100000.5f, 0, 0), cVec3(0, inf, 0), cVec3(0, 0, nan)};
    for (const cVec3& v : bad) {
        Recorder r;
        r.RasterizeTriangle(cVec3(0, 0, 0), v, cVec3(0, 5, 0));
        EXPECT_TRUE(r.pixels.empty());
    }
    // 16001 rows: skipped even when the clip would leave only a few rows.
    Recorder tall;
    tall.clip = true;
    tall.clipRect[2] = 10;
    tall.clipRect[3] = 3;
    tall.RasterizeTriangle(cVec3(0, 0, 0), cVec3(10, 0, 0), cVec3(0, 16001, 0));
    EXPECT_TRUE(tall.pixels.empty());
}

TEST(RasterOp, PointModeVisitsTheCornersInOrder) {
    Recorder r;
    r.pointMode = true;
    r.RasterizeTriangle(cVec3(1.5f, 2.5f, 7), cVec3(1.5f, 2.5f, 8), cVec3(1.5f, 2.5f, 9));
    ASSERT_EQ(r.pixels.size(), 3u);
    EXPECT_EQ(r.pixels[0].b1, 0.0f);
    EXPECT_EQ(r.pixels[1].b1, 1.0f);
    EXPECT_EQ(r.pixels[2].b2, 1.0f);
    EXPECT_EQ(r.pixels[2].z, 9.0f);
    EXPECT_EQ(r.pixels[0].x, 1);
    EXPECT_EQ(r.pixels[0].y, 2);
}

TEST(RasterOp, SpanEndsFollowTheSampleOffset) {
    // A span from x = 2.5 to x = 5.5 on every row: pixel 2 (centre on the
    // left end) is covered, pixel 5 (centre on the right end) is not.
    Recorder r;
    r.RasterizeTriangle(cVec3(2.5f, 0, 0), cVec3(5.5f, 0, 0), cVec3(5.5f, 1, 0));
    Recorder q;
    q.RasterizeTriangle(cVec3(2.5f, 0, 0), cVec3(5.5f, 1, 0), cVec3(2.5f, 1, 0));
    // Two halves of one rectangle: together they cover row 0 exactly once.
    std::vector<int> hits(10, 0);
    for (const Pixel& p : r.pixels) ++hits[p.x];
    for (const Pixel& p : q.pixels) ++hits[p.x];
    EXPECT_EQ(hits[1], 0);
    EXPECT_EQ(hits[2], 1);
    EXPECT_EQ(hits[3], 1);
    EXPECT_EQ(hits[4], 1);
    EXPECT_EQ(hits[5], 0);
}

TEST(RastUvIntrs, CountsCoveringsBeyondTheFirst) {
    {
        // The same 6-texel triangle three times: 2 x 6.
        scene::RastUvIntrs r;
        for (int i = 0; i < 3; ++i) r.RasterizeTriangle(cVec3(0, 0, 0), cVec3(4, 0, 0), cVec3(0, 4, 0));
        EXPECT_EQ(r.overlaps, 12);
    }
    {
        // Two 4 x 4 squares offset by (2, 0) share 2 x 4 texels.
        scene::RastUvIntrs r;
        for (float ox : {0.0f, 2.0f}) {
            r.RasterizeTriangle(cVec3(ox, 0, 0), cVec3(ox + 4, 0, 0), cVec3(ox + 4, 4, 0));
            r.RasterizeTriangle(cVec3(ox, 0, 0), cVec3(ox + 4, 4, 0), cVec3(ox, 4, 0));
        }
        EXPECT_EQ(r.overlaps, 8);
    }
    {
        // Coordinates wrap: -1 lands on 511.
        scene::RastUvIntrs r;
        r.OnPixel(-1, 0, 0, 0, 0);
        EXPECT_EQ(r.counters[511], 1);
        r.OnPixel(511, 512, 0, 0, 0);
        EXPECT_EQ(r.counters[511], 2);
        EXPECT_EQ(r.overlaps, 1);
    }
}

}  // namespace

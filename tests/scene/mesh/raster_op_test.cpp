#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "app/reports/call_stack.h"
#include "paint/strokes/stroke_geometry.h"
#include "scene/model/paint_scene.h"
#include "scene/mesh/raster_op.h"
#include "scene/mesh/uv_overlap.h"
#include "tests/support/dialogs.h"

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

TEST(WorldRender, SamplesWrapAndMarkEmptyTexels) {
    scene::WorldRender r;
    r.Resize(1024, 512);
    const float marker = scene::AppScene.DisplayScale * 1e18f;
    EXPECT_EQ(r.xs[0], marker);
    EXPECT_EQ(r.zs[1024 * 512 - 1], marker);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 1024; ++x) {
            r.xs[x + 1024 * y] = float(x);
            r.ys[x + 1024 * y] = float(y);
        }
    // u = 1 reads column 0; v = -0.25 reads row 384.
    EXPECT_EQ(r.Sample(1.0f, 0.0f).x, 0.0f);
    EXPECT_EQ(r.Sample(0.0f, -0.25f).y, 384.0f);
    // Between texels the sample is bilinear, across the wrap too.
    EXPECT_NEAR(r.Sample(2.5f / 1024, 0).x, 2.5f, 1e-4f);
    EXPECT_NEAR(r.Sample(1023.5f / 1024, 0).x, 1023 * 0.5f, 1e-3f);
    EXPECT_EQ(r.Sample(std::numeric_limits<float>::quiet_NaN(), 0).x, marker);

    // The size kept: the same arrays, refilled with the marker.
    float* kept = r.xs;
    r.Resize(1024, 512);
    EXPECT_EQ(r.xs, kept);
    EXPECT_EQ(r.xs[5], marker);
    r.Resize(0, 10);
    EXPECT_EQ(r.xs, nullptr);
    EXPECT_EQ(r.width, 0);
}

TEST(WorldRender, StoresInterpolatedPositionsInsideTheGrid) {
    scene::WorldRender r;
    r.Resize(8, 4);
    const float marker = r.xs[0];
    r.corner0 = cVec3(0, 0, 0);
    r.corner1 = cVec3(10, 0, 0);
    r.corner2 = cVec3(0, 20, 5);
    r.RasterizeTriangle(cVec3(0, 0, 0), cVec3(8, 0, 0), cVec3(0, 8, 0));
    // Texel (1, 1): centre (1.5, 1.5001) -> b1 = 1.5 / 8, b2 = 1.5001 / 8.
    EXPECT_NEAR(r.xs[1 + 8], 10 * 1.5f / 8, 1e-3f);
    EXPECT_NEAR(r.ys[1 + 8], 20 * 1.5001f / 8, 1e-3f);
    EXPECT_NEAR(r.zs[1 + 8], 5 * 1.5001f / 8, 1e-3f);
    EXPECT_EQ(r.xs[7 + 3 * 8], marker);  // outside the triangle
    // Rows y = height and columns x = width are ignored, as are negatives.
    r.OnPixel(8, 0, 0, 0, 0);
    r.OnPixel(0, 4, 0, 0, 0);
    r.OnPixel(-1, 0, 0, 0, 0);
    for (int i = 0; i < 32; ++i) EXPECT_NE(r.xs[i], 0.0f) << i;
}

// ---------------------------------------------------------------- world triangles

// The projection of the pen buffers replaced by window x = x + 1, y = 1 - y
// and depth 2 z (an orthographic identity view of 2 x 2 pixels).
class WorldView : public ::testing::Test {
protected:
    void SetUp() override {
        projection_.width = projection_.height = 2;
        paint::SetScreenProjectionOverride(&projection_);
    }
    void TearDown() override { paint::SetScreenProjectionOverride(nullptr); }
    paint::ScreenProjection projection_;
};

TEST_F(WorldView, LongTrianglesAreCutIntoNByNPieces) {
    struct Case {
        float length;
        size_t pieces;
    };
    for (const Case& c : {Case{32.0f, 1}, Case{32.1f, 4}, Case{96.5f, 16}}) {
        Recorder r;
        r.pointMode = true;  // three calls per conversion
        r.clipRect[2] = r.clipRect[3] = 200;
        r.RasterizeWorldTriangle(cVec3(0, 0, 1), cVec3(c.length, 0, 1), cVec3(c.length / 2, -8, 1));
        EXPECT_EQ(r.pixels.size(), 3 * c.pieces) << c.length;
    }
    // The pieces tile the triangle: filled, they cover what the whole
    // triangle covers when converted at once.
    Recorder pieces;
    pieces.clipRect[2] = pieces.clipRect[3] = 200;
    pieces.RasterizeWorldTriangle(cVec3(0, 0, 1), cVec3(96.5f, 0, 1), cVec3(48, -10, 1));
    Recorder whole;
    whole.RasterizeTriangle(cVec3(1, 1, 2), cVec3(97.5f, 1, 2), cVec3(49, 11, 2));
    std::multiset<std::pair<int, int>> a, b;
    for (const Pixel& p : pieces.pixels) {
        a.insert({p.x, p.y});
        EXPECT_NEAR(p.z, 2.0f, 1e-5f);
    }
    for (const Pixel& p : whole.pixels) b.insert({p.x, p.y});
    EXPECT_GT(b.size(), 400u);
    // Shared piece edges may differ from the whole by rounding, never by more
    // than a handful of pixels.
    std::vector<std::pair<int, int>> diff;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(diff));
    EXPECT_LE(diff.size(), 8u);
}

TEST_F(WorldView, BehindTheCameraOrBesideTheClipDrawsNothing) {
    Recorder r;
    r.clipRect[2] = r.clipRect[3] = 50;
    r.RasterizeWorldTriangle(cVec3(0, 0, 1), cVec3(10, 0, -0.5f), cVec3(0, -10, 1));
    r.RasterizeWorldTriangle(cVec3(60, 0, 1), cVec3(70, 0, 1), cVec3(60, -10, 1));  // right of it
    r.RasterizeWorldTriangle(cVec3(0, 60, 1), cVec3(10, 60, 1), cVec3(0, 55, 1));   // above it
    EXPECT_TRUE(r.pixels.empty());
    r.RasterizeWorldTriangle(cVec3(0, 0, 1), cVec3(10, 0, 1), cVec3(0, -10, 1));
    EXPECT_FALSE(r.pixels.empty());
}

// ---------------------------------------------------------------- fixed point

class GeoRecorder : public scene::RasterOpGeo {
public:
    void OnPixel(int x, int y, float depth, float a, float b) override {
        pixels.push_back({x, y, depth, a, b});
    }
    std::map<std::pair<int, int>, int> Hits() const {
        std::map<std::pair<int, int>, int> h;
        for (const Pixel& p : pixels) ++h[{p.x, p.y}];
        return h;
    }
    std::vector<Pixel> pixels;
};

TEST(RasterOpGeo, SharedEdgesCoveredOnceInEitherWinding) {
    // Quads split along a diagonal, with the split and the outline through
    // lattice points and off them.
    for (const float o : {0.0f, 0.25f, -3.5f, 0.75f}) {
        const cVec3 a(o, o, 0), b(o + 9, o, 0), c(o + 9, o + 7, 0), d(o, o + 7, 0);
        for (bool flip : {false, true}) {
            GeoRecorder r;
            if (flip) {
                r.RasterizeTriangle(a, c, b);
                r.RasterizeTriangle(a, c, d);
            } else {
                r.RasterizeTriangle(a, b, c);
                r.RasterizeTriangle(a, d, c);
            }
            const auto hits = r.Hits();
            for (const auto& [point, count] : hits) EXPECT_EQ(count, 1) << point.first << "," << point.second;
            // Points strictly inside the quad are all there; o = 0 puts the
            // diagonal through (k, k) for k = 1..6 inside.
            for (int y = int(std::floor(o)) + 1; float(y) < o + 7; ++y)
                for (int x = int(std::floor(o)) + 1; float(x) < o + 9; ++x)
                    EXPECT_EQ(hits.count({x, y}), 1u) << o << " " << x << "," << y;
        }
        // One triangle in both windings covers the same points, rows in
        // increasing y, within a row increasing x.
        GeoRecorder p, q;
        p.RasterizeTriangle(a, b, c);
        q.RasterizeTriangle(c, b, a);
        ASSERT_EQ(p.pixels.size(), q.pixels.size());
        for (size_t i = 0; i < p.pixels.size(); ++i) {
            EXPECT_EQ(p.pixels[i].x, q.pixels[i].x);
            EXPECT_EQ(p.pixels[i].y, q.pixels[i].y);
            if (i == 0) continue;
            EXPECT_TRUE(p.pixels[i - 1].y < p.pixels[i].y ||
                        (p.pixels[i - 1].y == p.pixels[i].y && p.pixels[i - 1].x < p.pixels[i].x));
        }
    }
}

TEST(RasterOpGeo, DepthFollowsThePlaneClampedToTheVertexDepths) {
    GeoRecorder r;
    r.RasterizeTriangle(cVec3(0, 0, 1), cVec3(20, 0, 3), cVec3(0, 10, -1));
    ASSERT_FALSE(r.pixels.empty());
    for (const Pixel& p : r.pixels) {
        EXPECT_NEAR(p.z, 1 + 0.1f * p.x - 0.2f * p.y, 1e-5f);
        EXPECT_EQ(p.b1, 0.0f);
        EXPECT_EQ(p.b2, 0.0f);
    }
    // Slivers whose rounded outline admits lattice points beyond the float
    // triangle, where the plane would run far outside the corner depths.
    for (int i = 0; i < 200; ++i) {
        const float t = float(i) * 0.37f;
        GeoRecorder s;
        const cVec3 c0(t, 1.0f + 0.0004f * float(i % 7), 0), c1(t + 40.0003f, 1.0004f, 5),
            c2(t + 20.0f, 1.0009f + 0.0001f * float(i % 5), -5);
        s.RasterizeTriangle(c0, c1, c2);
        for (const Pixel& p : s.pixels) {
            EXPECT_GE(p.z, -5.0f);
            EXPECT_LE(p.z, 5.0f);
        }
    }
}

TEST(RasterOpGeo, BadInputDrawsNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const cVec3 bad[] = {cVec3(1048577.0f, 0, 0), cVec3(0, -1048577.0f, 0), cVec3(nan, 0, 0), cVec3(0, inf, 0),
                         cVec3(0, 0, nan)};
    for (const cVec3& v : bad) {
        GeoRecorder r;
        r.RasterizeTriangle(cVec3(0, 0, 0), v, cVec3(0, 5, 0));
        r.RasterizeTriangle(v, cVec3(0, 0, 0), cVec3(5, 5, 0));
        EXPECT_TRUE(r.pixels.empty());
    }
    GeoRecorder flat;
    flat.RasterizeTriangle(cVec3(0, 0, 0), cVec3(5, 5, 0), cVec3(10, 10, 0));
    EXPECT_TRUE(flat.pixels.empty());
}

TEST(RasterOpGeo, FixedInputMatchesTheFloatForm) {
    const cVec3 c[3] = {cVec3(0.25f, 0.5f, 2), cVec3(12.75f, 3.0f, 4), cVec3(4.5f, 9.25f, 0)};
    GeoRecorder byFloat;
    byFloat.RasterizeTriangle(c[0], c[1], c[2]);
    for (int bits : {11, 14, 16}) {
        scene::FixedTriangle t{};
        for (int i = 0; i < 3; ++i) {
            t.v[i].x = int32_t(std::ldexp(c[i].x, bits));
            t.v[i].y = int32_t(std::ldexp(c[i].y, bits));
            t.v[i].z = c[i].z;
        }
        t.fractionBits = bits;
        GeoRecorder byFixed;
        byFixed.RasterizeTriangleFixed(t);
        ASSERT_EQ(byFixed.pixels.size(), byFloat.pixels.size()) << bits;
        for (size_t i = 0; i < byFixed.pixels.size(); ++i) {
            EXPECT_EQ(byFixed.pixels[i].x, byFloat.pixels[i].x);
            EXPECT_EQ(byFixed.pixels[i].y, byFloat.pixels[i].y);
            EXPECT_NEAR(byFixed.pixels[i].z, byFloat.pixels[i].z, 1e-5f);
        }
    }
}

TEST(RasterOpGeo, TooFewFractionBitsIsReported) {
    app::ResetAssertionCountForTesting();
    testing_support::ScriptedDialogs dialogs;
    int boxes = 0;
    dialogs.message = [&boxes](const win32::MessageBoxRequest& r) {
        boxes += r.caption == "Assertion!";
        return 4;  // Retry
    };
    scene::FixedTriangle t{};
    t.v[1].x = 100 << 10;
    t.v[2].y = 100 << 10;
    t.fractionBits = 10;
    GeoRecorder r;
    r.RasterizeTriangleFixed(t);
    EXPECT_TRUE(r.pixels.empty());
    EXPECT_EQ(boxes, 1);  // the assertion report's box
    app::ResetAssertionCountForTesting();
}

// ---------------------------------------------------------------- island masks

struct MaskPixel {
    int x, y;
    float value;
    bool edge;
};

class MaskRecorder : public scene::Rasterizator {
public:
    void OnPixel(int x, int y, float value) override { pixels.push_back({x, y, value, edgePixel}); }
    std::vector<MaskPixel> pixels;
};

TEST(Rasterizator, ThinTrianglesAreCaughtByTheColumnPass) {
    // Thinner than a pixel across the rows: the row at y = 5 samples at 5.5,
    // above the whole triangle.
    MaskRecorder r;
    r.RasterizeTriangle(cVec3(0.2f, 5.1f, 1), cVec3(10.0f, 5.3f, 1), cVec3(0.2f, 5.3f, 1));
    std::set<int> columns;
    for (const MaskPixel& p : r.pixels) {
        EXPECT_EQ(p.y, 5);
        EXPECT_EQ(p.value, 1.0f);
        columns.insert(p.x);
    }
    for (int x = 0; x <= 9; ++x) EXPECT_EQ(columns.count(x), 1u) << x;
    // The three corners come between the passes, flagged as edge pixels.
    ASSERT_GE(r.pixels.size(), 3u);
}

TEST(Rasterizator, DilationWidensSpansAndFlagsTheirEnds) {
    const cVec3 a(2.3f, 1.2f, 0), b(12.6f, 3.1f, 10), c(5.4f, 9.8f, 20);
    MaskRecorder plain, wide;
    wide.dilation = 1.0f;
    plain.RasterizeSpans(a, b, c, false);
    wide.RasterizeSpans(a, b, c, false);
    std::map<int, std::pair<int, int>> p, w;  // row -> (first, last)
    auto spans = [](const MaskRecorder& r, std::map<int, std::pair<int, int>>& out) {
        for (const MaskPixel& px : r.pixels) {
            auto it = out.find(px.y);
            if (it == out.end()) {
                out[px.y] = {px.x, px.x};
                EXPECT_TRUE(px.edge);
            } else {
                it->second.second = px.x;
            }
        }
        for (const MaskPixel& px : r.pixels)
            EXPECT_EQ(px.edge, px.x == out[px.y].first || px.x == out[px.y].second);
    };
    spans(plain, p);
    spans(wide, w);
    ASSERT_EQ(p.size(), w.size());
    for (const auto& [row, span] : p) {
        EXPECT_EQ(w[row].first, span.first - 1) << row;
        EXPECT_EQ(w[row].second, span.second + 1) << row;
    }
    // Values stay between the ends' values.
    for (const MaskPixel& px : wide.pixels) {
        EXPECT_GE(px.value, 0.0f);
        EXPECT_LE(px.value, 20.0f);
    }
    // A row through the bottom vertex alone has one crossing and still a
    // pixel; the corner calls are edge pixels.
    MaskRecorder tip;
    tip.RasterizeTriangle(cVec3(4.0f, 0.0f, 0), cVec3(8.0f, 4.0f, 0), cVec3(0.0f, 4.0f, 0));
    bool rowZero = false;
    for (const MaskPixel& px : tip.pixels) rowZero |= px.y == 0;
    EXPECT_TRUE(rowZero);
    MaskRecorder corners;
    corners.RasterizeTriangle(cVec3(3.5f, 2.0f, 7), cVec3(3.5f, 2.0f, 8), cVec3(3.5f, 2.0f, 9));
    ASSERT_GE(corners.pixels.size(), 3u);
    int cornerCalls = 0;
    for (const MaskPixel& px : corners.pixels) cornerCalls += px.edge && px.value >= 7.0f;
    EXPECT_GE(cornerCalls, 3);
}

}  // namespace

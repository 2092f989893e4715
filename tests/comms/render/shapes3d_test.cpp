// 3D gizmo shapes and the ground grid, read back from the recorded draws.

#include "comms/render/shapes3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "tests/comms/render/recording_renderer.h"

using namespace comms;
using render_testing::RecordingRenderer;

namespace {

struct CV {
    float x, y, z;
    uint8_t c[4];
    cVec3 P() const { return {x, y, z}; }
};

const cColor kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1);

class Shapes : public ::testing::Test {
protected:
    void SetUp() override {
        // Looking down -z from (0, 0, 10).
        const float viewport[4] = {0, 0, 640, 480};
        camera.SetLookAt(cVec3(0, 0, 10), cVec3(0, 0, 0), 60, viewport, 0.1f, 100);
        cRender::SetCurrentCamera(&camera);
    }
    void TearDown() override { cRender::SetCurrentCamera(nullptr); }
    const render_testing::RecordedDraw& Last() { return r.draws.back(); }
    // The triangle's normal (from its winding) dotted with the camera forward.
    float Facing(const render_testing::RecordedDraw& d, int t) {
        const cVec3 a = d.Vertex<CV>(int(d.indices[3 * t])).P(), b = d.Vertex<CV>(int(d.indices[3 * t + 1])).P(),
                    c = d.Vertex<CV>(int(d.indices[3 * t + 2])).P();
        return cVec3::Cross(b - a, c - a).Dot(camera.forward);
    }
    RecordingRenderer r;
    cViewer camera;
};

}  // namespace

TEST_F(Shapes, ArcFanSectorsAndWinding) {
    DrawArcFan3D(cVec3(0, 0, 0), 2, cVec3(1, 0, 0), cVec3(0, 1, 0), kRed, kGreen, 10);
    ASSERT_EQ(r.draws.size(), 2u);
    const auto& fill = r.draws[0];
    const auto& outline = r.draws[1];
    EXPECT_EQ(r.ShaderKey(fill.shader), "Colored|");
    EXPECT_EQ(fill.primitive, PrimTriangles);
    EXPECT_EQ(fill.vertexCount, 11);
    EXPECT_EQ(fill.indices.size(), 27u);
    EXPECT_EQ(outline.primitive, PrimLineStrip);
    EXPECT_EQ(outline.vertexCount, 12);
    EXPECT_EQ(fill.Vertex<CV>(1).c[1], 255);   // fill colour
    EXPECT_EQ(outline.Vertex<CV>(1).c[0], 255);  // outline colour
    EXPECT_NEAR(fill.Vertex<CV>(10).y, 2, 1e-5f);
    const float first = Facing(fill, 0);
    for (int t = 0; t < 9; ++t) EXPECT_EQ(Facing(fill, t) > 0, first > 0);

    r.Clear();
    DrawArcFan3D(cVec3(0, 0, 0), 2, cVec3(0, 1, 0), cVec3(1, 0, 0), kRed, kGreen, 10);
    ASSERT_EQ(r.draws.size(), 2u);
    for (int t = 0; t < 9; ++t) EXPECT_EQ(Facing(r.draws[0], t) > 0, first > 0) << t;

    // Steps of no size draw nothing; a tiny angle still makes one sector.
    r.Clear();
    DrawArcFan3D(cVec3(0, 0, 0), 2, cVec3(1, 0, 0), cVec3(0, 1, 0), kRed, kGreen, 0);
    DrawArcFan3D(cVec3(0, 0, 0), 2, cVec3(1, 0, 0), cVec3(0, 1, 0), kRed, kGreen, -5);
    EXPECT_TRUE(r.draws.empty());
    DrawArcFan3D(cVec3(0, 0, 0), 2, cVec3(1, 0, 0), cVec3(1, 0.001f, 0), kRed, kGreen, 10);
    ASSERT_EQ(r.draws.size(), 2u);
    EXPECT_EQ(r.draws[0].vertexCount, 3);
}

TEST_F(Shapes, ArcsDrawOneSegmentPerDegree) {
    struct Case {
        float start, end;
        int segments;
    };
    const Case cases[] = {{0, 0.4f, 1}, {0, 90, 90}, {30, 30, 1}, {10, 370, 360}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        r.Clear();
        DrawArc3D(cVec3(1, 2, 3), 5, cVec3(0, 1, 0), kRed, c.start, c.end);
        ASSERT_EQ(r.draws.size(), 1u);
        EXPECT_EQ(Last().primitive, PrimLines);
        EXPECT_EQ(Last().vertexCount, 2 * c.segments);
        for (int i = 0; i < Last().vertexCount; ++i) {
            const cVec3 p = Last().Vertex<CV>(i).P();
            EXPECT_NEAR((p - cVec3(1, 2, 3)).Length(), 5, 1e-4f);
            EXPECT_NEAR(p.y, 2, 1e-4f);
        }
    }
    // The 90 degree arc ends a quarter turn from where it starts.
    DrawArc3D(cVec3(0, 0, 0), 1, cVec3(0, 1, 0), kRed, 0, 90);
    const cVec3 a = Last().Vertex<CV>(0).P(), b = Last().Vertex<CV>(179).P();
    EXPECT_NEAR(a.Dot(b), 0, 1e-4f);
}

TEST_F(Shapes, ConeAndBoxTopology) {
    DrawCone3D(cVec3(0, 5, 0), cVec3(0, 2, 0), 1, 3, kRed, 8);
    ASSERT_EQ(r.draws.size(), 1u);
    EXPECT_EQ(Last().vertexCount, 10);
    EXPECT_EQ(Last().indices.size(), 48u);
    EXPECT_NEAR(Last().Vertex<CV>(0).y, 2, 1e-5f);  // base centre = apex - length x axis
    EXPECT_NEAR(Last().Vertex<CV>(1).y, 5, 1e-5f);
    for (int i = 2; i < 10; ++i) {
        const cVec3 p = Last().Vertex<CV>(i).P();
        EXPECT_NEAR((p - cVec3(0, 2, 0)).Length(), 1, 1e-4f);
    }
    EXPECT_EQ((std::vector<uint32_t>(Last().indices.begin(), Last().indices.begin() + 6)),
              (std::vector<uint32_t>{0, 3, 2, 2, 3, 1}));
    EXPECT_EQ(Last().indices[42], 0u);
    EXPECT_EQ(Last().indices[43], 2u);  // the last base triangle wraps to R0
    r.Clear();
    DrawCone3D(cVec3(0, 5, 0), cVec3(0, 2, 0), 1, 3, kRed, 0);
    EXPECT_TRUE(r.draws.empty());

    DrawBox3D(cVec3(1, 1, 1), 2, kRed, cQuat(0, 0, 0, 1));
    ASSERT_EQ(r.draws.size(), 1u);
    EXPECT_EQ(Last().vertexCount, 8);
    EXPECT_EQ(Last().indices.size(), 36u);
    EXPECT_FLOAT_EQ(Last().Vertex<CV>(0).x, 0);
    EXPECT_FLOAT_EQ(Last().Vertex<CV>(6).z, 2);
    // A quarter turn about y moves corner c1 (h, -h, -h) onto another corner.
    const float s = std::sqrt(0.5f);
    DrawBox3D(cVec3(0, 0, 0), 2, kRed, cQuat(0, s, 0, s));
    const cVec3 c1 = Last().Vertex<CV>(1).P();
    EXPECT_NEAR(std::fabs(c1.x), 1, 1e-5f);
    EXPECT_NEAR(std::fabs(c1.z), 1, 1e-5f);
    EXPECT_NEAR(c1.y, -1, 1e-5f);
}

TEST_F(Shapes, MarkersFaceTheCamera) {
    const cVec3 points[2] = {{0, 0, 0}, {3, 0, 0}};
    DrawMarkers3D(points, 2, 2, kRed);
    ASSERT_EQ(r.draws.size(), 1u);
    EXPECT_EQ(Last().vertexCount, 8);
    EXPECT_EQ(Last().indices, (std::vector<uint32_t>{0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6}));
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(Last().Vertex<CV>(i).z, 0, 1e-5f);
    EXPECT_NEAR(Last().Vertex<CV>(0).x, -1, 1e-5f);
    EXPECT_NEAR(Last().Vertex<CV>(0).y, 1, 1e-5f);
    EXPECT_NEAR(Last().Vertex<CV>(7).x, 4, 1e-5f);
}

TEST_F(Shapes, FacingCircleDrawsTheNearHalf) {
    // A circle in the y = 0 plane seen from the side (the eye above the plane
    // would see it all): from (0, 0, 10) the near half has z > 0.
    DrawFacingCircle3D(cVec3(0, 0, 0), 2, cVec3(0, 1, 0), kRed, 16);
    ASSERT_FALSE(r.draws.empty());
    EXPECT_LE(r.draws.size(), 9u);
    for (const auto& d : r.draws) {
        EXPECT_EQ(d.primitive, PrimLines);
        const cVec3 m = (d.Vertex<CV>(0).P() + d.Vertex<CV>(1).P()) * 0.5f;
        EXPECT_GT(m.z, -1e-4f);
    }
    // Face on in perspective every point's outward direction leads away from
    // the eye: nothing is drawn.
    r.Clear();
    DrawFacingCircle3D(cVec3(0, 0, 0), 2, cVec3(0, 0, 1), kRed, 16);
    EXPECT_TRUE(r.draws.empty());
    DrawFacingCircle3D(cVec3(0, 0, 0), 2, cVec3(0, 1, 0), kRed, 0);
    EXPECT_TRUE(r.draws.empty());
}

TEST(Grid, DefaultsAndValidation) {
    GridParams p;
    p.extent = 0.5f, p.axisHeight = 0, p.majorSpacing = -1, p.subdivisions = 0;
    p.Validate();
    EXPECT_FLOAT_EQ(p.extent, 20);
    EXPECT_FLOAT_EQ(p.axisHeight, 20);
    EXPECT_FLOAT_EQ(p.majorSpacing, 5);
    EXPECT_EQ(p.subdivisions, 1);
}

TEST(Grid, LineCounts) {
    RecordingRenderer r;
    struct Case {
        const char* what;
        GridParams params;
        int vertices;
    };
    GridParams defaults, oneSub, none, small, minorOnly;
    oneSub.subdivisions = 1;
    none.showAxes = none.showMajor = none.showMinor = false;
    small.extent = 0.5f;
    minorOnly.showAxes = minorOnly.showMajor = false;
    const Case cases[] = {
        {"defaults", defaults, 170},
        {"one subdivision", oneSub, 170 - 16 * 8},
        {"extent 0.5 becomes 20", small, 170},
        {"minor only", minorOnly, 16 * 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r.Clear();
        cRender::DrawGrid(c.params);
        ASSERT_EQ(r.draws.size(), 1u);
        EXPECT_EQ(r.draws[0].primitive, PrimLines);
        EXPECT_EQ(r.draws[0].vertexCount, c.vertices);
        EXPECT_EQ(r.ShaderKey(r.draws[0].shader), "Colored|");
    }
    // Axes in order after the minor lines: -X, -Z black, +X red, +Y green, +Z blue.
    cRender::DrawGrid(GridParams());
    const auto& d = r.draws.back();
    const CV& negX = d.Vertex<CV>(128 + 1);
    EXPECT_FLOAT_EQ(negX.x, -20);
    EXPECT_EQ(negX.c[0], 0);
    EXPECT_EQ(negX.c[3], 255);
    EXPECT_EQ(d.Vertex<CV>(128 + 5).c[0], 255);
    const CV& y = d.Vertex<CV>(128 + 7);
    EXPECT_FLOAT_EQ(y.y, 20);
    EXPECT_EQ(y.c[1], 255);
    EXPECT_EQ(d.Vertex<CV>(128 + 9).c[2], 255);
    EXPECT_EQ(d.Vertex<CV>(0).c[0], 128);    // minor grey
    EXPECT_EQ(d.Vertex<CV>(169).c[0], 105);  // major grey
    EXPECT_FLOAT_EQ(d.Vertex<CV>(0).z, 1);   // first minor line at d = 1
    // Every flag off: nothing drawn, no shader asked for.
    r.Clear();
    cRender::DrawGrid(none);
    EXPECT_TRUE(r.draws.empty());
    EXPECT_TRUE(r.requests.empty());
}

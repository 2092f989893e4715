/*
 * Runs the overlay drawing functions against a recording renderer and checks the lines, triangles,
 * meshes and state changes they ask for. Recorder fills the overlay slots of kernel_hooks with a
 * simple projection, so world units equal pixels while its scale is 1 and expected coordinates can
 * be worked out by hand. Its call log shows the order of state changes and flushes. OverlayFixture
 * installs it and restores the hook table after each test; the last test empties the slots
 * instead.
 */
#include "app/overlaydraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "app/fontpages.h"
#include "app/kernel_hooks.h"

namespace {

using comms::cVec3;

struct Line {
    float x1, y1, x2, y2;
    uint32_t c1, c2;
};

// A recording render facade: orthographic projection dropping z (scaled by
// `scale`), camera looking along +z.
struct Recorder {
    // The records are static because the slot lambdas capture nothing and have no object to write
    // to.
    static inline std::vector<Line> lines;
    static inline std::vector<std::string> calls;
    static inline std::vector<cVec3> triangle;
    static inline float scale = 1.0f;
    static inline std::map<std::string, std::vector<float>> constants;
    static inline int meshVertices = 0, meshIndices = 0, meshesMade = 0;

    // The mesh counters are not cleared here, because meshes may be kept from one draw to the
    // next. Tests must compare meshesMade with an earlier reading, not with a fixed number.
    static void Install() {
        lines.clear();
        calls.clear();
        triangle.clear();
        constants.clear();
        scale = 1.0f;
        auto& o = app::kernel_hooks::Get().overlay;
        o.flush = [] { calls.push_back("flush"); };
        o.setDepthTest = [](bool on) { calls.push_back(on ? "depth on" : "depth off"); };
        o.resetShaderOverride = [] { calls.push_back("reset shader"); };
        o.addLine2D = [](float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2) {
            lines.push_back({x1, y1, x2, y2, c1, c2});
            calls.push_back("line");
        };
        o.addWorldTriangle = [](const cVec3& a, const cVec3& b, const cVec3& c, uint32_t) {
            triangle = {a, b, c};
            calls.push_back("triangle");
        };
        o.worldToScreenClipped = [](cVec3* p) { *p = cVec3(p->x * scale, p->y * scale, p->z); };
        o.worldToScreenCopy = [](const cVec3& p) { return cVec3(p.x * scale, p.y * scale, p.z); };
        o.cameraAxes = [](cVec3* f, cVec3* r, cVec3* u) {
            *f = cVec3(0, 0, 1);
            *r = cVec3(1, 0, 0);
            *u = cVec3(0, 1, 0);
            return true;
        };
        o.sceneLightDirection = [](cVec3* l) {
            *l = cVec3(0, 0, 2);
            return true;
        };
        // A grid of 8 by 8 gives 9 * 9 = 81 vertices and 2 * 8 * 8 = 128 triangles.
        o.sphereCounts = [](int nu, int nv, int* v, int* t) {
            *v = (nu + 1) * (nv + 1);
            *t = 2 * nu * nv;
            return true;
        };
        // Emits exactly as many vertices and triangles as sphereCounts announces. The positions
        // are dummies, and every triangle uses indices 0, 1 and 2, which exist in any grid of at
        // least one cell.
        o.sphereGenerate = [](int nu, int nv, float, float, float, float, float,
                              void (*vertex)(void*, const float*, float, float), void (*tri)(void*, int, int, int),
                              void* user) {
            for (int i = 0; i < (nu + 1) * (nv + 1); ++i) {
                const float p[3] = {float(i), 0, 0};
                vertex(user, p, 0, 0);
            }
            for (int i = 0; i < 2 * nu * nv; ++i) tri(user, 0, 1, 2);
        };
        o.loadShader = [](const char* name) { return std::string(name) == "sphere" ? 5 : -1; };
        o.createMesh = [](const float*, int vertices, const uint16_t*, int indices, int shader) {
            meshVertices = vertices;
            meshIndices = indices;
            ++meshesMade;
            // The counter is already raised here, so the first mesh gets handle 41. A shader other
            // than the one loadShader gives for "sphere" makes the creation fail.
            return shader == 5 ? 40 + meshesMade : -1;
        };
        o.drawMesh = [](int mesh) { calls.push_back("draw " + std::to_string(mesh)); };
        o.setShader = [](int s) { calls.push_back("shader " + std::to_string(s)); };
        o.getShaderConstant = [](int, const char* name) {
            std::string n = name;
            return n == "Sphere" ? 1 : n == "Color" ? 2 : -1;  // no "LDir" in this shader
        };
        // Turns the constant's number back into its name, matching the numbers getShaderConstant
        // hands out, so tests can look values up by name.
        o.setShaderVector4 = [](int c, const float* v) {
            constants[c == 1 ? "Sphere" : "Color"] = std::vector<float>(v, v + 4);
        };
        o.setShaderVector3 = [](int, const cVec3& v) { constants["LDir"] = {v.x, v.y, v.z}; };
        o.setCullMode = [](int m) { calls.push_back("cull " + std::to_string(m)); };
    }
};

struct OverlayFixture : ::testing::Test {
    app::kernel_hooks::Table saved;
    void SetUp() override {
        saved = app::kernel_hooks::Get();
        Recorder::Install();
    }
    void TearDown() override { app::kernel_hooks::Get() = saved; }
};

// The segment count is the radius cut to a whole number and held between 8 and 4096: 40.9 gives
// 40, while 3 and -5 give 8. NaN must land on the lower bound and infinity on the upper one, since
// neither can be converted to an integer.
TEST_F(OverlayFixture, CircleSegmentsAndClosure) {
    struct Case {
        float r;
        int segments;
    } cases[] = {{3, 8}, {40.9f, 40}, {-5, 8}, {1e30f, 4096}, {std::numeric_limits<float>::quiet_NaN(), 8},
                 {std::numeric_limits<float>::infinity(), 4096}};
    for (const Case& c : cases) {
        Recorder::lines.clear();
        Recorder::calls.clear();
        app::DrawCircle2D(100, 50, c.r, 0xFF00FF00u);
        ASSERT_EQ(int(Recorder::lines.size()), c.segments) << c.r;
        EXPECT_EQ(Recorder::calls.front(), "depth off");
        EXPECT_EQ(Recorder::calls.back(), "flush");
    }
    Recorder::lines.clear();
    app::DrawCircle2D(100, 50, 40.9f, 7);
    const Line& first = Recorder::lines.front();
    const Line& last = Recorder::lines.back();
    // The circle starts on the +x side of its centre: 100 + 40.9.
    EXPECT_FLOAT_EQ(first.x1, 140.9f);
    EXPECT_FLOAT_EQ(first.y1, 50);
    EXPECT_NEAR(last.x2, first.x1, 1e-3f);
    EXPECT_NEAR(last.y2, first.y1, 1e-3f);
    // Exact equality is meant: each segment starts from the very value the previous one ended
    // with, so no gap can open.
    for (size_t i = 1; i < Recorder::lines.size(); ++i) EXPECT_EQ(Recorder::lines[i].x1, Recorder::lines[i - 1].x2);
}

TEST_F(OverlayFixture, ArrowHeadSizes) {
    app::DrawArrow2D(0, 0, 20, 0, 1, 2, 2);
    ASSERT_EQ(Recorder::lines.size(), 3u);
    const Line& shaft = Recorder::lines[0];
    EXPECT_EQ(shaft.c1, 1u);
    EXPECT_EQ(shaft.c2, 2u);
    // The head is drawn as one stroke through the tip: the first line runs from one barb to the
    // tip, the second from the tip to the opposite barb. Both have the shaft's end colour.
    const Line& a = Recorder::lines[1];
    const Line& b = Recorder::lines[2];
    EXPECT_FLOAT_EQ(a.x1, 12);  // 8 back along the shaft
    EXPECT_FLOAT_EQ(std::fabs(a.y1), 4);  // 4 to the side
    EXPECT_FLOAT_EQ(a.x2, 20);
    EXPECT_FLOAT_EQ(b.x1, 20);
    EXPECT_FLOAT_EQ(b.x2, 12);
    EXPECT_FLOAT_EQ(b.y2, -a.y1);
    EXPECT_EQ(a.c1, 2u);
    EXPECT_EQ(b.c2, 2u);
    // Unlike the circle, the arrow leaves the depth test as it finds it.
    EXPECT_EQ(std::count(Recorder::calls.begin(), Recorder::calls.end(), "depth off"), 0);
    EXPECT_EQ(Recorder::calls.back(), "flush");
    // A zero-length arrow draws no NaN.
    Recorder::lines.clear();
    app::DrawArrow2D(5, 5, 5, 5, 1, 2, 2);
    for (const Line& l : Recorder::lines) EXPECT_FALSE(std::isnan(l.x1) || std::isnan(l.y2));
}

TEST_F(OverlayFixture, ThickLineIsEightParallelLines) {
    app::DrawThickLine3D(cVec3(0, 0, 5), cVec3(10, 0, 5), 3, 4);
    ASSERT_EQ(Recorder::lines.size(), 8u);
    // The sums show that the eight offsets cancel out, so the bundle stays centred on the
    // requested line.
    float sx = 0, sy = 0;
    for (int i = 0; i < 8; ++i) {
        const Line& l = Recorder::lines[i];
        EXPECT_FLOAT_EQ(l.x1, app::kThickLineOffsets[i].x);
        EXPECT_FLOAT_EQ(l.y1, app::kThickLineOffsets[i].y);
        EXPECT_FLOAT_EQ(l.x2 - l.x1, 10);
        EXPECT_FLOAT_EQ(l.y2 - l.y1, 0);
        sx += l.x1;
        sy += l.y1;
    }
    EXPECT_NEAR(sx, 0, 1e-5f);
    EXPECT_NEAR(sy, 0, 1e-5f);
    // The lines are only queued; this function does not flush.
    EXPECT_TRUE(std::find(Recorder::calls.begin(), Recorder::calls.end(), "flush") == Recorder::calls.end());
}

TEST_F(OverlayFixture, CircleThreeDimensional) {
    app::DrawCircle3D(cVec3(0, 0, 0), cVec3(0, 0, 0), 2, 9);  // zero normal: faces the camera
    ASSERT_EQ(Recorder::lines.size(), 32u);
    // Facing the camera, the circle lies in the xy plane, so each segment starts 2 from the
    // origin.
    for (const Line& l : Recorder::lines) EXPECT_NEAR(std::hypot(l.x1, l.y1), 2, 1e-5f);
    Recorder::lines.clear();
    // With its normal along x the circle lies in the yz plane. The projection drops z, so x is 0
    // everywhere and only a vertical line is left.
    app::DrawCircle3D(cVec3(0, 0, 0), cVec3(1, 0, 0), 2, 9);  // seen edge on
    ASSERT_EQ(Recorder::lines.size(), 32u);
    for (const Line& l : Recorder::lines) EXPECT_NEAR(l.x1, 0, 1e-5f);
}

TEST_F(OverlayFixture, ArrowHeadReachesBackToTheTailAtMost) {
    // Tail 10 pixels from the tip, size 30: k is capped at 8, the base is the tail.
    app::DrawArrowHead3D(cVec3(0, 0, 0), cVec3(10, 0, 0), 30, 5);
    ASSERT_EQ(Recorder::triangle.size(), 3u);
    // The first corner is the tip and the other two are the base corners, so their midpoint is the
    // point on the shaft where the head begins.
    const cVec3 base = (Recorder::triangle[1] + Recorder::triangle[2]) * 0.5f;
    EXPECT_NEAR(base.x, 0, 1e-4f);
    EXPECT_NEAR(base.y, 0, 1e-4f);
    EXPECT_FLOAT_EQ(Recorder::triangle[0].x, 10);
    // Half-width size / 4 pixels.
    EXPECT_NEAR((Recorder::triangle[1] - base).Length(), 30.0f / 20.0f / 0.2f, 1e-3f);
    EXPECT_EQ(Recorder::calls.front(), "reset shader");
    EXPECT_EQ(Recorder::calls.back(), "flush");
    // A shorter head: size 4 on a 10-pixel shaft.
    app::DrawArrowHead3D(cVec3(0, 0, 0), cVec3(10, 0, 0), 4, 5);
    const cVec3 base2 = (Recorder::triangle[1] + Recorder::triangle[2]) * 0.5f;
    // The uncapped head is as long as its size: 10 - 4 = 6.
    EXPECT_NEAR(base2.x, 6, 1e-4f);
    // Degenerate: nothing.
    Recorder::triangle.clear();
    app::DrawArrowHead3D(cVec3(1, 1, 1), cVec3(1, 1, 1), 4, 5);
    // The two points differ in the world but fall on one pixel, so testing the world distance
    // alone would not catch this.
    app::DrawArrowHead3D(cVec3(1, 1, 0), cVec3(1, 1, 9), 4, 5);  // along the view: zero on screen
    EXPECT_TRUE(Recorder::triangle.empty());
}

TEST_F(OverlayFixture, DebugSphereAndMarker) {
    app::DrawDebugSphere(1, 2, 3, 4, 0x80112233u, false);
    EXPECT_EQ(Recorder::meshVertices, 81);
    // Three indices for each of the 128 triangles.
    EXPECT_EQ(Recorder::meshIndices, 3 * 128);
    EXPECT_EQ(Recorder::constants["Sphere"], (std::vector<float>{1, 2, 3, 4}));
    const auto& c = Recorder::constants["Color"];
    ASSERT_EQ(c.size(), 4u);
    EXPECT_FLOAT_EQ(c[0], 0x11 / 255.0f);  // first and third exchanged
    EXPECT_FLOAT_EQ(c[1], 0x22 / 255.0f);
    EXPECT_FLOAT_EQ(c[2], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(c[3], 0x80 / 255.0f);
    EXPECT_EQ(Recorder::constants.count("LDir"), 0u);  // not in the shader: skipped
    // Culling is switched before anything else and put back last, so later drawing is not
    // affected.
    EXPECT_EQ(Recorder::calls.front(), "cull 1");
    EXPECT_EQ(Recorder::calls.back(), "cull 0");
    const int made = Recorder::meshesMade;
    app::DrawDebugSphere(0, 0, 0, 1, 0, false);  // kept
    EXPECT_EQ(Recorder::meshesMade, made);
    app::DrawDebugSphere(0, 0, 0, 1, 0, true);
    // The last argument selects a finer mesh, 21 * 21 vertices, which is made in addition to the
    // coarse one.
    EXPECT_EQ(Recorder::meshVertices, 441);
    EXPECT_EQ(Recorder::meshesMade, made + 1);

    // The marker's world radius follows the projection's scale.
    for (float scale : {1.0f, 4.0f}) {
        Recorder::scale = scale;
        app::DrawDebugMarker(0, 0, 0, 10, 0);
        // The radius is given in pixels: 10 pixels at scale 4 need a world radius of 2.5.
        EXPECT_FLOAT_EQ(Recorder::constants["Sphere"][3] * scale, 10) << scale;
    }
}

TEST_F(OverlayFixture, RestoreAndPolylines) {
    // Any value but -1 will do here; it makes the reset visible.
    app::CurrentGlyphPage = 12;
    app::RestoreDefaultRenderState();
    EXPECT_EQ(Recorder::calls, (std::vector<std::string>{"flush", "flush", "reset shader"}));
    EXPECT_EQ(app::CurrentGlyphPage, -1);
    Recorder::calls.clear();
    // Lists of no point and of one point draw nothing; after that n points give n - 1 lines, so
    // the polyline is not closed.
    comms::cList<comms::cVec2> pts;
    app::DrawPolyline2D(pts, 1);
    pts.Add({0, 0});
    app::DrawPolyline2D(pts, 1);
    EXPECT_TRUE(Recorder::lines.empty());
    pts.Add({1, 0});
    pts.Add({1, 1});
    app::DrawPolyline2D(pts, 1);
    EXPECT_EQ(Recorder::lines.size(), 2u);
    comms::cList<cVec3> p3;
    p3.Add(cVec3(1, 1, 1));
    p3.Add(cVec3(2, 3, 1));
    Recorder::scale = 2;
    Recorder::lines.clear();
    app::DrawPolyline3D(p3, 1);
    ASSERT_EQ(Recorder::lines.size(), 1u);
    EXPECT_FLOAT_EQ(Recorder::lines[0].x2, 4);
    // While this slot answers true the points are used as they are: x stays 2 instead of becoming
    // 2 * 2.
    app::kernel_hooks::Get().overlay.paintReceiver2DActive = [] { return true; };
    Recorder::lines.clear();
    app::DrawPolyline3D(p3, 1);
    EXPECT_FLOAT_EQ(Recorder::lines[0].x2, 2);  // not projected
}

TEST(OverlayAbsent, NothingHappensWithoutARenderer) {
    // This test has no fixture, so it saves and restores the table itself. With every overlay slot
    // empty, simply reaching the end is the result being checked.
    app::kernel_hooks::Table saved = app::kernel_hooks::Get();
    app::kernel_hooks::Get().overlay = {};
    app::DrawCircle2D(1, 1, 5, 0);
    app::DrawArrowHead3D(cVec3(0, 0, 0), cVec3(1, 0, 0), 5, 0);
    app::DrawDebugMarker(0, 0, 0, 10, 0);
    app::DrawDebugSphere(0, 0, 0, 1, 0, true);
    app::kernel_hooks::Get() = saved;
    SUCCEED();
}

}  // namespace

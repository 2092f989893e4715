/*
 * Checks the app's overlay drawing (2D circles, arrows and polylines, 3D lines and arrow heads,
 * debug spheres) by running it through the real render system over a renderer that records instead
 * of drawing. The fixture sets a tiny viewport and a plain scaling projection, so expected pixels
 * can be worked out by hand. Each test draws, then reads back the recorded batches, queued
 * vertices, buffers and shader constants. The render system's queues, the camera, the projection
 * override and the light are global, so the fixture sets or saves them before a test and puts them
 * back afterwards. The last test runs without the fixture and relies on that cleanup.
 */
#include "app/frame/overlay_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/services/font_pages.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_geometry.h"
#include "tests/comms/render/recording_renderer.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using comms::cVec3;

// One 2D segment with its ends in view pixels, y down, and a colour for each end packed by Argb.
struct Line {
    float x1, y1, x2, y2;
    uint32_t c1, c2;
};

// The recording renderer with vertex and index buffers (the sphere meshes are
// static meshes), their indexed draws, and shader constants that can be
// missing.
struct OverlayRenderer : render_testing::RecordingRenderer {
    struct MeshDraw {
        // The shader and cull state in force at the moment of the draw, so a state put back
        // afterwards can still be checked.
        int shader, indices, cull;
    };
    // Names for which GetShaderConstant answers -1, whichever shader is asked.
    std::set<std::string> missingConstants;
    std::vector<int> vertexBufferBytes, indexBufferCounts;
    std::vector<MeshDraw> meshDraws;

    int CreateVertexBuffer(const void*, int size) override {
        vertexBufferBytes.push_back(size);
        // The size is stored first, so handles run 101, 102 and so on, while index buffers start
        // at 201; the two kinds stay apart for fewer than 100 vertex buffers.
        return 100 + int(vertexBufferBytes.size());
    }
    int CreateIndexBuffer(const void*, int count, int) override {
        indexBufferCounts.push_back(count);
        return 200 + int(indexBufferCounts.size());
    }
    void DrawIndexedBuffers(int, int, int count) override { meshDraws.push_back({bound, count, cull}); }
    int GetShaderConstant(int shader, const char* name) override {
        if (missingConstants.count(name)) return -1;
        return RecordingRenderer::GetShaderConstant(shader, name);
    }
};

// Packs bytes stored as r, g, b, a into 0xAARRGGBB: {0x11, 0x22, 0x33, 0x80} becomes 0x80112233.
// The alpha byte is widened to unsigned before the shift, since a shift by 24 could otherwise
// reach the sign bit of an int.
uint32_t Argb(const uint8_t c[4]) {
    return uint32_t(c[3]) << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
}

// The real renderer facade over the recording renderer; the camera's viewport
// and the stroke engine's projection are both 2 x 2 pixels, the projection
// scaled by `scale`: a world point (x, y) is the view pixel (s x + 1, 1 - s y).
// The camera looks along +z.
struct OverlayFixture : ::testing::Test {
    // Held by pointer so that a test can destroy the renderer midway and put another in its place.
    std::unique_ptr<OverlayRenderer> renderer;
    comms::cViewer viewer;
    // Its address is given to the stroke engine, so it is a member and outlives SetScale; TearDown
    // withdraws it.
    paint::ScreenProjection projection;
    // The light direction is a global that the sphere test overwrites; this copy restores it.
    float savedLight[3];

    void SetUp() override {
        comms::RenderSystem::ResetForNewRenderer();
        renderer = std::make_unique<OverlayRenderer>();
        const float viewport[4] = {0, 0, 2, 2};
        std::copy(viewport, viewport + 4, viewer.params.viewport);
        viewer.forward = cVec3(0, 0, 1);
        viewer.right = cVec3(1, 0, 0);
        viewer.up = cVec3(0, 1, 0);
        comms::cRender::SetCurrentCamera(&viewer);
        SetScale(1);
        std::copy(voxel::LightDirection, voxel::LightDirection + 3, savedLight);
    }
    void TearDown() override {
        std::copy(savedLight, savedLight + 3, voxel::LightDirection);
        paint::SetScreenProjectionOverride(nullptr);
        comms::cRender::SetCurrentCamera(nullptr);
        // Vertices still queued would otherwise show up in the next test, and OverlayAbsent
        // expects both queues empty.
        comms::RenderSystem::ScreenLines().count = 0;
        comms::RenderSystem::WorldTriangles().count = 0;
        renderer.reset();
        comms::RenderSystem::ResetForNewRenderer();
    }
    void SetScale(float s) {
        projection = {comms::cMat4::Identity, 2, 2, 1};
        // Only x and y are scaled; z passes through and w stays 1, so there is no perspective. At
        // scale 2 the world point (0.5, 0.75) lands on pixel (2, -0.5).
        projection.viewProjection.m[0] = s;
        projection.viewProjection.m[5] = s;
        paint::SetScreenProjectionOverride(&projection);
    }
    // 2D lines drawn (flushed) and still queued, in view pixels (y down).
    std::vector<Line> Lines() const {
        // Flushed lines come first, then the queued ones, so a test can read its lines whether or
        // not the call flushed them.
        std::vector<Line> out;
        auto add = [&](const comms::ColoredVertex& a, const comms::ColoredVertex& b) {
            // Batch vertices count y from the bottom; subtracting from the viewport height of 2
            // turns them over. A line asked for at y = 50 is stored at -48 and reads back as 50.
            out.push_back({a.x, 2 - a.y, b.x, 2 - b.y, Argb(a.color), Argb(b.color)});
        };
        for (const auto& d : renderer->draws) {
            // Lines drawn with another shader, for example through a leftover shader override, are
            // not counted.
            if (d.primitive != comms::PrimLines || renderer->ShaderKey(d.shader).find("LinesPointsUI|") == std::string::npos)
                continue;
            for (int i = 0; i + 1 < d.vertexCount; i += 2)
                add(d.Vertex<comms::ColoredVertex>(i), d.Vertex<comms::ColoredVertex>(i + 1));
        }
        const auto& q = comms::RenderSystem::ScreenLines();
        for (int i = 0; i + 1 < q.count; i += 2) add(q[i], q[i + 1]);
        return out;
    }
    bool LinesQueued() const { return comms::RenderSystem::ScreenLines().count > 0; }
    // The depth state of every drawn 2D line batch (-1: no depth test).
    std::vector<int> LineDepthStates() const {
        // There is one entry per batch, not per line, so comparing with a single -1 also proves
        // that everything went out in one draw.
        std::vector<int> out;
        for (const auto& d : renderer->draws)
            if (d.primitive == comms::PrimLines) out.push_back(d.depthState);
        return out;
    }
    // The world triangles drawn (flushed), three corners each.
    std::vector<cVec3> WorldTriangleCorners() const {
        // The key test leaves out triangles drawn with an override shader, and triangles still
        // queued are not seen at all.
        std::vector<cVec3> out;
        for (const auto& d : renderer->draws) {
            const std::string key = renderer->ShaderKey(d.shader);
            if (d.primitive != comms::PrimTriangles || key.find("RenderSystem|") == std::string::npos ||
                key.find("WORLD_SPACE") == std::string::npos)
                continue;
            for (int i = 0; i < d.vertexCount; ++i) {
                const auto& v = d.Vertex<comms::BatchVertex>(i);
                out.push_back(cVec3(v.x, v.y, v.z));
            }
        }
        return out;
    }
    void Clear() {
        renderer->Clear();
        // Only the line queue is emptied here; queued world triangles stay.
        comms::RenderSystem::ScreenLines().count = 0;
    }
};

TEST_F(OverlayFixture, CircleSegmentsAndClosure) {
    struct Case {
        float r;
        // The expected counts fit the radius cut to a whole number and held within 8 to 4096: 40.9
        // gives 40, 3 and -5 rise to 8, 1e30 and infinity stop at 4096. NaN must land on the lower
        // bound.
        int segments;
    } cases[] = {{3, 8}, {40.9f, 40}, {-5, 8}, {1e30f, 4096}, {std::numeric_limits<float>::quiet_NaN(), 8},
                 {std::numeric_limits<float>::infinity(), 4096}};
    for (const Case& c : cases) {
        Clear();
        app::DrawCircle2D(100, 50, c.r, 0xFF00FF00u);
        ASSERT_EQ(int(Lines().size()), c.segments) << c.r;
        EXPECT_FALSE(LinesQueued()) << c.r;  // flushed
        EXPECT_EQ(LineDepthStates(), std::vector<int>{-1}) << c.r;  // drawn without the depth test
    }
    Clear();
    app::DrawCircle2D(100, 50, 40.9f, 0xFF000007u);
    const std::vector<Line> lines = Lines();
    const Line& first = lines.front();
    const Line& last = lines.back();
    // The circle starts at angle zero, on the right: 100 + 40.9.
    EXPECT_FLOAT_EQ(first.x1, 140.9f);
    EXPECT_FLOAT_EQ(first.y1, 50);
    EXPECT_EQ(first.c1, 0xFF000007u);
    // The closing point may differ from the start by rounding, so it gets a tolerance; inner
    // joints must match exactly, as a gap there would show.
    EXPECT_NEAR(last.x2, first.x1, 1e-3f);
    EXPECT_NEAR(last.y2, first.y1, 1e-3f);
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].x1, lines[i - 1].x2);
}

TEST_F(OverlayFixture, ArrowHeadSizes) {
    app::DrawArrow2D(0, 0, 20, 0, 0xFF000001u, 0xFF000002u, 2);
    const std::vector<Line> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    const Line& shaft = lines[0];
    EXPECT_EQ(shaft.c1, 0xFF000001u);
    EXPECT_EQ(shaft.c2, 0xFF000002u);
    const Line& a = lines[1];
    const Line& b = lines[2];
    // The head is two strokes, one running into the tip and one out of it, both in the tip's
    // colour.
    EXPECT_FLOAT_EQ(a.x1, 12);  // 8 back along the shaft
    EXPECT_FLOAT_EQ(std::fabs(a.y1), 4);  // 4 to the side
    EXPECT_FLOAT_EQ(a.x2, 20);
    EXPECT_FLOAT_EQ(b.x1, 20);
    EXPECT_FLOAT_EQ(b.x2, 12);
    // Which side comes first is left open; the two strokes only have to lie on opposite sides of
    // the shaft.
    EXPECT_FLOAT_EQ(b.y2, -a.y1);
    EXPECT_EQ(a.c1, 0xFF000002u);
    EXPECT_EQ(b.c2, 0xFF000002u);
    EXPECT_FALSE(LinesQueued());
    EXPECT_NE(LineDepthStates(), std::vector<int>{-1});  // the depth test is left alone
    // A zero-length arrow draws no NaN.
    Clear();
    // With both ends equal, a direction found by dividing by the length would be 0 / 0.
    app::DrawArrow2D(5, 5, 5, 5, 1, 2, 2);
    for (const Line& l : Lines()) EXPECT_FALSE(std::isnan(l.x1) || std::isnan(l.y2));
}

TEST_F(OverlayFixture, ThickLineIsEightParallelLinesBetweenProjectedPoints) {
    SetScale(2);
    app::DrawThickLine3D(cVec3(0, 0, 0.5f), cVec3(5, 0, 0.5f), 3, 4);
    EXPECT_TRUE(LinesQueued());  // left for the caller's flush
    const std::vector<Line> lines = Lines();
    ASSERT_EQ(lines.size(), 8u);
    float sx = 0, sy = 0;
    for (int i = 0; i < 8; ++i) {
        const Line& l = lines[i];
        // The world origin projects to pixel (1, 1), so taking 1 away leaves the offset of this
        // parallel line.
        EXPECT_NEAR(l.x1 - 1, app::kThickLineOffsets[i].x, 1e-5f);
        EXPECT_NEAR(l.y1 - 1, app::kThickLineOffsets[i].y, 1e-5f);
        EXPECT_NEAR(l.x2 - l.x1, 10, 1e-5f);  // 5 world units at scale 2
        EXPECT_NEAR(l.y2 - l.y1, 0, 1e-5f);
        sx += l.x1 - 1;
        sy += l.y1 - 1;
    }
    // The offsets add up to zero, which keeps the thick line centred on the thin one.
    EXPECT_NEAR(sx, 0, 1e-5f);
    EXPECT_NEAR(sy, 0, 1e-5f);
    EXPECT_TRUE(renderer->draws.empty());
}

TEST_F(OverlayFixture, CircleThreeDimensional) {
    app::DrawCircle3D(cVec3(0, 0, 0.5f), cVec3(0, 0, 0), 0.5f, 9);  // zero normal: faces the camera
    std::vector<Line> lines = Lines();
    ASSERT_EQ(lines.size(), 32u);
    for (const Line& l : lines) EXPECT_NEAR(std::hypot(l.x1 - 1, l.y1 - 1), 0.5f, 1e-5f);
    Clear();
    // A normal along x puts the circle in the y-z plane, so every point has x = 0 and projects to
    // pixel x = 1.
    app::DrawCircle3D(cVec3(0, 0, 0.5f), cVec3(1, 0, 0), 0.25f, 9);  // seen edge on
    lines = Lines();
    ASSERT_EQ(lines.size(), 32u);
    for (const Line& l : lines) EXPECT_NEAR(l.x1, 1, 1e-5f);
    EXPECT_EQ(LineDepthStates(), std::vector<int>{-1});
}

TEST_F(OverlayFixture, ArrowHeadReachesBackToTheTailAtMost) {
    // Tail 10 pixels from the tip, size 30: k is capped at 8, the base is the tail.
    comms::RenderSystem::SetShaderOverride(0);
    app::DrawArrowHead3D(cVec3(0, 0, 0), cVec3(10, 0, 0), 30, 0xFF000005u);
    std::vector<cVec3> t = WorldTriangleCorners();  // drawn with the batch's own shader
    ASSERT_EQ(t.size(), 3u);
    // Corner 0 is the tip; the other two span the base, so their midpoint is where the head ends
    // on the shaft.
    const cVec3 base = (t[1] + t[2]) * 0.5f;
    EXPECT_NEAR(base.x, 0, 1e-4f);
    EXPECT_NEAR(base.y, 0, 1e-4f);
    EXPECT_FLOAT_EQ(t[0].x, 10);
    // Half-width size / 4 pixels.
    EXPECT_NEAR((t[1] - base).Length(), 30.0f / 20.0f / 0.2f, 1e-3f);
    // A shorter head: size 4 on a 10-pixel shaft.
    Clear();
    app::DrawArrowHead3D(cVec3(0, 0, 0), cVec3(10, 0, 0), 4, 5);
    t = WorldTriangleCorners();
    ASSERT_EQ(t.size(), 3u);
    // Here the cap does not apply: the base lies 4 pixels behind the tip, at 10 - 4 = 6.
    EXPECT_NEAR(((t[1] + t[2]) * 0.5f).x, 6, 1e-4f);
    // Degenerate: nothing.
    Clear();
    app::DrawArrowHead3D(cVec3(1, 1, 1), cVec3(1, 1, 1), 4, 5);
    // The ends differ only in z, the viewing direction, so they share one pixel although the world
    // length is 9.
    app::DrawArrowHead3D(cVec3(1, 1, 0), cVec3(1, 1, 9), 4, 5);  // along the view: zero on screen
    // WorldTriangleCorners sees only flushed triangles; without this flush a wrongly queued head
    // would go unnoticed.
    comms::RenderSystem::FlushAll();
    EXPECT_TRUE(WorldTriangleCorners().empty());
}

TEST_F(OverlayFixture, DebugSphereAndMarker) {
    // The length of 2 is deliberate input for LDir, which must come out with length 1.
    voxel::LightDirection[0] = 0, voxel::LightDirection[1] = 0, voxel::LightDirection[2] = 2;
    app::DrawDebugSphere(1, 2, 3, 4, 0x80112233u, false);
    ASSERT_EQ(renderer->vertexBufferBytes.size(), 1u);
    EXPECT_EQ(renderer->vertexBufferBytes[0], 81 * 32);  // 9 x 9 vertices of position, normal, u, v
    // The 9 x 9 vertices enclose 8 x 8 quads, or 128 triangles of three indices each.
    EXPECT_EQ(renderer->indexBufferCounts, std::vector<int>{3 * 128});
    ASSERT_EQ(renderer->meshDraws.size(), 1u);
    const auto& draw = renderer->meshDraws[0];
    EXPECT_EQ(renderer->ShaderKey(draw.shader).substr(0, 7), "sphere|");
    EXPECT_EQ(draw.indices, 3 * 128);
    EXPECT_EQ(draw.cull, 1);
    EXPECT_EQ(renderer->cull, 0);  // put back
    EXPECT_EQ(renderer->Constant("Sphere"), (std::vector<float>{1, 2, 3, 4}));
    const auto c = renderer->Constant("Color");
    ASSERT_EQ(c.size(), 4u);
    EXPECT_FLOAT_EQ(c[0], 0x11 / 255.0f);  // first and third exchanged
    EXPECT_FLOAT_EQ(c[1], 0x22 / 255.0f);
    EXPECT_FLOAT_EQ(c[2], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(c[3], 0x80 / 255.0f);
    // The light, camera space to world through the camera's axes, reversed.
    EXPECT_EQ(renderer->Constant("LDir"), (std::vector<float>{0, 0, -1}));
    viewer.forward = cVec3(1, 0, 0);
    viewer.right = cVec3(0, 0, -1);
    // Emptied so that the values read next can only come from the next draw.
    renderer->constants.clear();
    app::DrawDebugSphere(0, 0, 0, 1, 0, false);  // the mesh is kept
    EXPECT_EQ(renderer->vertexBufferBytes.size(), 1u);
    EXPECT_EQ(renderer->meshDraws.size(), 2u);
    // The camera-space light (0, 0, 2) follows the forward axis, now +x; normalised and reversed
    // it is (-1, 0, 0).
    EXPECT_EQ(renderer->Constant("LDir"), (std::vector<float>{-1, 0, 0}));
    // A constant the shader lacks is skipped.
    renderer->missingConstants = {"LDir"};
    renderer->constants.clear();
    app::DrawDebugSphere(0, 0, 0, 1, 0, false);
    EXPECT_TRUE(renderer->Constant("LDir").empty());
    EXPECT_FALSE(renderer->Constant("Sphere").empty());
    app::DrawDebugSphere(0, 0, 0, 1, 0, true);
    ASSERT_EQ(renderer->vertexBufferBytes.size(), 2u);
    // The last argument selects a finer mesh of 21 x 21 vertices, kept apart from the coarse one,
    // hence a second buffer.
    EXPECT_EQ(renderer->vertexBufferBytes[1], 441 * 32);

    // The marker's world radius follows the projection's scale.
    viewer.forward = cVec3(0, 0, 1);
    viewer.right = cVec3(1, 0, 0);
    for (float scale : {1.0f, 4.0f}) {
        SetScale(scale);
        app::DrawDebugMarker(0, 0, 0.5f, 10, 0);
        // The radius is asked for in pixels, so at scale 4 the world radius is 2.5.
        EXPECT_FLOAT_EQ(renderer->Constant("Sphere")[3] * scale, 10) << scale;
    }
}

TEST_F(OverlayFixture, ANewRendererGetsSpheresOfItsOwn) {
    app::DrawDebugSphere(0, 0, 0, 1, 0, false);
    ASSERT_EQ(renderer->vertexBufferBytes.size(), 1u);
    // The old renderer goes before the reset and the new one comes after it, the same order as
    // between two tests.
    renderer.reset();
    comms::RenderSystem::ResetForNewRenderer();
    renderer = std::make_unique<OverlayRenderer>();
    app::DrawDebugSphere(0, 0, 0, 1, 0, false);
    EXPECT_EQ(renderer->vertexBufferBytes.size(), 1u);  // made again for this renderer
    EXPECT_EQ(renderer->meshDraws.size(), 1u);
}

TEST_F(OverlayFixture, ASphereWithoutItsShaderIsNotDrawn) {
    struct NoSphereShader : OverlayRenderer {
        int GetShader(const char* name, int format, const char* defines) override {
            // -1 is the answer for a shader that could not be had; other shaders still load as
            // usual.
            if (std::string(name).find("sphere") != std::string::npos) return -1;
            return OverlayRenderer::GetShader(name, format, defines);
        }
    };
    renderer.reset();
    comms::RenderSystem::ResetForNewRenderer();
    renderer = std::make_unique<NoSphereShader>();
    app::DrawDebugSphere(0, 0, 0, 1, 0, true);
    // No mesh may be built either, and the cull state must not be left changed.
    EXPECT_TRUE(renderer->vertexBufferBytes.empty());
    EXPECT_TRUE(renderer->meshDraws.empty());
    EXPECT_EQ(renderer->cull, 0);
}

TEST_F(OverlayFixture, RestoreAndPolylines) {
    app::CurrentGlyphPage = 12;
    comms::RenderSystem::QueueScreenLine(0, 0, 1, 1, 0, 1, 1);
    comms::RenderSystem::SetShaderOverride(0);
    app::RestoreDefaultRenderState();
    // Holds only that the queue is empty; the lines after it show that the shader override was
    // removed.
    EXPECT_FALSE(LinesQueued());
    // The override is gone: the next flush draws with the batch's own shader.
    renderer->draws.clear();
    comms::RenderSystem::QueueScreenLine(0, 0, 1, 1, 0, 1, 1);
    comms::RenderSystem::Flush(false, false, true, false);
    ASSERT_EQ(renderer->draws.size(), 1u);
    EXPECT_EQ(renderer->ShaderKey(renderer->draws[0].shader), "LinesPointsUI|");
    EXPECT_EQ(app::CurrentGlyphPage, -1);
    Clear();
    comms::cList<comms::cVec2> pts;
    app::DrawPolyline2D(pts, 1);
    pts.Add({0, 0});
    // Neither an empty list nor a single point has a segment to draw.
    app::DrawPolyline2D(pts, 1);
    EXPECT_TRUE(Lines().empty());
    pts.Add({1, 0});
    pts.Add({1, 1});
    app::DrawPolyline2D(pts, 1);
    // Three points give two segments: the polyline is left open.
    EXPECT_EQ(Lines().size(), 2u);
    EXPECT_FALSE(LinesQueued());
    comms::cList<cVec3> p3;
    p3.Add(cVec3(0.25f, 0.25f, 0.5f));
    p3.Add(cVec3(0.5f, 0.75f, 0.5f));
    SetScale(2);
    Clear();
    app::DrawPolyline3D(p3, 1);
    const std::vector<Line> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    // At scale 2, x = 0.25 gives 1.5 and x = 0.5 gives 2, while y = 0.75 gives 1 - 1.5 = -0.5,
    // above the viewport but not clipped here.
    EXPECT_FLOAT_EQ(lines[0].x1, 1.5f);
    EXPECT_FLOAT_EQ(lines[0].x2, 2);
    EXPECT_FLOAT_EQ(lines[0].y2, -0.5f);
}

TEST(OverlayAbsent, NothingHappensWithoutARenderer) {
    // A renderer left behind by an earlier test would make the checks below meaningless, so the
    // test stops here.
    ASSERT_EQ(comms::cRender::GetRenderer(), nullptr);
    app::DrawCircle2D(1, 1, 5, 0);
    app::DrawThickLine3D(cVec3(0, 0, 0), cVec3(1, 0, 0), 1, 1);
    app::DrawArrowHead3D(cVec3(0, 0, 0), cVec3(1, 0, 0), 5, 0);
    app::DrawDebugMarker(0, 0, 0, 10, 0);
    app::DrawDebugSphere(0, 0, 0, 1, 0, true);
    // The calls must not even queue vertices, since a renderer created later could then draw them.
    EXPECT_EQ(comms::RenderSystem::ScreenLines().count, 0);
    EXPECT_EQ(comms::RenderSystem::WorldTriangles().count, 0);
    app::CurrentGlyphPage = 3;
    app::RestoreDefaultRenderState();
    // The glyph page is forgotten even when there is no renderer to restore.
    EXPECT_EQ(app::CurrentGlyphPage, -1);
}

}  // namespace

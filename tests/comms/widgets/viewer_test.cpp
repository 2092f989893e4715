/*
 * Checks the camera by projecting known points and comparing pixels, depths and matrix elements.
 * Tests change `params` and then call UpdateCamera, which rebuilds the matrices; SetLookAt and
 * SetProjectionOffset need no such call. The renderer kind comes from the global widget hooks, so
 * the test that sets that hook also clears it.
 */
#include "comms/widgets/viewer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "comms/widgets/widget_hooks.h"

using namespace comms;

namespace {
// Divides by w, which a perspective matrix needs; the point must not lie in the plane of the eye,
// where w is 0.
cVec3 Project(const cMat4& m, const cVec3& p) {
    cVec4 r = m.TransformPoint(p);
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}
}  // namespace

TEST(Viewer, DefaultCameraMapsCentreAndRaysAlongMinusZ) {
    cViewer v;
    EXPECT_FLOAT_EQ(v.params.fov, 67.5f);
    EXPECT_FLOAT_EQ(v.params.nearZ, 0.1f);
    EXPECT_FLOAT_EQ(v.params.farZ, 2000.0f);
    EXPECT_FLOAT_EQ(v.params.viewport[2], 640.0f);
    cVec3 px = Project(v.worldToPixel, {0, 0, -10});
    EXPECT_NEAR(px.x, 320, 1e-3f);
    EXPECT_NEAR(px.y, 240, 1e-3f);
    cSeg ray;
    v.GetRay(ray, {320, 240});
    cVec3 d = ray.dir;
    EXPECT_NEAR(d.z, -1, 1e-5f);
    EXPECT_NEAR(d.x, 0, 1e-5f);
    // A point to the right lands right of centre and up lands above.
    EXPECT_GT(Project(v.worldToPixel, {1, 0, -10}).x, 320);
    // Pixel y grows upwards, so a higher point has a larger y.
    EXPECT_GT(Project(v.worldToPixel, {0, 1, -10}).y, 240);
    EXPECT_FALSE(v.IsOutsideFrustum({0, 0, -10}));
    EXPECT_TRUE(v.IsOutsideFrustum({0, 0, 10}));
    // 3000 units ahead lies beyond the default far distance of 2000.
    EXPECT_TRUE(v.IsOutsideFrustum({0, 0, -3000}));
}

TEST(Viewer, OrthoDepthAndInfiniteFar) {
    cViewer v;
    v.params.orthographic = true;
    v.params.orthoDepth = 100;
    v.UpdateCamera();
    // The orthographic depth range reaches 100 units to both sides of the eye: 0 is 100 behind it
    // and 1 is 100 ahead.
    EXPECT_NEAR(Project(v.projection, {0, 0, -100}).z, 1, 1e-5f);
    EXPECT_NEAR(Project(v.projection, {0, 0, 100}).z, 0, 1e-5f);
    cSeg ray;
    v.GetRay(ray, {10, 10});
    // Orthographic rays are parallel, so even a pixel near the corner gives the forward vector.
    EXPECT_TRUE(ray.end - ray.start == v.forward);

    cViewer inf;
    inf.params.infiniteFar = true;
    inf.UpdateCamera();
    // At distance d the depth is 0.999 - 0.1999 / d: -1 at the near distance 0.1, and approaching
    // 0.999 far away, so it never reaches 1.
    EXPECT_FLOAT_EQ(inf.projection.m[10], -0.999f);
    EXPECT_FLOAT_EQ(inf.projection.m[14], -1.999f * 0.1f);
    EXPECT_FLOAT_EQ(inf.projection.m[11], -1.0f);
}

TEST(Viewer, OffsetShiftsHalfAPixel) {
    cViewer v;
    float before = Project(v.worldToPixel, {0, 0, -10}).x;
    v.SetProjectionOffset(1, 0);
    float after = Project(v.worldToPixel, {0, 0, -10}).x;
    EXPECT_NEAR(after - before, 0.5f, 1e-3f);
}

namespace {
int g_kind = 2;
int Kind() { return g_kind; }
}  // namespace

TEST(Viewer, ClipPlaneLosesOneOnOpenGlOnly) {
    widget_hooks::Get().getRendererKind = Kind;
    cViewer dx, gl;
    for (cViewer* v : {&dx, &gl}) {
        v->params.clipPlaneEnabled = true;
        v->params.clipPlane[0] = 0, v->params.clipPlane[1] = 0, v->params.clipPlane[2] = 1, v->params.clipPlane[3] = 5;
    }
    // The kind is read during UpdateCamera, so it must be set before each call.
    g_kind = 2;
    dx.UpdateCamera();
    g_kind = 1;
    gl.UpdateCamera();
    widget_hooks::Get().getRendererKind = nullptr;
    // Clip z = c . (x, y, z, w): only the factor of view z changes, since the
    // perspective's w is -z.
    for (int i = 0; i < 16; ++i) {
        if (i == 10) continue;
        EXPECT_NEAR(dx.projection.m[i], gl.projection.m[i], 1e-4f) << i;
    }
    EXPECT_NEAR(std::fabs(gl.projection.m[10] - dx.projection.m[10]), 1.0f, 1e-4f);
}

TEST(Viewer, StatesLookAtFrustumAndTinyViewports) {
    cViewer v;
    // PushState saves the parameters, and PopState brings back the field of view and eye changed
    // in between.
    v.PushState();
    v.params.fov = 30;
    v.params.eye = cVec3(1, 2, 3);
    v.UpdateCamera();
    v.PopState();
    EXPECT_FLOAT_EQ(v.params.fov, 67.5f);
    EXPECT_TRUE(v.params.eye == cVec3(0, 0, 0));
    v.PopState();  // empty: nothing happens
    EXPECT_EQ(v.savedStates.count, 0);

    float vp[4] = {0, 0, 100, 100};
    v.SetLookAt({0, 0, 10}, {0, 0, 0}, 60, vp, 1, 100);
    cVec3 c = Project(v.worldToPixel, {0, 0, 0});
    EXPECT_NEAR(c.x, 50, 1e-3f);
    EXPECT_NEAR(c.y, 50, 1e-3f);
    v.SetLookAt({0, 10, 0}, {0, 0, 0}, 60, vp, 1, 100);  // straight down: the fallback axis
    c = Project(v.worldToPixel, {0, 0, 0});
    EXPECT_NEAR(c.x, 50, 1e-3f);

    cFrustum f;
    v.GetFrustum(f, 50);
    // Plane normals point outwards: a point inside is negative against all planes. The origin is
    // 10 units ahead, between the near distance 1 and the given 50.
    for (const cFrustumPlane& p : f.planes) EXPECT_LT(p.normal.Dot({0, 0, 0}) + p.d, 0);
    cVec3 behind = v.params.eye - v.forward;
    EXPECT_GT(f.planes[0].normal.Dot(behind) + f.planes[0].d, 0);

    cViewer z;
    // A viewport without width or height has no aspect ratio and no invertible pixel scale, yet
    // both matrices must stay finite.
    z.params.viewport[2] = 0;
    z.params.viewport[3] = 0;
    z.UpdateCamera();
    for (float e : z.worldToPixel.m) EXPECT_TRUE(std::isfinite(e));
    for (float e : z.pixelToWorld.m) EXPECT_TRUE(std::isfinite(e));
}

// The camera path of rendered frame sequences.
#include <gtest/gtest.h>

#include <cmath>

#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "scene/picks/camera_shortcut.h"
#include "voxel/settings/camera_path.h"
#include "voxel/settings/render_params.h"

namespace voxel {
namespace {

using comms::cVec3;

// Checks how a camera path is built from keys and applied to the current camera. With no key or a
// single one, Build makes an orbit of the view; with more, the path runs through the saved views.
// Apply takes a position from 0 to 1 and moves the current camera, so the tests read their results
// from the fixture's camera. SetUp must install that camera before a path is used.
class CameraPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        camera.params.eye = cVec3(0, 20, 100);
        camera.UpdateCamera();
        comms::cRender::SetCurrentCamera(&camera);
        RenderParamsInstance().CCW = 0;
    }
    void TearDown() override {
        // The global pointer refers to a member of this fixture, so it is cleared before the
        // fixture is destroyed.
        comms::cRender::SetCurrentCamera(nullptr);
        RenderParamsInstance().CCW = 0;
    }
    // The camera's angle about the vertical axis, in degrees.
    float Angle() const { return std::atan2(camera.params.eye.x, camera.params.eye.z) * 57.29578f; }
    static void Near(const cVec3& a, const cVec3& b, float tol) {
        EXPECT_NEAR(a.x, b.x, tol);
        EXPECT_NEAR(a.y, b.y, tol);
        EXPECT_NEAR(a.z, b.z, tol);
    }
    // Adds the saved view at eye (the camera's other settings) as a key.
    void AddView(CameraPath& path, const cVec3& eye) const {
        scene::CameraShortcut s;
        s.Camera = camera.params;
        s.Camera.eye = eye;
        path.AddShortcutKey(s);
    }
    comms::cViewer camera;
};

TEST_F(CameraPathTest, OrbitTurnsOnceAboutTheVerticalAxisFromTheCurrentView) {
    const cVec3 start = camera.params.eye, forward = camera.forward, up = camera.up;
    for (const bool ccw : {false, true}) {
        // Both directions must start from the same view, and the first pass leaves the camera
        // where its last Apply put it.
        camera.params.eye = start;
        camera.params.orientation = comms::cQuat{0, 0, 0, 1};
        camera.UpdateCamera();
        RenderParamsInstance().CCW = ccw;
        CameraPath path;
        ASSERT_TRUE(path.Build(false));
        EXPECT_EQ(path.keyPositions.Count(), 0);  // generated keys are not kept
        path.Apply(0);
        Near(camera.params.eye, start, 1e-3f);
        Near(camera.forward, forward, 2e-3f);
        Near(camera.up, up, 2e-3f);
        float previous = Angle(), turned = 0;
        for (int f = 1; f <= 360; ++f) {
            path.Apply(float(f) / 360.0f);
            float step = Angle() - previous;
            // atan2 jumps between 180 and -180 degrees. Going from 179.5 to -179.5 gives -359,
            // which becomes a step of 1 after adding 360.
            if (step > 180) step -= 360;
            if (step < -180) step += 360;
            ASSERT_NEAR(std::fabs(step), 1.0f, 0.1f) << f;
            turned += step;
            previous = Angle();
            ASSERT_NEAR(camera.params.eye.y, 20.0f, 1e-2f);
            // The starting eye (0, 20, 100) lies 100 from the vertical axis at height 20, and the
            // orbit has to keep both.
            ASSERT_NEAR(std::hypot(camera.params.eye.x, camera.params.eye.z), 100.0f, 0.5f) << f;
        }
        EXPECT_NEAR(std::fabs(turned), 360.0f, 0.5f);
        // Static, so the signed turn of the first pass is still there in the second; opposite
        // turns give a negative product.
        static float firstDirection = 0;
        if (!ccw) firstDirection = turned;
        else EXPECT_LT(firstDirection * turned, 0);  // the other way round
    }
}

TEST_F(CameraPathTest, SavedViewsAreTheKeysAndOneViewIsTooFew) {
    const cVec3 a(0, 0, 100), b(100, 0, 0);
    {
        CameraPath path;
        AddView(path, a);
        // Adding a view as a key also makes it the current view, so the eye moves from (0, 20,
        // 100) to a exactly.
        Near(camera.params.eye, a, 0);
        ASSERT_TRUE(path.Build(false));  // one key: the orbit of the view
        path.Apply(0.25f);
        EXPECT_NEAR(std::hypot(camera.params.eye.x, camera.params.eye.z), 100.0f, 0.5f);
    }
    CameraPath open;
    AddView(open, a);
    AddView(open, b);
    ASSERT_TRUE(open.Build(false));
    open.Apply(0);
    Near(camera.params.eye, a, 1e-3f);
    open.Apply(1);
    Near(camera.params.eye, b, 1e-3f);

    CameraPath closed;
    AddView(closed, a);
    AddView(closed, b);
    ASSERT_TRUE(closed.Build(true));
    // Closing adds a leg from b back to a. The two legs are equally long, so b falls at 0.5 and
    // the path ends where it began.
    closed.Apply(0.5f);
    Near(camera.params.eye, b, 1e-3f);
    closed.Apply(1);
    Near(camera.params.eye, a, 1e-3f);
}

TEST_F(CameraPathTest, KeysWithoutLengthFailAndEqualParametersGiveNoNumberless) {
    CameraPath same;
    AddView(same, cVec3(5, 5, 5));
    AddView(same, cVec3(5, 5, 5));
    // Both keys share one place, so the path has no length to travel, open or closed, and Build
    // answers false.
    EXPECT_FALSE(same.Build(false));
    EXPECT_FALSE(same.Build(true));
    EXPECT_EQ(same.keyPositions.Count(), 2);  // the keys stay as given

    // Two keys at one place between others: a segment without span.
    CameraPath path;
    for (const cVec3& p : {cVec3(0, 0, 100), cVec3(100, 0, 0), cVec3(100, 0, 0), cVec3(0, 0, -100)})
        AddView(path, p);
    ASSERT_TRUE(path.Build(false));
    // The outer legs are both about 141.4 long, which puts the doubled key at 0.5. Sampling there
    // and just after it would expose a division by the zero span as a value that is not finite.
    for (const float t : {0.0f, 0.5f, 0.50001f, 1.0f}) {
        path.Apply(t);
        EXPECT_TRUE(std::isfinite(camera.params.eye.x) && std::isfinite(camera.params.orientation.w)) << t;
    }
    path.Apply(0.5f);
    Near(camera.params.eye, cVec3(100, 0, 0), 1e-2f);
}

}  // namespace
}  // namespace voxel

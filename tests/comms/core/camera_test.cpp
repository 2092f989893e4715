#include <gtest/gtest.h>

#include <cmath>

#include "ClassEngine/hooks.h"
#include "comms/core/camera.h"

namespace {

using comms::cCamera;
using comms::cCameraKey;
using comms::cCameraState;
using comms::cQuat;
using comms::cVec3;

cCameraKey Key(float x, float fov = 60, cQuat q = cQuat(0, 0, 0, 1)) { return {cVec3(x, 0, 0), q, fov}; }

// 25 fps: clip 0 of 26 keys from frame 0, clip 1 of 51 keys from frame 26.
cCamera Example() {
    cCamera cam;
    cam.frameRate = 25;
    cam.clips.SetCount(2);
    cam.clips[0].startFrame = 0;
    cam.clips[0].clipValue1 = 7;
    for (int i = 0; i < 26; ++i) cam.clips[0].keys.Add(Key(float(i)));
    cam.clips[1].startFrame = 26;
    cam.clips[1].clipValue2 = 9;
    for (int i = 0; i < 51; ++i) cam.clips[1].keys.Add(Key(100.0f + i));
    return cam;
}

TEST(CameraTrack, ClipTimesAndDuration) {
    cCamera cam = Example();
    EXPECT_FLOAT_EQ(cam.GetClipStart(0), 0);
    EXPECT_FLOAT_EQ(cam.GetClipEnd(0), 1.0f);
    EXPECT_FLOAT_EQ(cam.GetClipStart(1), 1.04f);
    EXPECT_FLOAT_EQ(cam.GetClipEnd(1), 3.04f);
    EXPECT_FLOAT_EQ(cam.GetDuration(), 3.08f);
    EXPECT_EQ(cam.GetClipStart(2), 0);
    EXPECT_EQ(cam.GetClipEnd(-1), 0);
    cam.frameRate = 0;
    EXPECT_EQ(cam.GetDuration(), 0);
    EXPECT_EQ(cam.GetClipStart(1), 0);
    EXPECT_EQ(cam.GetClipEnd(1), 0);
    cam.frameRate = -5;
    EXPECT_EQ(cam.GetDuration(), 0);
}

TEST(CameraTrack, AdvanceWrapsBothWays) {
    cCamera cam = Example();
    cCameraState st;
    EXPECT_FALSE(cam.Advance(st, 0.0f));  // not started, no step: first key shown
    EXPECT_EQ(st.clip, -1);
    EXPECT_EQ(st.evaluated, 1);
    EXPECT_FALSE(cam.Advance(st, 0.01f));
    EXPECT_EQ(st.clip, 0);
    EXPECT_EQ(st.time, 0);
    st.time = 0.98f;
    EXPECT_FALSE(cam.Advance(st, 0.1f));
    EXPECT_EQ(st.clip, 1);
    EXPECT_FLOAT_EQ(st.time, 1.04f);
    EXPECT_FLOAT_EQ(st.position.x, 100);
    EXPECT_EQ(st.clipValue2, 9);
    st.time = 3.0f;
    EXPECT_TRUE(cam.Advance(st, 0.1f));  // past the last clip: wrap to clip 0
    EXPECT_EQ(st.clip, 0);
    EXPECT_EQ(st.time, 0);
    EXPECT_TRUE(cam.Advance(st, -0.01f));  // before the first clip: wrap to the last
    EXPECT_EQ(st.clip, 1);
    EXPECT_FLOAT_EQ(st.time, 3.04f);
    EXPECT_FLOAT_EQ(st.position.x, 150);
    EXPECT_FALSE(cam.Advance(st, -0.5f));  // inside the clip
    EXPECT_FLOAT_EQ(st.time, 2.54f);
    st.time = 1.05f;
    EXPECT_FALSE(cam.Advance(st, -0.1f));  // back into clip 0 at its end
    EXPECT_EQ(st.clip, 0);
    EXPECT_FLOAT_EQ(st.time, 1.0f);
    cCameraState back;
    EXPECT_FALSE(cam.Advance(back, -1.0f));  // not started, backwards: last clip's end
    EXPECT_EQ(back.clip, 1);
    EXPECT_FLOAT_EQ(back.time, 3.04f);
}

TEST(CameraTrack, InterpolatesBetweenKeys) {
    cCamera cam;
    cam.frameRate = 10;
    cam.clips.SetCount(1);
    float h = std::sqrt(0.5f);
    cam.clips[0].keys.Add(Key(0, 40, cQuat(0, 0, 0, 1)));
    cam.clips[0].keys.Add(Key(2, 60, cQuat(0, 0, h, h)));  // 90 degrees about z
    cCameraState st;
    st.clip = 0;
    st.time = 0.05f;  // half way between the two frames
    cam.Evaluate(st);
    EXPECT_NEAR(st.position.x, 1, 1e-5f);
    EXPECT_NEAR(st.fov, 50, 1e-4f);
    float s = std::sin(comms::QuarterPi / 2), c = std::cos(comms::QuarterPi / 2);  // 45 degrees
    EXPECT_NEAR(st.rotation.z, s, 1e-5f);
    EXPECT_NEAR(st.rotation.w, c, 1e-5f);
    // The opposite sign of the second quaternion takes the short way as well.
    cam.clips[0].keys[1].rotation = cQuat(0, 0, -h, -h);
    cam.Evaluate(st);
    EXPECT_NEAR(st.rotation.z, s, 1e-5f);
    // Before the clip: the first key; after it: the last.
    st.time = -3;
    cam.Evaluate(st);
    EXPECT_EQ(st.position.x, 0);
    st.time = 10;
    cam.Evaluate(st);
    EXPECT_EQ(st.position.x, 2);
    st.time = std::nanf("");  // no number: a key of the clip, never a wild index
    cam.Evaluate(st);
    EXPECT_EQ(st.position.x, 2);
}

TEST(CameraTrack, BadRecordsLeaveTheStateAlone) {
    cCamera cam;
    cam.frameRate = 25;
    cam.clips.SetCount(1);  // a clip without keys
    cCameraState st;
    st.clip = 0;
    st.time = 0.5f;
    st.position = cVec3(1, 2, 3);
    cam.Evaluate(st);
    EXPECT_EQ(st.position, cVec3(1, 2, 3));
    EXPECT_EQ(st.evaluated, 0);
    st.clip = 5;  // outside the clip list
    cam.Evaluate(st);
    EXPECT_EQ(st.position, cVec3(1, 2, 3));
    cCameraState fresh;
    EXPECT_FALSE(cam.Advance(fresh, 0));
    EXPECT_EQ(fresh.evaluated, 0);
    cCamera none;
    EXPECT_TRUE(none.Advance(fresh, 0.1f));
    // A zero frame rate gives zero times: every evaluation shows the first key.
    cCamera zero = Example();
    zero.frameRate = 0;
    cCameraState z;
    z.clip = 1;
    z.time = 2;
    zero.Evaluate(z);
    EXPECT_EQ(z.position.x, 100);
}

TEST(CameraTrack, ViewportComesFromTheCurrentCamera) {
    hooks::Table saved = hooks::Get();
    hooks::Get().currentViewport = [](int out[4]) {
        out[0] = 1, out[1] = 2, out[2] = 3, out[3] = 4;
        return true;
    };
    cCamera cam = Example();
    cCameraState st;
    st.clip = 0;
    cam.Evaluate(st);
    EXPECT_EQ(st.viewport[2], 3);
    EXPECT_EQ(st.clipValue1, 7);
    hooks::Get() = saved;
}

}  // namespace

#pragma once
// Camera tracks: clips of keyframes at a fixed frame rate that follow each other
// on one time line, as the camera codecs decode them, and their playback.

#include <cstdint>

#include "comms/core/list.h"
#include "comms/core/math.h"
#include "comms/core/str.h"

namespace comms {

struct cCameraKey {
    cVec3 position;
    cQuat rotation;
    float fov;
};
static_assert(sizeof(cCameraKey) == 8 * 4);

struct cCameraClip {
    cStr name;
    float clipValue1 = 0, clipValue2 = 0;  // copied unchanged into the state
    int32_t startFrame = 0;                // first frame on the common time line
    cList<cCameraKey> keys;
};

// The caller's playback state and the evaluated camera.
struct cCameraState {
    int32_t clip = -1;  // -1 before playback starts
    float time = 0;     // seconds on the common time line
    cVec3 position = cVec3::Zero;
    cQuat rotation{0, 0, 0, 1};
    int32_t viewport[4] = {0, 0, 0, 0};  // left, top, right, bottom of the current camera
    uint8_t evaluated = 0;               // 1 after every evaluation
    float fov = 0;
    float clipValue1 = 0, clipValue2 = 0;
    float blend = 0;  // 0 after every evaluation
};

struct cCamera {
    int32_t frameRate = 0;  // frames per second
    cList<cCameraClip> clips;

    // Sum of key count / frame rate over the clips; 0 without a positive rate.
    float GetDuration() const;
    // startFrame / frameRate; 0 for an index outside the clips or a rate <= 0.
    float GetClipStart(int index) const;
    // (startFrame + key count - 1) / frameRate, 0 in the same cases.
    float GetClipEnd(int index) const;
    // The camera of the state's clip at the state's time. A clip outside the
    // list, or one without keys, leaves the state as it is.
    void Evaluate(cCameraState& state) const;
    // Moves the state by dt seconds (either way), from clip to clip, and
    // evaluates it; true when playback wrapped round an end of the clip list.
    bool Advance(cCameraState& state, float dt) const;

private:
    void SetHeader(cCameraState& state, const cCameraClip& clip) const;
};

}  // namespace comms

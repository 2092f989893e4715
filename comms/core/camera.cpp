#include "comms/core/camera.h"

#include <cmath>

#include "ClassEngine/hooks.h"

namespace comms {

namespace {

// Spherical interpolation without renormalising the result.
cQuat Slerp(const cQuat& a, cQuat b, float u) {
    float d = a.Dot(b);
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    float wa, wb;
    if (1 - d <= 1e-6f) {
        wa = 1 - u;
        wb = u;
    } else {
        float ang = ACos(d);
        float s = Sin(ang);
        wa = Sin((1 - u) * ang) / s;
        wb = Sin(u * ang) / s;
    }
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

void SetFromKey(cCameraState& state, const cCameraKey& k) {
    state.position = k.position;
    state.rotation = k.rotation;
    state.fov = k.fov;
}

}  // namespace

float cCamera::GetDuration() const {
    // Without a positive frame rate every clip time is 0, and so is the
    // duration: a division by 0 would show an infinite length.
    if (frameRate <= 0) return 0;
    float sum = 0;
    for (const cCameraClip& c : clips) sum += float(c.keys.count) / float(frameRate);
    return sum;
}

float cCamera::GetClipStart(int index) const {
    if (index < 0 || index >= clips.count || frameRate <= 0) return 0;
    return float(clips[index].startFrame) / float(frameRate);
}

float cCamera::GetClipEnd(int index) const {
    if (index < 0 || index >= clips.count || frameRate <= 0) return 0;
    const cCameraClip& c = clips[index];
    return float(int64_t(c.startFrame) + c.keys.count - 1) / float(frameRate);
}

void cCamera::SetHeader(cCameraState& state, const cCameraClip& clip) const {
    state.evaluated = 1;
    state.blend = 0;
    int vp[4];
    if (hooks::CurrentViewport(vp))
        for (int i = 0; i < 4; ++i) state.viewport[i] = vp[i];
    state.clipValue1 = clip.clipValue1;
    state.clipValue2 = clip.clipValue2;
}

void cCamera::Evaluate(cCameraState& state) const {
    int c = state.clip;
    if (c < 0 || c >= clips.count) return;
    const cCameraClip& clip = clips[c];
    const cList<cCameraKey>& keys = clip.keys;
    // A clip without keys (a damaged camera file) has no camera to give:
    // reading its first key would read outside the list.
    if (keys.count == 0) return;
    float s = GetClipStart(c), e = GetClipEnd(c);
    float t = state.time < s ? s : state.time;
    SetHeader(state, clip);
    float f = float(frameRate) * ((t < e ? t : e) - s);
    int last = keys.count - 1;
    if (f <= 0) {
        SetFromKey(state, keys[0]);
        return;
    }
    if (last <= f) {
        SetFromKey(state, keys[last]);
        return;
    }
    // Here 0 < f < last, or f is no number (then key 0 and a u that is no
    // number, so the result is no number either, without a wild index).
    int k = f == f ? int(std::floor(f)) : 0;
    if (k >= last) k = last - 1;
    float u = f - float(k);
    const cCameraKey& a = keys[k];
    const cCameraKey& b = keys[k + 1];
    state.position = cVec3::Lerp(a.position, b.position, u);
    state.rotation = Slerp(a.rotation, b.rotation, u);
    state.fov = Lerp(a.fov, b.fov, u);
}

bool cCamera::Advance(cCameraState& state, float dt) const {
    int n = clips.count;
    // A state kept from another camera record may name a clip this one does
    // not have: playback starts again rather than reading outside the list.
    if (state.clip < -1 || state.clip >= n) state.clip = -1;
    bool started = state.clip != -1;
    if (!started) {
        if (n == 0) return true;
        if (dt == 0) {
            const cCameraClip& first = clips[0];
            if (first.keys.count > 0) {  // an empty first clip gives no camera
                SetHeader(state, first);
                SetFromKey(state, first.keys[0]);
            }
            return false;
        }
    }
    bool wrapped = false;
    if (dt >= 0) {
        if (!started) {
            state.clip = 0;
            state.time = GetClipStart(0);
        } else {
            state.time += dt;
            if (state.time > GetClipEnd(state.clip)) {
                if (++state.clip >= n) {
                    state.clip = 0;
                    wrapped = true;
                }
                state.time = GetClipStart(state.clip);
            }
        }
    } else {
        if (!started) {
            state.clip = n - 1;
            state.time = GetClipEnd(state.clip);
        } else {
            state.time += dt;
            if (state.time >= GetClipStart(state.clip)) {
                Evaluate(state);
                return false;
            }
            if (--state.clip < 0) {
                state.clip = n - 1;
                wrapped = true;
            }
            state.time = GetClipEnd(state.clip);
        }
    }
    Evaluate(state);
    return wrapped;
}

}  // namespace comms

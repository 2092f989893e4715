#include "comms/core/mouse3d.h"

#include <atomic>

#include "ClassEngine/hooks.h"

namespace comms {

cMouse3DSensor* Mouse3D_Sensor = nullptr;
cMouse3DKeyboard* Mouse3D_Keyboard = nullptr;

namespace {

constexpr const char* kSensorId = "{F3A6775E-6FA1-4829-BF32-5B045C29078F}";
constexpr const char* kKeyboardId = "{D6F968E7-2993-48D7-AF24-8B602D925B2C}";
constexpr const char* kAngleAxisId = "{1EF2BAFF-54E9-4706-9F61-078F7134FD35}";
constexpr const char* kVectorId = "{8C2AA71D-2B23-43F5-A6ED-4DF57E9CD8D5}";

// Releases the pointers at program exit.
struct ExitRelease {
    ~ExitRelease() { Mouse3D_ReleaseDevice(); }
} g_exitRelease;

// A failed device call: the device counts as gone from now on, so the failure
// is logged once and no further call reaches the device.
void DeviceGone(HRESULT hr, const void* object, const char* interfaceId) {
    hooks::Log("3D mouse call failed (0x%08X on %p, interface %s); the device is treated as gone",
               unsigned(hr), object, interfaceId);
    Mouse3D_ReleaseDevice();
}

template <class T>
void Release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

}  // namespace

void Mouse3D_ReleaseDevice() {
    Release(Mouse3D_Sensor);
    Release(Mouse3D_Keyboard);
}

bool Mouse3D_IsPresent() { return Mouse3D_Sensor != nullptr; }

bool Mouse3D_IsKeyDown(int key) {
    if (!Mouse3D_Keyboard) return false;
    VARIANT_BOOL down = 0;
    const HRESULT hr = Mouse3D_Keyboard->IsKeyDown(key, &down);
    if (hr < 0) {
        DeviceGone(hr, Mouse3D_Keyboard, kKeyboardId);
        return false;
    }
    return down != 0;
}

cVec4 Mouse3D_GetRotation() {
    const cVec4 none(0, 0, 0, 0);
    if (!Mouse3D_Sensor) return none;
    cMouse3DAngleAxis* rotation = nullptr;
    HRESULT hr = Mouse3D_Sensor->GetRotation(&rotation);
    if (hr < 0) {
        Release(rotation);
        DeviceGone(hr, Mouse3D_Sensor, kSensorId);
        return none;
    }
    if (!rotation) return none;
    double x = 0, y = 0, z = 0, angle = 0;
    if ((hr = rotation->GetX(&x)) >= 0 && (hr = rotation->GetY(&y)) >= 0 && (hr = rotation->GetZ(&z)) >= 0)
        hr = rotation->GetAngle(&angle);
    if (hr < 0) {
        const void* object = rotation;
        Release(rotation);
        DeviceGone(hr, object, kAngleAxisId);
        return none;
    }
    Release(rotation);
    return cVec4(float(x * angle), float(y * angle), float(z * angle), 1.0f);
}

cVec3 Mouse3D_GetTranslation() {
    const cVec3 none(0, 0, 0);
    if (!Mouse3D_Sensor) return none;
    cMouse3DVector* translation = nullptr;
    HRESULT hr = Mouse3D_Sensor->GetTranslation(&translation);
    if (hr < 0) {
        Release(translation);
        DeviceGone(hr, Mouse3D_Sensor, kSensorId);
        return none;
    }
    if (!translation) return none;
    double x = 0, y = 0, z = 0;
    if ((hr = translation->GetX(&x)) >= 0 && (hr = translation->GetY(&y)) >= 0) hr = translation->GetZ(&z);
    if (hr < 0) {
        const void* object = translation;
        Release(translation);
        DeviceGone(hr, object, kVectorId);
        return none;
    }
    Release(translation);
    return cVec3(float(x), float(y), float(z));
}

}  // namespace comms

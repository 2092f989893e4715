#pragma once
// 3D navigation device (3D mouse) queries.
//
// The application's 3D-mouse start-up connects the device through its driver's
// object server and fills the two interface pointers below; the queries only
// read them and answer fixed defaults while no device is connected. A device
// call that fails makes the device count as gone: both pointers are released
// and cleared, the failure is logged once, and the query gives its default.

#include <cstdint>

#include "comms/core/math.h"

namespace comms {

using HRESULT = int32_t;
using VARIANT_BOOL = int16_t;

// Reference-counted objects of the device's server; a negative HRESULT is a failure.
class cMouse3DObject {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~cMouse3DObject() = default;
};

// Vector interface {8C2AA71D-2B23-43F5-A6ED-4DF57E9CD8D5}.
class cMouse3DVector : public cMouse3DObject {
public:
    virtual HRESULT GetX(double* out) = 0;
    virtual HRESULT GetY(double* out) = 0;
    virtual HRESULT GetZ(double* out) = 0;
};

// Angle-axis interface {1EF2BAFF-54E9-4706-9F61-078F7134FD35}.
class cMouse3DAngleAxis : public cMouse3DObject {
public:
    virtual HRESULT GetX(double* out) = 0;
    virtual HRESULT GetY(double* out) = 0;
    virtual HRESULT GetZ(double* out) = 0;
    virtual HRESULT GetAngle(double* out) = 0;
};

// Sensor interface {F3A6775E-6FA1-4829-BF32-5B045C29078F}. A property object
// comes with one reference for the caller; null when the sensor has none.
class cMouse3DSensor : public cMouse3DObject {
public:
    virtual HRESULT GetTranslation(cMouse3DVector** out) = 0;
    virtual HRESULT GetRotation(cMouse3DAngleAxis** out) = 0;
};

// Keyboard interface {D6F968E7-2993-48D7-AF24-8B602D925B2C}.
class cMouse3DKeyboard : public cMouse3DObject {
public:
    virtual HRESULT IsKeyDown(int32_t key, VARIANT_BOOL* down) = 0;
};

// Each holds one reference while set; released at program exit.
extern cMouse3DSensor* Mouse3D_Sensor;
extern cMouse3DKeyboard* Mouse3D_Keyboard;

bool Mouse3D_IsPresent();
bool Mouse3D_IsKeyDown(int key);
// (axis x angle, 1); (0, 0, 0, 0) without a device or rotation.
cVec4 Mouse3D_GetRotation();
cVec3 Mouse3D_GetTranslation();
// Releases and clears both pointers (what program exit does).
void Mouse3D_ReleaseDevice();

}  // namespace comms

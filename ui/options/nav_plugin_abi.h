#pragma once
// The interface a navigation-device plug-in offers: a shared library in
// "Plugins/Navigation/64/" of the program folder, exporting three C
// functions under these exact names, with the platform's ordinary C calling
// convention (on x86-64 Linux the System V one: the 12- and 16-byte results
// come back in registers). InitDevice is called once after loading; both
// getters are polled once per frame with true for a perspective camera and
// false for an orthographic one.
//
// Translation: +x moves the camera to its left, +y down, +z along its view.
// Rotation: (x, y, z) the axis scaled by a magnitude, w the angle factor;
// the camera turns by w * |(x, y, z)| degrees about the negated axis.
//
// This header is all a plug-in maker needs.

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QuilNavVec3 {
    float x, y, z;
} QuilNavVec3;

typedef struct QuilNavVec4 {
    float x, y, z, w;
} QuilNavVec4;

typedef void (*QuilNavInitDevice)(void);
typedef QuilNavVec3 (*QuilNavGetTranslation)(bool perspective);
typedef QuilNavVec4 (*QuilNavGetRotation)(bool perspective);

#define QUIL_NAV_INIT_DEVICE "InitDevice"
#define QUIL_NAV_GET_TRANSLATION "GetTranslation"
#define QUIL_NAV_GET_ROTATION "GetRotation"

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(QuilNavVec3) == 12, "three floats");
static_assert(sizeof(QuilNavVec4) == 16, "four floats");
#endif

/*
 * Gives a camera shortcut its blank starting values and publishes a chosen set of them by name
 * through the reflection macros. The constructor fills the camera record and the navigation
 * values, then calls RegisterMembers; the member list hands over the address, name, type name and
 * size of single values inside this object. The camera's viewport, aspect and clip plane get
 * starting values but no entry in the list.
 */
#include "scene/picks/camera_shortcut.h"

#include <cstring>

namespace scene {

CameraShortcut::CameraShortcut()
    : ToEye(0), OrthoScale(0), Center(0, 0, 0), CenterShift{0, 0}, Persp(false) {
    comms::cViewParams& c = Camera;
    c.eye = comms::cVec3(0, 0, 0);
    // Four zeros are not the identity rotation, which has w = 1, so the orientation means nothing
    // until a view is stored.
    c.orientation = comms::cQuat{0, 0, 0, 0};
    std::memset(c.viewport, 0, sizeof c.viewport);
    c.infiniteFar = false;
    c.fov = c.nearZ = c.farZ = c.aspect = 0;
    c.clipPlaneEnabled = false;
    std::memset(c.clipPlane, 0, sizeof c.clipPlane);
    c.orthographic = false;
    c.orthoScale = 1.0f;
    c.orthoDepth = 0;
    RegisterMembers();
}

QUIL_MEMBERS(CameraShortcut)
AddMember<_float>(&Camera.eye.x, "CS.Pos.x", "float", sizeof(float));
AddMember<_float>(&Camera.eye.y, "CS.Pos.y", "float", sizeof(float));
AddMember<_float>(&Camera.eye.z, "CS.Pos.z", "float", sizeof(float));
AddMember<_float>(&Camera.orientation.x, "CS.Orient.x", "float", sizeof(float));
AddMember<_float>(&Camera.orientation.y, "CS.Orient.y", "float", sizeof(float));
AddMember<_float>(&Camera.orientation.z, "CS.Orient.z", "float", sizeof(float));
AddMember<_float>(&Camera.orientation.w, "CS.Orient.w", "float", sizeof(float));
AddMember<_bool>(&Camera.infiniteFar, "CS.IsInfinite", "bool", sizeof(bool));
AddMember<_float>(&Camera.fov, "CS.Fov", "float", sizeof(float));
AddMember<_float>(&Camera.nearZ, "CS.Znear", "float", sizeof(float));
AddMember<_float>(&Camera.farZ, "CS.Zfar", "float", sizeof(float));
AddMember<_bool>(&Camera.orthographic, "CS.OrthoProj", "bool", sizeof(bool));
AddMember<_float>(&Camera.orthoScale, "CS.OrthoScale", "float", sizeof(float));
AddMember<_float>(&Camera.orthoDepth, "CS.OrthoZrange", "float", sizeof(float));
AddMember<_float>(&ToEye, "m_ToEye", "float", sizeof(float));
// Separate from Camera.orthoScale, listed above as CS.OrthoScale: this one starts at 0, that one
// at 1.
AddMember<_float>(&OrthoScale, "m_OrthoScale", "float", sizeof(float));
AddMember<_float>(&Center.x, "m_Center.x", "float", sizeof(float));
AddMember<_float>(&Center.y, "m_Center.y", "float", sizeof(float));
AddMember<_float>(&Center.z, "m_Center.z", "float", sizeof(float));
AddMember<_float>(&CenterShift[0], "m_CenterShift.x", "float", sizeof(float));
AddMember<_float>(&CenterShift[1], "m_CenterShift.y", "float", sizeof(float));
AddMember<_bool>(&Persp, "m_Persp", "bool", sizeof(bool));
AddObjectMember(MtlPreset, "MtlPreset");
QUIL_MEMBERS_END

}  // namespace scene

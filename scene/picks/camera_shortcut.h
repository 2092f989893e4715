#pragma once
// A camera shortcut: a saved view (the camera record, the viewer's
// navigation state) with a copy of a pen preset, kept so that the user can
// return to it. The standard pen tool owns the list of them.

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "comms/core/math.h"
#include "comms/widgets/viewer.h"
#include "ui/options/presets.h"

namespace scene {

class CameraShortcut : public BaseClass {
    QUIL_REFLECTED(CameraShortcut)
    // Zeroed, except the camera's orthographic scale 1.
    CameraShortcut();
    CameraShortcut(const CameraShortcut&) = delete;
    CameraShortcut& operator=(const CameraShortcut&) = delete;
    ~CameraShortcut() override = default;

    // The camera record; eye, orientation, the infinite-far switch, field of
    // view, near and far distances and the orthographic values are reflected
    // ("CS.Pos.x" ... "CS.OrthoZrange"), the rest is carried along.
    comms::cViewParams Camera;
    float ToEye;           // "m_ToEye": the viewer's distance to the eye
    float OrthoScale;      // "m_OrthoScale"
    comms::cVec3 Center;   // "m_Center.x" ...
    float CenterShift[2];  // "m_CenterShift.x", "m_CenterShift.y"
    bool Persp;            // "m_Persp": a perspective view
    ui::OnePreset MtlPreset;
};

}  // namespace scene

#pragma once
// The camera path of a rendered frame sequence: a smooth curve through key
// cameras (the saved camera views, or a full orbit of the current camera
// about the vertical axis when there are fewer than two), placed by arc
// length and evaluated for the frame's parameter.

#include "ClassEngine/dynarray.h"
#include "comms/core/curve.h"
#include "comms/core/math.h"
#include "comms/core/spline.h"

namespace scene {
class CameraShortcut;
}

namespace voxel {

class CameraPath {
public:
    // Puts the current camera at the saved view and appends its position,
    // first (forward) and third (up) axis as a key; the camera stays there.
    void AddShortcutKey(const scene::CameraShortcut& shortcut);
    // Builds the curves through the keys. With at most one key, a closed
    // 64-key orbit of 5.625 degree steps about (0, 1, 0) through the origin
    // (the other way with the render parameters' CCW), starting at the
    // current camera, stands in for them. False for a path of no length (or
    // no camera for the orbit).
    bool Build(bool closed);
    // Puts the current camera at parameter t (0 .. 1) of the built path.
    void Apply(float t);

    comms::cSplineTCB<comms::cVec3> thirdAxisCurve;
    comms::cSplineTCB<comms::cVec3> firstAxisCurve;
    comms::CurveSpline positionCurve;
    DynArray<comms::cVec3> keyPositions;
    DynArray<comms::cVec3> keyFirstAxes;
    DynArray<comms::cVec3> keyThirdAxes;
};

}  // namespace voxel

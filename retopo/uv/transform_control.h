#pragma once
// The 2D transform control: a 128 x 128-pixel square of handles drawn over
// the view that moves, scales or rotates a selection by dragging, and the
// screen transform that scale, rotate and mirror commands build.
// Transforms are 3x3 matrices for row vectors (x, y, 1).

#include "comms/core/math.h"

namespace retopo {

// Handles of the control.
constexpr int kHandleNone = -1, kHandleMove = 0, kHandleScale = 1, kHandleScaleX = 2, kHandleScaleY = 3,
              kHandleRotate = 4;

// The handle at the pointer (px, py) of a control centred at (x, y).
int TransformControlHandle(float x, float y, float px, float py);
// Draws the control's picture ("textures/uv_controls_bw.tga", 128 pixels
// square, white with a handle under the pointer, else translucent) centred
// at (x, y) and returns the handle under the pointer.
int TransformControlHandleAt(float x, float y, const float pointer[2]);

// The incremental transform for the pointer moving from (previous x, y) to
// pointer on a handle of the control centred at (cx, cy): a move by the
// pointer's movement; a uniform scale exp((dx + dy) / 100); x or y scale
// exp(d / 100) with the movement mirrored on the far side of the centre; a
// rotation by the angle between the two pointer positions seen from the
// centre. Scales and rotations are about the centre. Identity for no
// movement or no handle.
comms::cMat3 TransformControlStep(int handle, float previousX, float previousY, const float pointer[2], float cx,
                                  float cy);

// Translation by -centre, rotation by angle degrees, scale (sx, sy),
// translation (tx, ty), translation by +centre.
comms::cMat3 MakeScreenTransform(float cx, float cy, float tx, float ty, float sx, float sy, float angle);

// A typed value as a transform about the pivot (px, py): type 1 a uniform
// scale, 2 and 3 a scale of x or y, each in percent; 4 a rotation by amount
// degrees; identity for any other type.
comms::cMat3 Transform2DFromValue(int type, float amount, float px, float py);

// (x, y, 1) times the matrix.
void TransformScreenPoint(const comms::cMat3& m, float& x, float& y);

}  // namespace retopo

#pragma once
// The screen-area extensions "CutOff" (CutterExt), "Blob" (BlobExt) and
// "CloseHole" (CloseHoleExt): on release of an area stroke the voxel tool
// hands them the area's rectangle. They keep no data of their own.

namespace voxel {

// Registers the three, in that order, once (the program does it with the
// other extensions at start-up).
void RegisterCutterExtensions();

// The three take pointer input only while the outline captures points or
// has a shape, the pick plane is picked from points, and no outline point
// lies under the pointer.
bool OutlineTakesPointer();
// The cut (or, without cut, the hole closing) on every target volume that
// is no proxy: a surface-mode volume by its screen-area operation, a voxel
// one by the screen-area dab. The brush's Shift flag follows Shift for the
// run; the current and alternate volumes come back as they were.
bool ApplyAreaCut(bool cut);
// The area dab at the point under the rectangle's centre: on the outline
// shape when it has one, else on the plane through the last picked point
// facing the camera (the point itself without an intersection), along the
// camera's forward direction.
bool ApplyBlob(float x, float y, float width, float height);

}  // namespace voxel

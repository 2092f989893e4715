#pragma once
// The reference shape of the cutting tools: the pick surface (the points
// the user picked, with their fitted plane or height patch), with the
// operations that pick on it under the pointer, find a picked point under
// the cursor and express it in a volume's space.

#include <cstdint>

#include "comms/core/math.h"

namespace voxel {

namespace CutReference {
// Refits the pick surface in the space that worldToVolume maps world points
// into; the identity restores world space.
void SetVolumeFrame(const comms::cMat4& worldToVolume);
// The height function's value at p; zero on the fitted patch.
float Value(const comms::cVec3& p);
// The patch's unit normal at p.
comms::cVec3 NormalAt(const comms::cVec3& p);
// The point of the reference under the window point (x, y) and its normal.
// A fitted patch with other than three picked points is found by marching
// along the pick ray (at most 1000 steps); otherwise the ray meets the
// reference plane. False when the march gives up or the ray misses.
// (x, y): a pointer position as the pointer queries give it (y up).
bool PickAtScreen(float x, float y, comms::cVec3& point, comms::cVec3& normal);
// The picked point whose screen position lies within 8 pixels of the pick
// ray under the cursor (the nearest; the first on a tie), or -1.
int FindPickedPointUnderCursor();
// The two above along a given ray (origin, unit direction).
bool PickAlongRay(const comms::cVec3& origin, const comms::cVec3& direction, comms::cVec3& point,
                  comms::cVec3& normal);
int FindPickedPointNearRay(const comms::cVec3& origin, const comms::cVec3& direction);
// Brings the frame up to date in world space.
void UpdateWorldFrame();
}  // namespace CutReference

}  // namespace voxel

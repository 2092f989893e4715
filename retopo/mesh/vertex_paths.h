#pragma once
// Edge paths between the control vertices of the path work modes, and the
// path criteria of the tool panel.

#include "comms/core/math.h"

namespace retopo {

// The panel's "Path_length", "Path_straightness" and "Prefer_seams": edges
// cost their length, turns cost more than straight steps, seam edges cost
// next to nothing.
extern bool PathLength;
extern bool PathStraightness;
extern bool PreferSeams;

// The cost of the path step from -> to after arriving along the unit
// direction: nothing for steps leaving the start, else 1 scaled by the
// criteria that are on.
float PathEdgeCost(const comms::cVec3& direction, const comms::cVec3& from, const comms::cVec3& to, bool start,
                   bool seam);

}  // namespace retopo

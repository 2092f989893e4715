#pragma once
// The mirror arithmetic of the retopology and UV mesh over the program-wide
// symmetry settings (paint::SymmetryFlags: bit 0 x, bit 1 y, bit 2 z;
// paint::SymmetryCentre). Apart from the pens' paint::MirrorPoint, which
// takes explicit signs.

#include "comms/core/math.h"

namespace retopo {

// Every flagged coordinate becomes c - (p - c).
void MirrorPoint(comms::cVec3& p);
// Every flagged component is negated.
void MirrorDirection(comms::cVec3& d);
// p and q lie on one side of the highest flagged plane (a point on the
// plane is on both); true with symmetry off.
bool SameSymmetrySide(const comms::cVec3& p, const comms::cVec3& q);

}  // namespace retopo

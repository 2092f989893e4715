#pragma once
// The stroke dab sampler: the latest segment of a pen stroke, from the
// previous pen point to the current one, becomes dab records spaced along it
// at a fraction of the brush radius, each with its radius, pressure and the
// pressure-mapped factors, pen, colour, frame axes, mip levels and box. It
// serves the paint room (world-space dabs) and the voxel room (dabs in the
// current volume's space).

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"

namespace paint {
class BrushDabList;
}

namespace voxel {

// A random integer 0..32767 of the program's generator.
int RandomShort();

// At most this many dabs are placed in one call (the 5001st ends the loop).
constexpr int kMaxDabsPerCall = 5000;

// Samples the segment of paint::Stroke into list.Pending (and, with
// copyToOut, list.Dabs). spacing is the fraction of the radius between dabs
// (the pen's "UseSpacing" overrides it); forceEndDab places a dab at the end
// of a segment that got none. A non-finite segment ends the call with the
// dabs placed so far and nothing else changed.
void SampleStrokeDabs(paint::BrushDabList& list, bool worldSpace, bool copyToOut, float spacing, bool forceEndDab);

// One dab of the voxel tool's stroke in the current volume's space.
struct StrokeDab {
    comms::cVec3 position{0, 0, 0};
    comms::cVec3 normal{0, 0, 1};  // unit
    float radius = 0;              // volume units
    float strength = 0;            // the sample's pressure through the pressure curve
};
static_assert(sizeof(StrokeDab) == 32);
using StrokeDabList = DynArray<StrokeDab>;

// The dabs of the current stroke: the sampler runs in the current volume's
// space on the stroke's dab list (copyToOut as given, no end dab) and each
// of its samples is appended to list (from the list's Dabs with copyToOut,
// else from its Pending records). spacing is 0.33 of the radius, 0.05 for
// the fine strokes of modes 44 and 45.
void CollectStrokeDabs(StrokeDabList& list, bool copyToOut, float spacing);

}  // namespace voxel

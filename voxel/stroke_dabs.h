#pragma once
// The stroke dab sampler: the latest segment of a pen stroke, from the
// previous pen point to the current one, becomes dab records spaced along it
// at a fraction of the brush radius, each with its radius, pressure and the
// pressure-mapped factors, pen, colour, frame axes, mip levels and box. It
// serves the paint room (world-space dabs) and the voxel room (dabs in the
// current volume's space).

namespace paint {
class BrushDabList;
}

namespace voxel {

// At most this many dabs are placed in one call (the 5001st ends the loop).
constexpr int kMaxDabsPerCall = 5000;

// Samples the segment of paint::Stroke into list.Pending (and, with
// copyToOut, list.Dabs). spacing is the fraction of the radius between dabs
// (the pen's "UseSpacing" overrides it); forceEndDab places a dab at the end
// of a segment that got none. A non-finite segment ends the call with the
// dabs placed so far and nothing else changed.
void SampleStrokeDabs(paint::BrushDabList& list, bool worldSpace, bool copyToOut, float spacing, bool forceEndDab);

}  // namespace voxel

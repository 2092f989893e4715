#pragma once
// The fixed closed path the voxel benchmark sculpts along, so that every run
// does the same work, and one step of it.

#include "comms/core/math.h"

namespace paint {
class BasicPenShape;
}

namespace voxel {

// The benchmark kind (0 none, 1 plain segments, 2 oriented segments, 3
// oriented segments with pen 14) and the brush radius, set by the driver.
extern int VoxelBenchmarkKind;
extern float VoxelBenchmarkRadius;
// The pen the kind-3 benchmark holds (null while none is held).
extern paint::BasicPenShape* BenchmarkPen;
// The pen list index kind 3 takes.
constexpr int kBenchmarkPenIndex = 14;

// P(t) = (200 cos 0.1t, 40 cos 0.3512765t, 200 sin 0.22t).
comms::cVec3 BenchmarkPathPoint(float t);
// The path's up vector: normalise((T x Y) x T), T = P(t + 0.5) - P(t - 0.5).
comms::cVec3 BenchmarkPathUp(float t);
// Frame t of the path: one brush segment on the current volume from P(t) to
// P(t - 1) in the current kind, with the kind-3 pen taken or released.
void BenchmarkBrushPathStep(float t);

}  // namespace voxel

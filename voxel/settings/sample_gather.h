#pragma once
// The parallel gather of surface samples round a point: every cell-mesh
// vertex of the listed cells within a radius, with its normal, and the sum
// of the normals of the vertices very near the point. Tasks share one list
// of accumulators under a one-byte spin lock.

#include <atomic>
#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"
#include "voxel/core/volume.h"

namespace voxel {

// The pass parameters, set before the loop and only read during it.
struct SampleGatherParams {
    DynArray<CellKey> cells;          // the cells to visit, indexed by the loop
    VolumeObject* volume = nullptr;
    comms::cVec3 centre{0, 0, 0};
    float outerRadiusSq = 0;          // gathered: squared distance strictly below it
    float innerRadiusSq = 0;          // summed normals: strictly below it as well
    uint8_t useAlternate = 0;         // read a backed-up cell's pre-edit vertices
};
extern SampleGatherParams SampleGather;

struct GatherAccumulator {
    DynArray<comms::cVec3> positions;
    DynArray<comms::cVec3> normals;
    comms::cVec3 normalSum{0, 0, 0};
};

// The accumulators the tasks used, each once; guarded by the lock.
extern DynArray<GatherAccumulator*> GatherAccumulators;
extern std::atomic<uint8_t> GatherAccumulatorLock;

// The loop body for cells [begin, end): takes an accumulator from the list
// (or a new one), gathers each cell into it and puts it back. A gathered
// vertex whose normal is not finite gets the previous vertex's normal in the
// mesh (zero for a cell's first vertex); its own normal is listed, not
// summed.
void GatherSurfaceSamples(int begin, int end);

// The whole pass: fills the parameters, runs the body over the cells in
// parallel and merges the accumulators into positions and normals (appended)
// and the normal sum (accumulators whose sum is not finite are skipped).
void RunSurfaceSampleGather(VolumeObject& volume, const DynArray<CellKey>& cells, const comms::cVec3& centre,
                            float outerRadiusSq, float innerRadiusSq, bool useAlternate,
                            DynArray<comms::cVec3>& positions, DynArray<comms::cVec3>& normals,
                            comms::cVec3& normalSum);

}  // namespace voxel

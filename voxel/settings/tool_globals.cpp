/*
 * Holds the shared working storage of the brush and vertex passes: a pool of scratch records, and
 * global lists, grids and per-worker slots. A record taken from the pool belongs to the taker
 * until it is returned for reuse, while the vertex pass storage stays filled until
 * ResetVertexPassScratch empties it.
 */
#include "voxel/settings/tool_globals.h"

#include <climits>
#include <cmath>

#include "ClassEngine/spinlock.h"

namespace voxel {

comms::cVec3 PickPlaneNormal{0, 0, 1};

std::atomic<uint8_t> ScratchPoolLock{0};
DynArray<BrushPassScratch*> ScratchPool;

BrushPassScratch* TakeScratch() {
    {
        SpinLock::Scoped lock(&ScratchPoolLock);
        if (ScratchPool.Count() > 0) return ScratchPool.Pop();
    }
    return new BrushPassScratch();
}

// The pool owns the record again, so the caller must neither use it nor return it twice; a second
// entry would be handed to another taker.
void ReturnScratch(BrushPassScratch* scratch) {
    if (!scratch) return;
    SpinLock::Scoped lock(&ScratchPoolLock);
    ScratchPool.Add(scratch);
}

void DeleteScratchRecords() {
    // Records still held by a taker are not in the pool and survive this.
    for (BrushPassScratch* s : ScratchPool) delete s;
    ScratchPool.NValues = 0;
}

comms::cVec3 BrushInstanceCentre[kBrushInstanceFrames];
comms::cVec3 BrushInstanceAxisU[kBrushInstanceFrames];
comms::cVec3 BrushInstanceAxisV[kBrushInstanceFrames];
comms::cVec3 BrushInstanceNormal[kBrushInstanceFrames];
comms::cVec3 BrushInstanceShift[kBrushInstanceFrames];

comms::cList<comms::cVec3> VertexPassPositions;
comms::cList<comms::cVec3> VertexPassPositions2;
comms::cList<comms::cVec3> VertexPassOldPositions;
comms::cList<comms::cVec3> VertexPassOldPositions2;
BitArray VertexPassFlags;
ChangedCellTable VertexPassGrid{kVertexGridBuckets};
CellMask VertexPassCells{kCellMaskBuckets};
CellMask VertexPassCells2{kCellMaskBuckets};
DynArray<int32_t> VertexPassWorkerLists[app::kMaxWorkers];
int32_t VertexPassWorkerCounters[app::kMaxWorkers];
comms::cMat4 VertexPassTransform;
comms::cMat4 VertexPassInverse;

namespace {

int32_t TruncatedThird(float v) {
    const float t = std::trunc(v / 3.0f);
    // NaN and values outside the int range end here, since converting them would be undefined.
    if (!(t >= -2147483648.0f && t < 2147483648.0f)) return INT_MIN;
    return int32_t(t);
}

}  // namespace

UniKey3 VertexPassGridKey(const comms::cVec3& p) {
    // Truncation goes towards zero: 7.5 gives 2 and -7.5 gives -2, while anything between -3 and 3
    // gives 0.
    return UniKey3(uint32_t(TruncatedThird(p.x)), uint32_t(TruncatedThird(p.y)), uint32_t(TruncatedThird(p.z)));
}

void ResetVertexPassScratch() {
    VertexPassPositions.Reset();
    VertexPassPositions2.Reset();
    VertexPassOldPositions.Reset();
    VertexPassOldPositions2.Reset();
    VertexPassFlags.Reset();
    VertexPassGrid.Free();
    VertexPassCells.Free();
    VertexPassCells2.Free();
    for (int i = 0; i < app::kMaxWorkers; ++i) {
        VertexPassWorkerLists[i].Free();
        VertexPassWorkerCounters[i] = 0;
    }
}

}  // namespace voxel

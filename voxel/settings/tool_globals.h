#pragma once
// Program-wide state shared by the voxel tool, the brush engine and the
// volume code: the pick plane, the scratch of the brush engine's parallel
// per-cell pass, the brush instance frames and the scratch of the voxel
// tool's multi-threaded vertex pass. All exist before main runs: vectors with
// their values, arrays empty, tables with their bucket counts and no memory.

#include <atomic>
#include <cstdint>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/bitarray.h"
#include "ClassEngine/dynarray.h"
#include "app/services/threader.h"
#include "comms/core/list.h"
#include "comms/core/math.h"
#include "voxel/settings/tables.h"

namespace voxel {

// An element of the debug numbers shown by the voxel tool; keeps the class
// name of BaseClass.
class DbgNumber : public BaseClass {
public:
    BaseClass* CreateInstance() override { return new DbgNumber(); }
};

// ---- directions

// (-1, 0, 0); the engine's own constant under the name the voxel code uses.
inline const comms::cVec3& AxisMinusX = comms::cVec3::AxisNegX;
// The normal of the voxel tool's pick plane, (0, 0, 1) until one of the
// axis commands of PickPlaneParams sets it.
extern comms::cVec3 PickPlaneNormal;

// ---- scratch of the brush engine's parallel per-cell pass

// One task's results: the vertices it gathered and the sum of their normals.
struct BrushPassScratch {
    DynArray<comms::cVec3> positions;
    DynArray<comms::cVec3> normals;
    comms::cVec3 normalSum{0, 0, 0};
};

// Guards ScratchPool while tasks take and return records.
extern std::atomic<uint8_t> ScratchPoolLock;
// Records returned by the tasks of the pass in progress.
extern DynArray<BrushPassScratch*> ScratchPool;

// A task's record, under the lock: the last one returned, as its tasks left
// it (the results of one pass collect in it), or a new empty one when the
// pool is empty.
BrushPassScratch* TakeScratch();
// Gives the record back under the lock when the task's range is done.
void ReturnScratch(BrushPassScratch* scratch);
// Deletes every pooled record and empties the pool (the launcher, before a
// pass and after merging the records).
void DeleteScratchRecords();

// ---- brush instance frames, read entry by entry by the per-point
// callbacks; the brush engine keeps how many are valid.

constexpr int kBrushInstanceFrames = 2;
extern comms::cVec3 BrushInstanceCentre[kBrushInstanceFrames];
// (point - centre) . axis gives the pen's first and second coordinate.
extern comms::cVec3 BrushInstanceAxisU[kBrushInstanceFrames];
extern comms::cVec3 BrushInstanceAxisV[kBrushInstanceFrames];
// The direction of the depth below the brush plane.
extern comms::cVec3 BrushInstanceNormal[kBrushInstanceFrames];
// The displacement the pen value weighs, summed over the instances.
extern comms::cVec3 BrushInstanceShift[kBrushInstanceFrames];

// ---- scratch of the voxel tool's vertex pass: filled before the workers
// start (one per worker thread, at most app::kMaxWorkers) and read by them;
// each worker writes only its own list and counter.

// Positions of the selected vertices of the current cell meshes, and the
// float triple that follows each in its vertex record.
extern comms::cList<comms::cVec3> VertexPassPositions;
extern comms::cList<comms::cVec3> VertexPassPositions2;
// The same of the matching reference vertex records.
extern comms::cList<comms::cVec3> VertexPassOldPositions;
extern comms::cList<comms::cVec3> VertexPassOldPositions2;
// Bit k: vertex k carries a 16-bit tag other than -1.
extern BitArray VertexPassFlags;
// Vertex index under VertexPassGridKey of its position.
extern ChangedCellTable VertexPassGrid;
// The cells that hold moved vertices, and that set grown by one cell.
extern CellMask VertexPassCells;
extern CellMask VertexPassCells2;
// One result list and one counter per worker.
extern DynArray<int32_t> VertexPassWorkerLists[app::kMaxWorkers];
extern int32_t VertexPassWorkerCounters[app::kMaxWorkers];
// The volume's new matrix times the inverse of its old one, and its inverse.
extern comms::cMat4 VertexPassTransform;
extern comms::cMat4 VertexPassInverse;

// (x / 3, y / 3, z / 3), each truncated toward zero; a coordinate beyond the
// int range (or NaN) gives INT_MIN.
UniKey3 VertexPassGridKey(const comms::cVec3& p);

// Before and after every pass: the four lists emptied keeping their memory,
// the flags cleared, the grid and both cell sets released, the worker lists
// freed and their counters zeroed.
void ResetVertexPassScratch();

}  // namespace voxel

#pragma once
// The volume cache: a layer's full voxel data parked in a file under
// "Cache/" while a light proxy (nothing, a coarser copy or a decimated
// surface) stands in for it; restoring reads the file back and carries the
// surface edits made on the proxy over to the full volume.

#include <cstdint>
#include <vector>

#include "comms/core/math.h"

namespace voxel {

class VolumeObject;

// What stands in for a cached volume: 0 nothing, 1-3 a voxel copy scaled by
// 0.99 / 2^k, 4 and 5 the surface decimated to 1/2 or 1/4 (the menu's 6 and
// 7 decimate like 5). 5 at start.
extern int CacheVisualisation;

// Parks the volume (and its hidden-space companion) in a new cache file and
// builds its proxy; nothing when it is cached already. A file that cannot be
// written leaves the volume as it was, with a message; false then.
bool CacheVolume(VolumeObject* volume);
// Reads the cache file back into the volume; nothing unless it is cached. A
// file that cannot be opened keeps the proxy, with a message; false then.
bool RestoreVolume(VolumeObject* volume);
// RestoreVolume that first gathers the edits made on a surface-mode proxy
// and carries them over onto the restored cell meshes.
bool RestoreVolumeKeepingEdits(VolumeObject* volume);
// The cache toggle of a volume (the layer row's icon and
// "ToggleCachingVolume"): restored when cached, else cached.
void ToggleVolumeCache(VolumeObject* volume);
// "CacheVisible" and "UnCacheVisible" over the visible instances.
void CacheVisibleVolumes();
void RestoreVisibleVolumes();

// ---- the transfer of proxy edits onto the restored cell meshes
//
// The workspace is the vertex pass scratch of voxel/settings/tool_globals.h: the
// reference points O (VertexPassOldPositions) with their normals
// (VertexPassOldPositions2), the edited points E (VertexPassPositions) with
// theirs (VertexPassPositions2), the border marks (VertexPassFlags), the point
// grid (VertexPassGrid), the changed and near cells (VertexPassCells,
// VertexPassCells2), cell space to point space (VertexPassTransform) and back
// (VertexPassInverse). Worker t appends x, y, z of every cell it moved to
// VertexPassWorkerLists[t] and counts their vertices.

// The volume whose cell meshes the workers move, and the worker count (1 to
// 32).
constexpr int kMaxTransferWorkers = 32;
extern VolumeObject* TransferVolume;
extern int TransferWorkers;

// Empties the workspace (ResetVertexPassScratch) and the volume.
void ResetCellMeshTransfer();
// Adds a point before and after the edits (a border point when marked) to
// the lists and the grid; its index.
int AddTransferPoint(const comms::cVec3& p0, const comms::cVec3& n0, const comms::cVec3& p1, const comms::cVec3& n1,
                     bool marked);
// The cell of a point: floor(v / 8) per axis.
void TransferCellOf(const comms::cVec3& p, int32_t out[3]);
// The work of worker t (0 <= t < TransferWorkers).
void CellMeshTransferWorker(int t);
// Runs workers 1 .. N-1 on threads and worker 0 here, joins them, and gives
// the moved cells (x, y, z triples) sorted without repeats.
std::vector<int32_t> RunCellMeshTransfer();

}  // namespace voxel

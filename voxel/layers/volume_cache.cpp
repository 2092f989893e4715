// The volume cache: parking a volume in a file behind a light proxy, and
// reading it back with the proxy's surface edits carried over.
#include "voxel/layers/volume_cache.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "ClassEngine/binstream.h"
#include "app/services/threader.h"
#include "comms/core/log.h"
#include "ui/kit/modal_dialog.h"
#include "voxel/data/volume_records.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/layers/layer_commands.h"
#include "voxel/layers/layer_panel.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/settings/tool_globals.h"
#include "voxel/tool/tool_services.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

// Swaps a volume between its full data, parked in a cache file, and a light proxy held by the same
// object. Caching backs the volume up, writes the file, and then replaces the cells with nothing,
// a coarser voxel grid or a reduced surface, as CacheVisualisation selects. Restoring reads the
// file and derives the matrix from where the proxy now stands, using the ProxyScale that caching
// left on the branches. When the proxy has recorded surface edits, its vertex shifts are gathered
// into shared transfer state before the read and applied to the restored cells afterwards.
int CacheVisualisation = 5;

namespace {

// The reference vector whose world length compares a proxy with its volume.
const comms::cVec3 kReferenceVector(0.57735027f, 0.57735027f, 0.57735027f);

// Taking the difference of two transformed points cancels the translation, so just the scale along
// the reference direction is left; a uniform scaling by 2 gives 2.
float WorldLength(const comms::cMat4& m) {
    comms::cVec3 a(0, 0, 0), b = kReferenceVector;
    TransformPoint(m, a);
    TransformPoint(m, b);
    return (b - a).Length();
}

comms::cVec3 PositionOf(const CellVertex& v) { return comms::cVec3(v.position[0], v.position[1], v.position[2]); }
comms::cVec3 NormalOf(const CellVertex& v) { return comms::cVec3(v.normal[0], v.normal[1], v.normal[2]); }

// A positive value is the factor that undoes the proxy's coarser matrix, -1 stands for an emptied
// volume, and 0 is read by RestoreVolume as no scale known.
void SetProxyScaleOfBranches(VolumeObject* v, float scale) {
    DynArray<VoxTreeBranch*> list;
    CollectBranchesOfVolume(&VoxLayerTree, v, list);
    for (VoxTreeBranch* b : list) b->ProxyScale = scale;
}

// SetProxyScaleOfBranches writes the same value to each branch of the volume, so the first one is
// enough.
float ProxyScaleOf(VolumeObject* v) {
    DynArray<VoxTreeBranch*> list;
    CollectBranchesOfVolume(&VoxLayerTree, v, list);
    return list.Count() > 0 ? list[0]->ProxyScale : 0.0f;
}

void BackupWholeVolume(VolumeObject* v) {
    std::vector<CellKey> keys;
    // The keys are gathered first, so no cell is backed up while the walk over the cell table is
    // still running.
    ForEachVolumeCell(*v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { keys.push_back(CellKey{x, y, z}); });
    for (const CellKey& k : keys) v->BackupCell(k.x, k.y, k.z);
    v->allBackedUp = 1;
    DynArray<VolumeObject*> whole;
    whole.Add(v);
    WriteVoxelUndoStep(&whole, nullptr, 0, nullptr);
}

// The voxel copy proxy: the volume resampled into a grid scaled by s and
// placed so that it keeps its place in the world.
void BuildResampledProxy(VolumeObject* v, float s) {
    VolumeObject* keep = CurrentVolume;
    const comms::cMat4 coarse = comms::cMat4::UniformScaling(1.0f / s) * v->volumeToWorld;
    AddVolume(coarse, "CacheProxy");
    // AddVolume's new volume is taken from the end of the list, so nothing may be added in
    // between.
    VolumeObject* proxy = VolumeList[VolumeList.Count() - 1];
    ResampleVolumeInto(v, proxy);
    v->Clear();
    proxy->CopyCellsTo(v, false);
    v->SetTransform(coarse);
    // The temporary volume is looked up by pointer, so its removal does not depend on it still
    // being last.
    for (int i = 0; i < VolumeList.Count(); ++i)
        if (VolumeList[i] == proxy) {
            VolumeList.DeleteAt(i);
            break;
        }
    MakeVolumeCurrent(keep);
}

}  // namespace

// Returns false for null, for a volume already cached and when the file cannot be written. The
// steps up to the write do not clear the volume, so a failed write leaves its cells in place.
bool CacheVolume(VolumeObject* v) {
    if (!v || v->inCache) return false;
    // Unfinished work belongs to the current volume, which need not be v, and is completed before
    // anything is backed up or written.
    if (CurrentVolume && !InSurfaceMode(CurrentVolume)) {
        CurrentVolume->FinishPendingRegion();
        if (HasUnwrittenSurfaceEdit(CurrentVolume)) WriteBackSurfaceEdit(CurrentVolume);
    }
    // A running background job reads and extends the same cell table.
    WaitForSurfaceJob();
    BackupWholeVolume(v);
    VolumeObject* keep = CurrentVolume;
    if (!WriteVolumeCacheFile(*v)) {
        ui::ShowModalDialog(v->name.c_str(), "CacheWriteFailed", ui::DialogButtonsOk, 0);
        return false;
    }
    v->proxy = 1;
    const int kind = CacheVisualisation;
    if (kind <= 0) {
        v->Clear();
        if (v->hiddenCompanion) v->hiddenCompanion->Clear();
        ++VoxelChangeCounter;
        SetProxyScaleOfBranches(v, -1.0f);
    } else if (kind <= 3) {
        // Kinds 1, 2 and 3 give 0.495, 0.2475 and 0.12375, each just under a half, a quarter and
        // an eighth of the resolution.
        const float s = 0.99f / float(1 << kind);
        BuildResampledProxy(v, s);
        if (v->hiddenCompanion) BuildResampledProxy(v->hiddenCompanion, s);
        SetProxyScaleOfBranches(v, s);
    } else {
        // "Decimate2X" .. "Decimate16X": the surface rebuilt with half, three
        // quarters .. of its triangles gone, in the coarser lattice the
        // import picks for it; no undo step of its own.
        const int k = std::min(kind, 7) - 3;
        const float fraction = 1.0f - 1.0f / float(1 << k);
        float factor = 1.0f;
        // A failed rebuild may have touched factor, so it is put back to 1 and the stored scale
        // becomes 1.
        if (!v->ToSurfaceModeScaled(fraction, false, &factor)) factor = 1.0f;
        SetProxyScaleOfBranches(v, factor > 0 ? 1.0f / factor : 1.0f);
    }
    DynArray<VoxTreeBranch*> branches;
    CollectBranchesOfVolume(&VoxLayerTree, v, branches);
    for (VoxTreeBranch* b : branches) {
        b->InCache = true;
        b->CacheName.Set(v->cachePath.c_str());
    }
    CurrentVolume = keep;
    v->RefreshSurface();
    v->EnterSurfaceMode();
    v->UpdateSceneBounds();
    InvalidateLayerPanel();
    return true;
}

// On success v holds the file's cells at the proxy's place in the world and is the current volume.
// The file is opened and checked before anything is cleared, so an unreadable one leaves the proxy
// as it was.
bool RestoreVolume(VolumeObject* v) {
    if (!v || !v->inCache) return false;
    const std::string path = v->cachePath.c_str();
    FILE_ReadBinStream file(path.c_str());
    if (!file.IsOpen() || file.Size() <= 0) {
        comms::LogMessage("Cache file %s cannot be read; the proxy stays.", path.c_str());
        ui::ShowModalDialog(path.c_str(), "CacheFileMissing", ui::DialogButtonsOk, 0);
        return false;
    }
    // The ids are noted before the read and put back after it, so the volume and its companion
    // keep the identity they had as a proxy.
    const int32_t id = v->volumeId;
    const int32_t companionId = v->hiddenCompanion ? v->hiddenCompanion->volumeId : 0;
    const int keptMode = CurrentVoxMode;
    const comms::cMat4 keptMatrix = v->volumeToWorld;
    const float keptScale = v->scale;
    v->Clear();
    const uint8_t wasSurface = v->surfaceMode;
    GetVoxelTool().SelectMode(41, true);
    v->vertexIdPool.Reset();
    ReadVolumeRecords(v, file, true, path.c_str());
    // Has to be taken between the read and the SetTransform below, which overwrites the matrix
    // from the file.
    const comms::cMat4 fileMatrix = v->volumeToWorld;
    const float l1 = WorldLength(fileMatrix), l0 = WorldLength(keptMatrix);
    v->SetTransform(keptMatrix);
    v->scale = keptScale;
    v->inCache = 0;
    v->proxy = 0;
    CurrentVolume = v;
    // The tool mode from before the restore returns when the file's volume has the same surface
    // state as the proxy; otherwise mode 41 stays selected.
    if (v->surfaceMode == wasSurface) GetVoxelTool().SelectMode(keptMode, true);
    v->volumeId = id;
    if (v->hiddenCompanion && companionId) v->hiddenCompanion->volumeId = companionId;
    // The measured ratio serves when no branch holds a scale. Otherwise the stored one cancels the
    // proxy's coarser matrix: 4.04 times 0.2475 is about 1, so what remains is how the user moved
    // the proxy.
    float ratio = l0 > 0 ? l1 / l0 : 1.0f;
    const float proxyScale = ProxyScaleOf(v);
    if (proxyScale != 0) ratio = proxyScale < 0 ? 1.0f : proxyScale;
    comms::cMat4 m = comms::cMat4::UniformScaling(ratio) * keptMatrix;
    // A proxy left where it was gets the stored matrix back bit for bit.
    bool same = true;
    for (int i = 0; i < 16 && same; ++i)
        same = std::fabs(m.m[i] - fileMatrix.m[i]) <= 1e-5f * (1.0f + std::fabs(fileMatrix.m[i]));
    if (same) m = fileMatrix;
    v->SetTransform(m);
    DynArray<VoxTreeBranch*> branches;
    CollectBranchesOfVolume(&VoxLayerTree, v, branches);
    for (VoxTreeBranch* b : branches) {
        b->InCache = false;
        // Instance branches are left with their own transform.
        if (!b->Instance) b->SetBranchTransform(v->volumeToWorld);
    }
    InvalidateLayerPanel();
    return true;
}

// Falls back to the plain restore when the proxy is not in surface mode or no cell has both
// vertices and base vertices to compare.
bool RestoreVolumeKeepingEdits(VolumeObject* v) {
    if (!v || !v->inCache) return false;
    bool hasStore = false;
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (cell->mesh && cell->mesh->vertices.Count() > 0 && cell->mesh->baseVertices.Count() > 0) hasStore = true;
    });
    if (!v->surfaceMode || !hasStore) return RestoreVolume(v);
    {
        // The file is probed before the backup and the gathering begin. The inner block closes it
        // again, and RestoreVolume then reports the failure.
        FILE_ReadBinStream probe(v->cachePath.c_str());
        if (!probe.IsOpen() || probe.Size() <= 0) return RestoreVolume(v);
    }
    BackupWholeVolume(v);
    ResetCellMeshTransfer();
    // Vertices shared between cells take one initial position, by id.
    bool ids = false;
    uint32_t maxId = 0;
    int64_t vertexCount = 0;
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        CellMesh* m = cell->mesh;
        if (!m) return;
        vertexCount += m->vertices.Count();
        if (m->vertexIds.Count() != m->vertices.Count()) return;
        ids = ids || m->vertexIds.Count() > 0;
        for (int i = 0; i < m->vertexIds.Count(); ++i) maxId = std::max(maxId, m->vertexIds[i] & 0x7FFFFFFFu);
    });
    if (ids) {
        // A dense table when the ids are about as many as the vertices,
        // else a hash keyed by id.
        const bool dense = int64_t(maxId) <= 4 * vertexCount + 1024;
        std::vector<comms::cVec3> table(dense ? size_t(maxId) + 1 : 0, comms::cVec3(0, 0, 0));
        UniHash<uint32_t, comms::cVec3> sparse(dense ? 32 : 65536);
        ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
            CellMesh* m = cell->mesh;
            if (!m || m->vertexIds.Count() != m->vertices.Count()) return;
            for (int i = 0; i < m->vertices.Count(); ++i) {
                const uint32_t id = m->vertexIds[i] & 0x7FFFFFFFu;
                const comms::cVec3 p = PositionOf(m->vertices[i]);
                if (dense)
                    table[id] = p;
                else
                    sparse.Replace(id, p);
            }
        });
        ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
            CellMesh* m = cell->mesh;
            if (!m || m->vertexIds.Count() != m->vertices.Count() || m->baseVertices.Count() != m->vertices.Count())
                return;
            for (int i = 0; i < m->vertices.Count(); ++i) {
                const uint32_t id = m->vertexIds[i] & 0x7FFFFFFFu;
                const comms::cVec3* p = dense ? &table[id] : sparse.Get(id);
                if (!p) continue;
                m->baseVertices[i].position[0] = p->x;
                m->baseVertices[i].position[1] = p->y;
                m->baseVertices[i].position[2] = p->z;
            }
        });
    }
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        CellMesh* m = cell->mesh;
        if (!m || m->vertices.Count() == 0 || m->baseVertices.Count() != m->vertices.Count()) return;
        const int n = m->vertices.Count();
        // Vertices that no proper triangle uses give no transfer point. Triangles with a repeated
        // or too large index are not counted as use.
        std::vector<uint8_t> used(size_t(n), 0);
        for (int t = 0; t + 2 < m->indices.Count(); t += 3) {
            const int a = m->indices[t], b = m->indices[t + 1], c = m->indices[t + 2];
            if (a == b || b == c || a == c || a >= n || b >= n || c >= n) continue;
            used[size_t(a)] = used[size_t(b)] = used[size_t(c)] = 1;
        }
        for (int i = 0; i < n; ++i) {
            if (!used[size_t(i)]) continue;
            const CellVertex& now = m->vertices[i];
            const CellVertex& before = m->baseVertices[i];
            const bool marked = now.edgeCode != kNoLatticeEdge;
            const comms::cVec3 p0 = PositionOf(before), p1 = PositionOf(now);
            AddTransferPoint(p0, NormalOf(before), p1, NormalOf(now), marked);
            // Each used vertex becomes a transfer point, but just those moved by more than about
            // 0.032 in proxy cell space mark a cell, found from the position before the edit.
            if ((p1 - p0).LengthSq() > 0.001f) {
                int32_t c[3];
                TransferCellOf(p0, c);
                VertexPassCells.Set(c[0], c[1], c[2], true);
            }
        }
    });
    DilateCellMask(VertexPassCells, VertexPassCells2);
    // The proxy's matrix must be saved here, because RestoreVolume gives the volume a new one.
    const comms::cMat4 proxyMatrix = v->volumeToWorld;
    if (!RestoreVolume(v)) {
        // The points already gathered are dropped, so they cannot leak into a later transfer.
        ResetCellMeshTransfer();
        return false;
    }
    v->EnterSurfaceMode();
    // Restored cell space -> proxy cell space.
    comms::cMat4 proxyInverse;
    comms::cMat4::Invert(proxyMatrix, proxyInverse);
    // A point goes from restored cells to the world and from there into proxy cells, the space in
    // which the shifts were recorded.
    VertexPassTransform = v->volumeToWorld * proxyInverse;
    comms::cMat4::Invert(VertexPassTransform, VertexPassInverse);
    TransferVolume = v;
    // At least one worker runs, even if the configured count is zero.
    TransferWorkers = std::clamp(app::WorkerCount, 1, kMaxTransferWorkers);
    const std::vector<int32_t> moved = RunCellMeshTransfer();
    // The result is a flat list of x, y, z triples, one per cell to mark as changed.
    for (size_t i = 0; i + 2 < moved.size(); i += 3) v->MarkCellChanged(moved[i], moved[i + 1], moved[i + 2], true, false);
    ResetCellMeshTransfer();
    return true;
}

// The results are ignored. After a failed restore the volume still counts as cached, so the next
// toggle tries the restore again.
void ToggleVolumeCache(VolumeObject* v) {
    if (!v) return;
    if (v->inCache)
        RestoreVolumeKeepingEdits(v);
    else
        CacheVolume(v);
}

namespace {

// The volumes of the visible instances, each once (the commands may rebuild
// the instance list).
std::vector<VolumeObject*> VisibleVolumes() {
    // A separate list, in the order of first appearance; several instances of one volume yield a
    // single entry.
    std::vector<VolumeObject*> out;
    for (int i = 0; i < VisibleInstances.Count(); ++i) {
        VolumeObject* v = VisibleInstances[i].volume;
        if (v && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    }
    return out;
}

}  // namespace

void CacheVisibleVolumes() {
    for (VolumeObject* v : VisibleVolumes())
        if (!v->inCache) CacheVolume(v);
}

// Proxies without recorded edits are handled too, since the call falls back to the plain restore
// for them.
void RestoreVisibleVolumes() {
    for (VolumeObject* v : VisibleVolumes())
        if (v->inCache) RestoreVolumeKeepingEdits(v);
}

}  // namespace voxel

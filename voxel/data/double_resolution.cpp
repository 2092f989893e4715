// Doubling a volume's resolution: every cell becomes its 2 x 2 x 2 children
// at doubled cell coordinates, filled from the parent samples with a fixed
// smoothing kernel, and the volume's placement is halved so that the shape
// keeps its size in the world. One undo step takes the parents back.
#include <vector>

#include "ClassEngine/hooks.h"
#include "scene/file/undo_store.h"
#include "voxel/core/region_passes.h"
#include "voxel/core/volume.h"
#include "voxel/render/layer_visibility.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/extensions/surface_cache.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"

namespace voxel {

namespace {

// The bucket counts of the rebuilt change grids for a volume of n cells.
uint32_t GridBuckets(int64_t n) {
    const int64_t half = n / 2;
    return half < 65408 ? 65536u : uint32_t(half + 128);
}

}  // namespace

void DoubleResolution(VolumeObject* volume) {
    if (!volume || volume->proxy || volume->inCache) return;
    VolumeObject& v = *volume;
    MergeHiddenSpace(v);
    WaitForSurfaceJob();
    v.DropEmptyCells();
    if (v.cells.NodesInUse() == 0) return;
    if (v.surfaceCache) v.surfaceCacheScale *= 2.0f;

    // Nothing of an earlier edit stays pending: the undo step of this one
    // must hold the parents alone.
    v.CommitBackups(false);

    std::vector<CellKey> all;
    DynArray<CellKey> withSamples;
    ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        all.push_back({x, y, z});
        if (cell->samples) withSamples.Add(CellKey{x, y, z});
    });
    // Every parent moves aside as the backup of an empty cell in its place,
    // so that all parents stay readable while the children are written.
    for (const CellKey& k : all) v.SwapCellForBackup(k.x, k.y, k.z);

    // The children exist before the parallel pass, which may not add cells.
    for (const CellKey& k : all) {
        const VoxelCell* parent = v.FindCell(k.x, k.y, k.z);
        parent = parent ? parent->backup : nullptr;
        if (!parent) continue;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                for (int l = 0; l < 2; ++l) {
                    VoxelCell* child = v.GetCell(2 * k.x + l, 2 * k.y + j, 2 * k.z + i, true, true, false);
                    if (!child) continue;
                    child->samplesPerEdge = parent->samplesPerEdge;
                    if (parent->samples) continue;
                    if (child->samples) {
                        v.FreeSampleBlock(child->samples);
                        child->samples = nullptr;
                    }
                    child->uniform = parent->uniform;
                    child->flags = uint8_t((child->flags & ~(kCellOutside | kCellInside | kCellChanged)) |
                                           (parent->flags & (kCellOutside | kCellInside)));
                }
    }

    if (UpsampleKernel[0].count == 0) BuildUpsampleKernel();
    v.RunCellPass(withSamples, &VolumeObject::UpsampleCell);

    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    scene::DropRedoSteps();

    // The lattice is twice as fine: every view of the volume is halved.
    const comms::cMat4 half = comms::cMat4::UniformScaling(0.5f);
    if (FindBranchOfVolume(&VoxLayerTree, &v))
        ApplyMatrixToVolumeBranches(half, &v, false);
    else
        v.SetTransform(half * v.volumeToWorld);

    v.CommitBackups(false);
    const uint32_t buckets = GridBuckets(v.cells.NodesInUse());
    v.coarseDirty.Reset();
    v.cellDirty.Reset();
    v.redrawGrid.Reset();
    v.coarseDirty.Rehash(int(buckets / 8 ? buckets / 8 : 32));
    v.cellDirty.Rehash(int(buckets));
    v.redrawGrid.Rehash(int(buckets / 8 ? buckets / 8 : 32));
    ForEachVolumeCell(v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { v.MarkCellChanged(x, y, z, false, false); });
    v.DropEmptyCells();
    v.octree.ClearOctreeLevels();
    v.octreeRebuild = 1;
    v.vertexIdPool.Reset();
    ++VoxelChangeCounter;
}

}  // namespace voxel

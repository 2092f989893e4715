// Whole-volume operations: smoothing every sample near material, and
// emptying a volume (the current one, or its hidden part through the
// voxel menu).
#include "voxel/brush/brush_dab.h"
#include "voxel/tool/tool_services.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_dabs.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

void VolumeObject::SmoothWholeVolume(int iterations) {
    // 1. The cells with a block, and the uniform ones next to one.
    DynArray<CellKey> list;
    {
        CellTable::Iterator it;
        cells.Begin(it);
        for (int i = cells.NextIndex(it); i >= 0; i = cells.NextIndex(it)) {
            CellTable::Node* node = cells.NodeAt(i);
            VoxelCell* cell = node->value;
            if (!cell) continue;
            const int32_t x = int32_t(node->key.k1), y = int32_t(node->key.k2), z = int32_t(node->key.k3);
            bool take = cell->samples != nullptr;
            for (int dz = -1; dz <= 1 && !take; ++dz)
                for (int dy = -1; dy <= 1 && !take; ++dy)
                    for (int dx = -1; dx <= 1 && !take; ++dx) {
                        const VoxelCell* n = FindCell(x + dx, y + dy, z + dz);
                        take = n && n->samples;
                    }
            if (take) list.Add(CellKey{x, y, z});
        }
    }
    if (list.Count() == 0 || iterations <= 0) return;
    // 2. Each backed up, with a fresh zeroed pending block.
    for (const CellKey& k : list)
        if (VoxelCell* cell = GetCell(k.x, k.y, k.z, true, true, false)) {
            FreeSampleBlock(cell->editBlock);
            cell->editBlock = AllocSampleBlock();
        }
    // 3. The whole-volume pass parameters.
    const CellPassParams saved = CellPass;
    const comms::cVec3 savedCentre = CurrentDab.centre;
    CellPass.smoothStep = 1;
    CellPass.strength = 0;
    CellPass.smoothMode = 0;
    CellPass.radius = 10000000.0f;
    CurrentDab.centre = comms::cVec3(0, 0, 0);
    // 4. The iterations, each smoothing the result of the one before.
    for (int r = 1; r <= iterations; ++r) {
        RunCellPass(list, AverageCellPass);
        if (r == iterations) break;
        for (const CellKey& k : list) {
            VoxelCell* cell = FindCell(k.x, k.y, k.z);
            if (cell && cell->editBlock && cell->samples)
                std::copy(cell->editBlock, cell->editBlock + kSamplesPerCell, cell->samples);
        }
    }
    SwapPendingBlocks(*this, list, false);
    CellPass = saved;
    CurrentDab.centre = savedCentre;
}

void EmptyVolumeCells(VolumeObject* volume) {
    if (!volume) return;
    DynArray<CellKey> keys;
    {
        VolumeObject::CellTable::Iterator it;
        volume->cells.Begin(it);
        for (int i = volume->cells.NextIndex(it); i >= 0; i = volume->cells.NextIndex(it)) {
            VolumeObject::CellTable::Node* node = volume->cells.NodeAt(i);
            if (node->value)
                keys.Add(CellKey{int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3)});
        }
    }
    for (const CellKey& k : keys) {
        VoxelCell* cell = volume->GetCell(k.x, k.y, k.z, false, true, false);
        if (!cell) continue;
        volume->FreeSampleBlock(cell->samples);
        cell->samples = nullptr;
        cell->uniform = 0;
        cell->flags = uint8_t((cell->flags & ~(kCellInside | kCellEqualKept | kCellFillPending | kCellInEdit)) |
                              kCellOutside);
        cell->FreeMesh();
        volume->MarkCellChanged(k.x, k.y, k.z, false, false);
    }
    volume->changedMark = 1;
    volume->vertexValues.Clear();
}

void ClearCurrentVolume() { EmptyVolumeCells(CurrentVolume); }

void SmoothAllVolumes() {
    if (CurrentVolume) CurrentVolume->SmoothWholeVolume(1);
}

}  // namespace voxel

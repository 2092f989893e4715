// The raster fill of a volume: the voxeliser's resolved columns become the
// samples of the cells a polygon mesh reaches, on the application's workers.
#include <algorithm>

#include "app/services/threader.h"
#include "comms/core/threads.h"
#include "comms/io/polymesh.h"
#include "voxel/brush/stage_timer.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/core/volume.h"
#include "voxel/layers/voxeliser.h"

namespace voxel {

// Fills a volume from a rasterised mesh in ordered stages, which FillVolume runs. The depth
// columns of three axes are resolved, the z columns decide which cells can be touched, and those
// cells are listed and merged in parallel, after which changed cells are marked on the calling
// thread. The worker threads reach the running fill through CurrentVolumeRaster and share the work
// list and result array, so all three must be set up before the threads start. MergePolyMesh is
// the entry that rasterises a mesh and then starts the fill.
VolumeRaster* CurrentVolumeRaster = nullptr;
// Holds three values, x, y and z, for each cell; RasterResults holds one byte per cell, so entry j
// belongs to the triple starting at 3 * j.
DynArray<int32_t> RasterWorkList;
DynArray<uint8_t> RasterResults;

namespace {

constexpr int kKeptBufferEntries = 10000;

struct ZRange {
    int32_t lo, hi;
};

struct AxisJob {
    Voxeliser* raster;
    int axis;
};

uint32_t ResolveEntry(void* parameter) {
    auto* job = static_cast<AxisJob*>(parameter);
    job->raster->ResolveAxis(job->axis);
    return 0;
}

uint32_t FillEntry(void* parameter) {
    // The worker's number travels in the pointer value itself, so no parameter block has to
    // outlive the thread start.
    if (CurrentVolumeRaster) CurrentVolumeRaster->FillWorker(int(reinterpret_cast<intptr_t>(parameter)));
    return 0;
}

// The cell of a depth: its integer part shifted down by 3.
int32_t DepthCell(float depth) { return int32_t(depth) >> 3; }

}  // namespace

bool VolumeRaster::FillCell(VoxelCell* cell, int32_t cx, int32_t cy, int32_t cz) const {
    return merge.MergeCell(cell, cx, cy, cz);
}

void VolumeRaster::FillWorker(int i) {
    // Worker i takes entries i, i + workers, i + 2 * workers and so on; with 3 workers, worker 1
    // takes 1, 4 and 7. No two workers write the same result, so no lock is needed here. A cell
    // that is not found keeps its result of 0.
    const int count = RasterResults.Count();
    for (int j = i; j < count; j += workers) {
        const int32_t* c = RasterWorkList.At(3 * j);
        if (VoxelCell* cell = volume->FindCell(c[0], c[1], c[2])) RasterResults[j] = FillCell(cell, c[0], c[1], c[2]) ? 1 : 0;
    }
}

void VolumeRaster::FillVolume(VolumeObject* target, int fillMode, bool backup) {
    if (!target) return;
    // 1.
    volume = target;
    mode = fillMode;
    // The previous box is saved now because the covered range overwrites cellBox further down.
    std::copy(cellBox, cellBox + 6, savedBox);
    CurrentVolumeRaster = this;
    // Outputs are ordered z, x, y, matching the axis numbers 0, 1, 2 given to ResolveAxis. Only
    // the pointers are taken here; the columns are read by the merge after all axes are resolved.
    merge.alongZ = &outputs[0].columns;
    merge.alongX = &outputs[1].columns;
    merge.alongY = &outputs[2].columns;
    merge.volume = target;
    merge.mode = fillMode;
    merge.scale = scale;

    // 2. The x and y axes on two threads, z here.
    AxisJob jobs[2] = {{this, 1}, {this, 2}};
    // The threads point into the local jobs array, so they have to be joined before this function
    // returns. The z axis is resolved on this thread because the next stage reads its columns at
    // once.
    comms::ThreadHandle threads[2] = {comms::ThreadStart(ResolveEntry, &jobs[0], false),
                                      comms::ThreadStart(ResolveEntry, &jobs[1], false)};
    ResolveAxis(0);

    // 3. Column ranges from the z columns, through the running z range.
    int32_t lx = 1000000, hx = -1000000, ly = 1000000, hy = -1000000, lz = 1000000, hz = -1000000;
    UniHash<UniKey2, ZRange> ranges(kTableBuckets);
    {
        DepthColumnTable::Iterator it;
        outputs[0].columns.Begin(it);
        while (DepthColumnTable::Node* node = outputs[0].columns.NextNode(it)) {
            const DepthColumn& col = node->value;
            if (col.count < 1) continue;
            // Keys are stored unsigned; the cast back to signed makes the shift round down for
            // negative columns too: 19 gives cell 2 and -1 gives cell -1.
            const int32_t cx = int32_t(node->key.k1) >> 3, cy = int32_t(node->key.k2) >> 3;
            lx = std::min(lx, cx), hx = std::max(hx, cx), ly = std::min(ly, cy), hy = std::max(hy, cy);
            // DepthCell cuts off the fraction before shifting: 17.9 becomes 17 and then cell 2,
            // while -0.5 becomes 0 and then cell 0. The first and last entries may come in either
            // order, hence the swap.
            int32_t lo = DepthCell(col.entries[0].depth), hi = DepthCell(col.entries[col.count - 1].depth);
            if (lo > hi) std::swap(lo, hi);
            lz = std::min(lz, lo), hz = std::max(hz, hi);
            const UniKey2 key{uint32_t(cx), uint32_t(cy)};
            if (ZRange* range = ranges.Get(key)) {
                // The range takes the running lz and hz, which already include this column's lo
                // and hi. It can therefore be wider than the column's own depths, but never
                // narrower.
                range->lo = std::min(range->lo, lz);
                range->hi = std::max(range->hi, hz);
            } else {
                ranges.Add(key, ZRange{lz, hz});
            }
        }
    }
    // 4. Covered cells, grown by one in every direction; the box too.
    CellMask covered, dilated;
    {
        UniHash<UniKey2, ZRange>::Iterator it;
        ranges.Begin(it);
        while (auto* node = ranges.NextNode(it))
            for (int32_t cz = node->value.lo; cz <= node->value.hi; ++cz)
                covered.Set(int32_t(node->key.k1), int32_t(node->key.k2), cz, true);
    }
    DilateCellMask(covered, dilated);
    cellBox[0] = lx - 1, cellBox[1] = ly - 1, cellBox[2] = lz - 1;
    cellBox[3] = hx + 1, cellBox[4] = hy + 1, cellBox[5] = hz + 1;

    // 5.
    for (comms::ThreadHandle& t : threads)
        if (t)
            comms::ThreadJoin(&t);
    if (!threads[0]) ResolveAxis(1);
    if (!threads[1]) ResolveAxis(2);
    for (AxisOutput& o : outputs) o.columns.AllocBuckets();

    // 6. The work list: every dilated cell, created (and backed up) here.
    RasterWorkList.NValues = 0;
    RasterResults.NValues = 0;
    // Without any filled z column lx stays at 1000000, above hx, and no cell is listed. Cells are
    // created here, before the workers start, so that the workers only have to look them up.
    if (lx <= hx)
        for (int32_t cz = cellBox[2]; cz <= cellBox[5]; ++cz)
            for (int32_t cy = cellBox[1]; cy <= cellBox[4]; ++cy)
                for (int32_t cx = cellBox[0]; cx <= cellBox[3]; ++cx) {
                    if (!dilated.Test(cx, cy, cz)) continue;
                    if (!target->GetCell(cx, cy, cz, true, backup, false)) continue;
                    const int32_t c[3] = {cx, cy, cz};
                    RasterWorkList.AddMany(c, 3);
                }
    // 7.
    RasterResults.AddCopies(0, RasterWorkList.Count() / 3);

    // 8. N workers, interleaved.
    workers = std::clamp(app::WorkerCount, 1, app::kMaxWorkers);
    // Slot 0 stays empty because this thread acts as worker 0. A worker whose thread did not start
    // has its share done here in the joining loop, so no entry is skipped.
    comms::ThreadHandle fill[app::kMaxWorkers] = {};
    for (int i = 1; i < workers; ++i)
        fill[i] = comms::ThreadStart(FillEntry, reinterpret_cast<void*>(intptr_t(i)), false);
    FillWorker(0);
    for (int i = 1; i < workers; ++i) {
        if (fill[i])
            comms::ThreadJoin(&fill[i]);
        else
            FillWorker(i);
    }

    // 9.
    for (int j = 0; j < RasterResults.Count(); ++j)
        if (RasterResults[j]) {
            const int32_t* c = RasterWorkList.At(3 * j);
            target->MarkCellChanged(c[0], c[1], c[2], false, false);
        }

    // 10. Replace: every cell the mesh does not reach is emptied.
    if (mode == 2) {
        // Keys are collected first and the cells emptied afterwards, so the table is not being
        // walked while GetCell and MarkCellChanged work on it.
        DynArray<int32_t> outside;
        VolumeObject::CellTable::Iterator it;
        target->cells.Begin(it);
        while (VolumeObject::CellTable::Node* node = target->cells.NextNode(it)) {
            const int32_t x = int32_t(node->key.k1), y = int32_t(node->key.k2), z = int32_t(node->key.k3);
            if (!node->value || dilated.Test(x, y, z)) continue;
            const int32_t c[3] = {x, y, z};
            outside.AddMany(c, 3);
        }
        for (int i = 0; i < outside.Count(); i += 3) {
            const int32_t x = outside[i], y = outside[i + 1], z = outside[i + 2];
            VoxelCell* cell = target->GetCell(x, y, z, false, backup, false);
            if (!cell) continue;
            cell->FreeMesh();
            target->FreeSampleBlock(cell->samples);
            cell->samples = nullptr;
            cell->uniform = 0;
            // Uniform 0 lies wholly outside.
            cell->flags = uint8_t((cell->flags & ~(kCellInside | kCellEqualKept | kCellFillPending)) | kCellOutside |
                                  kCellChanged);
            target->MarkCellChanged(x, y, z, false, false);
        }
    }

    // 11.
    if (RasterResults.Count() <= kKeptBufferEntries) {
        // Setting the count to 0 keeps the storage for the next fill; above 10000 cells the memory
        // is given back instead.
        RasterWorkList.NValues = 0;
        RasterResults.NValues = 0;
    } else {
        RasterWorkList.Free();
        RasterResults.Free();
    }
}

// ---------------------------------------------------------------------------
// Polygon meshes into the volume

void VolumeObject::MergePolyMesh(comms::PolyMesh& mesh, uint8_t mode, int group, int, bool) {
    StartStageTimer(1);
    VolumeRaster raster;
    // Model files wind their faces counter-clockwise seen from outside: a
    // ray meets such a face from its front as it enters the solid.
    raster.raster.invertFacing = 1;
    // Rasterising comes first because FillVolume resolves and reads the columns it leaves. A mode
    // of 2 also empties the cells outside the mesh's grown cover.
    raster.RasterizePolyMesh3Axes(mesh, group);
    StopStageTimer("Rasterise the mesh", 1);
    raster.FillVolume(this, mode, true);
    StopStageTimer("Merge the mesh into the volume", 1);
    FlushStageTimes();
}

}  // namespace voxel

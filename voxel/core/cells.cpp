// Cell access and change tracking: finding and creating cells, their sample
// blocks and meshes, backup copies for undo, uniform compaction and the
// dirty grids.
#include <cstring>
#include <new>

#include "comms/render/mesh.h"
#include "voxel/extensions/surface_cache.h"
#include "voxel/core/volume.h"
#include "voxel/render/frame_step.h"

namespace voxel {

namespace {

// Takes the lock for the scope when asked.
class OptionalLock {
public:
    // A null byte_ records that the lock was not asked for, so the destructor releases only what
    // this constructor took.
    OptionalLock(std::atomic<uint8_t>& byte, bool take) : byte_(take ? &byte : nullptr) {
        if (byte_) SpinLock::Lock(byte_);
    }
    ~OptionalLock() {
        // The release store makes everything written under the lock visible before another thread
        // can see the byte as free.
        if (byte_) byte_->store(0, std::memory_order_release);
    }
    OptionalLock(const OptionalLock&) = delete;
    OptionalLock& operator=(const OptionalLock&) = delete;

private:
    std::atomic<uint8_t>* byte_;
};

void FillBlock(uint16_t* block, uint16_t value) {
    for (int i = 0; i < kSamplesPerCell; ++i) block[i] = value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Headers and blocks

VoxelCell* VolumeObject::AllocCell() {
    // The lock covers only the pool's own bookkeeping; once handed out, the element belongs to
    // this caller alone and is constructed outside it. The new cell is in no table yet: the caller
    // links it in or hangs it on another cell as a backup.
    void* element;
    {
        SpinLock::Scoped guard(&CellPoolLock);
        element = cellPool.Alloc();
    }
    VoxelCell* cell = new (element) VoxelCell{};
    cell->owner = this;
    cellSetChanged = 1;
    return cell;
}

void VolumeObject::FreeCell(VoxelCell* cell) {
    if (!cell) return;
    // Contents go before the pool lock is taken, because a backup among them is freed through
    // FreeCell as well and needs the same lock. They also need the header intact, since they are
    // returned through its owner.
    cell->ReleaseContents();
    // A header goes back to the pool it came from.
    VolumeObject* owner = cell->owner ? cell->owner : this;
    {
        SpinLock::Scoped guard(&CellPoolLock);
        owner->cellPool.Free(cell);
    }
    owner->cellSetChanged = 1;
}

uint16_t* VolumeObject::AllocSampleBlock() {
    void* block;
    {
        SpinLock::Scoped guard(&SamplePoolLock);
        block = samplePool.Alloc();
    }
    // Pool elements may carry old data. EnsureSamples relies on this zeroing when it skips the
    // fill for a uniform value of 0.
    std::memset(block, 0, kSampleBlockBytes);
    return static_cast<uint16_t*>(block);
}

void VolumeObject::FreeSampleBlock(uint16_t* block) {
    if (!block) return;
    SpinLock::Scoped guard(&SamplePoolLock);
    samplePool.Free(block);
}

// The pointers are cleared afterwards, so a second call finds nothing to free. The backup is a
// full cell with its own contents, hence FreeCell rather than a plain return to the pool.
void VoxelCell::ReleaseBlocks() {
    owner->FreeSampleBlock(samples);
    owner->FreeSampleBlock(editBlock);
    if (backup) backup->owner->FreeCell(backup);
    samples = nullptr;
    editBlock = nullptr;
    backup = nullptr;
}

void VoxelCell::ReleaseContents() {
    ReleaseBlocks();
    FreeMesh();
}

// Any one of the three vertex arrays keeps the mesh alive; snapshot vertices count even when the
// live list is empty. Indices or layers alone do not.
void VoxelCell::FreeMeshIfEmpty() {
    if (mesh && mesh->vertices.Count() == 0 && mesh->referenceVertices.Count() == 0 &&
        mesh->baseVertices.Count() == 0)
        FreeMesh();
}

void VoxelCell::EnsureMesh() {
    if (mesh) return;
    void* element;
    {
        SpinLock::Scoped guard(&MeshPoolLock);
        element = owner->meshPool.Alloc();
    }
    mesh = new (element) CellMesh();
}

void VoxelCell::FreeMesh() {
    if (!mesh) return;
    // The mesh was built by placement new in pool memory, so its destructor has to be run by hand
    // before the element goes back.
    mesh->~CellMesh();
    // Workers may give meshes back while others take them: the pool's lock
    // guards both.
    {
        SpinLock::Scoped guard(&MeshPoolLock);
        owner->meshPool.Free(mesh);
    }
    mesh = nullptr;
}

// The caller chooses which vertex array the box is taken from; an empty array leaves the empty
// box.
void VoxelCell::UpdateMeshBounds(const PtrDynArray<CellVertex>& vertices) {
    if (mesh) {
        VolumeBox box = VolumeBox::Empty();
        for (int i = 0; i < vertices.Count(); ++i) box.Grow(vertices[i].position);
        mesh->bounds = box;
    }
    // The stamp moves even without a mesh. The subtraction is done unsigned so that it wraps: a
    // stamp of -30000 is 35536 unsigned and becomes 25524.
    stamp = int16_t(uint16_t(stamp) - 10012u);
}

// A block allocated without kFillSamples is only flagged as pending, and the next call fills it
// from uniform whatever mode that call passes. Without kAllocateSamples a cell that has no block
// stays that way, but is still marked as in edit.
void VoxelCell::EnsureSamples(int mode, bool lock) {
    if (!samples) {
        if (mode & kAllocateSamples) {
            {
                OptionalLock guard(CellTableLock, lock);
                samples = owner->AllocSampleBlock();
            }
            if (mode & kFillSamples) {
                if (uniform != 0) FillBlock(samples, uniform);  // the block comes zeroed
            } else {
                flags |= kCellFillPending;
            }
        }
    } else if (flags & kCellFillPending) {
        FillBlock(samples, uniform);
        flags &= uint8_t(~kCellFillPending);
    }
    flags |= kCellInEdit;
}

// Reclassifies the cell from its block and, if all samples are equal, either frees the block and
// lets uniform stand for it (release) or keeps it under kCellEqualKept. A cell without a block
// keeps its side flags; only the in-edit mark set by EnsureSamples is dropped.
void VoxelCell::CompactIfUniform(bool release, bool lock) {
    if (samples) {
        const uint16_t first = samples[0];
        flags &= uint8_t(~(kCellOutside | kCellInside | kCellEqualKept));
        bool allEqual = true;
        uint8_t sides = 0;
        for (int i = 0; i < kSamplesPerCell; ++i) {
            uint16_t s = samples[i];
            allEqual &= s == first;
            sides |= s >= kSurfaceLevel ? kCellInside : kCellOutside;
            // One sample on each side means two samples differ, so allEqual is already false and
            // the remaining samples can change neither result.
            if (sides == (kCellOutside | kCellInside)) break;
        }
        flags |= sides;
        if (allEqual) {
            if (release) {
                OptionalLock guard(CellTableLock, lock);
                // From here on uniform is the cell's only record of its samples, so it is set
                // before the block is let go.
                uniform = first;
                uint16_t* block = samples;
                samples = nullptr;
                owner->FreeSampleBlock(block);
            } else {
                flags |= kCellEqualKept;
            }
        }
        // Also reached for a mixed block, where uniform is just the first sample and says nothing
        // about the others.
        uniform = first;
    }
    flags &= uint8_t(~kCellInEdit);
}

// ---------------------------------------------------------------------------
// Lookup and creation

VoxelCell* VolumeObject::GetCell(int32_t x, int32_t y, int32_t z, bool create, bool backup, bool lock) {
    // Every edit creates or backs up the cells it changes through here: a
    // background rebuild at work on this volume is called off first (before
    // the lock, which the job's own cell access may need).
    if (create || backup) HoldBackgroundRebuild(this);
    // With lock set, this lock is held while the allocations and the backup below take the pool
    // and list locks. Code holding one of those must therefore not wait for CellTableLock.
    OptionalLock guard(CellTableLock, lock);
    const UniKey3 key = KeyOf(x, y, z);
    // An entry whose value is null counts as missing.
    if (VoxelCell** found = cells.Get(key); found && *found) {
        VoxelCell* cell = *found;
        if (backup && !cell->backup) {
            BackedUpVolume = this;
            BackupCellOf(cell, x, y, z);
        }
        return cell;
    }
    if (!create) return nullptr;
    VoxelCell* cell = AllocCell();
    // Samples sit on the corners of the lattice, one more than the edges along a side: a cellEdge
    // of 8 would give 9.
    cell->samplesPerEdge = uint8_t(cellEdge + 1);
    cell->flags = kCellChanged | kCellOutside;
    cells.PushFront(key, cell);
    const int32_t c[3] = {x, y, z};
    // The extent only grows here, and RemoveCell does not shrink it, so it can reach beyond the
    // cells present.
    for (int i = 0; i < 3; ++i) {
        if (c[i] < minCell[i]) minCell[i] = c[i];
        if (c[i] > maxCell[i]) maxCell[i] = c[i];
    }
    // The backup of a cell just created records its empty state.
    if (backup) {
        BackedUpVolume = this;
        BackupCellOf(cell, x, y, z);
    }
    return cell;
}

// Gives the state from before the current edit: the backup where one exists, otherwise the cell
// itself as unchanged, or null if there is none.
VoxelCell* VolumeObject::GetOriginalCell(int32_t x, int32_t y, int32_t z) {
    VoxelCell* cell = FindCell(x, y, z);
    return cell && cell->backup ? cell->backup : cell;
}

// ---------------------------------------------------------------------------
// Change tracking

void VolumeObject::MarkCellChanged(int32_t x, int32_t y, int32_t z, bool meshEdited, bool lock) {
    // Workers that mark with lock may run beside workers that create cells
    // under CellTableLock: the lookup then takes that lock too.
    VoxelCell* cell;
    {
        // This lock is released before DirtyGridLock is taken below, so the two are never held
        // together here.
        OptionalLock guard(CellTableLock, lock);
        cell = FindCell(x, y, z);
    }
    if (cell) {
        cell->flags |= kCellChanged;
        cell->stamp = int16_t(uint16_t(cell->stamp) - 1234u);
    }
    // Rounding down keeps blocks the same size across zero: with a block size of 4, cell 3 lies in
    // block 0 and cell -1 in block -1, where plain division would put both in 0.
    const int32_t bx = FloorDiv(x, coarseBlockSize), by = FloorDiv(y, coarseBlockSize),
                  bz = FloorDiv(z, coarseBlockSize);
    OptionalLock guard(DirtyGridLock, lock);
    if (cell && cell->mesh && cell->mesh->screenRect[2] > 0) {
        const int16_t* r = cell->mesh->screenRect;
        RedrawRect.Union(comms::cRect(float(r[0]), float(r[1]), float(r[2]), float(r[3])));
    }
    const UniKey3 key = KeyOf(x, y, z);
    // The grids are marked even when no cell exists at the position. A value of 2 tells a mesh
    // edit from a sample edit, which is 1.
    cellDirty.Replace(key, meshEdited ? 2u : 1u);
    coarseDirty.Replace(KeyOf(bx, by, bz), 1u);
    redrawGrid.Replace(key, 1u);
}

// ---------------------------------------------------------------------------
// Backups

void VolumeObject::TidyCells(int passes) {
    // Works without locks, so no other thread may be changing the cells meanwhile. Marking touches
    // the dirty grids and not the cell table, which keeps the iterator valid.
    for (int pass = 0; pass < passes; ++pass) {
        CellTable::Iterator it;
        cells.Begin(it);
        while (auto* node = cells.NextNode(it)) {
            VoxelCell* cell = node->value;
            if (!cell) continue;
            const bool changed = (cell->flags & kCellChanged) != 0;
            if (cell->samples) cell->CompactIfUniform(true, false);
            if (changed) MarkCellChanged(int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3), false, false);
        }
    }
}

VoxelCell* VolumeObject::BackupCell(int32_t x, int32_t y, int32_t z) {
    BackedUpVolume = this;
    VoxelCell* cell = FindCell(x, y, z);
    if (!cell) return nullptr;
    // The first backup wins: later calls within the same edit return it untouched, so it keeps the
    // state from before the first change.
    if (cell->backup) return cell->backup;
    return BackupCellOf(cell, x, y, z);
}

// The saved state is split in two. Samples, vertex ids and layers go into the copy, while the
// vertices and indices are snapshotted inside the live mesh as its reference arrays. An existing
// snapshot is left alone, since it holds an earlier state.
VoxelCell* VolumeObject::BackupCellOf(VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
    VoxelCell* copy = AllocCell();
    CellMesh* live = cell->mesh;
    if (live) {
        if (live->referenceVertices.Count() == 0) live->vertices.CopyTo(live->referenceVertices);
        if (live->referenceIndices.Count() == 0) live->indices.CopyTo(live->referenceIndices);
    }
    copy->samplesPerEdge = cell->samplesPerEdge;
    copy->uniform = cell->uniform;
    copy->flags = uint8_t((cell->flags & (kCellOutside | kCellInside | kCellMark)) | kCellChanged);
    if (live && live->vertexIds.Count() > 0) {
        copy->EnsureMesh();
        live->vertexIds.CopyTo(copy->mesh->vertexIds);
    }
    if (live && live->layers.Count() > 0) {
        copy->EnsureMesh();
        CellMeshLayer blank{};
        copy->mesh->layers.AddValues(blank, live->layers.Count());
        for (int i = 0; i < live->layers.Count(); ++i) {
            const CellMeshLayer& from = live->layers[i];
            CellMeshLayer& to = copy->mesh->layers[i];
            to.Key = from.Key;
            from.Colors.CopyTo(to.Colors);
            from.Specular.CopyTo(to.Specular);
        }
    }
    if (cell->samples) {
        copy->samples = AllocSampleBlock();
        const int n = cell->samplesPerEdge;
        // The size follows the cell's own edge count: 9 samples per edge make 729 samples, 1458
        // bytes.
        std::memcpy(copy->samples, cell->samples, size_t(n) * n * n * sizeof(uint16_t));
    }
    cell->backup = copy;
    ++backedUpCount;
    {
        SpinLock::Scoped guard(&BackupListLock);
        // Cells beyond the limit are not listed. A full list thus means it may be incomplete, and
        // CommitBackups then walks the whole table.
        if (backedUpCells.Count() < kBackupListLimit) backedUpCells.Add(CellKey{x, y, z});
    }
    return copy;
}

// Backs up without copying: the old cell itself becomes the backup, and a blank cell with no
// samples or mesh takes its table slot. Pointers to the old cell held elsewhere now refer to the
// backup. If a backup already exists, it is returned and nothing is swapped.
VoxelCell* VolumeObject::SwapCellForBackup(int32_t x, int32_t y, int32_t z) {
    BackedUpVolume = this;
    VoxelCell** slot = cells.Get(KeyOf(x, y, z));
    if (!slot || !*slot) return nullptr;
    VoxelCell* old = *slot;
    if (old->backup) return old->backup;
    VoxelCell* fresh = AllocCell();
    fresh->samplesPerEdge = old->samplesPerEdge;
    fresh->flags = kCellOutside;
    fresh->backup = old;
    *slot = fresh;
    ++backedUpCount;
    if (backedUpCells.Count() < kBackupListLimit) backedUpCells.Add(CellKey{x, y, z});
    return old;
}

void VolumeObject::CommitCell(VoxelCell* cell, int32_t x, int32_t y, int32_t z, bool keepSnapshots) {
    VoxelCell* copy = cell->backup;
    // Detached first, so the live cell no longer refers to the copy that is freed at the end.
    cell->backup = nullptr;
    if (!copy && (!cell->mesh || cell->mesh->referenceVertices.Count() == 0)) return;
    // With keepSnapshots the live mesh keeps its reference arrays and only the copy's are freed;
    // otherwise the live mesh loses them. The target is null when snapshots are kept but no copy
    // exists.
    VoxelCell* target = keepSnapshots ? copy : cell;
    if (target && target->mesh) {
        target->mesh->FreeSnapshots();
        if (!keepSnapshots) {
            // The bounds go to the octree before FreeMeshIfEmpty, which may delete the mesh that
            // holds them.
            target->UpdateMeshBounds(target->mesh->vertices);
            octree.SetNode(0, x, y, z, target->mesh->bounds);
        }
        target->FreeMeshIfEmpty();
    }
    FreeCell(copy);
}

void VolumeObject::CommitBackups(bool keepSnapshots) {
    if (backedUpCells.Count() < kBackupListLimit) {
        for (int i = 0; i < backedUpCells.Count(); ++i) {
            const CellKey k = backedUpCells[i];
            // A listed cell may have been removed since its backup, so it is looked up again by
            // key.
            if (VoxelCell* cell = FindCell(k.x, k.y, k.z)) CommitCell(cell, k.x, k.y, k.z, keepSnapshots);
        }
    } else {
        CellTable::Iterator it;
        cells.Begin(it);
        for (int i = cells.NextIndex(it); i >= 0; i = cells.NextIndex(it)) {
            CellTable::Node* node = cells.NodeAt(i);
            if (node->value)
                CommitCell(node->value, int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3),
                           keepSnapshots);
        }
    }
    backedUpCells.NValues = 0;
    backedUpCount = 0;
}

void CommitVolumeBackups() {
    if (!BackedUpVolume) return;
    // The request is good for one commit: it is read and reset before any volume is handled.
    const bool keep = KeepSnapshots != 0;
    KeepSnapshots = 0;
    // BackedUpVolume names just the last volume to set it, so every listed volume is committed.
    for (int i = 0; i < VolumeList.Count(); ++i)
        if (VolumeObject* v = VolumeList[i]) v->CommitBackups(keep);
    BackedUpVolume->backedUpCount = 0;
}

// ---------------------------------------------------------------------------
// Removal

void VolumeObject::RemoveCell(int32_t x, int32_t y, int32_t z) {
    const UniKey3 key = KeyOf(x, y, z);
    CellTable::Iterator it;
    cells.BeginKey(key, it);
    // One key can have several entries, so each cell under it is freed, its backup included,
    // before the entries are dropped.
    while (VoxelCell** v = cells.NextValue(it)) {
        FreeCell(*v);
        *v = nullptr;
    }
    cells.RemoveNth(key, -1);
}

void VolumeObject::Clear() {
    cellLinks.Clear();
    {
        CellTable::Iterator it;
        cells.Begin(it);
        // The cells are freed one by one while the pools still stand, because FreeCell runs mesh
        // destructors and returns blocks, meshes and headers to them.
        while (VoxelCell** v = cells.NextValue(it)) {
            FreeCell(*v);
            *v = nullptr;
        }
    }
    DeleteSurfaceCache(surfaceCache);
    surfaceCache = nullptr;
    surfaceCacheScale = 1.0f;
    cells.Clear();
    coarseDirty.Clear();
    cellDirty.Clear();
    redrawGrid.Clear();
    {
        UniHash<UniKey3, BlockMeshEntry>::Iterator it;
        blockMeshes.Begin(it);
        while (BlockMeshEntry* e = blockMeshes.NextValue(it)) {
            // The table holds plain pointers, so clearing it would not free the meshes.
            delete e->mesh;
            e->mesh = nullptr;
        }
        blockMeshes.Clear();
    }
    octree.ClearOctreeLevels();
    backedUpCells.NValues = 0;
    surfacePatch.Clear();
    // The pools go last: cleared any earlier, they would pull the memory from under the cells
    // freed above.
    samplePool.Clear();
    cellPool.Clear();
    meshPool.Clear();
}

}  // namespace voxel

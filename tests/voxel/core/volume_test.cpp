/*
 * Checks the voxel volume through its public calls: cell lookup and creation, sample blocks,
 * change marks, backups and their commit, removal, and the shading record. Most tests build a
 * volume on the stack, drive one operation and then compare cells, grids and counters with worked
 * values. CommitVolumeBackups takes no volume argument, so tests that call it first put their
 * volume in the global VolumeList through ListedVolume. BackedUpVolume, KeepSnapshots and
 * RedrawRect are also global, and the shared fixture resets them so that one test's state can't
 * reach the next.
 */
#include "voxel/core/volume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "tests/comms/render/recording_renderer.h"
#include "voxel/core/shading_record.h"

namespace voxel {
namespace {

// Puts the globals back after each test.
class VolumeGlobals : public ::testing::Test {
protected:
    void TearDown() override {
        // BackupCell leaves this pointing at the test's volume, which is already destroyed when
        // TearDown runs after the test body.
        BackedUpVolume = nullptr;
        KeepSnapshots = 0;
        // An inside-out rectangle: its far edge is 10000 - 20000 = -10000, so the first real
        // rectangle joined to it replaces both edges.
        RedrawRect.Set(10000, 10000, -20000, -20000);
    }
};
using VolumeModel = VolumeGlobals;
using CellAccess = VolumeGlobals;
using ChangeTracking = VolumeGlobals;
using Backups = VolumeGlobals;
using Removal = VolumeGlobals;
using ShadingRecord = VolumeGlobals;

// A volume that stands in the volume list for the test's duration.
struct ListedVolume {
    // The member initializer runs before the constructor body, so the pointer is set when it joins
    // the list.
    VolumeObject* volume = new VolumeObject();
    ListedVolume() { VolumeList.Add(volume); }
    ~ListedVolume() {
        // Looks the volume up by pointer rather than by a remembered index, which goes stale if
        // the list changes during the test.
        for (int i = 0; i < VolumeList.Count(); ++i)
            if (VolumeList[i] == volume) VolumeList.DeleteAt(i);
    }
    VolumeObject* operator->() { return volume; }
};

// Gives the cell a block with every sample v.
VoxelCell* CellWithSamples(VolumeObject& v, int x, int y, int z, uint16_t value) {
    VoxelCell* c = v.GetCell(x, y, z, true);
    // Must come before EnsureSamples, which fills the new block from this value.
    c->uniform = value;
    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
    return c;
}

// A mesh with the given number of vertices (vertex i at (i, 2i, -i)) and one
// triangle.
void GiveMesh(VoxelCell* c, int vertices) {
    // The triangle uses vertices 0, 1 and 2, so callers must ask for at least 3. With exactly 3,
    // the bounds run from (0, 0, -2) to (2, 4, 0); the commit test relies on that -2.
    c->EnsureMesh();
    for (int i = 0; i < vertices; ++i) {
        CellVertex v{{float(i), float(2 * i), float(-i)}, {0, 0, 1}, kNoLatticeEdge, 0};
        c->mesh->vertices.AddValues(v, 1);
    }
    for (uint16_t i : {uint16_t(0), uint16_t(1), uint16_t(2)}) c->mesh->indices.AddValues(i, 1);
}

TEST_F(VolumeModel, NewVolumeDefaults) {
    VolumeObject v;
    EXPECT_EQ(v.cells.NodesInUse(), 0);
    for (int i = 0; i < 3; ++i) {
        // The bounds start inverted, so the first cell created sets both ends on each axis.
        EXPECT_EQ(v.minCell[i], 10000);
        EXPECT_EQ(v.maxCell[i], -10000);
    }
    EXPECT_TRUE(v.volumeToWorld.ApproxEqual(comms::cMat4::Identity, 0));
    EXPECT_TRUE(v.worldToVolume.ApproxEqual(comms::cMat4::Identity, 0));
    EXPECT_EQ(v.scale, 1.0f);
    EXPECT_EQ(v.rampWidth, 4);
    // 9 samples per edge give 9 * 9 * 9 = 729 samples, at 2 bytes each.
    EXPECT_EQ(v.samplePool.elementSize, 1458);
    EXPECT_EQ(v.cells.BucketCount(), 126213u);
    EXPECT_EQ(v.cellDirty.BucketCount(), 65536u);
    EXPECT_EQ(v.coarseDirty.BucketCount(), 65536u);
    EXPECT_EQ(v.redrawGrid.BucketCount(), 65536u);
    EXPECT_EQ(v.blockMeshes.BucketCount(), 3517u);
    ASSERT_EQ(v.octree.levels.Count(), 6);
    // Each level has an eighth of the buckets of the one before, but not below 2048: level 3 would
    // get 8192 / 8 = 1024 and is held at 2048.
    const uint32_t buckets[6] = {524288, 65536, 8192, 2048, 2048, 2048};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v.octree.levels[i]->nodes.BucketCount(), buckets[i]);
        EXPECT_EQ(v.octree.levels[i]->parentMarks.BucketCount(), buckets[i]);
    }
    EXPECT_EQ(v.coarseBlockSize, 6);
    EXPECT_EQ(v.cellEdge, 8);
    EXPECT_EQ(v.cellEdgeLog2, 3);
    EXPECT_EQ(v.visible, 1);
    EXPECT_EQ(v.falloffFlag, 1);
    // The id is the low 32 bits of the object's address, so it differs from run to run and can't
    // be stored as a lasting key.
    EXPECT_EQ(v.volumeId, int32_t(uint32_t(reinterpret_cast<uintptr_t>(&v))));
}

TEST_F(VolumeModel, ShaderParamsReflectOnlyTheirVariables) {
    VoxShaderParams p;
    EXPECT_STREQ(p.GetClassName(), "VoxShaderParams");
    p.RegisterMembers();
    // Textures and Handle are members too but aren't registered, so reflection sees a single
    // entry.
    ASSERT_EQ(p.GetMemberCount(), 1);
    EXPECT_STREQ(p.GetMemberName(0), "ExParams");
    for (int t : p.Textures) EXPECT_EQ(t, -1);
    EXPECT_EQ(p.Handle, -1);
}

TEST_F(VolumeModel, VolumeExistsFollowsTheList) {
    // The checks below only mean something if no earlier test left a volume in the list, hence the
    // assert.
    ASSERT_EQ(VolumeList.Count(), 0);
    EXPECT_FALSE(VoxelVolumeExists());
    {
        ListedVolume v;
        EXPECT_TRUE(VoxelVolumeExists());
    }
    EXPECT_FALSE(VoxelVolumeExists());
}

// ---------------------------------------------------------------------------
// Cell access

TEST_F(CellAccess, MissingCellAndCreation) {
    VolumeObject v;
    // Without the create flag a miss must leave the table and the bounds untouched.
    EXPECT_EQ(v.GetCell(-3, 0, 0), nullptr);
    EXPECT_EQ(v.cells.NodesInUse(), 0);
    EXPECT_EQ(v.minCell[0], 10000);

    VoxelCell* c = v.GetCell(-3, 0, 0, true);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->samples, nullptr);
    EXPECT_EQ(c->uniform, 0);
    EXPECT_EQ(c->flags, 0x05);
    EXPECT_EQ(c->samplesPerEdge, 9);
    EXPECT_EQ(c->owner, &v);
    EXPECT_EQ(v.minCell[0], -3);
    EXPECT_EQ(v.maxCell[0], -3);
    EXPECT_EQ(v.minCell[1], 0);
    EXPECT_EQ(v.cellSetChanged, 1);
    // Not marked: callers that change it mark it.
    EXPECT_EQ(v.cellDirty.NodesInUse(), 0);
    // Found again, with the lock taken and given back.
    EXPECT_EQ(v.GetCell(-3, 0, 0, true, false, true), c);
    // The flags after the coordinates are create, back up and take the lock. A lock value other
    // than 0 here would mean the call returned while still holding it.
    EXPECT_EQ(CellTableLock.load(), 0);
    // (-1, 0, 0) and (0, 0, 0) are different keys.
    EXPECT_NE(v.GetCell(-1, 0, 0, true), v.GetCell(0, 0, 0, true));
}

TEST_F(CellAccess, EnsureSamplesModes) {
    VolumeObject v;
    VoxelCell* c = v.GetCell(0, 0, 0, true);
    c->uniform = 0x9000;
    c->EnsureSamples(kFillSamples, false);  // no allocate bit: no block
    EXPECT_EQ(c->samples, nullptr);
    // The fill bit alone marks the cell as in edit but leaves no fill pending, since there is no
    // block to fill later.
    EXPECT_EQ(c->flags & (kCellInEdit | kCellFillPending), kCellInEdit);

    c->EnsureSamples(kAllocateSamples, true);  // allocated, fill left pending
    ASSERT_NE(c->samples, nullptr);
    // Until the pending flag clears, the block exists but its samples can't be relied on to hold
    // the uniform value.
    EXPECT_TRUE(c->flags & kCellFillPending);
    EXPECT_EQ(CellTableLock.load(), 0);
    // The same call did nothing to the samples earlier; it fills now because a block exists and
    // its fill is pending.
    c->EnsureSamples(kFillSamples, false);  // the worker's first call fills it
    EXPECT_FALSE(c->flags & kCellFillPending);
    for (int i = 0; i < kSamplesPerCell; ++i) ASSERT_EQ(c->samples[i], 0x9000) << i;

    VoxelCell* d = v.GetCell(1, 0, 0, true);
    d->uniform = 0x1234;
    d->EnsureSamples(kAllocateSamples | kFillSamples, false);
    // Index 728 is the last of the 729 samples, so a fill that stops short shows up here.
    EXPECT_EQ(d->samples[728], 0x1234);
    EXPECT_FALSE(d->flags & kCellFillPending);
}

// One row of the compaction table: how the block is set up, the release argument passed in, and
// the state expected afterwards.
struct CompactCase {
    const char* what;
    uint16_t fill;
    int odd;  // index given oddValue, -1 none
    uint16_t oddValue;
    bool release;
    bool blockKept;
    uint8_t flags;  // of 0x01 | 0x02 | 0x10
    uint16_t uniform;
};

TEST_F(CellAccess, CompactIfUniformFlags) {
    // The rows fix three rules. Samples from 0x8000 up count as inside and those up to 0x7FFF as
    // outside, and a mixed block gets both flags. The equal-kept flag appears only when all
    // samples match and the block isn't released. The uniform value follows sample 0 even in a
    // mixed block: the last row changes index 0 to 0x8001 and expects 0x8001, while the row before
    // changes index 728 and still expects 0x8000.
    const CompactCase cases[] = {
        {"all full, released", 0xFFFF, -1, 0, true, false, kCellInside, 0xFFFF},
        {"all empty, released", 0x0000, -1, 0, true, false, kCellOutside, 0},
        {"all equal, kept", 0x7FFF, -1, 0, false, true, kCellOutside | kCellEqualKept, 0x7FFF},
        {"one inside among outside", 0x7FFF, 400, 0x8000, true, true, kCellOutside | kCellInside, 0x7FFF},
        {"one outside, last", 0x8000, 728, 0x7FFF, true, true, kCellOutside | kCellInside, 0x8000},
        {"first differs", 0x8000, 0, 0x8001, true, true, kCellInside, 0x8001},
    };
    for (const CompactCase& k : cases) {
        VolumeObject v;
        VoxelCell* c = CellWithSamples(v, 0, 0, 0, k.fill);
        if (k.odd >= 0) c->samples[k.odd] = k.oddValue;
        c->flags |= kCellEqualKept;  // recomputed
        c->CompactIfUniform(k.release, true);
        EXPECT_EQ(c->samples != nullptr, k.blockKept) << k.what;
        EXPECT_EQ(c->flags & (kCellOutside | kCellInside | kCellEqualKept), k.flags) << k.what;
        EXPECT_FALSE(c->flags & kCellInEdit) << k.what;
        EXPECT_EQ(c->uniform, k.uniform) << k.what;
    }
    // A uniform cell keeps its flags.
    VolumeObject v;
    VoxelCell* c = v.GetCell(0, 0, 0, true);
    // The uniform value is 0, which would classify as outside, so a surviving inside flag proves
    // the flags weren't derived again. Only the in-edit flag is dropped.
    c->flags = kCellInside | kCellInEdit;
    c->CompactIfUniform(true, false);
    EXPECT_EQ(c->flags, kCellInside);
}

TEST_F(CellAccess, FreeMeshIfEmptyKeepsMeshesWithVertices) {
    VolumeObject v;
    VoxelCell* c = v.GetCell(0, 0, 0, true);
    c->EnsureMesh();
    // Indices without vertices still count as an empty mesh; the vertex count alone decides.
    c->mesh->indices.AddValues(uint16_t(1), 3);
    c->FreeMeshIfEmpty();
    EXPECT_EQ(c->mesh, nullptr);
    GiveMesh(c, 3);
    c->FreeMeshIfEmpty();
    EXPECT_NE(c->mesh, nullptr);
}

// ---------------------------------------------------------------------------
// Change tracking

TEST_F(ChangeTracking, GridsKeysAndStamp) {
    VolumeObject v;
    VoxelCell* c = v.GetCell(-1, 5, -7, true);
    // Cleared so that the changed flag checked below can only come from the mark.
    c->flags = 0;
    c->stamp = -32000;
    v.MarkCellChanged(-1, 5, -7, false, false);
    EXPECT_TRUE(c->flags & kCellChanged);
    // A mark takes 1234 off the stamp: -32000 - 1234 = -33234, which wraps to 32302.
    EXPECT_EQ(c->stamp, int16_t(-32000 - 1234 + 65536));  // wraps at 16 bits
    // Coarse keys are cell keys divided by 6 and rounded down: -1 gives -1, 5 gives 0 and -7 gives
    // -2. Plain integer division would give 0, 0 and -1, and merge blocks on either side of zero.
    ASSERT_NE(v.coarseDirty.Get(KeyOf(-1, 0, -2)), nullptr);
    EXPECT_EQ(v.coarseDirty.NodesInUse(), 1);
    // The grids store 1 for a mark with both flags false and 2 for one with both true.
    EXPECT_EQ(*v.cellDirty.Get(KeyOf(-1, 5, -7)), 1u);
    EXPECT_EQ(*v.redrawGrid.Get(KeyOf(-1, 5, -7)), 1u);
    // The last mark of a frame wins, and keys are not repeated.
    v.MarkCellChanged(-1, 5, -7, true, true);
    EXPECT_EQ(*v.cellDirty.Get(KeyOf(-1, 5, -7)), 2u);
    EXPECT_EQ(v.cellDirty.NodesInUse(), 1);
    EXPECT_EQ(DirtyGridLock.load(), 0);
    EXPECT_EQ(CellTableLock.load(), 0);
    // A missing cell is marked in the grids all the same.
    v.MarkCellChanged(6, -6, 11, false, false);
    // Exact multiples must not be pushed down a step: 6 gives 1, -6 gives -1, and 11 still gives
    // 1.
    EXPECT_NE(v.coarseDirty.Get(KeyOf(1, -1, 1)), nullptr);
    EXPECT_EQ(v.GetCell(6, -6, 11), nullptr);
    // Extreme keys: floor division without overflow.
    v.MarkCellChanged(INT_MIN, INT_MAX, -6, false, false);
    // INT_MIN / 6 truncates to -357913941 with remainder -2, so rounding down needs one less,
    // -357913942.
    EXPECT_NE(v.coarseDirty.Get(KeyOf(INT_MIN / 6 - 1, INT_MAX / 6, -1)), nullptr);
}

TEST_F(ChangeTracking, DrawnRectanglesJoinTheRedrawRectangle) {
    VolumeObject v;
    VoxelCell* a = v.GetCell(0, 0, 0, true);
    VoxelCell* b = v.GetCell(1, 0, 0, true);
    a->EnsureMesh();
    b->EnsureMesh();
    // The order is x, y, width, height.
    const int16_t ra[4] = {10, 20, 30, 40}, rb[4] = {100, 5, 0, 10};  // b never drawn (width 0)
    std::copy(ra, ra + 4, a->mesh->screenRect);
    std::copy(rb, rb + 4, b->mesh->screenRect);
    RedrawRect.Set(10000, 10000, -20000, -20000);
    v.MarkCellChanged(1, 0, 0, true, true);
    // Had b's rectangle been joined, x would now be 100.
    EXPECT_EQ(RedrawRect.x, 10000);
    v.MarkCellChanged(0, 0, 0, true, true);
    EXPECT_EQ(RedrawRect.x, 10);
    EXPECT_EQ(RedrawRect.y, 20);
    EXPECT_EQ(RedrawRect.width, 30);
    EXPECT_EQ(RedrawRect.height, 40);
    RedrawRect.Set(10000, 10000, -20000, -20000);
}

// ---------------------------------------------------------------------------
// Backups and commit

TEST_F(Backups, CopyHoldsSamplesFlagsIdsAndLayers) {
    VolumeObject v;
    VoxelCell* c = CellWithSamples(v, 2, 3, 4, 0x4000);
    c->samples[17] = 0xA000;
    // In-edit is set and changed is not, so the flag check on the copy can tell a rule from a
    // plain copy.
    c->flags = kCellOutside | kCellInside | kCellMark | kCellInEdit;
    GiveMesh(c, 3);
    c->mesh->vertexIds.AddValues(7u, 3);
    CellMeshLayer blank{};
    c->mesh->layers.AddValues(blank, 2);
    c->mesh->layers[1].Key = 5;
    c->mesh->layers[1].Colors.AddValues(0xFF00FF00u, 3);
    c->mesh->layers[1].Specular.AddValues(9u, 3);
    c->mesh->layers[1].Emissive.AddValues(uint8_t(4), 3);

    VoxelCell* b = v.BackupCell(2, 3, 4);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(BackedUpVolume, &v);
    EXPECT_EQ(c->backup, b);
    // The copy loses the in-edit flag and gains the changed flag; the others carry over.
    EXPECT_EQ(b->flags, kCellOutside | kCellInside | kCellMark | kCellChanged);
    ASSERT_NE(b->samples, nullptr);
    // The copy needs its own block, or later edits to the live samples would alter the backup as
    // well.
    EXPECT_NE(b->samples, c->samples);
    EXPECT_EQ(b->samples[17], 0xA000);
    EXPECT_EQ(b->samples[18], 0x4000);
    ASSERT_NE(b->mesh, nullptr);
    EXPECT_EQ(b->mesh->vertices.Count(), 0);  // no triangles in the copy
    ASSERT_EQ(b->mesh->vertexIds.Count(), 3);
    EXPECT_EQ(b->mesh->vertexIds[2], 7u);
    ASSERT_EQ(b->mesh->layers.Count(), 2);
    EXPECT_EQ(b->mesh->layers[1].Key, 5);
    EXPECT_EQ(b->mesh->layers[1].Colors[2], 0xFF00FF00u);
    EXPECT_EQ(b->mesh->layers[1].Specular[0], 9u);
    // The live mesh keeps its pre-edit geometry.
    EXPECT_EQ(c->mesh->referenceVertices.Count(), 3);
    EXPECT_EQ(c->mesh->referenceIndices.Count(), 3);
    EXPECT_EQ(v.backedUpCount, 1);
    ASSERT_EQ(v.backedUpCells.Count(), 1);
    EXPECT_EQ(v.backedUpCells[0].z, 4);

    // A second backup returns the same copy and counts nothing.
    EXPECT_EQ(v.BackupCell(2, 3, 4), b);
    // GetCell with the backup flag answers the live cell, whereas BackupCell answers the copy.
    // Callers that edit need the former.
    EXPECT_EQ(v.GetCell(2, 3, 4, false, true), c);
    EXPECT_EQ(c->backup, b);
    EXPECT_EQ(v.backedUpCount, 1);
    EXPECT_EQ(v.backedUpCells.Count(), 1);
    EXPECT_EQ(v.BackupCell(9, 9, 9), nullptr);
    EXPECT_EQ(v.GetOriginalCell(2, 3, 4), b);
}

TEST_F(Backups, CommitWalksTheListOrTheWholeTable) {
    {
        // A list that is not full names the cells to visit: a cell with
        // snapshots that is not listed keeps them.
        ListedVolume v;
        for (int i = 0; i < 3; ++i) v->GetCell(i, 0, 0, true, true);
        VoxelCell* unlisted = v->GetCell(-1, 0, 0, true);
        GiveMesh(unlisted, 3);
        // Fills the snapshot by hand instead of through BackupCell, so the cell has one without
        // being listed.
        unlisted->mesh->vertices.CopyTo(unlisted->mesh->referenceVertices);
        CommitVolumeBackups();
        EXPECT_EQ(v->GetCell(2, 0, 0)->backup, nullptr);
        EXPECT_EQ(unlisted->mesh->referenceVertices.Count(), 3);
    }
    // The 18193rd backup still copies its cell but does not extend the list;
    // the commit then walks the whole table.
    ListedVolume v;
    for (int i = 0; i < kBackupListLimit; ++i) v->GetCell(i, 0, 0, true, true);
    ASSERT_EQ(v->backedUpCells.Count(), kBackupListLimit);
    // Key -1 lies outside the range 0 to kBackupListLimit - 1 used above, so this is a new cell
    // and a new backup.
    VoxelCell* last = v->GetCell(-1, 0, 0, true, true);
    ASSERT_NE(last->backup, nullptr);
    EXPECT_EQ(v->backedUpCells.Count(), kBackupListLimit);
    // The counter runs on past the full list, 18193 against 18192 entries.
    EXPECT_EQ(v->backedUpCount, kBackupListLimit + 1);
    CommitVolumeBackups();
    EXPECT_EQ(last->backup, nullptr);
    EXPECT_EQ(v->GetCell(5, 0, 0)->backup, nullptr);
    EXPECT_EQ(v->backedUpCount, 0);
    EXPECT_EQ(v->backedUpCells.Count(), 0);
}

TEST_F(Backups, CommitFreesSnapshotsAndSetsTheOctreeNode) {
    ListedVolume v;
    VoxelCell* c = v->GetCell(-2, 1, 0, true, false);
    GiveMesh(c, 3);
    v->BackupCell(-2, 1, 0);
    ASSERT_EQ(c->mesh->referenceVertices.Count(), 3);
    // Moves x from 2 to 40 after the snapshot, so the octree check below can tell edited geometry
    // from the snapshot.
    c->mesh->vertices[2].position[0] = 40;  // the edit

    KeepSnapshots = 0;
    CommitVolumeBackups();
    EXPECT_EQ(c->backup, nullptr);
    EXPECT_EQ(c->mesh->referenceVertices.Count(), 0);
    EXPECT_EQ(c->mesh->referenceIndices.Count(), 0);
    const VolumeBox* node = v->octree.levels[0]->nodes.Get(KeyOf(-2, 1, 0));
    ASSERT_NE(node, nullptr);
    // The node's box comes from the live vertices at commit time: the largest x is the edited 40,
    // the smallest z is vertex 2's -2.
    EXPECT_EQ(node->max[0], 40);
    EXPECT_EQ(node->min[2], -2);
    // The parent key is the cell key halved and rounded down: (-2, 1, 0) gives (-1, 0, 0).
    EXPECT_NE(v->octree.levels[0]->parentMarks.Get(KeyOf(-1, 0, 0)), nullptr);

    // With keep-snapshots, the live mesh keeps them and the flag is consumed.
    v->BackupCell(-2, 1, 0);
    KeepSnapshots = 1;
    CommitVolumeBackups();
    // The flag holds for one commit only; a caller that wants to keep snapshots again must set it
    // again.
    EXPECT_EQ(KeepSnapshots, 0);
    EXPECT_EQ(c->backup, nullptr);
    EXPECT_EQ(c->mesh->referenceVertices.Count(), 3);
}

TEST_F(Backups, SwapCellForBackup) {
    VolumeObject v;
    EXPECT_EQ(v.SwapCellForBackup(0, 0, 0), nullptr);
    VoxelCell* old = CellWithSamples(v, 0, 0, 0, 0xFFFF);
    old->flags = kCellInside;
    // No copy is made here: the original cell itself becomes the backup, and a fresh empty cell
    // takes its place in the table. Pointers to the old cell therefore now refer to the backup.
    EXPECT_EQ(v.SwapCellForBackup(0, 0, 0), old);
    VoxelCell* fresh = v.GetCell(0, 0, 0);
    ASSERT_NE(fresh, old);
    EXPECT_EQ(fresh->backup, old);
    EXPECT_EQ(fresh->samples, nullptr);
    EXPECT_EQ(fresh->uniform, 0);
    EXPECT_EQ(fresh->flags, kCellOutside);
    EXPECT_EQ(v.backedUpCount, 1);
    EXPECT_EQ(v.backedUpCells.Count(), 1);
    // Once swapped, the cell answers its backup.
    EXPECT_EQ(v.SwapCellForBackup(0, 0, 0), old);
    EXPECT_EQ(v.backedUpCount, 1);
}

// ---------------------------------------------------------------------------
// Removal

TEST_F(Removal, RemoveCellAndClear) {
    VolumeObject v;
    VoxelCell* c = CellWithSamples(v, 1, 1, 1, 0x8000);
    GiveMesh(c, 4);
    v.BackupCell(1, 1, 1);
    v.GetCell(2, 1, 1, true);
    v.MarkCellChanged(2, 1, 1, false, false);
    v.RemoveCell(1, 1, 1);
    EXPECT_EQ(v.GetCell(1, 1, 1), nullptr);
    EXPECT_NE(v.GetCell(2, 1, 1), nullptr);
    EXPECT_EQ(v.cells.NodesInUse(), 1);

    // Gives the octree and the cache scale something to lose, so the checks after Clear can't pass
    // on default values.
    v.octree.SetNode(0, 2, 1, 1, VolumeBox::Empty());
    v.surfaceCacheScale = 3;
    v.Clear();
    EXPECT_EQ(v.cells.NodesInUse(), 0);
    EXPECT_EQ(v.cellDirty.NodesInUse(), 0);
    EXPECT_EQ(v.coarseDirty.NodesInUse(), 0);
    EXPECT_EQ(v.redrawGrid.NodesInUse(), 0);
    EXPECT_EQ(v.octree.levels[0]->nodes.NodesInUse(), 0);
    EXPECT_EQ(v.backedUpCells.Count(), 0);
    EXPECT_EQ(v.surfaceCacheScale, 1.0f);
    // The pools give up their blocks, so cell and sample pointers obtained before Clear must not
    // be used after it.
    EXPECT_EQ(v.cellPool.blocks.Count(), 0);
    EXPECT_EQ(v.samplePool.blocks.Count(), 0);
    // Still usable; the bounds only grow.
    EXPECT_EQ(v.maxCell[0], 2);
    VoxelCell* again = CellWithSamples(v, 0, 0, 0, 7);
    EXPECT_EQ(again->samples[5], 7);
}

// ---------------------------------------------------------------------------
// Surface-shading record

TEST_F(ShadingRecord, DefaultsAndRelease) {
    struct Counting : render_testing::RecordingRenderer {
        std::vector<int> deleted;
        // Records handles in a vector, not a set, so that deleting one twice would be seen.
        void DeleteTexture(int t) override { deleted.push_back(t); }
    } counting;
    auto* r = new VolumeShadingRecord();
    EXPECT_EQ(r->colorModulator, 0xff808080u);
    EXPECT_EQ(r->overallScale, 1.0f);
    EXPECT_EQ(r->specularity, 0.0f);
    EXPECT_EQ(r->cavityColor, 0u);
    EXPECT_EQ(r->cavityIntensity, 0.0f);
    EXPECT_EQ(r->materialKind, kMaterialNone);
    EXPECT_EQ(r->extraSampler, -1);
    EXPECT_EQ(r->bakingLightnessModulator, 1.0f);
    for (const paint::PatternImage& s : r->samplers) EXPECT_EQ(s.Texture, -1);
    // Only two slots get a texture; the rest stay at -1 and must cause no delete call.
    r->samplers[1].Texture = 11;
    r->samplers[6].Texture = 16;
    r->samplers[6].Pixels = new uint32_t[4];
    // A volume deletes its record with itself.
    VolumeObject* v = new VolumeObject();
    // The volume takes ownership of the raw pointer, so the test must not delete the record
    // itself.
    v->shadingRecord = r;
    delete v;
    // Sorted because the order in which slots are released isn't part of what is checked.
    std::sort(counting.deleted.begin(), counting.deleted.end());
    EXPECT_EQ(counting.deleted, (std::vector<int>{11, 16}));  // each slot once
}

}  // namespace
}  // namespace voxel

#pragma once
// VolumeObject: one sculpting volume, an unbounded sparse lattice of 16-bit
// density samples cut into cubic cells of 8 voxels per edge.
//
// Cell (cx, cy, cz) holds the 9 x 9 x 9 lattice points cx*8 .. cx*8+8 on each
// axis: the last sample on an axis is the same lattice point as the first of
// the +1 neighbour, and both cells store it. Samples are unsigned: 0 empty,
// 65535 full, the surface at 0x8000; a sample of 0x8000 or more is inside. A
// cell either owns a block of 729 samples (index i + 9*j + 81*k) or is
// uniform: every sample equals its uniform value.
//
// The cells live in a hash on the cell coordinates; headers, sample blocks
// and meshes come from the volume's three pools. Every change is recorded in
// three dirty grids that the surface refresh consumes; cells are copied once
// per edit for undo; an octree of boxes summarises where the surface is.
//
// Locks: global one-byte spin locks shared by all volumes, taken on request
// (see the lock arguments). The pool locks are always taken inside
// CellTableLock, never the other way round.

#include <atomic>
#include <cstdint>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "ClassEngine/pool.h"
#include "ClassEngine/unihash.h"
#include "comms/core/geometry.h"
#include "comms/core/math.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/cells/cell_walk.h"
#include "voxel/cells/merged_mesh.h"
#include "voxel/render/shader_params.h"
#include "voxel/core/surface_dab.h"

namespace comms {
class PolyMesh;
class StaticMesh;
}

namespace voxel {

class CsgMesh;
struct ClothRecord;
struct ExtractedMesh;
class SurfaceCache;
class VolumeObject;
class VoxTreeBranch;
struct VolumeShadingRecord;
struct FieldWeight;
// A weighted field at a lattice point (volume space): value and weight.
using WeightedFieldFunction = FieldWeight (*)(float x, float y, float z);

constexpr int kSamplesPerEdge = 9;
constexpr int kSamplesPerCell = 729;
constexpr int kSampleBlockBytes = kSamplesPerCell * 2;
constexpr uint16_t kSurfaceLevel = 0x8000;
// Entries of a volume's backed-up cell list; a full list makes the commit
// and the undo writer walk the whole cell table.
constexpr int kBackupListLimit = 18192;

// Cell flags.
constexpr uint8_t kCellOutside = 0x01;     // some sample below 0x8000
constexpr uint8_t kCellInside = 0x02;      // some sample 0x8000 or more
constexpr uint8_t kCellChanged = 0x04;     // since the last save or refresh
constexpr uint8_t kCellInEdit = 0x08;      // the sample block is in use by an edit
constexpr uint8_t kCellEqualKept = 0x10;   // all samples equal, block kept
constexpr uint8_t kCellFillPending = 0x20; // block not yet filled with the uniform value
constexpr uint8_t kCellMark = 0x40;        // mark of the volume files and region operations
constexpr uint8_t kCellMark2 = 0x80;

// Mode bits of VoxelCell::EnsureSamples.
constexpr int kAllocateSamples = 1;
constexpr int kFillSamples = 2;

// One cell header, an element of its volume's cell pool.
struct VoxelCell {
    CellMesh* mesh;         // surface mesh, null when none
    VolumeObject* owner;    // the volume whose pools hold this cell's blocks
    VoxelCell* backup;      // copy from before the current edit, null otherwise
    uint16_t* editBlock;    // second block some edits write into, usually null
    uint16_t* samples;      // null while the cell is uniform
    uint16_t uniform;       // every sample's value while samples is null
    int16_t stamp;          // change stamp, wrapping at 16 bits
    uint8_t flags;
    uint8_t samplesPerEdge;  // 9

    uint16_t SampleAt(int index) const { return samples ? samples[index] : uniform; }

    // A stand-alone record owned by nobody's table: no mesh, backup or
    // blocks, uniform 0, no samples per edge, flags: changed set, 0x01,
    // 0x02, 0x10, 0x20, 0x40 and 0x80 clear (0x08 kept). Scratch of the
    // per-cell passes, given back with ReleaseContents.
    void Init(VolumeObject* ownerVolume);

    // Blocks back to the owner's pool, the backup copy freed, the mesh freed;
    // all pointers null.
    void ReleaseContents();
    // The same, keeping the mesh.
    void ReleaseBlocks();
    // Frees the mesh when its vertex, reference and base vertex arrays are all
    // empty.
    void FreeMeshIfEmpty();
    // Mode bits kAllocateSamples (make a block when missing) and kFillSamples
    // (fill it with the uniform value now; otherwise the fill is left pending,
    // flag 0x20). A pending block is filled. Sets flag 0x08. With lock, the
    // block allocation runs under CellTableLock.
    void EnsureSamples(int mode, bool lock);
    // Recomputes flags 0x01, 0x02 and 0x10 from the block; a block whose
    // samples are all equal is given back (release) or kept with 0x10. The
    // uniform value becomes the first sample. Clears 0x08. A cell without a
    // block keeps its flags.
    void CompactIfUniform(bool release, bool lock);
    // A zeroed mesh from the owner's mesh pool when the cell has none.
    void EnsureMesh();
    // Frees the mesh's arrays and returns it to the owner's mesh pool; safe
    // without mesh.
    void FreeMesh();
    // Resets the mesh bounds and grows them over the given vertices (callers
    // pass the mesh's own); subtracts 10012 from the stamp in any case.
    void UpdateMeshBounds(const PtrDynArray<CellVertex>& vertices);
    // Unless the stamp is the cell's already (or the cell has no mesh): the
    // stamp is stored and the mesh's screen rectangle recomputed from its
    // projected bounds, widened by 2; a flat box gives 0, 0, 0, 0.
    void UpdateScreenRect(uint16_t stamp);
};

// A pool of recycled ids: a new id is the last one given back, else the last
// issued id plus one. As a volume's vertex-id allocator, lastIssued is the
// highest vertex id handed out (0 while none was), and whole-surface
// operations size their per-id tables as lastIssued + 1.
struct IdPool {
    DynArray<int32_t> freeIds;  // given back, reused last first
    int32_t lastIssued = 0;

    int32_t Take() {
        if (freeIds.Count() > 0) return freeIds.Pop();
        return ++lastIssued;
    }
    void Give(int32_t id) { freeIds.Add(id); }
    // Back to a fresh pool: the next vertex-id assignment starts afresh.
    void Reset() {
        freeIds.Free();
        lastIssued = 0;
    }
};

// Integer cell (or block, or node) coordinates.
struct CellKey {
    int32_t x, y, z;
};

inline UniKey3 KeyOf(int32_t x, int32_t y, int32_t z) { return UniKey3(uint32_t(x), uint32_t(y), uint32_t(z)); }

// floor(v / d) for d > 0, without overflow for any v.
inline int32_t FloorDiv(int32_t v, int32_t d) {
    int32_t q = v / d;
    return (v % d != 0 && v < 0) ? q - 1 : q;
}

// a + b and a - b in 32-bit wrap-around arithmetic (keys may carry more than
// coordinates in their high bits).
inline int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t WrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

// One level of a volume's box hierarchy: at level 0 a node is one cell, a
// node of level n + 1 covers the 2 x 2 x 2 nodes of level n below it.
class ABOcTreeLevel : public BaseClass {
public:
    ABOcTreeLevel() = default;
    ABOcTreeLevel(const ABOcTreeLevel&) = delete;
    ABOcTreeLevel& operator=(const ABOcTreeLevel&) = delete;

    // Node coordinates -> box of the meshes below the node.
    UniHash<UniKey3, VolumeBox> nodes{3517};
    // Coordinates of the level n + 1 nodes to recompute (value 1).
    UniHash<UniKey3, uint32_t> parentMarks{3517};

    // Both tables get n buckets unless they have a bucket array already.
    void SetBucketCounts(uint32_t n);
};

// The six octree levels of a volume.
struct VolumeOctree {
    static constexpr int kLevels = 6;

    int levelCount = kLevels;
    ClassArray<ABOcTreeLevel> levels;

    // Six levels with max(524288 / 8^n, 2048) buckets in both tables.
    VolumeOctree();

    // Stores the box as node (x, y, z) of the level and marks its parent
    // (x >> 1, y >> 1, z >> 1).
    void SetNode(int level, int32_t x, int32_t y, int32_t z, const VolumeBox& box);
    // Brings every level up to date from the parent marks; with the volume's
    // rebuild flag set, first recomputes level 0 from the cell meshes. A
    // parent whose children are all missing or empty keeps its old box.
    void Update(VolumeObject& volume);
    // Empties both tables of every level; the levels stay.
    void ClearOctreeLevels();
};

// Caller-owned one-cell cache of the sampling operations, one per walk.
// Start it as constructed: the first call always looks the cell up. Valid
// only while nobody else creates or deletes cells of the volume.
struct SampleCache {
    int32_t cx = 100000, cy = 100000, cz = 100000;
    VoxelCell* cell = nullptr;
};

// A merged render mesh of one coarse block (6 x 6 x 6 cells).
struct BlockMeshEntry {
    comms::StaticMesh* mesh = nullptr;
    int32_t reserved = 0;
    float rect[4] = {0, 0, 0, 0};  // screen rectangle x, y, width, height
    VolumeBox box = VolumeBox::Empty();
    uint16_t stamp = 0;  // change counter of the build
};

// One entry of the instance list: a volume shown through a branch of the
// layer tree with its own placement.
struct VolumeInstance {
    VoxTreeBranch* branch = nullptr;
    VolumeObject* volume = nullptr;
    comms::cMat4 transform;  // instance space to world, row vectors
    comms::cMat4 inverse;
    bool extra = false;  // a preview copy added by the current extension

    void WorldToInstance(comms::cVec3& p) const;
    void WorldVectorToInstance(comms::cVec3& v) const;
    // Normalised exactly; a vector of length 0 or less stays as it is.
    void WorldDirToInstance(comms::cVec3& v) const;
    void InstanceToWorld(comms::cVec3& p) const;
    void InstanceDirToWorld(comms::cVec3& v) const;
};

// An entry of a volume's pending-region table.
struct PendingRegionEntry {
    int32_t x, y, z;
    uint32_t value;
};

class VolumeObject : public BaseClass {
public:
    using CellTable = UniHash<UniKey3, VoxelCell*, 512>;
    using DirtyGrid = UniHash<UniKey3, uint32_t, 1024>;

    VolumeObject();
    ~VolumeObject() override;
    VolumeObject(const VolumeObject&) = delete;
    VolumeObject& operator=(const VolumeObject&) = delete;

    // ---- members, in the order of the volume record

    // Handle by which tools and undo name the volume; the volume list code
    // replaces the constructor's value (the low bits of the address).
    int32_t volumeId;
    _str name;
    _str cachePath;  // file under which the data is parked on disk
    SurfaceCache* surfaceCache = nullptr;
    float surfaceCacheScale = 1.0f;
    // Cells given to BackupCell since the last commit, at most kBackupListLimit.
    DynArray<CellKey> backedUpCells;
    BlockPool samplePool;
    BlockPool cellPool;
    BlockPool meshPool;
    VolumeOctree octree;
    SurfaceDabPatch surfacePatch;
    // The cell meshes near the last surface patch operation, merged.
    MergedSurfaceMesh mergedMesh;
    // World-space box of the coarse blocks drawn last, (0, 0, 0) twice when none.
    comms::cVec3 drawnMin{0, 0, 0};
    comms::cVec3 drawnMax{0, 0, 0};
    int32_t rampWidth = 4;  // lattice units of the density ramp across the surface
    int32_t minCell[3] = {10000, 10000, 10000};     // smallest cell ever created
    int32_t maxCell[3] = {-10000, -10000, -10000};  // largest cell ever created
    comms::cMat4 volumeToWorld;  // world = volume * M
    comms::cMat4 worldToVolume;
    uint8_t visible = 1;
    uint8_t proxy = 0;
    float scale = 1.0f;  // length of the first column of volumeToWorld
    VolumeObject* fallbackVolume = nullptr;   // sampled where this one has no cell
    VolumeObject* hiddenCompanion = nullptr;  // holds the hidden part of the model
    IdPool vertexIdPool;  // the vertex-id allocator
    VolumeObject* linkedVolume = nullptr;  // owned; sampled instead in surface mode
    // Vertex id -> surface curvature (voxel/extensions/curvature.cpp),
    // missing reads 0; empty while not computed.
    UniHash<uint32_t, float> vertexValues{3517};
    uint8_t cellSetChanged = 0;  // a cell header was allocated or freed
    uint8_t allBackedUp = 0;     // every cell was saved for undo
    uint32_t color = 0;          // drawing colour, 0 none
    VolumeShadingRecord* shadingRecord = nullptr;  // owned; the bake material
    uint32_t bakeColour = 0xFFFFFFFFu;  // flat bake colour, alpha the opacity
    int32_t bakeSpecularPower = 0;      // 0 when the shader has no "SpecularPower"
    VoxShaderParams shaderParams;
    int32_t coarseBlockSize = 6;
    int32_t cellEdge = 8;
    int32_t cellEdgeLog2 = 3;
    int32_t backedUpCount = 0;  // cells copied by BackupCell since the last commit
    uint8_t octreeRebuild = 0;  // the next octree update recomputes level 0
    uint8_t falloffFlag = 1;
    uint8_t markMode = 0;
    uint8_t surfaceMode = 0;
    // ---- the volume files and the frame step
    uint8_t inCache = 0;         // the data lives in the cache file cachePath
    uint8_t changedMark = 0;     // set by dabs and stroke ends; cleared by the undo writer
    // Surface edits since the background job started: the cell meshes hold a
    // shape the samples do not have yet (the pending rebuild of the samples
    // from the surface).
    uint8_t surfaceEditPending = 0;
    // Cells whose mesh normals await normalisation, with a value each.
    DynArray<PendingRegionEntry> pendingRegion;
    DirtyGrid coarseDirty{65536};  // coarse blocks whose merged mesh must be rebuilt
    DirtyGrid cellDirty{65536};    // 1 re-extract from the samples, 2 the mesh was edited
    DirtyGrid redrawGrid{65536};   // cells changed since the last screen refresh
    UniHash<UniKey3, BlockMeshEntry> blockMeshes{3517};
    CellTable cells{126213};
    UniHash<UniKey3, CellKey> cellLinks{3517};  // cells whose meshes share a vertex id
    // The brush plane of the last surface pick: world-space offsets of the
    // planes n . x + offset = 0, n the stroke normal set with them.
    float planeMax = 0, planeMin = 0, planeMean = 0, planeHit = 0;
    // The stroke normal in this volume's space, set by PickSurface.
    comms::cVec3 strokeNormal{0, 0, 0};

    // The nearest cell-mesh hit of the ray from point along direction (both
    // in volume space); hits behind the origin count too. point becomes the
    // hit, (0, 0, 0) after a miss. Unless pickOnly, a hit also estimates the
    // brush plane around it (stroke normal and plane offsets) and point is
    // then given in world space.
    bool PickSurface(comms::cVec3& point, const comms::cVec3& direction, bool pickOnly);

    // ---- cell access

    // The cell or null; no creation, no lock.
    VoxelCell* FindCell(int32_t x, int32_t y, int32_t z) {
        VoxelCell** v = cells.Get(KeyOf(x, y, z));
        return v ? *v : nullptr;
    }
    // Looks the cell up; creates a missing one with create (uniform 0, flags
    // 0x05, bounds grown); with backup, makes its backup copy when it has
    // none. With lock, all of it runs under CellTableLock. A created cell is
    // not marked in any dirty grid.
    VoxelCell* GetCell(int32_t x, int32_t y, int32_t z, bool create = false, bool backup = false,
                       bool lock = false);
    // The cell's backup copy when it has one, else the cell; null when absent.
    VoxelCell* GetOriginalCell(int32_t x, int32_t y, int32_t z);

    // A zeroed header owned by this volume.
    VoxelCell* AllocCell();
    // Releases the cell's contents and returns the header to its owner's
    // pool; null is ignored.
    void FreeCell(VoxelCell* cell);
    uint16_t* AllocSampleBlock();  // zeroed
    void FreeSampleBlock(uint16_t* block);

    // Flags the cell changed (0x04, stamp - 1234, its drawn rectangle into the
    // redraw rectangle) and marks it in the dirty grids: the cell grid with 1
    // (samples changed) or 2 (meshEdited: the mesh was edited directly), its
    // coarse block, and the redraw grid. With lock, the grids and the redraw
    // rectangle are updated under DirtyGridLock; the cell's own flags belong
    // to the thread that owns the cell.
    void MarkCellChanged(int32_t x, int32_t y, int32_t z, bool meshEdited, bool lock);
    // The samples the cell shares with hidden neighbours (mark 0x40) become
    // the neighbours' own; the cell is marked changed when one was found.
    void UpdateHiddenBorder(int32_t x, int32_t y, int32_t z);
    // Smooths the current paint layer's vertex colours within radius of the
    // centre (volume space) by strength.
    void SmoothColors(float cx, float cy, float cz, float radius, float strength);

    // Keeps the cell's state from before an edit: samples, flags 0x01, 0x02,
    // 0x40, vertex ids and colour layers in a copy, and the live mesh's
    // pre-edit vertices and indices in its snapshots. Returns the copy (the
    // existing one when there is one), null for a missing cell.
    VoxelCell* BackupCell(int32_t x, int32_t y, int32_t z);
    // Some cell was kept so since the last commit: the volume has changed.
    bool HasBackedUpCells() const { return backedUpCount > 0 || backedUpCells.Count() > 0; }
    // Puts an empty cell in place of the cell, the old cell becoming its
    // backup; returns the old cell (or the existing backup copy), null when
    // absent.
    VoxelCell* SwapCellForBackup(int32_t x, int32_t y, int32_t z);
    void RemoveCell(int32_t x, int32_t y, int32_t z);
    // Empties the volume, keeping it usable; the cell bounds stay.
    void Clear();
    // Mirrors the volume in its own space along the set axes (x becomes -x):
    // samples and mesh vertices inside each cell, cell c moving to -c - 1;
    // triangles keep facing outwards. Writes no undo step.
    void Flip(bool flipX, bool flipY, bool flipZ);

    // ---- transforms (in place)

    // Stores the placement, its inverse and scale; a singular matrix is
    // refused (false) and the previous placement stays.
    bool SetTransform(const comms::cMat4& m);
    void WorldToVolume(comms::cVec3& p) const;
    void WorldVectorToVolume(comms::cVec3& v) const;
    void WorldDirToVolume(comms::cVec3& v) const;  // fast normalisation
    void VolumeToWorld(comms::cVec3& p) const;
    void VolumeVectorToWorld(comms::cVec3& v) const;
    void VolumeDirToWorld(comms::cVec3& v) const;  // fast normalisation

    // ---- sampling (volume space, lattice units; no locks)

    // Trilinear read, 0..65535; a missing cell (or a point that names no
    // cell) reads 0, a uniform cell its value. fromBackup reads the state
    // before the current edit.
    float SampleTrilinear(float x, float y, float z, bool fromBackup);
    float SampleTrilinearCached(float x, float y, float z, bool fromBackup, SampleCache& cache);
    // Read at a point on which at most one coordinate lies between lattice
    // points (fractions below 0.001 count as 0): 0 when two or three do. A
    // missing cell is read from the fallback volume when there is one.
    float SampleAxisLine(float x, float y, float z, SampleCache& cache);
    uint16_t GetLatticeSample(int32_t lx, int32_t ly, int32_t lz, SampleCache& cache, bool fromBackup);
    // Address of the sample, its cell created, marked changed and given
    // samples on a cache miss. Border copies in the lower neighbours are not
    // kept in step. Where no sample can be had, a scratch sample whose
    // writes are lost.
    uint16_t* GetLatticeSampleForWrite(int32_t lx, int32_t ly, int32_t lz, SampleCache& cache);
    // Writes the sample and its copies in up to seven lower neighbours (for a
    // point on their upper border); every cell written is backed up and
    // marked changed.
    void SetLatticeSample(int32_t lx, int32_t ly, int32_t lz, uint16_t value, SampleCache& cache);
    // The cell takes its upper border samples from its seven upper neighbours
    // (from `other` where this volume has none); the cell is marked changed.
    void SyncHighBorder(int32_t cx, int32_t cy, int32_t cz, VolumeObject* other);

    // ---- surface extraction (volume space, lattice units)

    // Rebuilds the cell's mesh by marching cubes over its 512 cubes: the
    // vertex and triangle arrays are replaced as a whole (a mesh record is
    // made when missing); ids, colour layers and the other arrays are left
    // for their owners to bring in line. A cell that the surface does not
    // cross keeps an empty mesh. Cells with a negative coordinate are walked
    // mirrored along that axis, so that a mirrored volume gives a mirrored
    // mesh. Null for a missing cell. Safe on worker threads while nobody
    // changes the samples.
    VoxelCell* PolygoniseCell(int32_t x, int32_t y, int32_t z);
    // Unit gradient of the samples at a point on a lattice edge: forward
    // differences, or central ones where the forward gradient is shorter than
    // 0.9. It points into the matter.
    comms::cVec3 GradientNormal(const comms::cVec3& p);
    // Appends the cell's triangles to `target` with positions through M,
    // welded with what earlier cells appended through the target's weld
    // table; corners carry the cube-face flags of ExtractedMesh. Triangles
    // keep facing outwards under a mirroring M.
    void PolygoniseCellInto(int32_t x, int32_t y, int32_t z, VoxelCell* cell, ExtractedMesh& target,
                            const comms::cMat4& m);

    // Gives every cell-mesh vertex a volume-wide id, unless ids were handed
    // out before (then their owners keep them up to date). Copies of a
    // vertex on one lattice edge share one id, with kLatticeEdgeIdBit set.
    void AssignVertexIds();

    // ---- surface mode (the cell meshes edited directly)

    // Frees every vertex that is not hidden (mask 0, unit normal) in the
    // cells that hold a frozen one; each changed cell is backed up and
    // marked mesh-edited.
    void ClearSurfaceFreeze();
    // Clean-up after a bulk change, run passes times: cells whose samples
    // became uniform give their blocks back, changed cells are marked again.
    void TidyCells(int passes);
    // Ends a dab's patch: the normals of its cells' meshes back to unit
    // length, the cells marked changed (for re-extraction with reextract,
    // else mesh-edited), the patch emptied.
    void FinishDabPatch(SurfaceDabPatch& patch, bool reextract);
    // Splits the cells backed up in the current edit whose meshes grew past
    // 600 vertices into eight finer cells each.
    void SplitDenseSurfaceCells();
    // Turns an open surface into a closed solid: every vertex doubled along
    // its normal (thickness in volume units), the copies facing the other
    // way, strips along the open edges.
    void MakeShell(float thickness);
    // Boundary loops of the welded surface: the largest and smallest hole
    // (in boundary edges) and their number; all 0 when there is none or the
    // volume is not in surface mode.
    void CountSurfaceHoles(int& maxSize, int& minSize, int& count);
    // Closes the holes through the surface editing engine.
    void CloseSurfaceHoles(float accuracy, int maxContourLength);
    // The clean-up commands of the surface-mode menu
    // (voxel/data/surface_cleanup.cpp). Each drops the surface cache,
    // leaves the volume in surface mode with its edits pending and backs up
    // every cell for the next undo step.
    // The triangles evened out (long sides flipped, short ones collapsed)
    // and the surface lightly relaxed.
    void CleanSurface();
    // The triangles with a hidden corner removed.
    void DeleteHidden();
    // Every copy of a vertex id moved onto the first copy met (only when
    // ids were handed out), then the ids brought up to date.
    void LegacyFix();

    // Re-polygonises the changed cells and brings bounds and octree up to
    // date; the result means nothing to callers.
    int RefreshSurface(bool forceCpu = false);
    // Bakes the surface-mode edits back into the samples: the cells whose
    // meshes moved from their base vertices (every meshed cell with force),
    // grown by one, are rewritten as a clamped distance field of the edited
    // surface; the other cells keep their samples. Clears the pending mark,
    // drops base vertices and vertex ids, marks the rewritten cells for
    // re-polygonisation and writes an undo step. A proxy volume only gets its
    // colours captured and its vertices shown.
    void SurfaceToVoxels(bool force = false);
    // The same for a volume whose vertices carry volume-wide ids.
    void SurfaceToVoxelsIndexed(bool force);
    // Switches the volume into surface mode (nothing when it is there): the
    // voxel mode is kept to come back to, a surface cache may give its
    // colours back ("RestoreColorQuest"), the last surface mode is chosen.
    void EnterSurfaceMode();
    // Gives up the surface cache before an edit of the cell meshes: unless
    // the volume is in surface mode already its colours are baked back onto
    // the cells (through a scaling by 1 / the cache scale) and the painted
    // cells marked changed; then the cache is deleted and its scale returns
    // to 1. Nothing without a cache.
    void DropSurfaceCache();
    // Some cell mesh holds paint: a layer other than -1 whose colours differ
    // from its default (grey for key 0, 0 otherwise), a second colour with a
    // non-zero alpha byte, or a non-zero emissive byte.
    bool HasPaint();
    // Every cell whose mesh has a colour layer is marked changed (with
    // geometry) so that it is drawn again.
    void MarkPaintedCellsChanged();
    // ---- curvature and counts (voxel/extensions/curvature.cpp, volume_stats.cpp)

    // Fills the curvature table: per vertex id -2 (S1 / S2) scale from the
    // projected one-ring, then four passes averaging over the neighbours.
    // A vertex whose ring has no area gets no entry (and reads 0).
    void ComputeCurvature();
    void ClearCurvature() { vertexValues.Clear(); }
    float GetCurvature(uint32_t id) const {
        const float* v = vertexValues.Get(id & kVertexIdMask);
        return v ? *v : 0.0f;
    }
    // The vertices of every cell mesh together.
    int CountSurfaceVertices();
    // Every table of the volume holding more than three nodes per bucket is
    // rehashed to more buckets.
    void RehashCrowdedTables();
    // Draws every visible volume instance of the layer tree (called on the
    // current volume).
    void RenderVolumeSurfaces(bool includePaintModel, bool showRetopoMesh);
    // Draws the surface with its shader, and the cursor marker at the
    // picked point with the radius (world units).
    void DrawSurface();
    void DrawPickMarker(float radius);
    // Brings the volume's surface representation up to date after surface
    // edits: in voxel mode (surface 0) an edit of the meshes is written into
    // the samples first (voxel/data/surface_to_voxels.cpp).
    void FinishSurfaceEdit(int surface);

    // ---- field dabs and sample rewrite passes (voxel/dab_*.cpp)

    // One dab on the CPU: the cells the function reaches from the box are
    // found by a flood over cell faces, rewritten in parallel (into pending
    // blocks with pending, else in place), swapped, compacted and marked.
    // Every changed cell is backed up first. An intersect dab empties every
    // cell it did not reach. A centre or box that is not finite changes
    // nothing.
    void ApplyDabCpu(DabFunction function, const comms::cVec3& centre, const DabBox& box, int32_t type,
                     bool relative, bool compare, bool pending);
    // The same, the flood starting from the given cells (a seed named twice
    // counts once).
    void ApplyDabFromSeeds(DabFunction function, const DynArray<CellKey>& seeds, int32_t type, bool relative,
                           bool compare, bool pending);
    // Runs the body on every listed cell in parallel (one cell per task at
    // the finest) and returns when all are done. The cells must exist: the
    // bodies may not insert into the cell table.
    void RunCellPass(const DynArray<CellKey>& cells, CellPassFunction body);
    // ---- region passes

    // Moves the material inside the capsule a..b (radii at both ends) from
    // this volume into the destination, cell by cell; uniform results are
    // compacted in both volumes.
    void TransferCapsule(VolumeObject* destination, const comms::cVec3& a, const comms::cVec3& b, float radiusA,
                         float radiusB);
    // Blends the weighted field into the cells of the box (widened by the
    // ramp width) where a coarse probe every 4 lattice units finds it
    // positive. A box of 100 or more cells on an axis is refused.
    void ApplyWeightedField(WeightedFieldFunction field, float cx, float cy, float cz, const DabBox& box,
                            bool subtract, int mode);
    // Per-cell bodies of a resolution doubling (the old samples in the
    // backup copies, the eight children created) and of the picture fill.
    static VoxelCell* UpsampleCell(VolumeObject* volume, int32_t x, int32_t y, int32_t z);
    static VoxelCell* FillCellFromPictures(VolumeObject* volume, int32_t x, int32_t y, int32_t z);
    // Local occlusion at a volume point over ProbeDirections at the distance:
    // 0.5 for equally solid surroundings, towards 0 more solid, towards 1
    // emptier.
    float ProbeOcclusion(float x, float y, float z, float distance);
    // Surface mode: removes the part of the surface inside the field (values
    // above 0.5 inside) and closes the cut.
    void SubtractShapeFromSurface(DabFunction field);

    // Lengths between world and volume units (through the scale), in place.
    void WorldLengthToVolume(float& length) const;
    void VolumeLengthToWorld(float& length) const;

    // Dispatch variants: each publishes its parameters in BrushDab and sends
    // the dab to the GPU when "UseCUDA" is on and its own conditions hold
    // (and the GPU takes it), else to ApplyDabCpu. Points and radii in
    // volume space.
    // A sphere; a radius not above 0 or a point that is not finite changes
    // nothing.
    void applyBrushDab(float x, float y, float z, float r, bool subtract, bool relative);
    void ApplyPenCapsuleDab(PenCapsuleDabRecord dab);
    void ApplyCarveCapsuleDab(CarveCapsuleDabRecord dab);
    void ApplySegmentDab(SegmentDabRecord dab);
    // The move (drag) brush: the volume inside r0 around c0 is pulled along
    // v3 and squeezed towards c0 by the strength.
    void ApplyMoveDab(const comms::cVec3& c0, float r0, const comms::cVec3& v1, const comms::cVec3& q, float r1,
                      const comms::cVec3& v2, float strength, const comms::cVec3& v3);
    // A dab of radius r (volume units) is small enough for the GPU.
    bool IsGpuDabSize(float r) const;
    // The dab on the CUDA device; false when the device did not take it (the
    // caller then runs it on the CPU).
    bool ApplyDabGpu(DabFunction function, const comms::cVec3& centre, const DabBox& box, int32_t type,
                     bool relative, bool compare, bool pending, int32_t kind);
    // The pen's local frame for the current dab in this volume's space (the
    // two axes across the pen in first and third, the pen axis in second).
    void GetPenFrame(comms::cVec3& first, comms::cVec3& second, comms::cVec3& third, bool mirrored);

    // Per-cell rewrite bodies reading CurrentDab.centre and CellPass; all
    // but the erosion write the cell's pending block.
    static VoxelCell* MoveCellPass(VolumeObject* volume, int32_t x, int32_t y, int32_t z);
    static VoxelCell* AverageCellPass(VolumeObject* volume, int32_t x, int32_t y, int32_t z);
    static VoxelCell* RaiseCellPass(VolumeObject* volume, int32_t x, int32_t y, int32_t z);
    static VoxelCell* SmoothCellPass(VolumeObject* volume, int32_t x, int32_t y, int32_t z);
    static VoxelCell* ErodeCellPass(VolumeObject* volume, int32_t x, int32_t y, int32_t z);

    // Operation wrappers of the tool modes: points and directions in world
    // space, radii and depths in this volume's units; each dab runs once per
    // symmetry copy of this volume.
    void PenCapsuleDabAllCopies(comms::cVec3 p0, comms::cVec3 n0, float s0, comms::cVec3 p1, comms::cVec3 n1,
                                float s1, float r0, float r1, int32_t type, bool usePen, bool sampling);
    void CarveCapsuleDabAllCopies(comms::cVec3 p0, comms::cVec3 n0, float s0, comms::cVec3 p1, comms::cVec3 n1,
                                  float s1, float r0, float r1, int32_t modeValue, int32_t type, bool carveVariant,
                                  bool forceCpu);
    void SegmentDabAllCopies(const comms::cVec3& p0, const comms::cVec3& p1, float r0, float r1, int32_t kind);
    // Its own loop over the mirror instances (identity first, then x outer,
    // y, z inner).
    void MoveDabAllInstances(const comms::cVec3& c0, float r0, const comms::cVec3& v1, const comms::cVec3& q,
                             float r1, const comms::cVec3& v2, float strength, const comms::cVec3& v3);
    void PinchSurfaceAllCopies(const comms::cVec3& centre, float radius);
    // Pulls the surface vertices within the radius towards the centre by the
    // pen pressure (pushes them away when the action is inverted).
    void PinchSurfaceDab(const comms::cVec3& centre, float radius);
    // Calls fn(reference position, position in/out, freeze) for the surface
    // vertices of the cells within the radius (volume space).
    void SurfaceSampleWalkSphere(const comms::cVec3& centre, float radius,
                                 void (*fn)(const comms::cVec3& reference, comms::cVec3& position, float freeze));

    // ---- surface-mode dabs (voxel/brush/surface_setups.cpp); points in volume space

    // The brush function over every meshed cell (or the cells with a vertex
    // within the radius), then the border weld; the volume is marked
    // surface-edited.
    void SurfaceWalkAll(CellWalkFunction f);
    void SurfaceWalkSphere(const comms::cVec3& centre, float radius, CellWalkFunction f);
    // One copy of a kind-driven surface dab: extrusion direction, signed
    // depth and push side from the settings and the invert state, then the
    // kind's brush function over the whole surface.
    void RunSurfaceBrushDab(float x, float y, float z, float radius, float unused, int32_t kind);
    // One copy of a pen-shape surface dab: the clay functions for a non-zero
    // strength, the smoothing or the flatten and push function for zero.
    void RunPenShapeSurfaceDab(float x, float y, float z, float radius, float strength);
    // The surface stamp (world space): every symmetry copy collected, then
    // one patch run of the stamp function per copy; flag is the additive
    // switch.
    void StampSurfaceAllCopies(float x, float y, float z, float radius, const comms::cVec3& offset, uint8_t flag);
    // The cell meshes near the point merged, the function run over the merged
    // vertices (or the merged mesh relaxed), the result written back; a box
    // of more than 100 cells (with margin) on an axis is skipped.
    void RunSurfacePatchBrush(MergedSurfaceMesh::MoveFunction f, float x, float y, float z, const DabBox& box);
    void SmoothSurfacePatch(float x, float y, float z, const DabBox& box, float amount);
    // Fills the merged mesh with the meshed cells that have a vertex within
    // radius + 4 of the point; the unit mean of the normals facing along the
    // pen, zero when none.
    comms::cVec3 GatherSurfaceInSphere(float x, float y, float z, float radius);
    // The smoothing dab at a point (volume space): radius, strength (0 plain
    // smoothing, positive erodes, negative inflates) and mode.
    void SmoothDab(float x, float y, float z, float radius, float strength, int mode);
    // The smoothing dab on the brush device; false when the device is not
    // there (the CPU path then runs).
    bool SmoothDabGpu(float x, float y, float z, float radius, float strength, int mode);
    // Every sample near material becomes the mean of its six neighbours,
    // iterations times; the changed cells are backed up and marked.
    void SmoothWholeVolume(int iterations);
    // The smoothing step of the surface modes 53 (freeze) and 54 (hide) at a
    // point (volume space): the vertex marks within the radius are blurred
    // by the degree at every symmetry copy.
    void SurfaceModeBrush(const comms::cVec3& point, float radius, float degree);
    // The seeded CPU dab from a small random cluster of cells grown from the
    // point c (second point q, instance matrix M).
    void ClusterDab(float x, float y, float z, const comms::cVec3& q, const comms::cMat4& instance);
    // Marks the cell-mesh vertices the screen shape covers (the projection
    // of the current view through the volume's placement): combine mode 0
    // adds, 1 subtracts, 2 intersects; with writeFreeze the weights become
    // the vertices' freeze values, else the vertices are collected into the
    // target mesh (its marked list and corners). The weighted centre of the
    // marked records; outMatrix takes their mean as its translation.
    comms::cVec3 MarkSurfaceInScreenShape(const comms::cVec3& direction, MergedSurfaceMesh* target,
                                          comms::cMat4& outMatrix, int combine, bool writeFreeze);
    // Moves the covered vertices by depth along the direction of the mode
    // (0-6, see AreaExtrudeDir), then renews their normals and welds the
    // borders.
    void MoveSurfaceInScreenShape(const comms::cVec3& direction, float depth, int mode);
    // The sphere shading dab (volume space): within the radius the samples
    // blend towards the half-space through the centre that faces away from
    // the direction, most at the centre.
    void SphereShade(const comms::cVec3& centre, const comms::cVec3& direction, float radius);
    // One pose selection stroke (volume space: pen point P, anchor Q, unit
    // direction D) into the merged mesh M by the selection shape ("TRN_MODE"
    // 0..4) and the value mode (0..3). F receives the gizmo frame; returns
    // the weighted centre of the selection, (0, 0, 0) when nothing weighs.
    comms::cVec3 PaintPoseSelection(const comms::cVec3& P, const comms::cVec3& Q, const comms::cVec3& D,
                                    MergedSurfaceMesh& M, comms::cMat4& F, int shape, int mode);
    // A capsule dab between two points with two radii (volume space): the
    // plain capsule united, or with CapsuleDabSubtract what the other shown
    // volumes hold inside it taken away.
    void CapsuleDab(const comms::cVec3& p0, const comms::cVec3& p1, float r0, float r1);
    // The copy tube between two points with two radii (volume space): what
    // the other shown volumes hold inside it united into this one; with
    // empty, the space they leave empty there instead.
    void CopyTubeDab(const comms::cVec3& p0, const comms::cVec3& p1, float r0, float r1, bool empty);
    // MarkCellsInSphere at every symmetry copy of the point (world space;
    // the radius in volume units).
    void MarkCellsSymmetric(const float point[3], float radius, bool mark);
    // Erodes the whole volume by the distance (face neighbours; edge and
    // corner neighbours by 0.75 and 0.6 of it), in passes of at most 10,001
    // cells.
    void ErodeAll(int distance);
    // The pen-shape flatten or push function (push by weight when it is not
    // 0) over the cells within the radius; the direction in world space.
    void PenSurfaceDab(const comms::cVec3& centre, float radius, const comms::cVec3& direction, float weight);
    // Freezes (or thaws) the vertices near the segment p0..p1 (radii and
    // strengths at the ends), then welds the cell borders.
    void FreezeAlongSegment(const comms::cVec3& p0, float r0, const comms::cVec3& p1, float r1, bool thaw, float s0,
                            float s1, bool soft);
    // Grows (or shrinks) the frozen region within R of c by one 4-unit
    // neighbourhood, and smooths the freeze values there by the strength.
    void GrowShrinkFreeze(const comms::cVec3& c, float R, bool shrink);
    void SmoothFreeze(const comms::cVec3& c, float R, float strength);
    // One step of the cloth simulation against this volume: the pen drag,
    // fresh normals, then five rounds of a vertex pass each followed by five
    // constraint passes, on the cloth's own workers.
    void ClothStep(ClothRecord& cloth);
    // Moves the world point p along the bending path of the union gradient
    // until it crosses the surface (direction d, at most 200 quarter-lattice
    // steps); false when none is found (p is then left somewhere on the path).
    bool FindSurfaceAlongGradient(comms::cVec3& p, const comms::cVec3& d);
    // The surface crossing on the line through the world point p along d
    // within length L, forwards first, then backwards: with soft the blurred
    // union of the shown volumes in half-lattice steps (at most 100, L capped
    // by the bake scan depths), else their largest sample in quarter steps
    // (at most 400). On success p holds the crossing; false when none lies
    // within reach (p unchanged) or nothing is shown.
    bool FindSurfaceOnLine(comms::cVec3& p, const comms::cVec3& d, float L, bool soft);
    // The unit gradient of the samples at a lattice-space point by central
    // differences (pointing into the matter); zero where it is flat.
    comms::cVec3 SurfaceNormalAt(const comms::cVec3& p, bool fromBackup);
    // The colour (four floats 0..255, packed order) of the surface at the
    // volume-space point for baking: the bake material of the shading record
    // (the base colour and the surface colour gain without one) times the
    // hit mesh's displayed paint colour when hit is given. normal is the
    // input normal (used in surface mode); the normal-mapped kinds write the
    // bumped normal back. specularOut, when given, receives 0..255.
    comms::cVec4 SurfaceColorAt(const comms::cVec3& p, comms::cVec3& normal, int* specularOut,
                                const struct SurfaceHit* hit);

    // Copies every cell (samples, flags, mesh, ids, colour layers) into the
    // other volume; with backup its cells are backed up first.
    void CopyCellsTo(VolumeObject* other, bool backup);
    // A whole copy into the target: the cells, the vertex-id allocator, the
    // shader parameters, the transform and the surface-mode flag. With
    // backup the target's cells are backed up first.
    void CopyInto(VolumeObject* target, bool backup);
    // The same copy reflected through the origin on the axes of the
    // symmetry bits (paint::SymmetryFlags); nothing when no bit is set.
    void CopyMirroredInto(VolumeObject* target, bool backup);
    // Merges a raw voxel file (voxel/data/raw_voxels.h) into the samples: the
    // block centred on the origin, bits the "Bits" index, values scaled by
    // factor; every point keeps the larger value. Nothing when the file
    // cannot be opened; a short file keeps what was read.
    void ReadRawVoxels(const char* path, int headerSize, int bits, int sizeX, int sizeY, int sizeZ, float factor);
    // Finalises the volume after its cells were read from a file: the octree
    // levels above level 0 follow the cells read.
    void FinishLoad();
    // Rebuilds the samples from the cell meshes (a surface-mode volume
    // going back to voxels).
    void RebuildSamplesFromSurface();
    // Starts the background job that rebuilds the samples from the surface,
    // unless one runs; the pending-rebuild mark is cleared.
    void StartBackgroundRebuild();

    // The shared body of the two conversions above.
    void BakeSurfaceEdits(bool force, bool indexed);

    // ---- used by CommitVolumeBackups
    void CommitBackups(bool keepSnapshots);

    // ---- polygon meshes in and out

    // Writes a world-space polygon mesh into the volume (through the volume
    // placement, then p); the caller's positions come back bit-identical.
    void MergeWorldPolyMesh(comms::PolyMesh& mesh, const comms::cMat4& p, int mode, int group, bool welded);
    // The polygon-count target turning the surface back into voxels needs:
    // half the triangles of a surface without voxel data; the cross-product
    // L1 sum / 2 when voxel data exist and the topology changed since the
    // stroke began; else 0.
    int32_t SurfacePolycountEstimate() const;
    // Triangles of all cell meshes.
    int32_t TriangleCount() const;
    // Asks for (unless skipDialog) and resamples to the required polygon
    // count ("Enter_required_voxel_polycount", proposed by
    // ProposedPolycount), with a shell of 4 when withShell; painted colours
    // are kept through the surface cache. A proxy, a cached volume or one
    // without surface is left alone, and so is a cancelled dialog
    // (voxel/data/polycount.cpp).
    void RequestPolycount(bool skipDialog, bool withShell);
    // Rebuilds the target from the source's cell-mesh triangles at the
    // lattice scale d at which the surface gets about count triangles (with
    // an undo step of the target's old cells when withUndo, a shell of the
    // thickness when it is not 0); the target's branches take 1 / d. The
    // scale d = sqrt(count / A), A being twice the surface's area projected
    // onto the three lattice planes; 1 when the source has no surface. The
    // target is left with samples only, out of surface mode.
    static float ResampleToTriangleCount(VolumeObject* source, int count, VolumeObject* target, bool withUndo,
                                         float shellThickness);
    // Writes a volume-space polygon mesh into the volume by mode (0 add,
    // 1 subtract), the polygons of one group or all (-1).
    void MergePolyMesh(comms::PolyMesh& mesh, uint8_t mode, int group, int reserved, bool welded);
    // ---- polygon meshes merged by operation (0 add, 1 subtract, 2 keep the
    // intersection; voxel/data/mesh_merges.cpp)

    // The merge entry of the merge mode, the primitives and the imports: a
    // size question for large whole meshes, then one merge per symmetry copy
    // through mesh-to-world, this volume's world-to-volume and the copy. The
    // mesh comes back unchanged. 2 when the user refused the question, else 0.
    int MergeMesh(comms::PolyMesh& mesh, const comms::cMat4& meshToWorld, int operation, bool passThrough,
                  bool separate, int negativeMode, int subObject);
    // One placement of a mesh already in this volume's space: "_negative"
    // sub-objects by the negative mode (0 left out, 1 subtracted first, 2
    // merged like the others), with separate every sub-object in a child
    // layer of its own (negative ones cut, with CutThroughVolumes, from
    // every layer by the layer's own merge). A surface-mode volume takes
    // the mesh through the mesh boolean.
    void MergeMeshOnce(comms::PolyMesh& mesh, int operation, bool passThrough, bool notFirstCopy, bool separate,
                       int negativeMode, int subObject);
    // A closed shell around the mesh surface, inward and outward of it by the
    // two thicknesses, walls along the open borders.
    void MergeMeshAsSkin(comms::PolyMesh& mesh, const comms::cMat4& meshToVolume, int operation, float inward,
                         float outward, bool separate, int negativeMode, int subObject);
    // MergeMeshOnce of the mesh carried through meshToVolume (positions,
    // pivots and sub-object matrices), given back unchanged.
    void MergeTransformedMesh(comms::PolyMesh& mesh, const comms::cMat4& meshToVolume, int operation,
                              bool passThrough, bool notFirstCopy, bool separate, int negativeMode, int subObject);
    // ---- surface-mode booleans (voxel/data/surface_booleans.cpp)
    // The mesh (one group, or all with -1) united with the cell meshes or
    // subtracted from them through the mesh boolean, carried into volume
    // space by meshToVolume; welded: coincident vertices are one already.
    // Inward-facing meshes are turned round; a whole mesh without
    // "_negative" groups goes in one boolean per connected shell. Polygons
    // above 7 corners are fanned round a centre vertex.
    void MergeIntoSurface(comms::PolyMesh& mesh, bool subtract, const comms::cMat4& meshToVolume, int group,
                          bool welded);
    // A closed, outward boolean mesh (2048 units a voxel) united with the
    // cells near it or subtracted from them: the triangles within 2 units of
    // its box are cut out, combined with it and filed back into cells, with
    // backups; the rest of the volume is not touched. A failed boolean puts
    // the cut-out back and raises the undo request.
    void ApplySurfaceBoolean(CsgMesh& mesh, bool subtract);
    // ---- layer booleans (voxel/data/volume_booleans.cpp)
    // This volume's surface filled into the target by kind, with backups;
    // the target becomes current.
    void MergeInto(VolumeObject* target, int kind);
    // Every entry's surface (through its placement) added to this volume;
    // clearFirst empties it first (noUndo: without backups).
    void MergeList(const DynArray<VolumeInstance>& list, bool clearFirst, bool noUndo);
    // Every cell mesh replaced by the triangles of a boolean result (volume
    // units, with normals), filed by centroid; flip turns it round first.
    // The volume is left in surface mode.
    void SetSurfaceFromCsg(CsgMesh& result, bool flip);
    // ---- reshaping from the surface (voxel/data/volume_reshape.cpp)
    // The surface moved by distance against its normals (outward for a
    // positive distance) and filled in by kind (0 add, 1 subtract); with
    // clearFirst the volume is emptied first. In surface mode the cell
    // meshes' vertices move instead (all but those whose normals are 1.995
    // or longer) and nothing is filled. Cells keep their backups.
    void ExtrudeSurface(float distance, int kind, bool clearFirst);
    // Every closed inner shell of the surface (facing inward) filled in,
    // each logged as "FillingHole #n"; the number of shells filled.
    int CloseCavities();
    // The surface rebuilt through a mesh ("Decimate", the cache's reduced
    // proxy): extracted, the share `reduction` (0 to 1) of its triangles
    // collapsed away by the simplifier, the volume emptied (with an undo
    // step when clearWithUndo, else freed) and the mesh imported as the
    // cell meshes in surface mode; ratioOut takes the change of the lattice
    // scale. False, with nothing changed, when there is no surface.
    bool ToSurfaceModeScaled(float reduction, bool clearWithUndo, float* ratioOut);
    bool ToSurfaceMode();
    void MergeWithoutVoxel(comms::PolyMesh& mesh, const comms::cMat4& m, int flag);
    // ---- whole-volume rebuilds (voxel/data/cell_rebuild.cpp)

    // Every triangle of the cell meshes into the cell of its scaled centroid
    // (the scale grows while a cell holds too many), with compact per-cell
    // vertex lists; with backup an undo step first, with repair the
    // consolidation passes after. A cell that would need more than 16-bit
    // local indices leaves the volume as it was, with a log line.
    void RebuildSurfaceCells(bool backup, bool repair);
    // The half on the side of the last picked point copied mirrored onto the
    // other half about the symmetry plane (by samples, or by cell meshes in
    // surface mode); nothing without an enabled symmetry axis.
    void MakeSymmetric();
    // Resamples the volume through m (old volume space to new): samples at
    // the new lattice read from the old ones, or in surface mode the cell
    // meshes carried through m and rebuilt into cells. Every changed cell
    // keeps its undo copy; no undo step is written.
    void ResampleByMatrix(const comms::cMat4& m);
    // ---- fill to plane (voxel/data/fill_to_plane.cpp)

    // The surface above the plane through point (normal towards the matter,
    // volume space) made a solid down to the plane: the triangles above it
    // that face away from it (every one above it with keepAll), walls from
    // their open edges down to the plane, the plane as the floor. The
    // volume is rebuilt in a lattice based on the plane and leaves surface
    // mode; every branch that shows it is placed so that the shape stays
    // where it was. Writes an undo step first. The strength is not used.
    void FillToPlane(const comms::cVec3& point, const comms::cVec3& normal, float strength, bool keepAll);
    // The undercuts seen along the unit direction (volume space) cut away:
    // the volume filled to a plane below its surface along the direction,
    // a copy of its layer filled to a plane above it against the direction,
    // and the copy combined into the layer by intersection. Four undo steps
    // grouped as one; nothing but the first step without a layer or a
    // surface.
    void ApplyDirectionCut(const comms::cVec3& direction);
    // ---- space normalisation (voxel/data/space_change.cpp)

    // A clean placement that keeps the shape where it is in the world: an
    // orthonormal frame keeping the direction of the volume's Y axis, scaled
    // uniformly, with the old origin; or with global a uniform scaling along
    // the world axes. The scale is the shortest axis, in surface mode the
    // geometric mean. A voxel volume is refilled from its polygonised
    // surface, a surface-mode volume has its vertices carried over; an undo
    // step keeps the old cells. The owner layer takes the placement.
    void NormalizeSpace(bool global);
    // The mesh normals of the pending-region cells back to unit length, the
    // cells marked mesh-edited, the table emptied.
    void FinishPendingRegion();
    // RequestPolycount with the dialog, under the question's caption key.
    void AskRequiredPolycount(const char* questionKey);
    // Fills the volume with the solid that the silhouettes of the three
    // sketch pictures agree on (voxel/data/sketch_volume.cpp): a point is
    // inside where, seen along each shown plane's normal, it falls inside
    // that plane's silhouette (green byte 128 or more). The distance fields
    // are smoothed preSmoothSteps times; softness 0 gives hard edges. A
    // plane without picture contributes nothing; without any silhouette
    // pixel the volume is not changed.
    static void BuildFromSketches(VolumeObject& volume, int preSmoothSteps, float softness);

    // Hands the welded surface to the boolean engine: vertex k of the
    // (empty) csg mesh is vertex id k, positions through m times 2048 plus
    // offset; flip exchanges the last two corners. False, with a log line,
    // when the vertex array cannot be had.
    bool ExportToCsgMesh(const comms::cMat4& m, CsgMesh& csg, bool flip, int32_t offset);

    // ---- whole-volume cell mesh passes (main thread, table order)

    // Gives every vertex an id by position (1/4000 of a voxel): vertices
    // within one step on every axis share one; triangles whose corners weld
    // together go.
    void WeldVerticesByPosition();
    // The stroke-start copies put back over the vertices where they match,
    // then dropped; also for the volumes of the owner branch's children.
    static void RevertWorkingVertices(VolumeObject* volume);
    // The whole surface, welded, in world space.
    void ExtractSurfaceMesh(ExtractedMesh& out);
    // World box around the centres of the meshes, grown by 4 x scale.
    VolumeBox GetMeshWorldBounds();
    // The scene bounds (VoxelSceneBounds) from the cell meshes; a cell
    // without vertices counts by its centre. Nothing found: unchanged.
    void UpdateSceneBounds();

    // ---- coarse blocks of 6 x 6 x 6 cells

    // The merged render mesh of a block (owned by the caller), null when the
    // block has no triangles; rect restarts empty, box only grows.
    comms::StaticMesh* BuildBlockMesh(int32_t bx, int32_t by, int32_t bz, comms::cRect& rect, VolumeBox& box);
    // BuildBlockMesh in two halves: the merge of the cell meshes, which makes
    // no renderer call and may run on several threads at once for different
    // blocks while no cell is added or removed (VoxelSurfaceVertexFormat must
    // have been asked for once before), and the upload of the merged mesh,
    // on the renderer's thread.
    comms::StaticMesh* MergeBlockMesh(int32_t bx, int32_t by, int32_t bz, comms::cRect& rect, VolumeBox& box);
    static void UploadBlockMesh(comms::StaticMesh* mesh);
    // The block's screen rectangle for the current VoxelChangeCounter.
    void UpdateBlockScreenRect(int32_t bx, int32_t by, int32_t bz, BlockMeshEntry& entry);
    // Builds the entry of every block that has triangles, replacing (and
    // freeing) the block's old entry.
    void BuildAllBlockMeshes();
    // Frees the cells without samples, mesh or matter, and compacts the pools.
    void DropEmptyCells();

    // ---- whole-volume cell operations

    // Puts every cell changed by the current edit back from its backup copy.
    void RevertEdit();
    // Empties every cell, keeping backup copies for undo (a cell mesh stays,
    // empty, while it holds its undo snapshot).
    // meshEdited as MarkCellChanged takes it, for every cell.
    void ClearAllCells(bool meshEdited = false);
    // Empties the samples and meshes of every cell, keeping backup copies.
    void ClearSurfaceAndSamples();
    // The pairs of cells whose meshes share a vertex id.
    void BuildCellLinks();
    // Sets or clears mark 0x40 of the cells whose centre lies within r + 6.
    void MarkCellsInSphere(const float centre[3], float radius, bool mark);

    // ---- upkeep

    // Deletes the surface-shading record and the linked volume (both may be
    // absent already).
    void ReleaseRenderData();
    // Compacts the node storage of the cell table, the block-mesh table, the
    // three dirty grids, the vertex value table and every octree level's
    // tables (each only when it is crowded).
    void CompactTables();

private:
    VoxelCell* BackupCellOf(VoxelCell* cell, int32_t x, int32_t y, int32_t z);
    void CommitCell(VoxelCell* cell, int32_t x, int32_t y, int32_t z, bool keepSnapshots);
    VoxelCell* CellForWrite(int32_t cx, int32_t cy, int32_t cz, bool backup);
};

// The lattice-line read of VolumeObject::SampleAxisLine inside one cell, at
// local coordinates t (0..8 per axis); 0 without a cell.
inline float ReadAxisLine(const VoxelCell* cell, const float t[3]) {
    if (!cell) return 0;
    if (!cell->samples) return cell->uniform;
    int i[3];
    float f[3];
    int moving = 0, axis = 0;
    for (int a = 0; a < 3; ++a) {
        // t + 0.001 is not negative: truncation is the floor.
        i[a] = int(t[a] + 0.001f);
        f[a] = t[a] - float(i[a]);
        if (f[a] < 0.001f) {
            f[a] = 0;
        } else {
            ++moving;
            axis = a;
        }
    }
    // A moving axis has t >= i + 0.001 and t + 0.001 < i + 1 with t <= 8, so
    // its i is at most 7.
    const uint16_t* s = cell->samples;
    const int base = i[0] + kSamplesPerEdge * (i[1] + kSamplesPerEdge * i[2]);
    if (moving == 0) return s[base];
    if (moving > 1) return 0;
    const int step = axis == 0 ? 1 : axis == 1 ? kSamplesPerEdge : kSamplesPerEdge * kSamplesPerEdge;
    const float fa = f[axis];
    return (1 - fa) * float(s[base]) + fa * float(s[base + step]);
}

// Calls f(cell, x, y, z) for every existing cell of the volume, in the cell
// table's order; f must not add or remove cells.
template <class F>
void ForEachVolumeCell(VolumeObject& v, F&& f) {
    VolumeObject::CellTable::Iterator it;
    v.cells.Begin(it);
    for (int i = v.cells.NextIndex(it); i >= 0; i = v.cells.NextIndex(it))
        if (VolumeObject::CellTable::Node* n = v.cells.NodeAt(i); n && n->value)
            f(n->value, int32_t(n->key.k1), int32_t(n->key.k2), int32_t(n->key.k3));
}

// Point transform p * m (row vectors, divided by w unless it is 1).
void TransformPoint(const comms::cMat4& m, comms::cVec3& p);

// Exchanges the contents of two cells (of one volume or two), both created
// and backed up; the caller marks them changed.
void SwapCellContents(VolumeObject* a, const CellKey& keyA, VolumeObject* b, const CellKey& keyB);

// Ends an edit for all volumes: drops every backup copy, frees the live
// meshes' snapshots (unless KeepSnapshots is set, which it clears) and
// stores their bounds as level-0 octree nodes.
void CommitVolumeBackups();

// ---- global state

// Every volume.
extern ClassArray<VolumeObject> VolumeList;
// The current volume of the voxel tool, and the volume BackupCell last
// worked on.
extern VolumeObject* CurrentVolume;
extern VolumeObject* BackedUpVolume;
// Screen area where changed cell meshes were drawn, collected by union;
// empty as (10000, 10000, -20000, -20000).
extern comms::cRect RedrawRect;
// When set at the commit of an edit, the live meshes keep their snapshots.
extern uint8_t KeepSnapshots;

extern std::atomic<uint8_t> CellTableLock;
extern std::atomic<uint8_t> DirtyGridLock;
extern std::atomic<uint8_t> SamplePoolLock;
extern std::atomic<uint8_t> CellPoolLock;
extern std::atomic<uint8_t> MeshPoolLock;
extern std::atomic<uint8_t> BackupListLock;
extern std::atomic<uint8_t> ScratchListLock;
extern std::atomic<uint8_t> VisibleCellListLock;

// A voxel volume exists (the volume list is not empty).
bool VoxelVolumeExists();

}  // namespace voxel

#pragma once
// The voxeliser: a closed polygon model becomes inside spans of lattice
// columns. Every triangle is rasterised along the three axes into
// depth-entry tables (one per projection); each table's columns are then
// sorted and resolved into alternating front/back crossings, kept in blocks
// with a column table that the cell fill reads (MeshMergeTarget). The raster
// fill of a volume (VolumeRaster) drives the whole conversion. Also here:
// the blocky cube-face surface of a cell and corner-weighted normals.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/unihash.h"
#include "comms/core/math.h"
#include "voxel/core/mesh_merge.h"
#include "voxel/core/mesh_raster.h"
#include "voxel/settings/tables.h"

namespace comms {
class PolyMesh;
}

namespace voxel {

class VolumeObject;
struct VoxelCell;

// While set, a resolved column keeps only its first and last crossing.
extern uint8_t TwoPointSpans;

// Crossings per block of a resolved axis.
constexpr int kDepthBlockEntries = 8192;

// The resolved crossings of one axis: blocks of up to 8192 entries and the
// table from column key to its first entry and count.
struct AxisOutput {
    DynArray<DepthEntry*> blocks;
    int32_t lastUsed = 0;  // entries used in the last block
    DepthColumnTable columns{kTableBuckets};
    AxisOutput() = default;
    ~AxisOutput();
    AxisOutput(const AxisOutput&) = delete;
    AxisOutput& operator=(const AxisOutput&) = delete;
};

// Frees the blocks and the block list and empties the column table.
void ClearAxisOutput(AxisOutput& output);

// Sorts and resolves every column of table into output (axisCode names the
// depth axis: 2 z, 0 x, 1 y; kept for the caller's bookkeeping). A column
// is kept when, after removing coincident crossings, parity repair and the
// nesting clean-up, it has an even count of at least 2 running front, back,
// front, back. The table is consumed: emptied and freed.
void ResolveDepthColumns(AxisOutput& output, DepthEntryTable& table, int axisCode);

class Voxeliser {
public:
    Voxeliser();
    virtual ~Voxeliser();
    Voxeliser(const Voxeliser&) = delete;
    Voxeliser& operator=(const Voxeliser&) = delete;

    // Bounding box (min x, y, z, max x, y, z), grown while updateBox is set.
    float box[6];
    uint8_t updateBox = 0;
    // Collected triangles: three points (9 floats) each, with optional tags.
    DynArray<float> points;
    DynArray<int32_t> tags;
    // Table A: projection (x, y), depth z; B: (z, y), depth x; C: (x, z),
    // depth y.
    DepthEntryTable tables[3];
    // Resolved outputs: 0 along z (from A), 1 along x (from B), 2 along y
    // (from C).
    AxisOutput outputs[3];
    // The raster operation: its facingGiven is the orientation-fixed byte,
    // facing the front flag and invertFacing the flip byte.
    VolRastr raster{nullptr, false, 1, false};
    // Per-triangle values, cleared after each RasterizeTriangle3Axes.
    int32_t triangleValues[3] = {0, 0, 0};
    // The three-axis job RasterizeQueued hands its queue to (its storage
    // kept between batches).
    TriangleRasterJob rasterJob;

    void GrowBox(const float* p);
    void AddTriangle(const float* p0, const float* p1, const float* p2);
    void AddTaggedTriangle(const float* p0, const float* p1, const float* p2, int32_t tag);
    // Frees the three outputs and then the three tables, the last first;
    // buckets counts stay for the next use.
    void ReleaseTables();
    // ReleaseTables, then the collected tags and points; safe to repeat.
    void Release();

    // One triangle (9 floats) along the three axes.
    void RasterizeTriangle3Axes(const float* triangle);
    // Every collected triangle along the three axes, then the collection
    // emptied (storage kept). While tags were collected, each triangle's
    // crossings take their kind from its tag (255 a leaving cap crossing,
    // 256 an entering one, 0..254 themselves); otherwise from its facing.
    void RasterizeQueued();
    // Every polygon of the mesh (or those of one object; -1 all) as fans
    // (ck, ck-1, c0). Polygons naming a vertex outside the mesh are skipped
    // with one log line; polygons of fewer than 3 corners give nothing.
    void RasterizePolyMesh3Axes(const comms::PolyMesh& mesh, int object);
    // Worker body: axis 0 resolves A, 1 resolves B, 2 resolves C.
    void ResolveAxis(int axis);

private:
    void RasterizeCorners(const comms::cVec3& p0, const comms::cVec3& p1, const comms::cVec3& p2);
};

// The raster fill of one merge: the voxeliser's tables become samples of
// the target volume.
class VolumeRaster : public Voxeliser {
public:
    VolumeObject* volume = nullptr;
    int32_t mode = 0;    // 0 add, 1 subtract, 2 replace (intersect), 3 double add
    float scale = 1.0f;  // the fill's ramp scale
    int32_t cellBox[6] = {0, 0, 0, 0, 0, 0};  // min x, y, z, max x, y, z in cells
    int32_t savedBox[6] = {0, 0, 0, 0, 0, 0};
    int32_t workers = 1;  // N of the fill in progress

    // Resolves the three tables (two started threads and the caller), fills
    // the cells the mesh can reach on N workers, marks the changed cells and
    // in mode 2 empties every cell the mesh does not cover. With backup,
    // every touched cell keeps its undo copy.
    void FillVolume(VolumeObject* target, int fillMode, bool backup);
    // Worker i's share: work-list entries i, i + N, ...
    void FillWorker(int i);
    // The cell's samples from the resolved columns; true when they changed.
    bool FillCell(VoxelCell* cell, int32_t cx, int32_t cy, int32_t cz) const;

    MeshMergeTarget merge;
};

// The raster object the fill workers read (stays published after a fill).
extern VolumeRaster* CurrentVolumeRaster;
// The shared work list (three ints a cell) and result bytes, kept between
// fills of up to 10,000 cells.
extern DynArray<int32_t> RasterWorkList;
extern DynArray<uint8_t> RasterResults;

// ---- blocky cube faces and normals

// The cube-face surface of voxels: vertices (3 floats), quads (4 indices)
// and the lattice point -> {vertex index, side bits} table.
struct CubeFaceMesh {
    struct Corner {
        int32_t vertex;
        int32_t sides;
    };
    DynArray<float> vertices;
    DynArray<int32_t> quads;
    UniHash<UniKey3, Corner> points{kTableBuckets};
};

// Emits one quad per voxel face between an inside and an outside sample of
// the cell (cx, cy, cz); nothing unless the cell has samples and both sign
// flags.
void CellCubeFaces(const VolumeObject* volume, int32_t cx, int32_t cy, int32_t cz, const VoxelCell* cell,
                   CubeFaceMesh& out);

// An indexed triangle list whose indices carry flags in their top 4 bits.
struct IndexedTriangles {
    DynArray<comms::cVec3> positions;
    DynArray<uint32_t> indices;
    DynArray<comms::cVec3> normals;
};

// One normal per vertex from the corner angles' sines, normalised.
void CornerWeightedNormals(IndexedTriangles& mesh);

}  // namespace voxel

#pragma once
// The merged surface mesh of a volume: the cell meshes near an operation
// gathered into one mesh in which every surface point occurs once, the
// parallel passes over its vertices and the smoothing of its freeze values.
// Vertices are added on the calling thread; the passes' functions run on the
// workers, one merged vertex per call.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/unihash.h"
#include "comms/core/math.h"

namespace voxel {

class CellMask;
class VolumeObject;
struct VoxelCell;

// The vertex record a surface brush function receives.
struct SurfaceBrushVertex {
    comms::cVec3 restPos{0, 0, 0};     // reference position: distances are measured here
    comms::cVec3 pos{0, 0, 0};         // current position, the function's result
    comms::cVec3 restNormal{0, 0, 0};  // the normal the walk supplies
    comms::cVec3 normal{0, 0, 0};      // working copy; zero asks for a recomputed normal
    float* accum = nullptr;            // four floats kept from dab to dab during a stroke
    comms::cVec3 startPos{0, 0, 0};    // position when the stroke began
};

// A merged vertex: the brush record and the freeze value (0 .. 65535).
struct MergedVertex {
    SurfaceBrushVertex v;
    int32_t freeze = 0;
};

struct MergedBackMapEntry {
    VoxelCell* cell;
    int32_t vertex;  // local index in the cell's mesh
    int32_t merged;
};

class MergedSurfaceMesh {
public:
    VolumeObject* volume = nullptr;
    VoxelCell* cell = nullptr;
    int32_t cellX = 0, cellY = 0, cellZ = 0;
    UniHash<UniKey2, int32_t> vertexMap{31773};
    DynArray<MergedVertex> vertices;
    DynArray<int32_t> corners;  // three merged indices a triangle
    UniHash<UniKey3, VoxelCell*> cells{3517};
    DynArray<MergedBackMapEntry> backMap;
    // Merged indices a screen-shape marking collected (repeats allowed).
    DynArray<int32_t> marked;

    // The cell whose mesh is added next.
    void SetCurrentCell(VolumeObject* owner, VoxelCell* current, int32_t x, int32_t y, int32_t z);
    // Empties the map, vertices, corners, cells and back-map (memory kept
    // where the containers keep it).
    void Clear();
    // The merged index of vertex i of the current cell's mesh, record stored
    // when the vertex is new; with recordBackMap the triple is noted.
    int AddVertex(int i, const MergedVertex& record, bool recordBackMap);
    // The same, but a vertex of one cell only always gets its own merged
    // vertex.
    int AddVertexSplitInterior(int i, const MergedVertex& record, bool recordBackMap);
    // The merged vertex of vertex i of the current cell's mesh, null when it
    // was not added.
    MergedVertex* FindVertex(int i);
    // n rounds of the weighted mean of each freeze value with its triangle
    // neighbours', then the reference normals normalised.
    void SmoothFreeze(int iterations);
    // Reference normals from the triangles' current positions.
    void RecomputeRestNormals();

    // Adds the cell: its mesh's vertices (recorded in the back-map; rest and
    // stroke-start positions from the stroke-start copy when it matches the
    // vertices, the freeze value from the vertex, 0 read as 1, or with
    // freezeFromNormals from the normal's length) and its triangles; the
    // cell enters the cell table. With normalSum, the normals n with
    // facing . n >= 0 are added to it.
    void AddCellMesh(VolumeObject* owner, VoxelCell* cell, int32_t x, int32_t y, int32_t z, bool freezeFromNormals,
                     comms::cVec3* normalSum, const comms::cVec3& facing);
    // Fills the mesh with the meshed cells the mask names (looked up with
    // their backup copies when backup is set), freeze values from the
    // normals' lengths.
    void GatherMaskCells(VolumeObject& owner, const CellMask& mask, bool backup);
    // Smooths the pose selection held in the merged vertices' freeze values
    // (0 .. 65536) around a point (volume space): each vertex within the
    // radius moves towards the mean of its triangle neighbours by strength
    // (0..1) x (1 - distance / radius); the cell-mesh normals show the new
    // weights and the gathered cells are marked changed.
    void OperateAtPoint(const comms::cVec3& point, float radius, float strength, VolumeObject* owner);
    // OperateAtPoint at every symmetry copy of the point.
    void OperateAtSymmetricPoints(const comms::cVec3& point, float radius, float strength, VolumeObject* owner);
    // The freeze values of the gathered cells and their neighbours smoothed
    // over n rounds and written back into the cell meshes.
    void SmoothAndApply(int iterations);

    // Every merged vertex back into the cell-mesh vertices the back-map
    // names (position, and the reference normal as the new normal), then
    // the gathered cells marked mesh-edited on the owner volume.
    void WriteBack();

    // The four runners: the function over every merged vertex on the workers
    // (nothing below ParallelRunMinimum vertices).
    using RecordFunction = void (*)(SurfaceBrushVertex&, uint16_t freeze);
    using PositionFunction = void (*)(SurfaceBrushVertex&, comms::cVec3& position, uint16_t freeze);
    using NormalFunction = void (*)(SurfaceBrushVertex&, comms::cVec3& position, const comms::cVec3& restNormal);
    using MoveFunction = void (*)(SurfaceBrushVertex&, comms::cVec3& position, int32_t freeze);
    void RunOnRecords(RecordFunction f);
    void RunOnPositions(PositionFunction f);
    void RunOnPositionsAndNormals(NormalFunction f);
    void RunMoves(MoveFunction f);

private:
    bool KeyOf(int i, UniKey2& key, bool& shared) const;
};

// The smallest element count for a parallel run of the merged-mesh passes
// (1: every non-empty mesh runs).
extern int ParallelRunMinimum;
// Runs up to four functions (in the order a, b, c, d, each loop ending
// before the next) over the merged vertices on the workers; nothing when the
// mesh holds fewer vertices than ParallelRunMinimum, or none.
void RunMergedMeshPass(MergedSurfaceMesh::PositionFunction fa, MergedSurfaceMesh::NormalFunction fb,
                       MergedSurfaceMesh::MoveFunction fc, MergedSurfaceMesh::RecordFunction fd,
                       MergedSurfaceMesh& mesh, VolumeObject* volume);

}  // namespace voxel

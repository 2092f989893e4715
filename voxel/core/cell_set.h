#pragma once
// CellTriSet: the cells one surface operation works on, gathered from a
// volume, with the scratch of the operation's border weld. The gathering
// fills it; the walks and the normal upkeep read it.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/unihash.h"
#include "comms/core/math.h"

namespace voxel {

class VolumeObject;
struct CellVertex;
struct VoxelCell;

// What a sphere gathering hands its per-vertex callback. The callback
// writes the new position into `position`; the words marked as the
// callback's own are not set.
struct SurfaceVertexVisit {
    float referencePosition[3];
    float position[3];
    float referenceNormal[3];
    float normal[3];
    uint32_t user[4];
    int32_t inside;  // the reference position lies strictly inside the sphere
    uint32_t user2[2];
    float priorPosition[3];
};
static_assert(sizeof(SurfaceVertexVisit) == 88);

// (record, the vertex's mask).
using SurfaceVisitFunction = void (*)(SurfaceVertexVisit* record, uint16_t mask);
// (reference vertex, live vertex, the live vertex's normal).
using SurfaceVisitPairFunction = void (*)(CellVertex* reference, CellVertex* live, float* liveNormal);

// The octree level whose passing boxes each gathering draws (debug views);
// a value that names no level draws nothing. -1 at start.
extern int GatherStrokeDebugLevel;
extern int GatherTransformedDebugLevel;
extern int GatherSphereDebugLevel;
extern int GatherCellsDebugLevel;

// One listed cell with its cell coordinates.
struct CellSetEntry {
    VoxelCell* cell;
    int32_t x, y, z;
};

struct CellTriSet {
    VolumeObject* volume = nullptr;  // the volume gathered from
    float centre[3] = {0, 0, 0};     // sphere gathering: centre (volume space)
    float radius = 0;                // and radius
    DynArray<CellSetEntry> cells;    // in gathering order
    int32_t total = 0;               // vertices of the gathered meshes
    float viewDirection[3] = {0, 0, 0};  // the pen's view direction (world)
    // Lattice-edge or vertex-id key -> vertex: the multimap of the border
    // weld; its bucket count may be set until the first insertion.
    UniHash<UniKey2, CellVertex*> weldTable{31773};

    CellTriSet() = default;
    CellTriSet(const CellTriSet&) = delete;
    CellTriSet& operator=(const CellTriSet&) = delete;

    int Count() const { return cells.Count(); }
    // Appends {cell, x, y, z}; the volume is not looked at.
    void AddCell(VolumeObject* volume, int32_t x, int32_t y, int32_t z, VoxelCell* cell);
    // Empties the list and the weld table, keeping their storage.
    void Reset();
    // The consolidation of a set that holds every cell of a volume (a repair
    // pass of the cell rebuild): triangles naming no vertex go, the vertex
    // lists keep only the vertices the triangles use, cells left without
    // triangles lose their meshes and cells holding nothing (and no backup)
    // leave the volume; the list then names the remaining cells. Triangles
    // stay in their cells, so running it again changes nothing.
    void ConsolidateCells();
    // Empties and frees everything.
    void Free();

    // ---- gathering through the volume's octree, top level down; each
    // empties the weld table first and appends to the list.

    // The meshed cells whose boxes the current stroke (paint::BrushPath,
    // volume space) touches, with their snapshots and accumulators made;
    // every reached cell is marked mesh-edited, existing or not.
    void GatherStrokeCells(VolumeObject& volume);
    // The same with the boxes taken through m; total is left as it is.
    void GatherStrokeCellsTransformed(VolumeObject& volume, const comms::cMat4& m);
    // Every meshed cell of the volume (nodes with an empty box left out),
    // backed up, with its snapshot and accumulators made, marked
    // mesh-edited.
    void GatherWholeVolume(VolumeObject& volume);
    // The meshed cells with a reference vertex strictly inside the sphere,
    // one in every `period` reached cells (counting missing ones) from the
    // `phase`-th. Runs the callbacks on the vertices that face the pen (all
    // of them with paint::IgnoreBackfaces off) and with rebuildNormals
    // recomputes the normals, welded across cell borders.
    void GatherSphere(float x, float y, float z, float radius, VolumeObject& volume, SurfaceVisitFunction visit,
                      SurfaceVisitPairFunction visitPair, bool rebuildNormals, int phase, int period);

    // The meshed cells whose octree boxes, grown by margin on every side,
    // the current stroke touches; each is backed up, given its snapshot and
    // its accumulators, and marked mesh-edited.
    void GatherCells(VolumeObject& volume, float margin);
    // Smooths the vertex positions of the gathered meshes: amount sets the
    // number of passes, tangentFactor how much of the move along the normal
    // is taken away; filter (vertex ids, may be null) limits which vertices
    // gather neighbours and so move.
    void Relax(float amount, float tangentFactor, const UniHash<uint32_t, UniNoValue>* filter);
    // The number of passes Relax makes for an amount.
    static int RelaxPasses(float amount);

    // Splits every listed cell whose mesh has triangles and more than 600
    // vertices into its eight finer cells, then refreshes the volume's
    // surface (its result).
    int SplitDenseCells();
};

}  // namespace voxel

#pragma once
// The vertices that one surface-mode dab works on: gathered from the cell
// meshes in the dab's cell range into the volume's patch, moved by the dab's
// callback, smoothed and written back.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/unihash.h"

namespace voxel {

class CellMask;
struct CellMesh;
struct CellVertex;
class VolumeObject;
struct VoxelCell;

struct SurfaceDabVertex {
    float gathered[3];  // position when gathered (volume space)
    float position[3];  // current position
    float scratch[3];   // new position while smoothing, then the new normal
    float normal[3];    // for the facing and direction tests
    uint32_t gathering[4];
    uint32_t mask;  // 0 free .. 65535 fully protected
};
static_assert(sizeof(SurfaceDabVertex) == 68);

struct SurfaceDabSource {
    CellMesh** mesh;  // the cell's mesh pointer
    int32_t vertex;   // index inside that mesh
    int32_t patchIndex;
};

// The freeze amount a normal's length carries: (max(|n|, 1) - 1) * 65536,
// truncated and kept to 0..65535.
uint32_t FreezeFromNormalLength(const float* normal);

// A result written into its cell-mesh vertex: a vertex that moved (by more
// than 1e-11 squared) takes the position and the given normal, an unmoved
// one keeps its position and its normal's direction; both normals then carry
// the mask in their length (1 + mask / 65536).
void WriteBackCellVertex(CellVertex& vertex, const float* position, const float* normal, uint32_t mask);

struct SurfaceDabPatch {
    DynArray<SurfaceDabVertex> vertices;
    DynArray<int32_t> triangles;  // three indices into vertices per triangle
    // 0 free smoothing; above 0 a vertex may not end up displaced along its
    // normal, below 0 not against it.
    int32_t mode = 0;
    DynArray<SurfaceDabSource> sources;
    // The cells whose meshes contributed vertices.
    UniHash<UniKey3, uint32_t> cells{3517};
    // (mesh slot, vertex index) -> patch index of the gathered vertices.
    UniHash<UniKey3, int32_t> vertexMap{3517};
    // The volume the patch belongs to (set by the volume).
    VolumeObject* owner = nullptr;
    // The cell whose vertices are looked up and added.
    VolumeObject* currentVolume = nullptr;
    VoxelCell* currentCell = nullptr;
    int32_t currentX = 0, currentY = 0, currentZ = 0;

    // Empties the lists, the vertex map and the cell set; storage is kept.
    void Clear() {
        vertices.NValues = 0;
        triangles.NValues = 0;
        sources.NValues = 0;
        cells.Clear();
        vertexMap.Clear();
    }

    void SetCurrentCell(VolumeObject* volume, VoxelCell* cell, int32_t x, int32_t y, int32_t z);
    // The patch's record of that vertex of the current cell, or null.
    SurfaceDabVertex* FindGatheredVertex(int meshVertexIndex);
    // Adds the vertex of the current cell with the record's position, normal
    // and mask (gathered = position, scratch zero) and records its source;
    // the patch index (the existing one when the vertex is in the patch
    // already), -1 without a current cell mesh.
    int AddVertex(int meshVertexIndex, const SurfaceDabVertex& record);

    // The smoothing passes a strength gives (after the boost) in a mode.
    static int SmoothIterations(float strength, int mode);
    // Relaxes the vertices inside the sphere towards the mean of their mesh
    // neighbours: on the device stand-in when UseCUDA is on and more than one
    // pass is asked for (the host passes when the device declines), else in
    // simultaneous passes on the host.
    void Smooth(float cx, float cy, float cz, float radius, float strength);
    // Copies the results into the cell meshes and marks the cells changed.
    void WriteBack(VolumeObject& volume);

    // Smooths and spreads the freeze amount of the gathered vertices inside
    // the sphere (volume space); strength 0..1.
    void SmoothFreezeInSphere(float cx, float cy, float cz, float radius, float strength, VolumeObject& volume);
    // Fills the patch with the meshed cells of the owner that the mask names,
    // each vertex's freeze amount taken from its normal length; onlyFrozen
    // skips cells without a frozen vertex.
    void GatherMarkedCells(const CellMask& mask, bool backup, bool onlyFrozen);
};

// ---- settings of the surface smoothing (voxel tool options)

// Brush dabs and the surface smoothing on the CUDA device.
extern bool UseCUDA;
// Triples the surface smoothing strength on the device.
extern bool CudaSmoothBoost;
// The surface smoothing also moves vertices facing away from the pen; on at
// start.
extern bool SmoothBackFaces;

}  // namespace voxel

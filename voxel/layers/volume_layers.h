#pragma once
// The volumes' side of the paint layers: the colour layers of the cell
// meshes composited, and the paint layer commands carried into them.

#include <atomic>
#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"
#include "scene/mesh/surface_frames.h"

namespace scene {
class OneLayerInfo;
}

namespace voxel {

class VolumeObject;
struct CellMesh;
struct CellKey;

// Counts the parallel passes that composite cell meshes while they run: the
// paint layer list must not change then, so a colour entry whose key names
// no layer adds nothing instead of making the layer.
extern std::atomic<int> ParallelColourPasses;

// Bakes the layer's blending over the layers below it into its own vertex
// colours, in every cell mesh of every volume (cells backed up first).
// Nothing for an invisible layer or one that blends plainly.
void ApplyLayerBlendToVolumes(int layerId);
// Recomposites and marks every cell mesh of the shown volumes that holds the
// layer (-1: every mesh with layers), while voxels show in the paint room.
void RecompositeVolumesForLayer(int layerId);
// Fades the layer by the vertices' freeze weights in the regular volumes in
// surface mode: the base layer towards opaque grey, the others towards
// transparent (colour and specular channel switches).
void DeleteUnfrozenPartsOnVolumes(int layerId);
// Copies the source layer's colours into the target layer in every cell mesh.
void DuplicateLayerOnVolumes(int sourceLayerId, int targetLayerId);
// Bakes the layer's mask link into its own alphas and unlinks it.
void ApplyLayerMaskOnVolumes(int layerId);
// Merges the layer's colours into the nearest visible layer below it.
void MergeLayerDownOnVolumes(int layerId);
// Flattens every colour layer into the base layer.
void FlattenLayersOnVolumes();
// Removes the layer's colour entries from every cell mesh (the cells backed
// up first) and brings the meshes in line with the layer list; with
// withUndo a changed volume writes the voxel undo step. True when a volume
// changed.
bool DeleteLayerOnVolumes(int layerId, bool withUndo);
// While the volumes carry paint layers (voxels shown in the paint room with
// the beta tools on): every cell-mesh vertex's freeze weight from the
// layer's alpha there (alpha x 256, 65535 when opaque; 65535 minus that
// with inverse), 0 (65535 with inverse) where a mesh has no entry of the
// layer; the changed cells are backed up and refreshed.
void FreezeVolumesByLayerOpacity(int layerId, bool inverse);

// ---- the voxel paint stroke

// What the per-point paint function sees of a cell-mesh vertex beyond its
// texel record (paint::TexelTarget::Voxel).
struct VoxelPaintVertex {
    uint32_t previousColour = 0;    // the current layer before the edit (grey base, else transparent)
    uint32_t previousSpecular = 0;  // its specular byte
    uint32_t displayedColour = 0;   // the result entry
    comms::cVec3 position{0, 0, 0};  // volume space
    int32_t lattice[3] = {0, 0, 0};  // floor(128 x + 0.5) per axis
    uint16_t freeze = 0;
    int32_t vertex = 0;
    uint32_t* auxiliary = nullptr;  // the vertex's per-stroke record
    CellMesh* mesh = nullptr;
    VolumeObject* volume = nullptr;
    float radius = 0;  // the dab radius at the vertex
};

// The values the voxel tool's paint stroke publishes before its cell pass.
struct VoxelPaintJob {
    VolumeObject* volume = nullptr;
    comms::cMat4 instance;  // instance volume-to-world
    const DynArray<CellKey>* cells = nullptr;
    int32_t layer = 0;                            // LayerID of the current layer
    scene::OneLayerInfo* layerInfo = nullptr;
    scene::SurfaceOperation paint = nullptr;      // the pen's per-point paint function
    float segmentLength = 0;
    float mirrorProduct = 1;  // product of the stroke's mirror signs
    float patternScale = 1;
    comms::cVec3 U{1, 0, 0}, N{0, 1, 0}, V{0, 0, 1};  // the pen frame
};
extern VoxelPaintJob PaintJob;

// Paints the vertices of the cell PaintJob.cells[cellIndex] (backed up
// first) with the published paint function and recomposites its mesh. Safe
// on workers for distinct cells.
void PaintCellVertices(int cellIndex);
// Publishes the job and runs PaintCellVertices over its cells in parallel;
// the touched cells are marked changed.
void PaintCells(const VoxelPaintJob& job);

}  // namespace voxel

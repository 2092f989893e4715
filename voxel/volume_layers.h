#pragma once
// The volumes' side of the paint layers: the colour layers of the cell
// meshes composited, and the paint layer commands carried into them.

#include <atomic>

namespace voxel {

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
// Removes the layer's colour entries (the cells backed up and the voxel undo
// step written with withUndo); true when a volume changed. Not built yet
// (voxel/pending.cpp): false.
bool DeleteLayerOnVolumes(int layerId, bool withUndo);
// Sets the vertices' freeze weights from the layer's opacity (inverted with
// inverse). Not built yet: nothing.
void FreezeVolumesByLayerOpacity(int layerId, bool inverse);

}  // namespace voxel

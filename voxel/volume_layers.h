#pragma once
// What the volumes do when a paint layer changes. Not built yet:
// voxel/pending.cpp gives their absent answers.

namespace voxel {

// The volumes refresh the cells whose colour layers include the layer.
// Absent: nothing is refreshed.
void NotifyVolumeLayerChanged(int layerId);
// Bakes the layer's blending into the volumes' colour layers. Absent:
// nothing is baked.
void BakeVolumeLayerBlending(int layerId);
// The volumes' side of the layer commands, for volumes painted with the
// paint layers. Absent: the volumes are left as they are.
// Copies the source layer's colours into the target layer in every cell mesh.
void DuplicateLayerOnVolumes(int sourceLayerId, int targetLayerId);
// Bakes the layer's mask link into its own alphas and unlinks it.
void ApplyLayerMaskOnVolumes(int layerId);
// Merges the layer's colours into the nearest visible layer below it.
void MergeLayerDownOnVolumes(int layerId);
// Flattens every colour layer into the base layer.
void FlattenLayersOnVolumes();
// Removes the layer's colour entries (the cells backed up and the voxel undo
// step written with withUndo); true when a volume changed. Absent: false.
bool DeleteLayerOnVolumes(int layerId, bool withUndo);
// Sets the vertices' freeze weights from the layer's opacity (inverted with
// inverse).
void FreezeVolumesByLayerOpacity(int layerId, bool inverse);

}  // namespace voxel

#pragma once
// The stand-alone volume file: one layer, or a layer with the layers below
// it, saved as a native scene file (".qx") of its own: the scene's scale
// record, the layers' cache files, their volume records with the layer tree
// cut down to the saved branch, and the per-volume savers' chunks.

namespace voxel {

class VoxTreeBranch;

// Writes the file (under a temporary name, moved into place when complete);
// the layer tree is the same afterwards in every case. False when the file
// could not be written.
bool SaveVolumeLayerFile(VoxTreeBranch* branch, bool withSubtree, const char* path);

// The layer menu's "SaveVoxQX" (without subtree) and "SaveVoxSubtreeQX"
// (with): asks for a ".qx" file from the folder remembered under
// "SAVEMESH" (first "UserData\") and saves; cancelling does nothing.
void SaveLayerCommand(VoxTreeBranch* branch, bool withSubtree);
struct LayerSaveMenuItem {
    const char* key;
    const char* hint;
    bool withSubtree;
};
extern const LayerSaveMenuItem kLayerSaveMenuItems[2];

// The exchange command "[SaveCurQX]": the layer of the current volume,
// without subtree.
bool SaveCurrentLayerFile(const char* path);

}  // namespace voxel

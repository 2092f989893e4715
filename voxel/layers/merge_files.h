#pragma once
// Opening meshes to merge into a volume and merging the volume layers of
// other scene files into the current scene.

#include "ClassEngine/containers.h"

namespace voxel {

// A path here is opened by OpenMeshForMerge without asking (scripts set
// it); empty at start.
extern _str MergeMeshPath;

class VoxelSculptTool;
class VoxTreeBranch;

// Loads the model file as the tool's merge object, in place of the one
// before: its preview built and its placement set up. With toSceneUnits,
// on a scene whose scale is not 1, a placement that does not show the
// scene's scale and shift yet is met by bringing the positions into the
// scene's units (v x scale - shift x scale); the placement state becomes 2
// whenever the placement was looked at. False, with the merge object
// gone, when the file does not load.
bool LoadMeshForMerge(VoxelSculptTool& tool, const char* path, bool toSceneUnits);
// The placement matrix of the merge object back to the identity and the
// sample plane "Samples/planeGridFall.obj" loaded as the merge object.
void ResetMergePlane(VoxelSculptTool& tool);

// Asks for a mesh or scene file (or takes the tool's path member) and loads
// it as the merge object, opens it as the scene, or merges the scene.
void OpenMeshForMerge(VoxelSculptTool& tool);
// Adds the volume layers of the scene file at path to the current scene,
// asking "Scene_has_different_scale" when its scale differs by more than
// 0.001. False when the file could not be read.
bool MergeSceneVolumes(VoxTreeBranch* branch, const char* path);
// Asks for a scene file ("SAVEMESH" folder) and merges it.
void AskAndMergeSceneVolumes(VoxTreeBranch* branch);

}  // namespace voxel

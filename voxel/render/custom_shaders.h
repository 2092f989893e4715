#pragma once
// The user's custom surface shaders under "Shaders/Custom/".

namespace voxel {

// Brings the custom surface shaders to version 1: unless the first byte of
// "Shaders/Custom/ver.txt" is '1', writes "1" into that file and deletes the
// surface shader files and textures of the old version in every folder under
// "Shaders/Custom/", then the folder's own shaders and "Variables.xml".
// Missing files are no error.
void UpgradeCustomShaders();

}  // namespace voxel

#pragma once
// What the scene drawing's own files share: the pictures of the cell meshes
// and the resets of each file's process-wide handles.

namespace scene {

// A picture file as a renderer texture (the renderer's default sampler
// state); -1 without a renderer or when the file cannot be loaded.
int LoadSceneTexture(const char* path);

// The built-in pictures of the cell meshes, loaded once on first use:
// "Textures\\grey.dds", "Textures\\whitet.dds", "Textures/emptygrey.dds".
struct CellMeshTextures {
    int grey = -1, whiteNormal = -1, emptySpecular = -1;
};
const CellMeshTextures& BuiltInCellMeshTextures();

void ResetSceneConstantTextures();
void ResetCellMeshTextures();
void ResetViewShaders();

}  // namespace scene

#pragma once
// The subdivision that brings an imported UV layout to the scene's faces.

namespace scene {

// Levels of subdivision of an imported model of importedFaces faces (their
// corners importedCorners) towards sceneFaces faces, and the face count they
// give: none when the model is not coarser; else one level (each n-gon n
// quads) and one more per 4 times until the scene's count is reached.
int UVImportLevels(int importedFaces, int importedCorners, int sceneFaces, int* faceCount);

}  // namespace scene

#pragma once
// Values shared by the micro-vertex imports and their per-face builds.

namespace scene {

// Length in UV units between neighbouring micro-vertices, and whether the
// faces subdivide smoothly, for the per-face micro-vertex build.
extern float MicroVertexSpacing;
extern int MicroVertexSmooth;
// The grey picture of faces without a texture (-1 none).
extern int GreyPictureTexture;

// Texels of one side of a Ptex quad of grid size N for a count of spacings:
// the count rounded and held to 2N..256N, then the smallest power of two p
// with 3p / 2 (rounded down) at least that.
int PtexSideTexels(double count, int gridSize);
// Both sides of a quad whose opposite sides sum to L1 and L2 (made equal when
// they differ by less than a third) at spacing E.
void PtexQuadTexels(float L1, float L2, float spacing, int gridSize, int* width, int* height);

}  // namespace scene

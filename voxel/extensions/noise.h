#pragma once
// Procedural noise of the surface brushes: a fractal sum over a basis chosen
// by number (0 lattice gradient noise, 1 classic and 2 improved Perlin noise,
// 3 to 6 Voronoi F1 to F4, 7 F2 - F1, 8 crackle, 14 cell noise), safe on any
// thread.

namespace voxel {

// The fractal sum of octaves 0 to depth of the basis at (x, y, z) / size
// (unscaled for size 0); with hard each octave's value t becomes |2t - 1|.
float NoiseTurbulence(float size, float x, float y, float z, int depth, bool hard, int basis);

}  // namespace voxel

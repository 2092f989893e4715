#pragma once
// The scraps a write-back of a stretched surface leaves in the samples: a
// part of the surface dragged thinner than the lattice is written as lattice
// points that touch each other, and the rest, by their corners at most.
// Each shows as a loose speck beside the surface, and an empty point shut in
// by matter as a pit in it.

#include <vector>

#include "voxel/core/volume.h"

namespace voxel {

// In the lattice of the cells (grown by one cell each way): pieces of matter
// joined across faces that reach neither the border of that lattice nor hold
// the largest piece, and empty pieces shut in the same way, of at most
// `largest` points each, take the side of the points round them (each point
// the value of its neighbours nearest the level, on their side). The changed
// cells are backed up and marked for the surface refresh. Returns the points
// that changed side.
int DropLooseScraps(VolumeObject& volume, const std::vector<CellKey>& cells, int largest = 64);

}  // namespace voxel

#pragma once
// Helpers of the spatial cell grid and of the sub-face numbering.

#include "ClassEngine/dynarray.h"

namespace scene {

// Edge of a coarse cell in fine cells.
inline constexpr int kCoarseCellSpan = 8;
// Cells per side of the wrapping grid over texture space.
inline constexpr int kUVGridSize = 64;
// A face whose texture rectangle spans this many texture cells or more in u
// or in v is not filed in the texture-space grid.
inline constexpr int kUVGridMaxSpan = 300;

// a / b rounded towards minus infinity, for b > 0.
inline int FloorDiv(int a, int b) { return a < 0 ? (a - b + 1) / b : a / b; }

// The fine-cell coordinate floor(x / size) of one axis. Values that do not
// make a number, or lie beyond +-2^30 cells, are pinned so that the cell
// arithmetic never overflows.
int CellCoordinate(float x, float size);

// Turns a q x q grid of face indices (row order) into the 2q x 2q grid that
// one pass of uniform quad subdivision makes of it: face b at (r, c) becomes
// the block b, firstNewFace + 3b (right), firstNewFace + 3b + 1 (below) and
// firstNewFace + 3b + 2 (below right). A list whose count is not a square is
// left unchanged.
void ExpandFaceGrid(DynArray<int>& list, int firstNewFace);

}  // namespace scene

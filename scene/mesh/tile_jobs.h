#pragma once
// The per-tile jobs of a texel store's update pass: the layers composited
// into the texels, then the depth and map normals recomputed. The pass
// collects the changed tiles into the shared list and runs each job over the
// whole list (all composite jobs finish before the normal jobs start, since
// a tile's normals read its neighbours' new depths). A job gets only its
// index into the list; missing tiles are skipped. Main thread only.

#include "ClassEngine/dynarray.h"
#include "ClassEngine/unihash.h"

namespace scene {

class MicroVertexGrid;

// The inputs shared by every job of a loop.
struct TileJobInputs {
    MicroVertexGrid* Grid = nullptr;
    DynArray<UniKey2> Tiles;  // (tile x, tile y)
};
TileJobInputs& SharedTileJobs();

// Names the grid and fills the list with the keys of its changed set, in
// node-pool order.
void CollectChangedTiles(MicroVertexGrid& grid);

// Composites the layers of the listed tile into its texels.
void CompositeTileJob(int index);
// Recomputes the depth normal (covered texels) and the map normal (covered
// and margin texels; 128 for empty ones) of every texel of the listed tile.
void TileNormalsJob(int index);

// Runs a job for every index of the shared list on the workers.
void RunTileJobs(void (*job)(int index));

}  // namespace scene

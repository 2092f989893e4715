#pragma once
// The texel store of a render target painted per texel: width x height texels
// kept sparsely in tiles of 16 x 16. This holds the store's own fields and
// lifetime; the tiles and the operations on them join it here.

#include "ClassEngine/unihash.h"

namespace scene {

class PaintScene;
struct MicroVertexTile;

// The texels of a grid that one face covers: a block of ::operator new that
// starts with this header and continues with Count records of 28 bytes. The
// group list is a block of its own (a count, then 28-byte records), or null.
struct FaceTexelList {
    int Count;
    void* Groups;

    // Frees the group list and the block.
    static void Free(FaceTexelList* list);
};

class MicroVertexGrid {
public:
    MicroVertexGrid();
    MicroVertexGrid(const MicroVertexGrid&) = delete;
    MicroVertexGrid& operator=(const MicroVertexGrid&) = delete;
    // Releases the colour and normal textures and frees the tables.
    ~MicroVertexGrid();

    int Width = 0;
    int Height = 0;
    int CurrentLayerId = -1;
    PaintScene* Scene = nullptr;
    UniHash<UniKey2, MicroVertexTile*, 512> Tiles{31457};
    UniHash<UniKey2, int, 1024> ChangedTiles{57983};
    int ColourTexture = -1;
    int NormalTexture = -1;
    int SpecularTexture = -1;
    bool SnapshotTaken = false;
    bool Rebuilt = false;
};

// Deletes a renderer texture unless the handle is -1.
void ReleaseTexture(int handle);

}  // namespace scene

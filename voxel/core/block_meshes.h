#pragma once
// Render support of the volume surfaces: the vertex format of the merged
// block meshes, the rectangle pass over a list of blocks, and the off-screen
// result targets of the render tool and the turntable renderer.

#include <cstdint>

#include "ClassEngine/members.h"
#include "ClassEngine/dynarray.h"

namespace voxel {

class VolumeObject;
struct BlockMeshEntry;

// The voxel surface vertex format, registered with the renderer on first
// use; -1 without a renderer.
int VoxelSurfaceVertexFormat();
// The shader the block meshes are drawn with (-1 until the surface renderer
// chooses it).
extern int VoxelSurfaceShader;

// One block of the rectangle pass.
struct BlockRectItem {
    BlockMeshEntry* entry;
    int32_t bx, by, bz;
};
// Filled by the surface renderer before it runs the pass, with the volume.
extern DynArray<BlockRectItem> BlockRectList;
extern VolumeObject* BlockRectVolume;
// Body for entry i of BlockRectList: refreshes the block's rectangle unless
// it was measured for the current VoxelChangeCounter.
void RefreshBlockRectBody(int i);

// The render tool's result record.
struct RenderResultTargets {
    int textures[4] = {-1, -1, -1, -1};  // the colour result first; -1 none
    int frameCounter = 0;
    _str name;

    // Deletes the textures that exist; the counter back to 0.
    void Release();
    // With release, Release first; an existing colour result is cleared to
    // transparent black; the counter and the name are reset.
    void Clear(bool release);
};

}  // namespace voxel

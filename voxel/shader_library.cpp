// The custom surface shader library: the global shader switches.
#include "voxel/shader_library.h"

#include "voxel/shader_params.h"
#include "voxel/vox_tree.h"
#include "voxel/volume.h"

namespace voxel {

void SetSurfaceShaderFlags(bool shadows, bool occlusionPass) {
    const int flags = (shadows ? 1 : 0) + (occlusionPass ? 2 : 0);
    if (flags == SurfaceShaderFlags) return;
    InstanceList list;
    VoxLayerTree.CollectInstances(list, false, false);
    for (int i = 0; i < list.Count(); ++i)
        if (list[i].volume) list[i].volume->shaderParams.ReleaseTextures();
    // Stored between the two passes, since the reload has to see the new value. Both passes walk
    // the list collected once above, so what was released is what gets loaded; entries without a
    // volume are skipped.
    SurfaceShaderFlags = flags;
    for (int i = 0; i < list.Count(); ++i)
        if (list[i].volume) list[i].volume->shaderParams.Load(nullptr);
}

}  // namespace voxel

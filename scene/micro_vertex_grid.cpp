#include "scene/micro_vertex_grid.h"

#include <new>

#include "scene/scene_hooks.h"

namespace scene {

void FaceTexelList::Free(FaceTexelList* list) {
    if (!list) return;
    if (list->Groups) ::operator delete(list->Groups);
    ::operator delete(list);
}

MicroVertexGrid::MicroVertexGrid() = default;

MicroVertexGrid::~MicroVertexGrid() {
    scene_hooks::DeleteTexture(ColourTexture);
    scene_hooks::DeleteTexture(NormalTexture);
    ColourTexture = NormalTexture = -1;
    Tiles.Free();
    ChangedTiles.Free();
}

}  // namespace scene

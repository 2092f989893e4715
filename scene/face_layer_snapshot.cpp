#include "scene/face_layer_snapshot.h"

#include <initializer_list>
#include <new>

namespace scene {

void FaceLayerSnapshot::FreeBuffers() {
    for (void** p : {&layerTexels, &scratch, &baseNormals, &coverage}) {
        if (*p) ::operator delete(*p);
        *p = nullptr;
    }
}

}  // namespace scene

#pragma once
// The copy of one face's texels of one layer, taken before the first change of
// an edit and written into the surface undo step. Its buffers are blocks of
// ::operator new, freed by FreeBuffers.

#include <cstdint>

namespace scene {

struct FaceLayerSnapshot {
    void* layerTexels = nullptr;  // width x height layer texels (24 bytes each)
    void* scratch = nullptr;      // width x height x 3 floats of stroke work area
    void* baseNormals = nullptr;  // micro-vertex base normals (3 floats each)
    void* coverage = nullptr;     // micro-vertex coverage words
    int32_t layerId = 0;
    float cornerPositions[4][3] = {};
    float cornerNormals[4][3] = {};
    int32_t face = 0;
    uint8_t written = 0;
    uint8_t spare = 0;
    uint8_t reserved[2];

    // Frees the four buffers where set and nulls them.
    void FreeBuffers();
};

}  // namespace scene

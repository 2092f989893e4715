#pragma once
// The copy of one face's texels of one layer, taken before the first change of
// an edit and written into the surface undo step. Its buffers are blocks of
// ::operator new, freed by FreeBuffers.

#include <cstdint>

class BinStream;

namespace scene {

struct FaceLayerSnapshot {
    void* layerTexels = nullptr;  // width x height layer texels (24 bytes each)
    void* scratch = nullptr;      // width x height x 3 floats of stroke work area
    void* baseNormals = nullptr;  // micro-vertex base normals (3 floats each)
    void* coverage = nullptr;     // micro-vertex freeze weights (a float each)
    int32_t layerId = 0;
    float cornerPositions[4][3] = {};
    float cornerNormals[4][3] = {};
    int32_t face = 0;
    uint8_t written = 0;
    uint8_t spare = 0;            // carried through undo files unchanged
    uint8_t reserved[2] = {};

    // Frees the four buffers where set and nulls them.
    void FreeBuffers();
};

// The snapshot's image in undo files: 124 bytes, little-endian. Each buffer
// pointer is a 32-bit presence word (1 when the buffer follows the image, 0
// otherwise; the work area is never stored), then the layer id, the corner
// positions and normals, the face, the written and spare bytes and two zero
// bytes.
inline constexpr int kSnapshotImageBytes = 124;

// Which buffers follow an image, in the order they are stored.
struct SnapshotBuffers {
    bool layerTexels = false;
    bool coverage = false;
    bool baseNormals = false;
};

// Writes the image of s announcing the buffers named in follow.
void WriteSnapshotImage(BinStream& stream, const FaceLayerSnapshot& s, const SnapshotBuffers& follow);
// Reads an image into s, its buffer pointers null; follow tells which buffers
// the image announces. False (s unchanged) on a short read.
bool ReadSnapshotImage(BinStream& stream, FaceLayerSnapshot& s, SnapshotBuffers& follow);

}  // namespace scene

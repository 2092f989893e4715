/*
 * Packs a face's snapshot into a fixed-size byte image for the undo stream, unpacks it again, and
 * frees the snapshot's buffers. Writer and reader go through the same offset table, so a field
 * moved there moves on both sides. Only the flags in follow tell which buffers come after the
 * image; their contents are not transferred here, so the caller has to store and load them in step
 * with those flags.
 */
#include "scene/faces/face_layer_snapshot.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "ClassEngine/binstream.h"

namespace scene {

namespace {

void Put32(uint8_t* at, const void* value) { std::memcpy(at, value, 4); }

void PutWord(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v), at[1] = uint8_t(v >> 8), at[2] = uint8_t(v >> 16), at[3] = uint8_t(v >> 24);
}

uint32_t GetWord(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Offsets of the image.
constexpr int kLayerTexelsAt = 0, kScratchAt = 4, kBaseNormalsAt = 8, kCoverageAt = 12, kLayerIdAt = 16;
// Four corners of three 4-byte floats take 48 bytes, hence 20, 68 and 116. Corner 2, component 1
// of the positions lies at 20 + 24 + 4 = 48.
constexpr int kCornerPositionsAt = 20, kCornerNormalsAt = 68, kFaceAt = 116, kWrittenAt = 120, kSpareAt = 121;

}  // namespace

void FaceLayerSnapshot::FreeBuffers() {
    // Nulling each pointer lets a second call find nothing to free. The snapshot object itself
    // stays with its owner.
    for (void** p : {&layerTexels, &scratch, &baseNormals, &coverage}) {
        if (*p) ::operator delete(*p);
        *p = nullptr;
    }
}

void WriteSnapshotImage(BinStream& stream, const FaceLayerSnapshot& s, const SnapshotBuffers& follow) {
    static_assert(sizeof(float) == 4 && sizeof(s.cornerPositions) == 48 && sizeof(s.cornerNormals) == 48);
    // Zero-filled because nothing below sets bytes 122 and 123, which would otherwise carry stack
    // contents into the stream.
    uint8_t image[kSnapshotImageBytes] = {};
    // Presence comes from follow, not from the pointers in s.
    PutWord(image + kLayerTexelsAt, follow.layerTexels ? 1 : 0);
    PutWord(image + kScratchAt, 0);
    PutWord(image + kBaseNormalsAt, follow.baseNormals ? 1 : 0);
    PutWord(image + kCoverageAt, follow.coverage ? 1 : 0);
    PutWord(image + kLayerIdAt, uint32_t(s.layerId));
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c) {
            Put32(image + kCornerPositionsAt + 12 * k + 4 * c, &s.cornerPositions[k][c]);
            Put32(image + kCornerNormalsAt + 12 * k + 4 * c, &s.cornerNormals[k][c]);
        }
    PutWord(image + kFaceAt, uint32_t(s.face));
    image[kWrittenAt] = s.written;
    image[kSpareAt] = s.spare;
    stream.Write(image, kSnapshotImageBytes);
}

bool ReadSnapshotImage(BinStream& stream, FaceLayerSnapshot& s, SnapshotBuffers& follow) {
    uint8_t image[kSnapshotImageBytes];
    // Leaves before follow is touched as well.
    if (stream.Read(image, kSnapshotImageBytes) != kSnapshotImageBytes) return false;
    // The words only say whether a buffer follows; they are never addresses.
    follow.layerTexels = GetWord(image + kLayerTexelsAt) != 0;
    follow.baseNormals = GetWord(image + kBaseNormalsAt) != 0;
    follow.coverage = GetWord(image + kCoverageAt) != 0;
    // Overwrites without freeing, so s must own no buffers on entry.
    s.layerTexels = s.scratch = s.baseNormals = s.coverage = nullptr;
    s.layerId = int32_t(GetWord(image + kLayerIdAt));
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c) {
            std::memcpy(&s.cornerPositions[k][c], image + kCornerPositionsAt + 12 * k + 4 * c, 4);
            std::memcpy(&s.cornerNormals[k][c], image + kCornerNormalsAt + 12 * k + 4 * c, 4);
        }
    s.face = int32_t(GetWord(image + kFaceAt));
    s.written = image[kWrittenAt];
    s.spare = image[kSpareAt];
    s.reserved[0] = s.reserved[1] = 0;
    return true;
}

}  // namespace scene

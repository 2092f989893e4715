#pragma once
// A surface backup item: the snapshots of the faces one painting step changed,
// with the pen state of that moment. The snapshot buffers belong to the
// scene's face layer data or to the undo store, not to the item.
//
// Body of the item in a surface undo step (after the step's tag and flag
// word), little-endian: the 580-byte pen state, the scene's current layer id,
// n = the length of its layer-list text plus 1 and the text with its zero,
// the snapshot count k and, per snapshot, its 124-byte image followed by the
// buffers the image announces (layer texels W x H x 24 bytes, freeze weights
// W x H x 4, base normals W x H x 12, for the W x H micro-vertices of its face).

#include <cstdint>
#include <string>

#include "ClassEngine/dynarray.h"
#include "scene/faces/face_layer_snapshot.h"

class BinStream;

namespace scene {

class PaintScene;

class OneBackupItem {
public:
    OneBackupItem() = default;
    OneBackupItem(const OneBackupItem&) = delete;
    OneBackupItem& operator=(const OneBackupItem&) = delete;
    // Frees the snapshot array's storage (not the entries' buffers).
    virtual ~OneBackupItem();

    // Writes the body from the stroke engine's pen state, the layer state of
    // the item's scene (the scene being processed when none is set) and the
    // snapshots. While an undo or redo step is applied the pen state is
    // written as it is; otherwise as a fresh dab at the current point would
    // leave it (previous = current).
    void Write(BinStream& stream) const;
    // Reads a body preceded by the step's flag word: the flag, the pen state
    // into the item's fields, the layer-list text (restored on the scene being
    // processed when not empty) and the snapshots, sized by the faces of the
    // item's scene. A short or inconsistent stream ends the read with a log
    // line; what was read before stays in the item. A snapshot naming no
    // face of the scene ends the read as well.
    void Read(BinStream& stream);
    // The 580-byte pen state alone, as Write and Read carry it (the texel
    // tile steps carry it too); false on a short read.
    void WritePenState(BinStream& stream) const;
    bool ReadPenState(BinStream& stream);
    // Frees the buffers of the snapshots not yet written into a step and
    // removes those entries, keeping the order of the others.
    void DropUnwrittenSnapshots();
    // Copies the item's pen state back into the stroke engine's.
    void RestorePenState();

    uint8_t Flag = 1;
    float Radius = 0.0f;
    float V1[3] = {}, V5[3] = {}, V2[3] = {}, V3[3] = {}, V4[3] = {};
    uint32_t I1 = 0;
    float M1[8][3] = {}, M5[8][3] = {}, M2[8][3] = {}, M3[8][3] = {}, M4[8][3] = {};
    uint32_t N1[8] = {};
    PaintScene* Scene = nullptr;
    DynArray<FaceLayerSnapshot> Snapshots;
    // When set, Read leaves the layer-list text here instead of restoring
    // it, for an undo that must take the reverse record first.
    std::string* DeferredLayerList = nullptr;
};

// Bytes of the pen state at the start of the body.
inline constexpr int kBackupPenStateBytes = 580;

}  // namespace scene

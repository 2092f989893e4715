#pragma once
// A surface backup item: the snapshots of the faces one painting step changed,
// with the pen state of that moment. The snapshot buffers belong to the
// scene's face layer data or to the undo store, not to the item.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "scene/face_layer_snapshot.h"

namespace scene {

class PaintScene;

class OneBackupItem {
public:
    OneBackupItem() = default;
    OneBackupItem(const OneBackupItem&) = delete;
    OneBackupItem& operator=(const OneBackupItem&) = delete;
    // Frees the snapshot array's storage (not the entries' buffers).
    virtual ~OneBackupItem();

    uint8_t Flag = 1;
    float Radius = 0.0f;
    float V1[3] = {}, V5[3] = {}, V2[3] = {}, V3[3] = {}, V4[3] = {};
    uint32_t I1 = 0;
    float M1[8][3] = {}, M5[8][3] = {}, M2[8][3] = {}, M3[8][3] = {}, M4[8][3] = {};
    uint32_t N1[8] = {};
    PaintScene* Scene = nullptr;
    DynArray<FaceLayerSnapshot> Snapshots;
};

}  // namespace scene

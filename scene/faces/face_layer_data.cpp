#include "scene/model/backup_item.h"
#include "scene/faces/face_layer_snapshot.h"
#include "scene/model/paint_scene.h"

namespace scene {

void PaintScene::DiscardFaceLayerData() {
    for (OneBackupItem* item : BackupItems) delete item;
    BackupItems.Free();
    // Several snapshots may share a key; a null value marks a face without a
    // patch.
    decltype(FaceLayerData)::Iterator it;
    FaceLayerData.Begin(it);
    while (FaceLayerSnapshot** value = FaceLayerData.NextValue(it)) {
        if (FaceLayerSnapshot* s = *value) {
            s->FreeBuffers();
            delete s;
        }
    }
    FaceLayerData.Reset();
}

}  // namespace scene

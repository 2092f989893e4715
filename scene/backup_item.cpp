#include "scene/backup_item.h"

namespace scene {

OneBackupItem::~OneBackupItem() { Snapshots.Free(); }

}  // namespace scene

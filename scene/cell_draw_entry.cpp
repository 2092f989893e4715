#include "scene/cell_draw_entry.h"

#include <new>

namespace scene {

CellDrawEntry::~CellDrawEntry() {
    if (Buffer) ::operator delete(Buffer);
    Buffer = nullptr;
}

}  // namespace scene

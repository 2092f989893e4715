#include "scene/model/cell_bounds.h"

namespace scene {

bool CellBoundsStale = false;

}  // namespace scene

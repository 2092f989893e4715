#pragma once
// The projection override of the screen projections (paint/stroke_geometry.h)
// as it stands, for passes that set their own for a while and put the
// previous one back.

#include "paint/stroke_geometry.h"

namespace paint {

// The override in force, null while the camera is read.
const ScreenProjection* ScreenProjectionOverride();

}  // namespace paint

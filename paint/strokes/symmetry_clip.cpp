/*
 * Defines the shared clip plane, inactive at start, and the callback, null until set.
 */
#include "paint/strokes/symmetry_clip.h"

namespace paint {

SymmetryClipPlane SymmetryClip;
int (*DabFaceCallback)(int face) = nullptr;

}  // namespace paint

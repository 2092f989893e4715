#pragma once
// Averages of the current layer's values around a micro-vertex, following the
// neighbouring faces across their edges.

#include "comms/core/math.h"

namespace scene {

class PaintScene;

// The current layer's mean displacement over the micro-vertices (column + dx,
// row + dy) with dx^2 + dy^2 < radius (radius + 1), each offset taken in its
// four mirrored positions (a group counts only when all four resolve, so the
// mean stays centred at borders). colourOut (optional) gets the mean of the
// four colour components weighted by opacity (the plain mean where no sample
// has opacity); opacityOut the mean opacity. A face without data of the layer
// counts with the values of a new block. Nothing counts: zero results. Only
// reads; parallel calls are safe.
comms::cVec3 AverageNeighbourhood(PaintScene& scene, int face, int column, int row, int radius, float* colourOut,
                                  float& opacityOut);

}  // namespace scene

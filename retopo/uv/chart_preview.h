#pragma once
// The preview of one flattened chart: what the UV view draws while the
// cursor rests on the chart, and what the mesh's cluster record keeps as
// the chart's cache.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"

namespace retopo {

struct ChartPreviewVertex {
    comms::cVec3 Position;
    float U, V;  // normalised to the unit square
};

struct ChartPreview {
    // One per chart vertex, in chart-vertex order.
    DynArray<ChartPreviewVertex> PreviewVerts;
    // Per chart triangle five ints: 3, source face, chart vertices 0, 1, 2.
    DynArray<int32_t> PreviewFaces;
    // The chart's UV box before normalisation.
    float Width = 0;
    float Height = 0;
};

}  // namespace retopo

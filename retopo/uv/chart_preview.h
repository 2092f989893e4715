#pragma once
// The preview of one flattened chart: what the UV view draws while the
// cursor rests on the chart, and what the mesh's cluster record keeps as
// the chart's cache.

#include <cstdint>
#include <vector>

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

class ClusteredMesh;
class UnwrapCluster;

// Fills chart with the triangles of the mesh's chart chartId: a mesh vertex
// becomes one chart vertex per side of the seams meeting at it (with that
// side's uv), every polygon of three or more corners is triangulated. The
// chart's uvSet takes the faces' UV set. True when every expected triangle
// (corners - 2 per polygon) was set.
bool FillUnwrapCluster(const ClusteredMesh& mesh, int chartId, UnwrapCluster& chart);


// The stretch of one chart triangle's face: UV over 3D area.
struct FaceStretch {
    int32_t Face;
    float Stretch;
};
// Flattens a filled chart (angle-based flattening, then the conformal map,
// the rectangle alignment and the move to the origin) into a new preview
// normalised to the unit square, without the mesh: the chart's face count is
// given and each face's stretch (UV over 3D area) is returned, so that the
// preview worker never reads or writes the mesh the person keeps editing;
// the stretches go in on the main thread (ApplyPreviewStretch). An empty
// preview for 0 or more than 10,000 faces. The caller owns the result.
ChartPreview* FlattenChartPreview(UnwrapCluster& chart, int chartFaces, std::vector<FaceStretch>& stretch);
// Writes the stretches into PreviewStretch, relative to the largest; every
// other face of the chart is divided by it too (0 when it is 0).
void ApplyPreviewStretch(ClusteredMesh& mesh, int chartId, const std::vector<FaceStretch>& stretch);
// The faces of the chart that have a vertex ring.
int CountChartFaces(const ClusteredMesh& mesh, int chartId);

}  // namespace retopo

#pragma once
// The UV view of the UV tool: the mapping between UV coordinates and window
// pixels with its pan and zoom, the vertex batches and their upload, the
// render meshes of the current UV set (stretch-coloured faces, edge lines),
// the view's rectangle and scales, and the UV selection under the pen.

#include <cstdint>

#include "comms/core/math.h"
#include "retopo/uv/uv_globals.h"

namespace comms {
class BaseMesh;
}

namespace retopo {

class ClusteredMesh;

// The zoom of the UV view, 1 at start (the pan is UVViewPan).
extern float UVViewZoom;
// The view rectangle (x, y, width, height in window pixels) and the pixels
// per UV unit along x and y, kept by UpdateUVViewScale.
extern float UVViewRect[4];
extern float UVViewScale[2];

// UV point to window pixels and back; exact inverses.
comms::cVec2 UVToScreen(float u, float v);
comms::cVec2 ScreenToUV(float x, float y);
// zoom *= exp((dx - dy) / 200) for a drag of (dx, dy) pixels.
void ZoomUVView(float dx, float dy);
// Pans the view by a drag of (dx, dy) window pixels (y downwards) so that
// the layout follows the pointer: pan.u -= dx / (scaleU zoom), pan.v -=
// dy / (scaleV zoom); the two texture patterns of the stroke engine follow.
void PanUVView(float dx, float dy);

// The batches of the UV view meshes: two vertices per line, three per
// triangle; emptied by the mesh builder after the upload.
void AddBatchLine(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t colour);
void AddBatchTriangle(const float p0[3], const float p1[3], const float p2[3], uint32_t c0, uint32_t c1, uint32_t c2);
// The vertices of a batch in the position-and-colour vertex format: the
// position, then the colour as the bytes red, green, blue, alpha (the batch
// holds ARGB values); stride bytes a vertex.
void WriteBatchVertices(const comms::cList<UVBatchVertex>& batch, uint8_t* out, int stride);
// The mesh becomes a line list (1) or a triangle list (3) of the batch.
void UploadLineBatch(comms::BaseMesh& mesh);
void UploadTriangleBatch(comms::BaseMesh& mesh);

// Fills LineBatch and TriangleBatch with the faces of the current UV set.
void FillUVViewBatches(ClusteredMesh& mesh);
// Replaces the mesh's UVLineMesh and UVFaceMesh by uploads of the batches.
void BuildUVViewMeshes(ClusteredMesh& mesh);
// The fill colour of a face whose UV area per 3D area is ratio times the
// set's: grey at 1, towards red below, towards blue above.
uint32_t StretchColour(float ratio);

// The view rectangle and scales from the UV tool's view widget and texture
// aspect; nothing without a view widget.
void UpdateUVViewScale();
// The rectangle of the shown UV view, all zero when none is shown.
void GetUVViewRect(float out[4]);

// The pointer is over a face of the UV view while the UV brush is on.
bool IsOverUVFace(int x, int y);

}  // namespace retopo

#pragma once
// The surface behind a texture position of a render target: which triangle
// lies under a UV point, the tangent frame, position and normal there, the
// conversions of normal colours between tangent space and object space, the
// table of old UV triangles kept across a UV change, and the registry that
// pairs a surface operation of the stroke engine with its texel-space
// counterpart. The texel-store members that use them are declared with
// MicroVertexGrid.
//
// Tangent-space colours (red bits 16-23, green 8-15, blue 0-7) hold a unit
// vector v of a frame as blue = 128 + 127 (N.v), green = 128 - 127 (B.v),
// red = 128 + 127 (T.v).

#include <cstdint>

#include "ClassEngine/unihash.h"
#include "comms/core/math.h"
#include "scene/mesh/micro_vertex_grid.h"

namespace scene {

class PaintScene;

struct SurfaceFrame {
    comms::cVec3 T{0, 0, 0};  // tangent
    comms::cVec3 B{0, 0, 0};  // bitangent
    comms::cVec3 N{0, 0, 0};  // normal
};

// The barycentric coordinates of p in the triangle (a, b, c): s for b, t for
// c, and outside = max(0, -min(s, t, 1 - s - t)), 0 inside. A triangle of no
// area gives an infinite outside value.
struct UVWeights {
    float s, t, outside;
};
UVWeights UVTriangleWeights(const comms::cVec2& p, const comms::cVec2& a, const comms::cVec2& b,
                            const comms::cVec2& c);

// normalise(v.x N - v.y B + v.z T) for v given as (blue, green, red).
comms::cVec3 FrameToObject(const SurfaceFrame& frame, const comms::cVec3& v);
// The colour's channels minus 128, normalised, through FrameToObject.
comms::cVec3 FrameColourToObject(const SurfaceFrame& frame, uint32_t colour);
// The tangent-space colour of an object-space vector (normalised first),
// alpha 255.
uint32_t ObjectToFrameColour(const SurfaceFrame& frame, comms::cVec3 v);
// v -= (v . axis) axis for a unit axis.
void RemoveAxisComponent(comms::cVec3& v, const comms::cVec3& axis);

// ---- old UV triangles

// One fan triangle (first, previous, current corner of a face) as it was
// before a UV change: its corners' UVs in that order and its face's grid.
struct OldUVTriangle {
    float UV[3][2];
    MicroVertexGrid* Grid;
};
// Keyed by the vertex (position) indices of the three corners, which survive
// the corners being re-made when seams change.
extern UniHash<UniKey3, OldUVTriangle> oldUVTriangles;
// Clears the table, then records every fan triangle of every face whose
// render target has a grid. Called before the UV layout changes.
void RecordOldUVTriangles(PaintScene& scene);

// ---- texel-space counterparts of surface operations

// The shape of the stroke engine's per-point operations: the model's scale,
// the operation's context record, the dab radius and the radius times the
// point's weight; the result is 1 when the point was changed.
using SurfaceOperation = float (*)(float scale, void* context, float radius, float weightedRadius);
// Adds the pair unless surfaceOp is registered already (the first wins).
void RegisterTexelOperation(SurfaceOperation surfaceOp, SurfaceOperation texelOp);
// The counterpart registered for surfaceOp, or null.
SurfaceOperation FindTexelOperation(SurfaceOperation surfaceOp);

}  // namespace scene

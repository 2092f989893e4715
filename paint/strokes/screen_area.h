#pragma once
// Screen-area operations of the stroke engine: the area pens, fill, freeze,
// eraser, colour and height change, clone, rectangle transform, plane and
// pick tools hand a screen rectangle (the bounds of their shape) and a
// per-point operation. CollectFacesInRect gathers the faces under the
// rectangle into DabFaceSet; ApplyDabWithSymmetry then runs the operation
// over their micro-vertices or texels under the shape's mask, once and once
// more per enabled mirror combination. Main thread only.

#include "comms/core/math.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/surface_ops.h"

namespace paint {

// ---- collection (dab_faces.cpp)
// Fills DabFaceSet with the shown faces whose screen rectangle meets rect,
// their vertices (each once) and the inner vertices (every edge shared by
// exactly two collected faces), and rebuilds the shape buffers. Over the 2D
// texture view it hands over to CollectFacesInUVRect. A non-finite or
// inverted rectangle collects nothing.
void CollectFacesInRect(Rect rect);
// The same in texture space for the faces of the texture set shown in the
// 2D view (hidden faces included); the depth buffer stays empty.
void CollectFacesInUVRect(Rect rect);
// Rectangles meet unless one begins beyond the other's end on either axis
// (touching counts as meeting).
bool RectsMeet(const Rect& a, const Rect& b);
// Whether a, moved by whole periods towards b (a period of 0 or less: not
// moved), meets b.
bool RectMeetsWrapped(const Rect& a, const Rect& b, float periodX, float periodY);
// Whether the screen rectangle of the box's eight corners (scaled by scale,
// projected with WorldToScreenClipped) meets rect.
bool CellBoxMeetsRect(const Rect& rect, const comms::cVec3& boxMin, const comms::cVec3& boxMax, float scale);

// ---- masks and weights (screen_area.cpp)
// The shape's coverage at a world point (display units) and at a texture
// position; rect and areaParam take no part.
float MaskAtWorldPoint(const Rect& rect, const comms::cVec3& p, float areaParam);
float MaskAtUV(const Rect& rect, float u, float v, float areaParam);
// clamp(-4 n.v, 0, 1): a point seen edge-on or from behind weighs 0, one
// facing the camera at n.v <= -0.25 weighs 1.
float FacingWeight(const comms::cVec3& normal, const comms::cVec3& viewDir);

// ---- passes (screen_area.cpp); areaParam reaches the masks only
// The operation over the collected faces, then once per enabled mirror
// combination (4, 2, 6, 1, 5, 3, 7 with all three axes), each after its own
// collection. Nothing at all while the current layer is hidden (a hint).
void ApplyDabWithSymmetry(PointOperation op, Rect rect, float areaParam, bool snapshotFaces);
// One pass over DabFaceSet.Faces: per texel when the first face's render
// target has a texel grid (nothing without a texel counterpart of op), else
// the 2D texture view's pass or the micro-vertex pass.
void ApplyDabPass(PointOperation op, Rect rect, float areaParam, bool snapshotFaces);
void ApplyDabPassUV(PointOperation op, Rect rect, float areaParam, bool snapshotFaces);
void ApplyDabTexelPass(TexelOperation op, Rect rect, float areaParam, bool snapshotFaces);
void ApplyDabTexelPassUV(TexelOperation op, Rect rect, float areaParam, bool snapshotFaces);

// ---- the shape buffers of the screen shape (paint/pens/view_depth.cpp).
// Frees the outline field and the depth buffer.
void FreeShapeBuffers();
// The outline field of a lasso, contour or spline shape from its outline.
void BuildShapeMaskBuffer();
// The depth image of the shown faces over the shape's rectangle.
void BuildShapeDepthBuffer();

}  // namespace paint

#pragma once
// Small operations kept with the paint model: number text, the symmetry clip
// plane, polygon counts, shader animation constants and a few helpers of the
// loader, the Ptex packing and the UV tools.

#include <cstdint>

#include "comms/core/geometry.h"

namespace scene {

class MRenderTarget;

// The decimal text of n with its digits grouped by thousands ("1 234 567");
// numbers below 1000 (negative ones included) as "%d". buffer holds at
// least 16 characters.
void FormatThousands(int n, char* buffer);
// Prepares the symmetry clip plane of the paint tools: off without a mirror
// axis; else the normal of the highest mirror axis, turned so that the pen
// lies on the plane's non-positive side.
void UpdateSymmetryClipPlane();
// The application scene's faces plus the triangles of the voxel volumes'
// cell meshes.
int CountScenePolygons();
// qsort order of records by their second 32-bit field, ascending.
int CompareSecondInt(const void* a, const void* b);
class PaintScene;
// Turns the first `faces` faces over: the corner order reversed in both
// per-face corner tables, every normal negated.
void InvertFaceOrientation(PaintScene& scene, int faces);
// The faces form a closed surface turned inside out: every edge between two
// distinct positions (vertices at one position count as one) is walked once
// in each direction, and the volume the faces enclose by their winding is
// negative. The import questions offer to turn such a model over.
bool FacesTurnInward(const PaintScene& scene);
// After a gather: the stroke's smallest dab radius (paint::Stroke.MinRadius)
// becomes the world size of one texel of the gathered faces, the square root
// of scale^2 x their area over their texel count; 1 over the 2D texture view.
// Unchanged when the faces have no area or no texels. A face's area is taken
// from the gather's FaceAreas where it has one.
void MinRadiusFromTexelSize(PaintScene& scene);
// The area of a corner polygon as a fan from its first point, the points
// given one at a time in loop order.
struct FanArea {
    comms::cVec3 first{0, 0, 0}, previous{0, 0, 0}, sum{0, 0, 0};
    int n = 0;
    void Add(const comms::cVec3& p) {
        if (n == 0) first = p;
        else if (n >= 2) sum += comms::cVec3::Cross(previous - first, p - first);
        previous = p;
        ++n;
    }
    float Area() const { return sum.Length() * 0.5f; }
};
// The dab face callback on the i-th face under the current dab (0 without a
// callback or outside the list).
int RunFaceCallbackOnDabFace(int i);
// The target has no size of its own, shows an external texture and has no
// texel store.
bool IsExternalOnly(const MRenderTarget& target);
// Both become their mean when both are above 0 and the larger is less than
// 1.33 times the smaller.
void EqualizeIfClose(float& a, float& b);
// Exchanges the second and third of three floats.
void SwapYZ3(float* v);
// The cyclic exchange of the axes: forward (x, y, z) -> (y, z, x), else
// (x, y, z) -> (z, x, y).
void CycleVectorAxes(comms::cVec3& v, bool forward);
// Hooks of the frame step and the voxel layer tree that take no action.
void FrameHook();
void VolumeTreeHook();

// The twelve edges of an axis-aligned box as world lines of one colour.
void DrawBoxEdges(const comms::cBounds& box, uint32_t colour);
// DrawBoundingBox: scene_render.h.
// Prepares the symmetry clip plane for a voxel brush on the current volume:
// off without a mirror axis or a current volume; else the normal of the
// highest mirror axis, turned so that the pen point (volume space, as the
// dab callbacks see it) lies on its non-positive side, and half the pen
// radius in volume units.
void UpdateVolumeSymmetryPlane();

}  // namespace scene

#pragma once
// Geometric primitives of the stroke engine: where a surface point lies
// relative to the current dab segment (spot, straight segment, quadratic
// curve or brush path), segment distances and offsets in 2D and 3D, the pen's
// local frame for a dab, projection of world points to window pixels and
// back with the current camera, wrapping of texture-space coordinates into
// the current texture tile, and the soft coverage of screen rectangles.
//
// All are plain functions on floats and the stroke state
// (paint/strokes/stroke_state.h); none allocates. Only SetUVWrapOrigin keeps state.

#include "comms/core/geometry.h"
#include "comms/core/math.h"

namespace scene {
class PaintScene;
}

namespace paint {

// --- stroke reference ---
// p minus the nearest point of the stroke reference; t gets the position
// along it (0..1; unchanged in spot mode).
comms::cVec3 GetStrokeOffset(const comms::cVec3& p, float& t);
float GetStrokeDistance(const comms::cVec3& p);
// p minus the path's displacement from PrevPoint at parameter t.
comms::cVec3 StrokePointOffset(const comms::cVec3& p, float t);
// Unit direction of the path at parameter t.
comms::cVec3 StrokeDirectionAt(float t);

// --- segments from a to b ---
comms::cVec3 SegmentOffset(const comms::cVec3& p, const comms::cVec3& a, const comms::cVec3& b, float& t);
comms::cVec3 SegmentOffsetFree(const comms::cVec3& p, const comms::cVec3& a, const comms::cVec3& b, float& t);
comms::cVec3 ConeSegmentOffset(const comms::cVec3& p, const comms::cVec3& a, const comms::cVec3& b, float ra,
                               float rb, float& t);
float PointSegmentDistance2D(float px, float py, float ax, float ay, float bx, float by, float& t);
float PointSegmentDistance3D(const comms::cVec3& p, const comms::cVec3& a, const comms::cVec3& b, float& t);

// The real roots of t^3 + a t^2 + b t + c = 0 in ascending order: 1 or 3.
int SolveMonicCubic(double a, double b, double c, double roots[3]);

// --- pen frame ---
// The dab's frame: in-plane axes x and y and the pen axis n. useStroke
// enables the pen shape's motion-dependent options (rotation along the
// motion, rotation jitter, random flips).
void PenLocalFrame(comms::cVec3& x, comms::cVec3& n, comms::cVec3& y, bool useStroke);

// --- projection ---
// The view-projection (row vectors), the viewport size in pixels and the
// camera's orthographic scale that the projections read.
struct ScreenProjection {
    comms::cMat4 viewProjection = comms::cMat4::Identity;
    float width = 1, height = 1;
    float orthoScale = 1;
    comms::cVec3 up{0, 1, 0};  // the camera's up direction
    comms::cVec3 right{1, 0, 0};
    comms::cVec3 forward{0, 0, -1};
    bool orthographic = false;
};
// The current camera's values; identity and a 1 x 1 viewport without one.
ScreenProjection CurrentScreenProjection();
// Makes the projections read these values instead of the camera (null
// returns to the camera). Tests and off-screen passes use it.
void SetScreenProjectionOverride(const ScreenProjection* projection);
// The values set by SetScreenProjectionOverride, null while the camera serves.
const ScreenProjection* ScreenProjectionOverride();

void WorldToScreenPoint(comms::cVec3& p);
void WorldToScreen(comms::cVec3& p);
void WorldToScreenClipped(comms::cVec3& p);
comms::cVec3 WorldToScreenCopy(const comms::cVec3& p);
comms::cVec3 WorldToScreenDepth(const comms::cVec3& p);
void WorldToScreenRaw(comms::cVec3& p);
// Window x, y and z / w back to the world point.
void ScreenToWorld(comms::cVec3& p);

// --- texture-space wrap ---
struct UVWrap {
    float Origin[2] = {0, 0};
    float Size[2] = {0, 0};
    int ISize[2] = {0, 0};
    int Offset[2] = {0, 0};
};
extern UVWrap UVWrapState;
// kind 0: UV units; 1: a point of the 2D texture view; 2: texels. Reads the
// scene's current texture set (ActiveTextureSet) and repairs an index out of
// range to 0.
void SetUVWrapOrigin(scene::PaintScene& scene, float u, float v, int kind);
// The texel size of texture set `set`: its render target's when it has one
// (the texels the set's grid and the 2D view's pick use), else the set's
// record. False for an index out of range.
bool TextureSetTexels(const scene::PaintScene& scene, int set, int* width, int* height);
void WrapTexelToTile(int& x, int& y);
void WrapUVToTile(float p[2]);
void WrapTexelCoordsToTile(float p[2]);

// --- screen rectangles {x, y, w, h} in window pixels ---
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
};
extern bool ShapeRoundProfile;  // set by the voxel tool
float RectCoverage(const Rect& rect, float px, float py, float border);
float RectInsideDistance(const Rect& rect, float px, float py);

// Whether the screen projection (WorldToScreen) of the box's eight corners,
// the box scaled by scale about its centre, meets the rectangle. Corners
// behind the camera do not count.
bool BoxTouchesScreenRect(const comms::cRect& rect, const comms::cVec3& boxMin, const comms::cVec3& boxMax,
                          float scale);

}  // namespace paint
